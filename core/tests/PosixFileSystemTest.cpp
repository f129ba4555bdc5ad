// What only the POSIX host can show: its drive table, host names that cannot be Windows names,
// links, its file system types and its error codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/FolderWalk.h"
#include "core/PosixFileSystem.h"
#include "tests/support/FaultFileSystem.h"
#include "tests/support/ScriptedOperator.h"

namespace tessaline::testing {
namespace {

// Host folders of our own behind drives T: (the working drive) and others as a test needs.
class PosixHost : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessaline-posix-XXXXXX");
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        host = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(host, ignored);
        if (!shm.empty()) std::filesystem::remove_all(shm, ignored);
    }

    void Write(const std::string& relative, const std::string& content = "x") {
        std::ofstream(host + "/" + relative) << content;
    }

    // A folder on another host file system, or empty when the host has none at hand.
    std::string OtherFileSystem() {
        struct stat mine;
        struct stat other;
        if (::stat(host.c_str(), &mine) != 0 || ::stat("/dev/shm", &other) != 0 ||
            mine.st_dev == other.st_dev)
            return {};
        std::string pattern = "/dev/shm/tessaline-posix-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return {};
        shm = pattern;
        return shm;
    }

    std::string host;
    std::string shm;
};

TEST_F(PosixHost, DriveLettersReachTheirHostFoldersInEitherCase) {
    Write("a.txt", "hello");
    PosixFileSystem fs({{'t', host}});
    std::string mapped;
    ASSERT_TRUE(fs.HostPath("T:\\a.txt", mapped));
    EXPECT_EQ(mapped, host + "/a.txt");
    EXPECT_EQ(fs.GetFileAttributesA("t:\\a.txt") & kFileAttributeDirectory, 0u);
    EXPECT_NE(fs.GetFileAttributesA("T:\\"), kInvalidFileAttributes);
    EXPECT_NE(fs.GetFileAttributesA("T:"), kInvalidFileAttributes);
}

TEST_F(PosixHost, DotsAreResolvedOnTheTextAndNeverLeaveTheDrive) {
    PosixFileSystem fs({{'T', host}});
    struct Case {
        const char* path;
        std::string mapped;
    };
    const Case cases[] = {
        {"T:\\..\\..\\etc", host + "/etc"},
        {"T:\\a\\..\\b", host + "/b"},
        {"T:\\.\\a\\.\\b\\", host + "/a/b"},
        {"T:/a//b", host + "/a/b"},
        {"T:", host},
        {"T:a", host + "/a"},
    };
    for (const Case& c : cases) {
        std::string mapped;
        ASSERT_TRUE(fs.HostPath(c.path, mapped)) << c.path;
        EXPECT_EQ(mapped, c.mapped) << c.path;
    }
}

TEST_F(PosixHost, AnUnmappedDriveIsAMissingOne) {
    PosixFileSystem fs({{'T', host}});
    FileEntry entry;
    std::string name;
    EXPECT_EQ(fs.GetFileAttributesA("Q:\\x"), kInvalidFileAttributes);
    EXPECT_EQ(fs.GetLastError(), kErrorPathNotFound);
    EXPECT_FALSE(fs.MakeDirectory("Q:"));
    EXPECT_EQ(fs.GetLastError(), kErrorPathNotFound);
    EXPECT_EQ(fs.FindFirstFileA("Q:\\*.*", entry), FileSystem::kInvalidFindHandle);
    EXPECT_EQ(fs.GetLastError(), kErrorPathNotFound);
    EXPECT_FALSE(fs.GetFileSystemName("Q:\\", name));
    EXPECT_EQ(fs.GetLastError(), kErrorPathNotFound);
    EXPECT_FALSE(fs.CreateHardLinkA("T:\\link", "Q:\\x"));
    EXPECT_EQ(fs.GetLastError(), kErrorFileNotFound);
    EXPECT_EQ(fs.GetFileAttributesA("relative\\path"), kInvalidFileAttributes);
    EXPECT_EQ(fs.GetLastError(), kErrorPathNotFound);
}

TEST_F(PosixHost, AHostNameWithABackslashEndsTheWalk) {
    Write("a");
    Write("with\\backslash");
    Write("z");
    PosixFileSystem real({{'T', host}});
    FaultFileSystem fs(real);
    ScriptedOperator op;
    FolderListing listing;
    // Walked as it stands, the name would be read as the folder "with" and its file.
    EXPECT_FALSE(ListFolder(fs, op, "T:\\", listing));
    EXPECT_EQ(op.Alerts(),
              std::vector<std::string>{"Unable to enumerate folder T:\\\r\n\r\nInvalid name."});
    EXPECT_EQ(fs.OpenEnumerations(), 0);
}

TEST_F(PosixHost, LinksAreListedAsReparsePointsAndRemovedAsLinks) {
    std::filesystem::create_directory(host + "/real");
    Write("real/keep.txt");
    Write("file.txt");
    ASSERT_EQ(::symlink((host + "/real").c_str(), (host + "/folderlink").c_str()), 0);
    ASSERT_EQ(::symlink((host + "/file.txt").c_str(), (host + "/filelink").c_str()), 0);
    ASSERT_EQ(::symlink((host + "/gone").c_str(), (host + "/dangling").c_str()), 0);
    PosixFileSystem fs({{'T', host}});
    EXPECT_EQ(fs.GetFileAttributesA("T:\\folderlink"),
              kFileAttributeDirectory | kFileAttributeReparsePoint);
    EXPECT_EQ(fs.GetFileAttributesA("T:\\filelink"), kFileAttributeReparsePoint);
    EXPECT_EQ(fs.GetFileAttributesA("T:\\dangling"), kFileAttributeReparsePoint);

    // A folder link is not a file, and removing it removes only the link.
    EXPECT_FALSE(fs.DeleteFileA("T:\\folderlink"));
    EXPECT_EQ(fs.GetLastError(), kErrorAccessDenied);
    EXPECT_TRUE(fs.RemoveDirectoryA("T:\\folderlink"));
    EXPECT_TRUE(std::filesystem::exists(host + "/real/keep.txt"));
    EXPECT_FALSE(fs.RemoveDirectoryA("T:\\filelink"));
    EXPECT_TRUE(fs.DeleteFileA("T:\\filelink"));
    EXPECT_TRUE(std::filesystem::exists(host + "/file.txt"));
    EXPECT_TRUE(fs.DeleteFileA("T:\\dangling"));
}

TEST_F(PosixHost, ADrivesRootIsNeverRemoved) {
    PosixFileSystem fs({{'T', host}});
    for (const char* root : {"T:\\", "T:", "T:\\sub\\.."}) {
        EXPECT_FALSE(fs.RemoveDirectoryA(root)) << root;
        EXPECT_EQ(fs.GetLastError(), kErrorAccessDenied) << root;
    }
    EXPECT_TRUE(std::filesystem::is_directory(host));
}

TEST_F(PosixHost, OnlyTheWalksOwnPatternIsKnown) {
    Write("a.txt");
    PosixFileSystem fs({{'T', host}});
    FileEntry entry;
    for (const char* pattern : {"T:\\*.*", "T:\\*", "T:*.*"}) {
        FileSystem::FindHandle handle = fs.FindFirstFileA(pattern, entry);
        EXPECT_NE(handle, FileSystem::kInvalidFindHandle) << pattern;
        fs.FindClose(handle);
    }
    EXPECT_EQ(fs.FindFirstFileA("T:\\a.txt", entry), FileSystem::kInvalidFindHandle);
    EXPECT_EQ(fs.GetLastError(), 87u);
    EXPECT_FALSE(fs.FindNextFileA(12345, entry));
}

TEST_F(PosixHost, FileSystemNamesComeFromTheHostUnlessTheTableSaysOtherwise) {
    std::string other = OtherFileSystem();
    std::map<char, std::string> drives = {{'T', host}, {'V', host}, {'P', "/proc"}};
    if (!other.empty()) drives['S'] = other;
    PosixFileSystem fs(drives, {{'v', "FAT32"}});
    std::string name;
    ASSERT_TRUE(fs.GetFileSystemName("T:\\", name));
    EXPECT_EQ(name, "NTFS");
    ASSERT_TRUE(fs.GetFileSystemName("V:\\", name));
    EXPECT_EQ(name, "FAT32");
    // A host file system not known to keep hard links is named so that it is refused.
    ASSERT_TRUE(fs.GetFileSystemName("P:\\", name));
    EXPECT_NE(name, "NTFS");
    if (!other.empty()) {
        ASSERT_TRUE(fs.GetFileSystemName("S:\\", name));
        EXPECT_EQ(name, "NTFS");  // tmpfs keeps hard links
    }
    // Only a drive root is a volume's name.
    EXPECT_FALSE(fs.GetFileSystemName("T:", name));
    EXPECT_EQ(fs.GetLastError(), 123u);
    EXPECT_FALSE(fs.GetFileSystemName("T:\\sub", name));
}

TEST_F(PosixHost, ALinkAcrossHostFileSystemsIsNotSameDevice) {
    std::string other = OtherFileSystem();
    if (other.empty()) GTEST_SKIP() << "no second host file system";
    Write("file.txt");
    PosixFileSystem fs({{'T', host}, {'S', other}});
    EXPECT_FALSE(fs.CreateHardLinkA("S:\\link", "T:\\file.txt"));
    EXPECT_EQ(fs.GetLastError(), kErrorNotSameDevice);
}

TEST(Win32ErrorFromErrno, HostFailuresBecomeTheCodesTheJobsKnow) {
    std::string folder = std::filesystem::temp_directory_path();
    struct Case {
        int error;
        std::string path;
        std::uint32_t code;
    };
    const Case cases[] = {
        {ENOENT, folder + "/missing", kErrorFileNotFound},
        {ENOENT, folder + "/missing/below", kErrorPathNotFound},
        {ENOTDIR, folder + "/x", kErrorPathNotFound},
        {EACCES, folder, kErrorAccessDenied},
        {EPERM, folder, kErrorAccessDenied},
        {EISDIR, folder, kErrorAccessDenied},
        {EEXIST, folder, kErrorAlreadyExists},
        {ENOTEMPTY, folder, kErrorDirNotEmpty},
        {EXDEV, folder, kErrorNotSameDevice},
        {EROFS, folder, 19},
        {ENOSPC, folder, 112},
        {ENAMETOOLONG, folder, 206},
        {EMLINK, folder, 1142},
        {ELOOP, folder, 1921},
        {EIO, folder, 1117},
        {EPROTO, folder, 31},
    };
    for (const Case& c : cases) EXPECT_EQ(Win32ErrorFromErrno(c.error, c.path), c.code) << c.error;
    // Every code the host layer gives has words.
    PosixFileSystem fs({});
    for (const Case& c : cases) {
        std::string text;
        EXPECT_TRUE(fs.FormatSystemMessage(c.code, text)) << c.code;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << c.code;
    }
}

}  // namespace
}  // namespace tessaline::testing
