// The purge on real files: its order, what it deletes, where each failure stops it, and folder
// links, which it never enters.
#include "clean/FolderPurge.h"
#include "tests/support/JobsByPath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "clean/tests/CleanTestSupport.h"
#include "core/SystemError.h"
#include "tests/support/PathFolderFileSystem.h"

namespace tessaline::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr std::uint32_t kFileAttributeSystem = 0x04;

class FolderPurgeTest : public JobTest<PurgeProbe> {
  protected:
    // Sets the path alone. The folder itself is made by each test that needs it, so one test can
    // purge an empty folder and another a path that does not exist.
    void SetUp() override { folder = vol.Path("F"); }

    // Holds every test of this fixture to two rules beyond its own checks: one enumeration is
    // finished before the next begins, and nothing is deleted while a listing is still open.
    void TearDown() override {
        ExpectEnumerationsOneAtATime(fs);
        EXPECT_THAT(fs.DeletedWhileListing(), IsEmpty());
    }

    ScriptedOperator op;
    std::string folder;
};

TEST_F(FolderPurgeTest, DeletesDepthFirstFilesBeforeFoldersAndKeepsTheFolder) {
    MakeEntries(vol, folder, {"f1", "A\\", "A\\f2", "A\\B\\", "A\\B\\f3"});

    EXPECT_TRUE(PurgeFolderContents(fs, op, folder));
    EXPECT_THAT(op.Events(), IsEmpty());
    // A folder's files go before its subfolders are entered, and a subfolder is removed on the way
    // back up: B must lose f3 before its rmdir can succeed, and A must lose B. F has no rmdir of
    // its own. The three listings counted below are F, A and B.
    EXPECT_THAT(fs.Deletions(),
                ElementsAre("del " + folder + "\\f1", "del " + folder + "\\A\\f2",
                            "del " + folder + "\\A\\B\\f3", "rmdir " + folder + "\\A\\B",
                            "rmdir " + folder + "\\A"));
    EXPECT_TRUE(vol.IsFolder(folder));
    EXPECT_THAT(Remaining(vol, folder), IsEmpty());
    // Each folder is listed once.
    EXPECT_THAT(fs.CallsOf(FsCall::FindFirstFileA), ::testing::SizeIs(3));
}

TEST_F(FolderPurgeTest, EveryKindOfEntryGoesAndOnlyTheDotEntriesAreSkipped) {
    // Names such as ".dotfile", "..two" and "..x" begin like the dot entries without being them. A
    // skip that looked at the first characters instead of the whole name would leave them behind
    // and fail the check of what remains.
    MakeEntries(vol, folder,
                {"plain.txt", "hidden.txt", "system.sys", "both", ".dotfile", "..two", "empty\\",
                 ".git\\", ".git\\config", "..x\\", "deep\\", "deep\\er\\", "deep\\er\\est\\",
                 "deep\\er\\est\\hidden", "deep\\er\\est\\system"});
    // Win32 drops a name's trailing dots: no folder "..." can be made or reached there.
    if (vol.KeepsTrailingDots()) MakeEntries(vol, folder, {"...\\", "...\\in", "...\\...\\"});
    const struct {
        const char* entry;
        std::uint32_t flags;
    } marked[] = {
        {"hidden.txt", kFileAttributeHidden},
        {"system.sys", kFileAttributeSystem},
        {"both", kFileAttributeHidden | kFileAttributeSystem},
        {"deep\\er\\est\\hidden", kFileAttributeHidden},
        {"deep\\er\\est\\system", kFileAttributeSystem},
        {".git", kFileAttributeHidden | kFileAttributeSystem},
    };
    for (const auto& m : marked) {
        const std::string path = folder + "\\" + m.entry;
        if ((m.flags & kFileAttributeHidden) != 0) vol.SetHidden(path);
        if ((m.flags & kFileAttributeSystem) != 0) vol.SetSystem(path);
        // Reads the marks back before the purge, so that a volume that dropped them cannot let the
        // test pass on plain entries. The mask lets other attributes, such as the folder bit of
        // ".git", be present.
        ASSERT_EQ(vol.fs().GetFileAttributesA(path) & m.flags, m.flags) << m.entry;
    }

    EXPECT_TRUE(PurgeFolderContents(fs, op, folder));
    EXPECT_THAT(op.Events(), IsEmpty());
    EXPECT_TRUE(vol.IsFolder(folder));
    EXPECT_THAT(Remaining(vol, folder), IsEmpty());
    // Seen by the host, apart from the walk that decides which names are skipped.
    if (vol.KeepsTrailingDots()) {
        EXPECT_FALSE(vol.Exists(folder + "\\...")) << "\"...\" was skipped";
    }
}

TEST_F(FolderPurgeTest, EmptyFolderAndTrailingBackslashNeedNoDeletion) {
    vol.MakeFolder(folder);
    EXPECT_TRUE(PurgeFolderContents(fs, op, folder));
    EXPECT_THAT(fs.Deletions(), IsEmpty());

    // A folder given with a backslash at its end joins its entries with no second one.
    MakeEntries(vol, folder, {"x", "d\\", "d\\y"});
    EXPECT_TRUE(PurgeFolderContents(fs, op, folder + "\\"));
    // The first purge deleted nothing, so the whole list of deletions belongs to this second one.
    // A doubled backslash would show here as "F\\x" in place of "F\x".
    EXPECT_THAT(fs.Deletions(), ElementsAre("del " + folder + "\\x", "del " + folder + "\\d\\y",
                                            "rmdir " + folder + "\\d"));
    EXPECT_THAT(op.Events(), IsEmpty());
    EXPECT_THAT(Remaining(vol, folder), IsEmpty());
}

TEST_F(FolderPurgeTest, MissingFolderIsOneEnumerationAlert) {
    const std::string missing = vol.Path("gone");
    EXPECT_FALSE(PurgeFolderContents(fs, op, missing));
    // The alert has the action and the path, then an empty line, then the system's words for the
    // error code.
    EXPECT_THAT(op.Events(), ElementsAre(Alert("Unable to enumerate folder " + missing +
                                               "\r\n\r\n" + Text(kErrorPathNotFound))));
    EXPECT_THAT(fs.Deletions(), IsEmpty());
}

// r.txt in F\A cannot be deleted: F's files go, then F\A's files listed before r.txt, and the
// purge stops there; F\A, its subfolder and F's folders listed after it stay.
TEST_F(FolderPurgeTest, ReadOnlyFileStopsThePurgeAtThatFile) {
    MakeEntries(vol, folder,
                {"f1", "f2", "A\\", "A\\a1", "A\\r.txt", "A\\a2", "A\\a3", "A\\S\\", "A\\S\\s",
                 "B\\", "B\\b", "C\\", "C\\c"});
    const std::string a = folder + "\\A";
    vol.SetReadOnly(a + "\\r.txt");
    // Both orders are taken before the purge, because the file system chooses them and much of the
    // tree is gone afterwards. The expected remains are worked out from them instead of from a
    // fixed order.
    const std::vector<std::string> fileOrder = FileOrder(vol, a);
    const std::vector<std::string> folderOrder = FolderOrder(vol, folder);

    EXPECT_FALSE(PurgeFolderContents(fs, op, folder));
    EXPECT_THAT(op.Events(), ElementsAre(Alert("Unable to remove file " + a + "\\r.txt\r\n\r\n" +
                                               Text(kErrorAccessDenied))));

    std::vector<std::string> left;
    bool reached = false;
    // Files from r.txt on are expected to stay. If A lists a1, r.txt, a2, a3, then a1 is gone and
    // A\r.txt, A\a2 and A\a3 are left.
    for (const std::string& name : fileOrder) {
        reached = reached || name == "r.txt";
        if (reached) left.push_back("A\\" + name);
    }
    // These stay whatever the order: A's files come before its subfolders, so a stop at r.txt
    // means S was not entered.
    left.push_back("A\\");
    left.push_back("A\\S\\");
    left.push_back("A\\S\\s");
    const std::map<std::string, std::vector<std::string>> untouched = {{"B", {"B\\", "B\\b"}},
                                                                       {"C", {"C\\", "C\\c"}}};
    reached = false;
    for (const std::string& name : folderOrder) {
        if (reached) left.insert(left.end(), untouched.at(name).begin(), untouched.at(name).end());
        reached = reached || name == "A";
    }
    // Remaining returns its entries sorted, so the expected list must be sorted too.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(Remaining(vol, folder), left);
    // Nothing is tried after the failure.
    EXPECT_EQ(fs.Deletions().back(), "del " + a + "\\r.txt");
}

// A folder link in the tree leads outside it. Emptying it would delete what it leads to; it is
// removed as a link where the platform can, and the purge stops where it cannot (Wine, whose
// RemoveDirectoryA would remove the folder behind the link when that is empty). Each link is
// the only folder of its parent, so a stop at it leaves exactly the folders above it.
TEST_F(FolderPurgeTest, FolderLinkIsRemovedAsALinkAndNeverEntered) {
    const struct {
        const char* label;
        std::vector<std::string> tree;
        std::string link;
    } placements[] = {
        {"in the folder", {"f1"}, "link"},
        {"one level down", {"f1", "A\\", "A\\f2"}, "A\\link"},
        {"two levels down", {"f1", "A\\", "A\\f2", "A\\B\\", "A\\B\\f3"}, "A\\B\\link"},
    };
    const std::vector<std::vector<std::string>> behindTheLink = {
        {"keep.txt", "sub\\", "sub\\keep2.txt"},
        {},
    };
    int row = 0;
    for (const auto& placement : placements) {
        for (const std::vector<std::string>& holding : behindTheLink) {
            SCOPED_TRACE(std::string(placement.label) +
                         (holding.empty() ? ", to an empty folder" : ", to a full folder"));
            // Each of the six combinations gets its own pair of folders, outside1 and F1 up to
            // outside6 and F6, because a purge that stops at the link leaves entries that would
            // disturb the next row.
            const std::string outside = vol.Path("outside" + std::to_string(++row));
            const std::string purged = vol.Path("F" + std::to_string(row));
            MakeEntries(vol, outside, holding);
            MakeEntries(vol, purged, placement.tree);
            const std::string link = purged + "\\" + placement.link;
            vol.MakeFolderLink(link, outside);
            // Checks the setup: the link must show as a folder that is also a reparse point, or
            // the row would be testing a plain folder.
            ASSERT_EQ(fs.GetFileAttributesA(link),
                      kFileAttributeDirectory | kFileAttributeReparsePoint);
            // Every file there by its content, which is its own name.
            const std::map<std::string, std::string> outsideBefore = TreePicture(vol, outside);
            // Folders count as well as files: the full folder gives three entries, "sub\" among
            // them, and the empty one gives none.
            ASSERT_EQ(outsideBefore.size(), holding.size());

            ScriptedOperator alerts;
            const bool done = PurgeFolderContents(fs, alerts, purged);

            // An empty outside folder has an empty picture, so the survival of the folder itself
            // is checked separately.
            EXPECT_TRUE(vol.IsFolder(outside));
            EXPECT_EQ(TreePicture(vol, outside), outsideBefore);
            // The trailing backslash makes the difference: a call on the link itself, such as its
            // removal, is allowed, while a path below it or its listing pattern "link\*.*" is not.
            for (const CallRecord& record : fs.Calls())
                EXPECT_THAT(record.path, ::testing::Not(StartsWith(link + "\\")));
            if (vol.RemovesFolderLinks()) {
                EXPECT_TRUE(done);
                EXPECT_THAT(alerts.Events(), IsEmpty());
                EXPECT_THAT(Remaining(vol, purged), IsEmpty());
            } else {
                EXPECT_FALSE(done);
                EXPECT_THAT(alerts.Events(),
                            ElementsAre(Alert("Unable to remove folder " + link + "\r\n\r\n" +
                                              Text(kErrorDirNotEmpty))));
                std::vector<std::string> left;
                // Collects the folders above the link by cutting its path after each backslash.
                // "A\B\link" gives "A\" and "A\B\", and the link is added below as "A\B\link->".
                // The files on the way are gone by then, and this order is already the sorted one.
                for (std::size_t at = placement.link.find('\\'); at != std::string::npos;
                     at = placement.link.find('\\', at + 1))
                    left.push_back(placement.link.substr(0, at + 1));
                left.push_back(placement.link + "->");
                EXPECT_EQ(Remaining(vol, purged), left);
            }
        }
    }
}

// A drive whose entries live in memory, found only by the exact folder text of their pattern:
// no real drive root can be emptied here.
class MemoryDrive : public PathFolderFileSystem {
  public:
    // Folder text, ending in a backslash, to its entries.
    std::map<std::string, std::vector<FileEntry>> folders;

    FindHandle FindFirstFileA(const std::string& pattern, FileEntry& entry) override {
        const std::string suffix = "*.*";
        // The pattern must be a folder's text followed by "*.*": "R:\d\*.*" looks up "R:\d\". A
        // missing or doubled backslash matches no key and ends as a path not found, which is how a
        // wrong join comes to light. The size is tested first so that the subtraction cannot wrap
        // on a short pattern.
        auto found =
            pattern.size() > suffix.size() && pattern.compare(pattern.size() - 3, 3, suffix) == 0
                ? folders.find(pattern.substr(0, pattern.size() - 3))
                : folders.end();
        if (found == folders.end()) {
            last_ = kErrorPathNotFound;
            return kInvalidFindHandle;
        }
        // The listing gets its own copy of the entries and starts at index 0; the first entry is
        // then fetched by the same code as the later ones.
        open_[++handles_] = {found->second, 0};
        // A folder with no entries at all yields an invalid handle with kErrorNoMoreFiles as the
        // last error. Its listing is dropped here, since the caller gets no handle to close.
        if (!FindNextFileA(handles_, entry)) {
            open_.erase(handles_);
            return kInvalidFindHandle;
        }
        return handles_;
    }
    bool FindNextFileA(FindHandle handle, FileEntry& entry) override {
        // Bound by reference, so that advancing the index is kept for the next call. at() throws
        // for a handle that is unknown or already closed, instead of quietly starting a new
        // listing.
        auto& [entries, next] = open_.at(handle);
        if (next == entries.size()) {
            last_ = kErrorNoMoreFiles;
            return false;
        }
        entry = entries[next++];
        return true;
    }
    void FindClose(FindHandle handle) override { open_.erase(handle); }
    std::uint32_t GetLastError() override { return last_; }
    std::uint32_t GetFileAttributesA(const std::string&) override { return kInvalidFileAttributes; }
    bool MakeDirectory(const std::string&) override { return false; }
    // Deletions report success without touching the map, so a test on this drive judges the calls
    // made and not what is left.
    bool DeleteFileA(const std::string&) override { return true; }
    bool RemoveDirectoryA(const std::string&) override { return true; }
    bool GetFileSystemName(const std::string&, std::string&) override { return false; }
    bool FindCreateHardLinkA() override { return false; }
    bool CreateHardLinkA(const std::string&, const std::string&) override { return false; }
    bool FormatSystemMessage(std::uint32_t, std::string&) override { return false; }
    bool ResolvePath(const std::string&, std::string&) override { return false; }
    // Every folder one of its own, all on one volume.
    bool GetFileIdentity(const std::string& path, FileIdentity& identity) override {
        // The identity depends on the path's text alone, so the same folder gives the same answer
        // each time it is asked.
        identity = {1, std::hash<std::string>{}(path)};
        return true;
    }

  private:
    // Open listings by handle: the entries and the index of the next one to hand out.
    std::map<FindHandle, std::pair<std::vector<FileEntry>, std::size_t>> open_;
    // The last handle given out. It is raised before use, so the first is 1 and a closed handle's
    // number does not come back.
    FindHandle handles_ = 0;
    std::uint32_t last_ = 0;
};

FileEntry Entry(std::uint32_t attributes, const char* name) {
    FileEntry entry;
    entry.dwFileAttributes = attributes;
    entry.cFileName = name;
    return entry;
}

TEST(FolderPurgeOfADriveRoot, JoinsEveryPathWithOneBackslash) {
    MemoryDrive drive;
    const FileEntry dot = Entry(kFileAttributeDirectory, ".");
    const FileEntry dotDot = Entry(kFileAttributeDirectory, "..");
    // The dot entries are listed as folders, so a purge that failed to skip them would show extra
    // calls on "R:\." or "R:\..".
    drive.folders["R:\\"] = {dot, dotDot, Entry(kFileAttributeArchive, "x"),
                             Entry(kFileAttributeDirectory, "d")};
    drive.folders["R:\\d\\"] = {dot, dotDot, Entry(kFileAttributeArchive, "y")};
    PurgeProbe fs(drive);
    ScriptedOperator op;

    EXPECT_TRUE(PurgeFolderContents(fs, op, "R:\\"));
    EXPECT_THAT(op.Events(), IsEmpty());
    std::vector<std::string> calls;
    // The steps and closes of the enumerations are left out: they follow the number of entries and
    // say nothing of how a path is joined.
    for (const CallRecord& record : fs.Calls())
        if (record.call != FsCall::FindNextFileA && record.call != FsCall::FindClose)
            calls.push_back(std::string(FsCallName(record.call)) + " " + record.path);
    // The root already ends in a backslash, so "x" joins to "R:\x", while "R:\d" gains one before
    // "*.*" and before "y". The order matters as well: d is closed before it is removed, and the
    // root stays open until the end and is not removed.
    EXPECT_THAT(
        calls, ElementsAre("OpenFolder R:\\", "GetFolderIdentity R:\\", "FindFirstFileA R:\\*.*",
                           "DeleteFileA R:\\x", "OpenSubfolder R:\\d", "GetFolderIdentity R:\\d",
                           "FindFirstFileA R:\\d\\*.*", "DeleteFileA R:\\d\\y", "CloseFolder R:\\d",
                           "RemoveDirectoryA R:\\d", "CloseFolder R:\\"));
    // This test does not use the fixture, so its TearDown does not run here and anything left open
    // has to be checked directly.
    EXPECT_EQ(fs.OpenEnumerations(), 0);
    EXPECT_EQ(fs.OpenFolders(), 0);
}

}  // namespace
}  // namespace tessaline::testing
