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

#include "core/FolderPair.h"
#include "core/FolderWalk.h"
#include "core/PosixFileSystem.h"
#include "tests/support/FaultFileSystem.h"
#include "tests/support/JobsByPath.h"
#include "tests/support/OtherDevice.h"
#include "tests/support/ScriptedOperator.h"

namespace tessaline::testing {
namespace {

// Host folders of our own behind drives T: (the working drive) and others as a test needs.
class PosixHost : public ::testing::Test {
  protected:
    // gtest makes a new fixture object for each test, so no test sees another's files. mkdtemp
    // overwrites the six X in place, hence the writable buffer, and creates the folder; host is
    // set only after that has worked. On failure the fatal assertion here keeps the test body from
    // running.
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessaline-posix-XXXXXX");
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        host = pattern;
    }
    // This also runs when an assertion has failed. The error_code overloads keep a failed removal
    // from throwing, and remove_all takes a link itself without following it, so the links made by
    // the tests cannot lead it out of the folder.
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(host, ignored);
        if (!shm.empty()) std::filesystem::remove_all(shm, ignored);
    }

    // The name is a host path below host, so "/" separates and a backslash is an ordinary
    // character of the name. The stream creates no folders: for "real/keep.txt" the folder "real"
    // has to exist first.
    void Write(const std::string& relative, const std::string& content = "x") {
        std::ofstream(host + "/" + relative) << content;
    }

    // A folder on another host file system, or empty when the host has none at hand.
    std::string OtherFileSystem() {
        // The path is kept in the fixture so that TearDown removes the folder as well. Call this
        // once per test: a second call would replace the only record of the first folder.
        shm = MakeFolderOnOtherDevice(host);
        return shm;
    }

    // Has no slash at its end; the tests append "/name" to it, or compare it whole with what a
    // bare drive maps to.
    std::string host;
    // Empty until OtherFileSystem() has found a second file system, which TearDown tests before it
    // removes anything.
    std::string shm;
};

TEST_F(PosixHost, DriveLettersReachTheirHostFoldersInEitherCase) {
    Write("a.txt", "hello");
    // The table's letter is lower case while the paths below use both cases, so case must be
    // ignored on the table's side as well as on the path's.
    PosixFileSystem fs({{'t', host}});
    std::string mapped;
    ASSERT_TRUE(fs.HostPath("T:\\a.txt", mapped));
    EXPECT_EQ(mapped, host + "/a.txt");
    // With the invalid value all ones, as in Win32, a failed call would show the directory bit
    // too, so this one check rules out both a failure and a folder.
    EXPECT_EQ(fs.GetFileAttributesA("t:\\a.txt") & kFileAttributeDirectory, 0u);
    EXPECT_NE(fs.GetFileAttributesA("T:\\"), kInvalidFileAttributes);
    EXPECT_NE(fs.GetFileAttributesA("T:"), kInvalidFileAttributes);
}

// The host folder is empty here, so "a" does not exist and "T:\a\..\b" can only give host + "/b"
// by working on the text. In "T:\..\..\etc" both steps up have nothing left to remove and are
// dropped, which leaves "etc" below host. "T:a" counts from the drive's root, as there is no
// current folder per drive.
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

// Each refusal is followed at once by its GetLastError(), before another call can replace the
// code.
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
    // Here the new link's drive is mapped and the existing file's is not. The code expected is
    // file not found, unlike the path not found of the calls above.
    EXPECT_FALSE(fs.CreateHardLinkA("T:\\link", "Q:\\x"));
    EXPECT_EQ(fs.GetLastError(), kErrorFileNotFound);
    EXPECT_EQ(fs.GetFileAttributesA("relative\\path"), kInvalidFileAttributes);
    EXPECT_EQ(fs.GetLastError(), kErrorPathNotFound);
}

TEST_F(PosixHost, AHostNameWithABackslashEndsTheWalk) {
    // The host lists names in no fixed order, so good names stand beside the bad one, and the walk
    // has to fail wherever it meets it.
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
    // The walk breaks off in the middle of an enumeration, and its find handle must be closed on
    // that way out too.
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
    // The comparison is exact: a link to a file carries the reparse flag alone, and so does a
    // dangling one, since nothing behind it could make it a folder.
    EXPECT_EQ(fs.GetFileAttributesA("T:\\filelink"), kFileAttributeReparsePoint);
    EXPECT_EQ(fs.GetFileAttributesA("T:\\dangling"), kFileAttributeReparsePoint);

    // A folder link is not a file, and removing it removes only the link.
    EXPECT_FALSE(fs.DeleteFileA("T:\\folderlink"));
    EXPECT_EQ(fs.GetLastError(), kErrorAccessDenied);
    // The two removals divide the links by what they lead to: RemoveDirectoryA takes the folder
    // link that DeleteFileA refused, and the file link below goes the other way round.
    EXPECT_TRUE(fs.RemoveDirectoryA("T:\\folderlink"));
    EXPECT_TRUE(std::filesystem::exists(host + "/real/keep.txt"));
    EXPECT_FALSE(fs.RemoveDirectoryA("T:\\filelink"));
    EXPECT_TRUE(fs.DeleteFileA("T:\\filelink"));
    EXPECT_TRUE(std::filesystem::exists(host + "/file.txt"));
    EXPECT_TRUE(fs.DeleteFileA("T:\\dangling"));
}

// The host folder is empty, so a plain rmdir would succeed: only the layer's own refusal keeps it.
// "T:\sub\.." becomes the root once its dots are resolved, so the check must come after that step.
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
        // Each enumeration is closed before the next pattern opens its own.
        fs.FindClose(handle);
    }
    // The file exists, so the refusal comes from the pattern and not from a missing entry.
    EXPECT_EQ(fs.FindFirstFileA("T:\\a.txt", entry), FileSystem::kInvalidFindHandle);
    EXPECT_EQ(fs.GetLastError(), 87u);
    // No enumeration gave out this handle, so the call has to fail.
    EXPECT_FALSE(fs.FindNextFileA(12345, entry));
}

TEST_F(PosixHost, FileSystemNamesComeFromTheHostUnlessTheTableSaysOtherwise) {
    std::string other = OtherFileSystem();
    // T and V lead to the same host folder; their different names below can therefore come only
    // from the second table, whose lower-case letter has to match V.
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
    // The exact name is left open, since what matters is only that it is not the one taken for
    // hard links.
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
    // Both folders exist and so does the file, which leaves the two devices as the reason for the
    // failure.
    EXPECT_FALSE(fs.CreateHardLinkA("S:\\link", "T:\\file.txt"));
    EXPECT_EQ(fs.GetLastError(), kErrorNotSameDevice);
}

TEST(Win32ErrorFromErrno, HostFailuresBecomeTheCodesTheJobsKnow) {
    // ENOENT alone does not tell which part of a path is missing, so the path is looked at as
    // well: "missing" has an existing parent and gives file not found, while "missing/below" has
    // none and gives path not found. This folder must therefore exist and hold no entry named
    // "missing".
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
        // As with the messages of Windows itself, the text brings its own line end.
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << c.code;
    }
}

TEST(HostPaths, DriveTextsAndHostPathsConvertBothWays) {
    struct Case {
        std::string host;
        std::string drive;
    };
    const Case cases[] = {
        {"/", "Z:\\"},
        {"/srv", "Z:\\srv"},
        {"/srv/media/disc 1/%s.d", "Z:\\srv\\media\\disc 1\\%s.d"},
        {"/srv/media/", "Z:\\srv\\media\\"},
    };
    // This layer has the host's root behind Z:, so a drive text and a host path differ only in the
    // prefix and the separators.
    std::unique_ptr<PosixFileSystem> fs = PosixFileSystem::ForHostPaths();
    for (const Case& c : cases) {
        EXPECT_EQ(DriveTextFromHostPath(c.host), c.drive) << c.host;
        EXPECT_EQ(HostPathFromDriveText(c.drive), c.host) << c.drive;
        // The layer reaches the same host folder through the drive text.
        std::string mapped;
        ASSERT_TRUE(fs->HostPath(c.drive, mapped)) << c.drive;
        std::string folder = c.host;
        // The text conversion keeps a slash at the end, but HostPath drops it: "Z:\srv\media\"
        // maps to "/srv/media". The root is a lone slash and stays.
        if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        EXPECT_EQ(mapped, folder) << c.drive;
    }
    // Texts that no host path gives: the bare drive, another case, no backslash after the colon,
    // and texts of no host path at all, which stay as they are.
    const Case shown[] = {
        {"/", "Z:"},
        {"/srv", "z:\\srv"},
        {"/srv", "Z:srv"},
        {"nowhere", "nowhere"},
        {"C:\\srv", "C:\\srv"},
        {"", ""},
    };
    // These are checked in one direction only, because converting the host path back would give
    // the usual form, "Z:\srv" for "z:\srv".
    for (const Case& c : shown) EXPECT_EQ(HostPathFromDriveText(c.drive), c.host) << c.drive;
    // The host paths list a host name's backslash as a slash: it is the backslash again, on the
    // way back and on the way to the host, and no separator.
    EXPECT_EQ(HostPathFromDriveText("Z:\\srv\\a/b"), "/srv/a\\b");
    // The second text has a dot to resolve, so the path is split and joined again, and "a/b" must
    // come through that as a single name.
    for (const char* drive : {"Z:\\srv\\a/b", "Z:\\srv\\.\\a/b"}) {
        std::string mapped;
        ASSERT_TRUE(fs->HostPath(drive, mapped)) << drive;
        EXPECT_EQ(mapped, "/srv/a\\b") << drive;
    }
}

// FUSE is taken as well: its first link tells whether it keeps them.
TEST(HostPaths, OnlyFileSystemsKnownToKeepHardLinksAreTakenForThem) {
    struct Case {
        std::uint32_t type;
        const char* name;
        bool keeps;
    };
    const Case cases[] = {
        {0xEF53, "ext2/3/4", true},   {0x58465342, "xfs", true},
        {0x9123683E, "btrfs", true},  {0x01021994, "tmpfs", true},
        {0xF2F52010, "f2fs", true},   {0x52654973, "reiserfs", true},
        {0x3153464A, "jfs", true},    {0x3434, "nilfs2", true},
        {0x2FC12FC1, "zfs", true},    {0x794C7630, "overlayfs", true},
        {0x7366746E, "ntfs3", true},  {0x4D44, "vfat", false},
        {0x2011BAB0, "exfat", false}, {0x9660, "iso9660", false},
        {0x15013346, "udf", false},   {0x9FA0, "proc", false},
        {0x65735546, "fuse", true},   {0x73717368, "squashfs", false},
        {0, "none", false},
    };
    // The decision rests on the type number alone; the name only labels a failure. Type 0 belongs
    // to no file system and must be refused.
    for (const Case& c : cases) EXPECT_EQ(KeepsHardLinks(c.type), c.keeps) << c.name;
}

TEST_F(PosixHost, HostPathsListLinksAsPlainFilesOfTheirOwnSize) {
    std::filesystem::create_directory(host + "/real");
    Write("real/keep.txt");
    Write("file.txt", "hello");
    // The last two links lead to each other, so following either fails with ELOOP. They can be
    // listed only by looking at the link itself.
    const std::pair<const char*, std::string> links[] = {
        {"folderlink", host + "/real"},
        {"filelink", "file.txt"},
        {"dangling", "gone"},
        {"loop1", "loop2"},
        {"loop2", "loop1"},
    };
    for (const auto& [name, leadsTo] : links)
        ASSERT_EQ(::symlink(leadsTo.c_str(), (host + "/" + name).c_str()), 0) << name;
    std::unique_ptr<PosixFileSystem> fs = PosixFileSystem::ForHostPaths();
    const std::string folder = DriveTextFromHostPath(host);

    ScriptedOperator op;
    FolderListing listing;
    ASSERT_TRUE(ListFolder(*fs, op, folder, listing));
    // Keyed by name, because the host's order of entries is not fixed. Each value is the
    // attributes and the size.
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> files;
    for (const FileEntry& entry : listing.files)
        files[entry.cFileName] = {entry.dwFileAttributes, entry.nFileSizeLow};
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> expected = {
        {"file.txt", {kFileAttributeArchive, 5}}};
    // A link's size is the length of the path it holds: 4 for "gone", 8 for "file.txt", whatever
    // the size of the file it leads to.
    for (const auto& [name, leadsTo] : links)
        expected[name] = {kFileAttributeArchive, static_cast<std::uint32_t>(leadsTo.size())};
    EXPECT_EQ(files, expected);
    // "folderlink" is missing from the folders, so a walk does not descend through it.
    ASSERT_EQ(listing.folders.size(), 1u);
    EXPECT_EQ(listing.folders[0].cFileName, "real");

    // A folder the person names through a link is still that folder.
    EXPECT_NE(fs->GetFileAttributesA(folder + "\\folderlink") & kFileAttributeDirectory, 0u);
    // A link's identity is its own, and a hard link of it is the link again.
    ASSERT_TRUE(fs->CreateHardLinkA(folder + "\\again", folder + "\\folderlink"));
    // lstat reads the link itself; stat would follow it and describe "real" instead.
    struct stat link;
    struct stat again;
    ASSERT_EQ(::lstat((host + "/folderlink").c_str(), &link), 0);
    ASSERT_EQ(::lstat((host + "/again").c_str(), &again), 0);
    EXPECT_TRUE(S_ISLNK(again.st_mode));
    EXPECT_EQ(again.st_ino, link.st_ino);
    FileIdentity identity;
    ASSERT_TRUE(fs->GetFileIdentity(folder + "\\again", identity));
    EXPECT_EQ(identity.index, static_cast<std::uint64_t>(link.st_ino));

    // Removed as themselves, whatever they lead to; a file without write bits goes as well.
    ::chmod((host + "/file.txt").c_str(), 0444);
    // On POSIX, removing a name needs write permission on its folder and not on the file, so mode
    // 0444 is no obstacle.
    for (const char* name : {"folderlink", "again", "loop1", "dangling", "file.txt"})
        EXPECT_TRUE(fs->DeleteFileA(folder + "\\" + name)) << name;
    EXPECT_TRUE(std::filesystem::exists(host + "/real/keep.txt"));
    // This link was not deleted, though the file it leads to was. is_symlink looks at the link
    // itself and so holds for a dangling one.
    EXPECT_TRUE(std::filesystem::is_symlink(host + "/filelink"));
}

TEST_F(PosixHost, HostVolumeRulesComeFromDevicesAndFileSystemTypes) {
    const std::string other = OtherFileSystem();
    std::unique_ptr<PosixFileSystem> fs = PosixFileSystem::ForHostPaths();
    ASSERT_EQ(::mkdir((host + "/src").c_str(), 0700), 0);
    struct Case {
        std::string source;
        std::string target;
        HostVolume volume;
    };
    // The order of the checks shows in the last two rows: /proc keeps no hard links in either, but
    // when the devices differ, that is the answer given.
    std::vector<Case> cases = {
        {host + "/src", host + "/missing/deeper", HostVolume::kSame},
        {host, "/proc", HostVolume::kOtherDevice},
        {"/proc/sys", "/proc/missing", HostVolume::kNoHardLinks},
    };
    if (!other.empty()) {
        cases.push_back({host, other, HostVolume::kOtherDevice});
        cases.push_back({host, other + "/missing/deeper", HostVolume::kOtherDevice});
    }
    for (const Case& c : cases) {
        // A missing target is held by its nearest folder that exists.
        ScriptedOperator op;
        TopFolders tops;
        // This fills tops with the held folders whose handles the next call compares, so tops has
        // to live until then.
        ASSERT_TRUE(CheckFolderTexts(*fs, op, DriveTextFromHostPath(c.source),
                                     DriveTextFromHostPath(c.target), tops))
            << c.source << " " << c.target << ::testing::PrintToString(op.Alerts());
        EXPECT_EQ(fs->CheckHostVolume(tops.source.Handle(), tops.target.Handle()), c.volume)
            << c.source << " " << c.target;
    }
    EXPECT_EQ(
        fs->CheckHostVolume(FileSystem::kInvalidFolderHandle, FileSystem::kInvalidFolderHandle),
        HostVolume::kUnreadable);
    EXPECT_EQ(fs->GetLastError(), kErrorInvalidParameter);
    // The drive table keeps the drive-letter rules.
    PosixFileSystem table({{'T', host}});
    // The same handle stands on both sides, so a comparison of devices would find them equal; the
    // answer has to come from the kind of layer.
    const HeldFolder a(table, table.OpenFolder("T:\\", false), "T:\\");
    EXPECT_EQ(table.CheckHostVolume(a.Handle(), a.Handle()), HostVolume::kNotHostPaths);

    // The pair check refuses such a pair before the target is asked about or made.
    ScriptedOperator op;
    EXPECT_FALSE(CheckFolderPair(*fs, op, "Z:\\proc\\sys", "Z:\\proc\\missing"));
    // The whole list of events is compared, so a question about making the missing target would
    // fail the test as an extra event.
    EXPECT_EQ(op.Events(), std::vector<OperatorEvent>{Alert(
                               "Folders should be located on a file system that has hard links.")});
}

}  // namespace
}  // namespace tessaline::testing
