// Split on trees made to break it: paths at and past the platform's limit, a source deeper than
// the limit, names the code page may not spell, a source that changes between the scan and the
// placement, files that are symbolic links. Each run ends with its specified last line and one
// alert at most, no enumeration open and nothing changed outside the target.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/SystemError.h"
#include "split/SplitTree.h"
#include "split/tests/SplitTestSupport.h"
#include "tests/support/HostileTree.h"
#include "tests/support/JobsByPath.h"

namespace tessaline::testing {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Whether this platform's calls in open folders still take whole paths (Windows, Wine) and so
// are bound by the path limit; the host's take a name in an open folder.
#ifdef _WIN32
constexpr bool kWholePaths = true;
#else
constexpr bool kWholePaths = false;
#endif

// The identity of the entry at path below root, reached folder by folder through open folders
// (so at any depth); false when some folder on the way or the entry is missing.
bool IdentityBelow(FileSystem& fs, const std::string& root, const std::string& path,
                   FileIdentity& identity) {
    if (path.rfind(root + "\\", 0) != 0) return false;
    std::vector<std::string> names;
    std::size_t from = root.size() + 1;
    for (std::size_t slash; (slash = path.find('\\', from)) != std::string::npos; from = slash + 1)
        names.push_back(path.substr(from, slash - from));
    FileSystem::FolderHandle folder = fs.OpenFolder(root, true);
    for (const std::string& name : names) {
        if (folder == FileSystem::kInvalidFolderHandle) return false;
        const FileSystem::FolderHandle next = fs.OpenSubfolder(folder, name, false);
        fs.CloseFolder(folder);
        folder = next;
    }
    if (folder == FileSystem::kInvalidFolderHandle) return false;
    const bool found = fs.GetEntryIdentity(folder, path.substr(from), identity);
    fs.CloseFolder(folder);
    return found;
}

class SplitHostileTreeTest : public HostileTreeTest<ProbeFileSystem> {
  protected:
    void TearDown() override {
        HostileTreeTest::TearDown();
        EXPECT_LE(fs.MostOpenEnumerations(), 1);
        EXPECT_EQ(vol.LinkCount(outside + "\\keep"), 1u);
    }

    // Runs the command at 80 MB between two folders that exist, so that no question comes.
    void Split(ScriptedOperator& runOp, const std::string& from, const std::string& to) {
        vol.MakeFolder(from);
        vol.MakeFolder(to);
        SplitState state;
        RunSplitCommand(fs, runOp, from, to, "80", state);
    }

    // The lines of a run of one disk up to its placement, then the given ones.
    static std::vector<OperatorEvent> Placing(const std::string& from, const std::string& to,
                                              std::vector<OperatorEvent> more) {
        std::vector<OperatorEvent> events = {
            Log(""), Log("Scanning source folder " + from + " ..."),
            Log("Estimated approximate number of disks required is 1"),
            Log("Splitting folder " + from + " to " + to + " ..."), Log("Creating disk 1 ...")};
        events.insert(events.end(), more.begin(), more.end());
        return events;
    }
    static OperatorEvent Completed(int percent = 1) {
        return Log("Completed splitting into 1 disks, last disk is " + std::to_string(percent) +
                   "% full.");
    }

    // Whether a and b name one file, each reached through open folders at any depth.
    bool SameFileBelowRoot(const std::string& a, const std::string& b) {
        // Past the limit of the program's own folder calls the volume's wide calls still see.
        if (kWholePaths) return vol.SameFile(a, b);
        FileIdentity first, second;
        return IdentityBelow(vol.fs(), vol.Root(), a, first) &&
               IdentityBelow(vol.fs(), vol.Root(), b, second) && first == second;
    }

    std::string src = vol.Path("src");
    std::string dst = vol.Path("dst");
};

// A file whose path, or whose link's path on its disk, is as long as the platform's folder calls
// take is placed; past that the platform decides (Wine's link call takes longer paths, the
// host's link is made by name in the open disk folder) and the report says what happened on the
// volume.
TEST_F(SplitHostileTreeTest, PathsAtTheLimitArePlacedAndPastItTheReportTellsTheTruth) {
    const std::size_t limit = vol.LongestPath();
    for (const LimitRow& row : kLimitRows) {
        SCOPED_TRACE(row.label);
        ScriptedOperator rowOp;
        std::string from, to;
        // A long target leaves room for its disk folder ("\disk1") too.
        MakeLimitRow(row, limit - 4 - (row.longSource ? 0 : 6), from, to);
        Split(rowOp, from, to);
        const std::string source = from + "\\" + row.name;
        const std::string link = to + "\\disk1\\" + row.name;
        const bool placed = SameFileBelowRoot(link, source);
        // The host's calls inside open folders take a name, not a whole path: nothing is past it.
        if (link.size() <= limit || !kWholePaths) {
            EXPECT_TRUE(placed);
        }
        if (placed) {
            EXPECT_THAT(rowOp.Events(), ElementsAreArray(Placing(from, to, {Completed()})));
        } else {
            EXPECT_THAT(rowOp.Events(),
                        ElementsAreArray(Placing(
                            from, to,
                            {Alert(LinkAlert(link, source) + Words(kErrorFilenameExcedRange)),
                             Log("FAILED TO SPLIT.")})));
        }
    }
}

// A source deeper than the platform's path limit. Where folders are reached by their whole
// paths (Windows, Wine) the scan, which walks the whole tree first, meets the limit and ends the
// run before anything is placed; the host reaches each folder by its name in the one above, so
// the tree is split whole.
TEST_F(SplitHostileTreeTest, SourceDeeperThanTheLimitEndsInTheScan) {
    vol.MakeFolder(src);
    vol.WriteFile(src + "\\top", "top");
    const std::string name(50, 'n');
    const int depth = DepthPastTheLimit(vol, name);
    vol.MakeFolderChain(src, name, depth);
    const auto levels = ChainLevels(src, name, depth);
    Split(op, src, dst);
    if (!kWholePaths) {
        // No whole path is taken on the host, so no level is past a limit.
        EXPECT_THAT(op.Events(), ElementsAreArray(Placing(src, dst, {Completed()})));
        EXPECT_TRUE(vol.SameFile(dst + "\\disk1\\top", src + "\\top"));
        EXPECT_EQ(vol.LinkCount(src + "\\top"), 2u);
        return;
    }
    ASSERT_THAT(op.Alerts(), SizeIs(1));
    const std::string alert = op.Alerts()[0];
    const std::string refused = RefusedLevel(levels, alert);
    ASSERT_FALSE(refused.empty()) << alert;
    EXPECT_THAT(
        op.Events(),
        ElementsAreArray({Log(""), Log("Scanning source folder " + src + " ..."), Alert(alert)}));
    EXPECT_FALSE(vol.Exists(dst + "\\disk1"));
}

// Names beyond ASCII: those the code page spells are placed; a name it cannot spell is listed
// with question marks and refused at its link.
TEST_F(SplitHostileTreeTest, NamesBeyondAsciiArePlacedWhereTheCodePageSpellsThem) {
    for (const ForeignName& name : kForeignNames) {
        SCOPED_TRACE(name.label);
        ScriptedOperator rowOp;
        std::string from, to, listed;
        ASSERT_TRUE(MakeForeignSource(name, from, to, listed));
        Split(rowOp, from, to);
        std::string narrow;
        if (vol.NarrowName(name.utf8, narrow)) {
            EXPECT_THAT(rowOp.Events(), ElementsAreArray(Placing(from, to, {Completed()})));
            EXPECT_TRUE(vol.SameFile(to + "\\disk1\\" + narrow, from + "\\" + narrow));
        } else {
            EXPECT_THAT(rowOp.Events(),
                        ElementsAreArray(Placing(
                            from, to,
                            {Alert(LinkAlert(to + "\\disk1\\" + listed, from + "\\" + listed) +
                                   Words(kErrorInvalidName)),
                             Log("FAILED TO SPLIT.")})));
        }
    }
}

// The moment a folder s of the source is opened, by its path.
std::string OpeningOfS(const std::string& src, const std::string&) { return src + "\\s"; }

class SplitSourceChangesTest : public SplitHostileTreeTest,
                               public ::testing::WithParamInterface<SourceChange> {};

// The source changes between the scan and the placement, or between a level's listing and its
// links: the placement stops with one alert and the failure line.
TEST_P(SplitSourceChangesTest, EndsWithOneAlertAndTheFailureLine) {
    const SourceChange& c = GetParam();
    const ArmedChange armed(vol, fs, c, src, dst);
    Split(op, src, dst);
    ASSERT_TRUE(armed.Came());
    EXPECT_THAT(
        op.Events(),
        ElementsAreArray(Placing(
            src, dst, {Alert(c.alert(src, dst) + Words(c.code)), Log("FAILED TO SPLIT.")})));
    EXPECT_EQ(TreePicture(vol, src), armed.SourceAfter());
}

INSTANTIATE_TEST_SUITE_P(
    Moments, SplitSourceChangesTest,
    ::testing::Values(
        // The scan opens s first; the placement opens it again, and holds it from then on.
        SourceChange{"FolderReplacedByAFileAfterTheScan", FsCall::OpenSubfolder, 2, OpeningOfS,
                     ReplaceSByAFile,
                     // The folder is named as it is opened, by its path.
                     [](const std::string& s, const std::string&) {
                         return "Unable to enumerate folder " + s + "\\s";
                     },
                     // s is opened by name in the held source: no folder there now.
                     kErrorDirectory},
        SourceChange{"FolderSwappedForALinkAfterTheScan", FsCall::OpenSubfolder, 2, OpeningOfS,
                     [](TestVolume& vol, const std::string& s) { SwapSForALinkOutside(vol, s); },
                     [](const std::string& s, const std::string&) {
                         return "Unable to enumerate folder " + s + "\\s";
                     },
                     kErrorCantResolveFilename},
        SourceChange{"FolderDeletedAfterTheScan", FsCall::OpenSubfolder, 2, OpeningOfS, RemoveS,
                     [](const std::string& s, const std::string&) {
                         return "Unable to enumerate folder " + s + "\\s";
                     },
                     // s is opened by name in the held source, which no longer holds it.
                     kErrorFileNotFound},
        SourceChange{"FolderDeletedAfterItsListing", FsCall::CreateHardLinkA, 1,
                     [](const std::string&, const std::string& d) { return d + "\\disk1\\s\\c"; },
                     RemoveS,
                     [](const std::string& s, const std::string& d) {
                         return LinkAlert(d + "\\disk1\\s\\c", s + "\\s\\c");
                     },
                     // c is linked by name in the held s, which no longer holds it.
                     kErrorFileNotFound},
        SourceChange{"FileReplacedByAFolderBeforeItsLink", FsCall::CreateHardLinkA, 1,
                     [](const std::string&, const std::string& d) { return d + "\\disk1\\a"; },
                     ReplaceAByAFolder,
                     [](const std::string& s, const std::string& d) {
                         return LinkAlert(d + "\\disk1\\a", s + "\\a");
                     },
                     kErrorAccessDenied}),
    [](const auto& info) { return std::string(info.param.label); });

// The disk folder is exchanged for a link to a folder outside before its first link: the run goes
// on in the folder it holds, which is gone, and never into the link. Windows keeps a folder held
// open, so there the exchange fails and the run completes.
TEST_F(SplitHostileTreeTest, ADiskFolderSwappedForALinkLeadsNoLinkOutside) {
    vol.MakeFolder(src);
    vol.WriteFile(src + "\\a", "a");
    bool swapped = false;
    fs.BeforeCall(FsCall::CreateHardLinkA, dst + "\\disk1\\a", [&] {
        swapped = vol.RemoveUnlessHeld(dst + "\\disk1");
        if (swapped) vol.MakeFolderLink(dst + "\\disk1", outside);
    });
    Split(op, src, dst);
    if (swapped) {
        EXPECT_THAT(op.Events(),
                    ElementsAreArray(Placing(src, dst,
                                             {Alert(LinkAlert(dst + "\\disk1\\a", src + "\\a") +
                                                    Words(kErrorFileNotFound)),
                                              Log("FAILED TO SPLIT.")})));
        vol.Remove(dst + "\\disk1");
    } else {
        EXPECT_THAT(op.Events(), ElementsAreArray(Placing(src, dst, {Completed()})));
    }
    EXPECT_EQ(TreePicture(vol, outside),
              (std::map<std::string, std::string>{{"keep", "file:keep"}}));
}

// The fewest order places the files its scan listed, so the folder it goes back to for them must
// be the one it listed, not a link to another put in its place.
TEST_F(SplitHostileTreeTest, TheFewestOrderLinksOnlyFromTheFoldersItListed) {
    vol.WriteFile(outside + "\\c", "outside c");
    vol.MakeFolder(src + "\\s");
    vol.WriteFile(src + "\\a", "a");
    vol.WriteFile(src + "\\s\\c", "c");
    vol.MakeFolder(dst);
    bool came = false;
    // The scan opens s first, the placement again.
    fs.BeforeCall(
        FsCall::OpenSubfolder, src + "\\s", [&] { came = SwapSForALinkOutside(vol, src); }, 2);
    SplitState state;
    RunSplitCommand(fs, op, src, dst, "80", state, SplitOrder::kFewest);
    ASSERT_TRUE(came);
    EXPECT_THAT(op.Events(), ElementsAreArray(Placing(
                                 src, dst,
                                 {Alert("Folder " + src + "\\s changed while it was split."),
                                  Log("FAILED TO SPLIT.")})));
    EXPECT_FALSE(vol.Exists(dst + "\\disk1\\s\\c"));
    EXPECT_EQ(vol.LinkCount(outside + "\\c"), 1u);
    vol.Remove(src + "\\s");
}

// A file that is a symbolic link is placed as the platform shows it: as a name for the link
// itself where it is listed as a link (the host), as a name for the file it leads to where the
// platform shows that file in its place (Wine, which hides a dangling link). The files the links
// lead to, inside the source or outside it, are left as they were.
TEST_F(SplitHostileTreeTest, FileLinksArePlacedAsThePlatformShowsThem) {
    const std::string elsewhere = vol.Path("elsewhere");
    ASSERT_TRUE(MakeFileLinks(vol, src, elsewhere));
    const bool listedAsLinks = vol.IsSymbolicLink(src + "\\inside");

    Split(op, src, dst);
    EXPECT_THAT(op.Events(), ElementsAreArray(Placing(src, dst, {Completed()})));
    const std::string disk = dst + "\\disk1";
    EXPECT_EQ(vol.ReadFile(disk + "\\inside"), "real");
    EXPECT_EQ(vol.ReadFile(disk + "\\outside"), "far");
    EXPECT_EQ(vol.ReadFile(src + "\\real"), "real");
    EXPECT_EQ(vol.ReadFile(elsewhere + "\\far"), "far");
    if (listedAsLinks) {
        for (const char* name : {"inside", "outside", "dangling"})
            EXPECT_TRUE(vol.IsSymbolicLink(disk + "\\" + name)) << name;
        EXPECT_EQ(vol.LinkCount(elsewhere + "\\far"), 1u);
    } else {
        EXPECT_TRUE(vol.SameFile(disk + "\\inside", src + "\\real"));
        EXPECT_TRUE(vol.SameFile(disk + "\\outside", elsewhere + "\\far"));
        EXPECT_FALSE(vol.Exists(disk + "\\dangling"));
    }
    RemoveFileLinks(vol, src);
}

}  // namespace
}  // namespace tessaline::testing
