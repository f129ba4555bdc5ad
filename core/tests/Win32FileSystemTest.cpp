// What only Win32 can show: the run-time lookup of the hard-link call, the system's own texts
// and links across volumes.
#include <gtest/gtest.h>

#include <string>

#include "core/SystemError.h"
#include "core/Win32FileSystem.h"
#include "core/WindowsSupport.h"
#include "tests/support/TestVolume.h"

namespace tessaline::testing {
namespace {

TEST(Win32FileSystem, CreateHardLinkAIsLookedUpOnceWhenFound) {
    Win32FileSystem fs;
    ASSERT_TRUE(fs.FindCreateHardLinkA());
    unsigned lookups = Win32FileSystem::HardLinkLookups();
    EXPECT_GE(lookups, 1u);
    EXPECT_TRUE(fs.FindCreateHardLinkA());
    Win32FileSystem other;
    EXPECT_TRUE(other.FindCreateHardLinkA());
    EXPECT_EQ(Win32FileSystem::HardLinkLookups(), lookups);
}

TEST(Win32FileSystem, ASystemTextWithInsertsComesAsItStands) {
    // Asked without inserts, the system has no words for such a code at all, or reads
    // arguments that were never passed.
    Win32FileSystem fs;
    std::string text;
    ASSERT_TRUE(fs.FormatSystemMessage(ERROR_DISK_CHANGE, text));
    EXPECT_NE(text.find("%1"), std::string::npos) << text;
    EXPECT_EQ(SystemErrorText(fs, ERROR_DISK_CHANGE).find('\r'), std::string::npos);
}

TEST(Win32FileSystem, ALinkToAnotherVolumeIsNotSameDevice) {
    // Under Wine, Z:\dev\shm is the host's memory file system, another volume than the
    // temporary folder's.
    std::string other = "Z:\\dev\\shm\\tessaline-" + std::to_string(::GetCurrentProcessId());
    if (!::CreateDirectoryA(other.c_str(), nullptr)) GTEST_SKIP() << "no second volume";
    TestVolume volume;
    volume.WriteFile(volume.Path("file.txt"), "x");
    Win32FileSystem fs;
    ASSERT_TRUE(fs.FindCreateHardLinkA());
    bool linked = fs.CreateHardLinkA(other + "\\link", volume.Path("file.txt"));
    std::uint32_t error = fs.GetLastError();
    ::DeleteFileA((other + "\\link").c_str());
    ::RemoveDirectoryA(other.c_str());
    if (linked) GTEST_SKIP() << "Z:\\dev\\shm shares the temporary folder's volume here";
    EXPECT_EQ(error, static_cast<std::uint32_t>(ERROR_NOT_SAME_DEVICE));
}

}  // namespace
}  // namespace tessaline::testing
