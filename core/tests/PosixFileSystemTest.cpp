// What only the POSIX host can show: its drive table, its names and its file system types.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>

#include "core/FolderWalk.h"
#include "core/PosixFileSystem.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TestVolume.h"

namespace tessaline::testing {
namespace {

TEST(PosixFileSystem, PlaceholderForHostOnlyCases) {
    TestVolume volume;
    std::string host;
    auto& fs = static_cast<PosixFileSystem&>(volume.fs());
    EXPECT_TRUE(fs.HostPath(volume.Root(), host));
}

}  // namespace
}  // namespace tessaline::testing
