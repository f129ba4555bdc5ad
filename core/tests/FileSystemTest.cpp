// The file-system seam on this platform's real file system: results and error codes that the
// jobs rely on, the same on Win32 and on the POSIX host.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/FileSystem.h"
#include "core/tests/VolumeFixture.h"

namespace tessaline::testing {
namespace {

// Checks the file-system seam by calling it on a real volume and comparing return values, error
// codes and the resulting tree. Before each test, SetUp builds the same small tree: an empty
// folder, a folder holding one file, and a five-byte file. The tests act through fs, while volume
// prepares special cases such as links and read-only files and looks at the outcome on its own, so
// the seam is not its own witness. An error code belongs to the latest failing call, so it is read
// before any other call on the seam. Hard links need FindCreateHardLinkA to succeed before
// CreateHardLinkA is used.
class FileSystemSeam : public VolumeTest {
  protected:
    void SetUp() override {
        volume.MakeFolder(volume.Path("dir"));
        volume.MakeFolder(volume.Path("full"));
        // This one file makes the folder non-empty, which the refused removal relies on.
        volume.WriteFile(volume.Path("full\\f"), "f");
        // Five bytes, the size the enumeration test expects to read back.
        volume.WriteFile(volume.Path("file"), "12345");
    }
};

TEST_F(FileSystemSeam, AttributesTellFoldersFromFiles) {
    EXPECT_EQ(fs.GetFileAttributesA(volume.Path("dir")) & kFileAttributeDirectory,
              kFileAttributeDirectory);
    std::uint32_t file = fs.GetFileAttributesA(volume.Path("file"));
    // Failure is ruled out first: its value is a marker, not a set of flags, so the bit tests
    // below would say nothing about the file.
    EXPECT_NE(file, kInvalidFileAttributes);
    EXPECT_EQ(file & kFileAttributeDirectory, 0u);
    // The flag is clear before SetReadOnly sets it further down, so the later check sees a real
    // change.
    EXPECT_EQ(file & kFileAttributeReadOnly, 0u);
    // The bare drive is the drive's current folder: a folder.
    EXPECT_EQ(fs.GetFileAttributesA(volume.Root().substr(0, 2)) & kFileAttributeDirectory,
              kFileAttributeDirectory);

    volume.SetReadOnly(volume.Path("file"));
    volume.SetHidden(volume.Path("full\\f"));
    // Only the flag in question is compared, as the file may carry others beside it.
    EXPECT_EQ(fs.GetFileAttributesA(volume.Path("file")) & kFileAttributeReadOnly,
              kFileAttributeReadOnly);
    EXPECT_EQ(fs.GetFileAttributesA(volume.Path("full\\f")) & kFileAttributeHidden,
              kFileAttributeHidden);
}

// Each failing call with the code the platform gives for it.
TEST_F(FileSystemSeam, FailuresComeWithThePlatformsCodes) {
    std::string root = volume.Root();
    std::string missing = volume.Path("missing");
    FileEntry entry;
    // The call answers true when the operation succeeds, so every row has to answer false and
    // leave its code behind.
    struct Case {
        const char* what;
        std::function<bool()> call;
        std::uint32_t code;
    };
    // The calls are only stored here and run in the loop below. They capture the locals by
    // reference, so they must not outlive this test.
    const Case cases[] = {
        {"attributes of a missing name",
         [&] { return fs.GetFileAttributesA(missing) != kInvalidFileAttributes; },
         kErrorFileNotFound},
        {"attributes below a missing folder",
         [&] { return fs.GetFileAttributesA(missing + "\\x") != kInvalidFileAttributes; },
         kErrorPathNotFound},
        {"attributes below a file",
         [&] { return fs.GetFileAttributesA(volume.Path("file\\x")) != kInvalidFileAttributes; },
         kErrorPathNotFound},
        {"enumeration of a missing folder",
         [&] {
             return fs.FindFirstFileA(missing + "\\*.*", entry) != FileSystem::kInvalidFindHandle;
         },
         kErrorPathNotFound},
        {"enumeration of a file",
         [&] {
             // The name before the wildcard exists but is a file, and this gets a different code
             // from the missing folder above.
             return fs.FindFirstFileA(volume.Path("file\\*.*"), entry) !=
                    FileSystem::kInvalidFindHandle;
         },
         123},
        {"a folder that exists", [&] { return fs.MakeDirectory(volume.Path("dir")); },
         kErrorAlreadyExists},
        {"a folder named like a file", [&] { return fs.MakeDirectory(volume.Path("file")); },
         kErrorAlreadyExists},
        {"a folder in a missing folder", [&] { return fs.MakeDirectory(missing + "\\x"); },
         kErrorPathNotFound},
        {"a folder below a file", [&] { return fs.MakeDirectory(volume.Path("file\\x")); },
         kErrorPathNotFound},
        {"deleting a missing file", [&] { return fs.DeleteFileA(missing); }, kErrorFileNotFound},
        {"deleting a folder as a file", [&] { return fs.DeleteFileA(volume.Path("dir")); },
         kErrorAccessDenied},
        {"removing a folder that holds a file",
         [&] { return fs.RemoveDirectoryA(volume.Path("full")); }, kErrorDirNotEmpty},
        {"removing a file as a folder", [&] { return fs.RemoveDirectoryA(volume.Path("file")); },
         267},
        {"removing a missing folder", [&] { return fs.RemoveDirectoryA(missing); },
         kErrorFileNotFound},
        {"linking a missing file", [&] { return fs.CreateHardLinkA(volume.Path("link"), missing); },
         kErrorFileNotFound},
        {"linking into a missing folder",
         [&] { return fs.CreateHardLinkA(missing + "\\link", volume.Path("file")); },
         kErrorPathNotFound},
        {"linking a folder",
         [&] { return fs.CreateHardLinkA(volume.Path("link"), volume.Path("dir")); },
         kErrorAccessDenied},
        {"linking onto an existing name",
         [&] { return fs.CreateHardLinkA(volume.Path("full\\f"), volume.Path("file")); },
         kErrorAlreadyExists},
    };
    // Without this lookup the Win32 CreateHardLinkA fails with a missing-procedure error before it
    // looks at the paths, and the linking rows would see the wrong code.
    ASSERT_TRUE(fs.FindCreateHardLinkA());
    for (const Case& c : cases) {
        EXPECT_FALSE(c.call()) << c.what;
        // Read straight after the call, since another call on the seam could replace the code.
        EXPECT_EQ(fs.GetLastError(), c.code) << c.what;
    }
    // Nothing was changed by the failures.
    EXPECT_EQ(volume.ReadFile(volume.Path("full\\f")), "f");
    EXPECT_TRUE(volume.IsFolder(volume.Path("dir")));
    EXPECT_FALSE(volume.Exists(volume.Path("link")));
    // A count of 1 shows that none of the refused link calls left a second name for the file.
    EXPECT_EQ(volume.LinkCount(volume.Path("file")), 1u);
}

TEST_F(FileSystemSeam, FoldersAreMadeAndRemovedAndFilesDeleted) {
    ASSERT_TRUE(fs.MakeDirectory(volume.Path("dir\\new")));
    EXPECT_TRUE(volume.IsFolder(volume.Path("dir\\new")));
    EXPECT_TRUE(fs.RemoveDirectoryA(volume.Path("dir\\new")));
    EXPECT_FALSE(volume.Exists(volume.Path("dir\\new")));
    // The file has to go first: a folder that still holds something is not removed.
    EXPECT_TRUE(fs.DeleteFileA(volume.Path("full\\f")));
    EXPECT_FALSE(volume.Exists(volume.Path("full\\f")));
    EXPECT_TRUE(fs.RemoveDirectoryA(volume.Path("full")));
    EXPECT_FALSE(volume.Exists(volume.Path("full")));
}

TEST_F(FileSystemSeam, AReadOnlyFileIsKeptEvenForAnAdministrator) {
    volume.SetReadOnly(volume.Path("file"));
    // The read-only flag itself refuses the deletion, whatever rights the account has.
    EXPECT_FALSE(fs.DeleteFileA(volume.Path("file")));
    EXPECT_EQ(fs.GetLastError(), kErrorAccessDenied);
    EXPECT_EQ(volume.ReadFile(volume.Path("file")), "12345");
}

TEST_F(FileSystemSeam, HardLinksShareTheFileWithTheirSource) {
    ASSERT_TRUE(fs.FindCreateHardLinkA());
    ASSERT_TRUE(fs.CreateHardLinkA(volume.Path("dir\\link"), volume.Path("file")));
    EXPECT_TRUE(volume.SameFile(volume.Path("dir\\link"), volume.Path("file")));
    EXPECT_EQ(volume.LinkCount(volume.Path("file")), 2u);
    // Written through the new name and read through the old one: both lead to the same data, where
    // a copy would still hold the old text.
    volume.WriteFile(volume.Path("dir\\link"), "changed");
    EXPECT_EQ(volume.ReadFile(volume.Path("file")), "changed");
}

TEST_F(FileSystemSeam, EnumerationReportsNamesSizesAndTheEnd) {
    FileEntry entry;
    FileSystem::FindHandle handle = fs.FindFirstFileA(volume.Root() + "\\*.*", entry);
    ASSERT_NE(handle, FileSystem::kInvalidFindHandle);
    std::map<std::string, FileEntry> seen;
    // The first entry arrives with FindFirstFileA, so it is stored before the next one is asked
    // for; a plain while loop would lose it.
    do seen[entry.cFileName] = entry;
    while (fs.FindNextFileA(handle, entry));
    // FindNextFileA answers false for the end and for a failure alike; only this code tells them
    // apart. It is read before FindClose, which could change it.
    EXPECT_EQ(fs.GetLastError(), kErrorNoMoreFiles);
    fs.FindClose(handle);
    ASSERT_EQ(seen.count("file"), 1u);
    EXPECT_EQ(seen["file"].nFileSizeLow, 5u);
    EXPECT_EQ(seen["file"].nFileSizeHigh, 0u);
    EXPECT_EQ(seen["file"].dwFileAttributes & kFileAttributeDirectory, 0u);
    ASSERT_EQ(seen.count("dir"), 1u);
    EXPECT_NE(seen["dir"].dwFileAttributes & kFileAttributeDirectory, 0u);
    // The walk's own entries, which every walk skips.
    for (const char* dot : {".", ".."}) {
        ASSERT_EQ(seen.count(dot), 1u) << dot;
        EXPECT_NE(seen[dot].dwFileAttributes & kFileAttributeDirectory, 0u) << dot;
    }
    // The entries are ".", "..", "dir", "full" and "file". The file inside "full" is not among
    // them, as the enumeration stays in one folder.
    EXPECT_EQ(seen.size(), 5u);
}

TEST_F(FileSystemSeam, SizesBeyondFourGigabytesComeInTwoHalves) {
    // 5 GiB + 3 is 5368709123 bytes. Taking out one whole 4 GiB leaves 1 GiB + 3, so the high half
    // is 1 and the low half 1073741827. A sparse file reaches this size without filling the disk.
    const std::uint64_t size = 5ull * 1024 * 1024 * 1024 + 3;
    volume.MakeSparseFile(volume.Path("dir\\big"), size);
    FileEntry entry;
    FileSystem::FindHandle handle = fs.FindFirstFileA(volume.Path("dir\\*.*"), entry);
    ASSERT_NE(handle, FileSystem::kInvalidFindHandle);
    // The entry at hand is tested before the next is fetched, as "big" may come first. If the
    // listing ends without it, the name check below fails.
    while (entry.cFileName != "big" && fs.FindNextFileA(handle, entry)) {
    }
    // Closed before the assertion, which leaves the test at once when it fails.
    fs.FindClose(handle);
    ASSERT_EQ(entry.cFileName, "big");
    EXPECT_EQ(entry.nFileSizeHigh, 1u);
    EXPECT_EQ(entry.nFileSizeLow, 3u + 1024u * 1024u * 1024u);
}

TEST_F(FileSystemSeam, AVolumeThatKeepsHardLinksIsNamedNtfs) {
    // A text the call has to replace, so success without writing a name would show.
    std::string name = "stale";
    // The first three characters are the drive root with its backslash, such as "C:\".
    ASSERT_TRUE(fs.GetFileSystemName(volume.Root().substr(0, 3), name));
    EXPECT_EQ(name, "NTFS");
    EXPECT_FALSE(fs.GetFileSystemName(volume.MissingDrive() + "\\", name));
}

TEST_F(FileSystemSeam, TheSystemHasWordsForTheCodesItGives) {
    struct Case {
        std::uint32_t code;
        const char* text;
    };
    // The texts keep the line break that ends them, so a caller that wants a bare sentence has to
    // trim it.
    const Case cases[] = {
        {kErrorFileNotFound, "File not found.\r\n"},
        {kErrorPathNotFound, "Path not found.\r\n"},
        {kErrorAccessDenied, "Access denied.\r\n"},
        {kErrorNotSameDevice, "Not same device.\r\n"},
        {kErrorNoMoreFiles, "No more files.\r\n"},
        {kErrorDirNotEmpty, "Directory is not empty.\r\n"},
        {kErrorAlreadyExists, "File already exists.\r\n"},
        {123, "Invalid name.\r\n"},
        {267, "Directory name invalid.\r\n"},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_TRUE(fs.FormatSystemMessage(c.code, text)) << c.code;
        EXPECT_EQ(text, c.text) << c.code;
    }
    std::string text;
    // A code without a text makes the call fail instead of giving an empty message.
    EXPECT_FALSE(fs.FormatSystemMessage(70000, text));
}

// Resolves a path and reports a failure together with it. It uses EXPECT because a fatal ASSERT
// cannot be used in a function that returns a value; after a failure the test goes on.
std::string Resolved(FileSystem& fs, const std::string& path) {
    std::string resolved;
    EXPECT_TRUE(fs.ResolvePath(path, resolved)) << path;
    return resolved;
}

TEST_F(FileSystemSeam, EverySpellingOfAFolderResolvesToOneForm) {
    const std::string dir = Resolved(fs, volume.Path("dir"));
    // Only "dir" exists. The Win32 side takes the system's name for the longest part it can open
    // and appends the remaining names to it.
    const std::string made = Resolved(fs, volume.Path("dir\\new\\deeper"));
    EXPECT_EQ(made, dir + "\\new\\deeper");
    volume.MakeFolderLink(volume.Path("link"), volume.Path("dir"));
    struct Case {
        std::string spelling;
        std::string resolved;
    };
    // Dot parts are settled on the text alone, so "missing\..\dir" works though "missing" does not
    // exist. Trailing dots and blanks are dropped from names not yet made, so "deeper. " becomes
    // "deeper". A link gives way to the folder it leads to, even with missing names after it.
    std::vector<Case> cases = {
        {volume.Path("dir\\"), dir},
        {volume.Path(".\\dir"), dir},
        {volume.Path("missing\\..\\dir"), dir},
        {volume.Path("dir.\\new\\deeper"), made},
        {volume.Path("dir\\new.\\deeper. "), made},
        {volume.Path("dir\\new\\.\\deeper"), made},
        {volume.Path("dir\\new\\gone\\..\\deeper"), made},
        {volume.Path("link"), dir},
        {volume.Path("link\\new\\deeper"), made},
    };
    // An empty answer means there is no short name to try; the letter-case row is then left out
    // too.
    const std::string shortName = volume.ShortName(volume.Path("full"));
    if (!shortName.empty()) {
        // The letter case of a name that exists is the one the system keeps.
        cases.push_back({shortName, Resolved(fs, volume.Path("full"))});
        cases.push_back({volume.Path("DIR"), dir});
    }
    for (const Case& c : cases) EXPECT_EQ(Resolved(fs, c.spelling), c.resolved) << c.spelling;

    // Other folders stay other folders, and nothing was made on the way.
    EXPECT_NE(Resolved(fs, volume.Path("full")), dir);
    // "dir2" does not exist and begins like "dir", so a missing name must be kept whole and not
    // matched to its neighbour.
    EXPECT_NE(Resolved(fs, volume.Path("dir2")), dir);
    // Resolving a path to a missing folder must not create it.
    EXPECT_FALSE(volume.Exists(volume.Path("dir\\new")));
    EXPECT_FALSE(volume.Exists(volume.Path("missing")));
}

TEST_F(FileSystemSeam, AFolderLinkHasTheIdentityOfItsFolder) {
    volume.MakeFolderLink(volume.Path("link"), volume.Path("dir"));
    FileIdentity dir;
    FileIdentity link;
    FileIdentity full;
    ASSERT_TRUE(fs.GetFileIdentity(volume.Path("dir"), dir));
    // The link is followed when opened, so the identity read is that of the folder behind it.
    ASSERT_TRUE(fs.GetFileIdentity(volume.Path("link"), link));
    ASSERT_TRUE(fs.GetFileIdentity(volume.Path("full"), full));
    EXPECT_EQ(link, dir);
    // A different folder must differ, or the equality above would prove nothing.
    EXPECT_NE(full, dir);
    // The folder link is listed as one.
    EXPECT_EQ(fs.GetFileAttributesA(volume.Path("link")),
              kFileAttributeDirectory | kFileAttributeReparsePoint);

    FileIdentity missing;
    EXPECT_FALSE(fs.GetFileIdentity(volume.Path("missing"), missing));
    EXPECT_EQ(fs.GetLastError(), kErrorFileNotFound);
}

}  // namespace
}  // namespace tessaline::testing
