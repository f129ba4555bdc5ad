// The one folder walk: order, dot entries, the normal end, failures and the handle.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/FolderWalk.h"
#include "core/tests/VolumeFixture.h"

namespace tessaline::testing {
namespace {

// Exercises the listing of one folder level, from joining the search path to closing the search
// handle. ListFolder fills separate lists of files and folders and turns a failed walk into one
// alert and a false result. Beneath it, FolderEnumeration opens the search in its constructor:
// Started must be true before Entry is read, Next moves on, and Error then tells the normal end
// from a failure. Injected errors reach the points where a real volume rarely fails, and recorded
// calls show that handles are not left open.
TEST(JoinPath, AddsABackslashOnlyWhenTheFolderLacksOne) {
    EXPECT_EQ(JoinPath("C:\\Data", "a.txt"), "C:\\Data\\a.txt");
    EXPECT_EQ(JoinPath("C:\\", "a.txt"), "C:\\a.txt");
    EXPECT_EQ(JoinPath("C:\\Data\\", "*.*"), "C:\\Data\\*.*");
    EXPECT_EQ(JoinPath("C:", "x"), "C:\\x");
}

TEST(IsDotEntry, SkipsOnlyFoldersNamedDotOrDotDot) {
    struct Case {
        std::uint32_t attributes;
        const char* name;
        bool dot;
    };
    // Both conditions must hold: a file named "." is kept, and so is a folder named ".git" or
    // "...". The row with 0x400 added shows that the folder flag is tested as a bit, since
    // comparing the whole attribute value would miss it.
    const Case cases[] = {
        {kFileAttributeDirectory, ".", true},    {kFileAttributeDirectory, "..", true},
        {kFileAttributeDirectory, "...", false}, {kFileAttributeDirectory, ".git", false},
        {kFileAttributeArchive, ".", false},     {kFileAttributeDirectory | 0x400, "..", true},
        {kFileAttributeDirectory, "a", false},
    };
    for (const Case& c : cases) {
        FileEntry entry;
        entry.dwFileAttributes = c.attributes;
        entry.cFileName = c.name;
        EXPECT_EQ(IsDotEntry(entry), c.dot) << c.name << " " << c.attributes;
    }
}

class FolderWalk : public VolumeTest {};

// Keeps the order of the entries, so comparing two results also compares their order.
std::vector<std::string> Names(const std::vector<FileEntry>& entries) {
    std::vector<std::string> names;
    for (const FileEntry& entry : entries) names.push_back(entry.cFileName);
    return names;
}

TEST_F(FolderWalk, ListsFilesAndFoldersInThePlatformsOrder) {
    volume.WriteFile(volume.Path("b.txt"), "bb");
    volume.WriteFile(volume.Path("a.txt"), "a");
    volume.MakeFolder(volume.Path("sub"));
    volume.MakeFolder(volume.Path(".git"));
    // A file one level down: it must not appear in the listing, because ListFolder does not
    // descend.
    volume.WriteFile(volume.Path("sub\\inner.txt"), "x");

    FolderListing listing;
    ASSERT_TRUE(ListFolder(fs, op, volume.Root(), listing));
    EXPECT_TRUE(op.Events().empty());

    // The order is the platform's: compare it with the raw enumeration.
    std::vector<std::string> files;
    // Kept apart like the two lists of the listing, since only the order within each list can be
    // compared.
    std::vector<std::string> folders;
    {
        // Walks volume.fs() directly and not the recording layer fs, so this second enumeration
        // does not add to the calls counted at the end of the test.
        FolderEnumeration walk(volume.fs(), volume.Root());
        ASSERT_TRUE(walk.Started());
        // The first entry is already there once the walk has started, so it is handled before Next
        // is called; a plain while loop on Next would lose it.
        do {
            const FileEntry& entry = walk.Entry();
            if (entry.cFileName == "." || entry.cFileName == "..") continue;
            if (entry.dwFileAttributes & kFileAttributeDirectory)
                folders.push_back(entry.cFileName);
            else
                files.push_back(entry.cFileName);
        } while (walk.Next());
        EXPECT_EQ(walk.Error(), kErrorNoMoreFiles);
    }
    EXPECT_EQ(Names(listing.files), files);
    EXPECT_EQ(Names(listing.folders), folders);

    // The platform's order is not known in advance, so sorted copies are compared with fixed
    // names. Without this step, an entry missed by both walks would go unnoticed.
    std::vector<std::string> sortedFiles = Names(listing.files);
    std::sort(sortedFiles.begin(), sortedFiles.end());
    EXPECT_EQ(sortedFiles, (std::vector<std::string>{"a.txt", "b.txt"}));
    std::vector<std::string> sortedFolders = Names(listing.folders);
    std::sort(sortedFolders.begin(), sortedFolders.end());
    EXPECT_EQ(sortedFolders, (std::vector<std::string>{".git", "sub"}));
    for (const FileEntry& entry : listing.files)
        EXPECT_EQ(entry.nFileSizeLow, entry.cFileName == "a.txt" ? 1u : 2u);
    // Folders keep their whole entry, attributes included.
    for (const FileEntry& entry : listing.folders)
        EXPECT_NE(entry.dwFileAttributes & kFileAttributeDirectory, 0u) << entry.cFileName;

    // One enumeration, closed once.
    EXPECT_EQ(fs.CallsOf(FsCall::FindFirstFileA).size(), 1u);
    EXPECT_EQ(fs.CallsOf(FsCall::FindFirstFileA)[0].path, volume.Root() + "\\*.*");
    EXPECT_EQ(fs.CallsOf(FsCall::FindClose).size(), 1u);
}

TEST_F(FolderWalk, AnEmptyFolderIsASuccess) {
    volume.MakeFolder(volume.Path("empty"));
    FolderListing listing;
    // A leftover from an earlier use: ListFolder must empty the listing it is given, not append to
    // it.
    listing.folders.push_back(FileEntry{kFileAttributeDirectory, 0, 0, "stale"});
    EXPECT_TRUE(ListFolder(fs, op, volume.Path("empty"), listing));
    EXPECT_TRUE(listing.files.empty());
    EXPECT_TRUE(listing.folders.empty());
    EXPECT_TRUE(op.Events().empty());
}

TEST_F(FolderWalk, NoEntryAtAllIsASuccessToo) {
    // Here the very first search reports the end, without even the dot entries, and that still
    // counts as an empty folder.
    fs.FailNth(FsCall::FindFirstFileA, 1, kErrorNoMoreFiles);
    FolderListing listing;
    EXPECT_TRUE(ListFolder(fs, op, volume.Root(), listing));
    EXPECT_TRUE(op.Events().empty());
}

TEST_F(FolderWalk, AMissingFolderCannotBeEnumerated) {
    FolderListing listing;
    std::string missing = volume.Path("missing");
    EXPECT_FALSE(ListFolder(fs, op, missing, listing));
    EXPECT_EQ(op.Alerts(), std::vector<std::string>{"Unable to enumerate folder " + missing +
                                                    "\r\n\r\nPath not found."});
}

TEST_F(FolderWalk, AFailureAtTheStartOrInTheMiddleEndsTheWalkWithOneAlert) {
    volume.WriteFile(volume.Path("a"), "");
    volume.WriteFile(volume.Path("b"), "");
    volume.WriteFile(volume.Path("c"), "");
    struct Case {
        FsCall call;
        std::size_t nth;
        std::uint32_t code;
    };
    // Access denied and a code that says that nothing matched: only "no more files" is the end.
    const Case cases[] = {
        {FsCall::FindFirstFileA, 1, kErrorAccessDenied},
        {FsCall::FindFirstFileA, 1, kErrorFileNotFound},
        {FsCall::FindNextFileA, 1, kErrorAccessDenied},
        {FsCall::FindNextFileA, 3, kErrorAccessDenied},
        {FsCall::FindNextFileA, 2, kErrorFileNotFound},
    };
    for (const Case& c : cases) {
        // The nth call is counted per layer, so each row needs a fresh one for its failure to land
        // where the row says.
        FaultFileSystem faulty(volume.fs());
        ScriptedOperator alerts;
        faulty.FailNth(c.call, c.nth, c.code);
        FolderListing listing;
        EXPECT_FALSE(ListFolder(faulty, alerts, volume.Root(), listing));
        std::string words = c.code == kErrorAccessDenied ? "Access denied." : "File not found.";
        EXPECT_EQ(alerts.Alerts(), std::vector<std::string>{"Unable to enumerate folder " +
                                                            volume.Root() + "\r\n\r\n" + words});
        // Rows that fail at FindFirstFileA never obtain a handle; the others hold one at the
        // moment of failure, and it still has to be closed.
        EXPECT_EQ(faulty.OpenEnumerations(), 0);
        EXPECT_EQ(faulty.BadCloses(), 0);
        // Nothing is read past the failure.
        EXPECT_EQ(faulty.CallsOf(FsCall::FindNextFileA).size(),
                  c.call == FsCall::FindNextFileA ? c.nth : 0u);
    }
}

TEST_F(FolderWalk, TheEnumerationClosesItsHandleOnEveryPath) {
    volume.WriteFile(volume.Path("a"), "");
    {
        FolderEnumeration walk(fs, volume.Root());
        ASSERT_TRUE(walk.Started());
        EXPECT_EQ(fs.OpenEnumerations(), 1);
    }
    EXPECT_EQ(fs.OpenEnumerations(), 0);
    {
        FolderEnumeration walk(fs, volume.Root());
        // The second Close must do nothing, and neither may the destructor afterwards close the
        // handle again. Next on a closed walk simply returns false.
        walk.Close();
        walk.Close();
        EXPECT_FALSE(walk.Next());
    }
    {
        FolderEnumeration walk(fs, volume.Path("missing"));
        EXPECT_FALSE(walk.Started());
        EXPECT_EQ(walk.Error(), kErrorPathNotFound);
        EXPECT_FALSE(walk.Next());
    }
    // Three walks but two closes: one by the destructor, one by the explicit Close, and none for
    // the missing folder, which never had a handle.
    EXPECT_EQ(fs.CallsOf(FsCall::FindClose).size(), 2u);
}

TEST_F(FolderWalk, ADriveRootIsSearchedWithoutADoubledBackslash) {
    // The volume's own root may be a drive root; the pattern is what counts here.
    fs.FailNth(FsCall::FindFirstFileA, 1, kErrorNoMoreFiles);
    FolderListing listing;
    EXPECT_TRUE(ListFolder(fs, op, "C:\\", listing));
    EXPECT_EQ(fs.CallsOf(FsCall::FindFirstFileA)[0].path, "C:\\*.*");
}

}  // namespace
}  // namespace tessaline::testing
