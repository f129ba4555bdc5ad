// Clean Target on trees made to break it: paths at and past the platform's limit, names the code
// page may not spell, a tree that changes under the purge, file links leading out of the target.
// Each run ends with its closing line and at most one alert, no enumeration open, and nothing
// outside the target deleted or changed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "clean/CleanTarget.h"
#include "clean/tests/CleanTestSupport.h"
#include "core/SystemError.h"
#include "tests/support/HostileTree.h"
#include "tests/support/JobsByPath.h"

namespace tessaline::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

constexpr std::uint32_t kErrorCantResolveFilename = 1921;

class CleanHostileTreeTest : public HostileTreeTest<PurgeProbe> {
  protected:
    void SetUp() override {
        HostileTreeTest::SetUp();
        vol.MakeFolder(target);
    }

    void TearDown() override {
        HostileTreeTest::TearDown();
        EXPECT_THAT(fs.DeletedWhileListing(), IsEmpty());
    }

    void Clean() {
        op.Answer(kIdOk);
        RunCleanCommand(fs, op, target, "");
    }
    // The question, the opening line, then the alerts and the closing line given.
    void ExpectRun(const std::vector<std::string>& alerts, bool cleaned) {
        std::vector<OperatorEvent> expected = {AskedToClean(target), Log(""),
                                               Log("Cleaning data from folder " + target + " ...")};
        for (const std::string& alert : alerts) expected.push_back(Alert(alert));
        expected.push_back(Log(cleaned ? "Cleaned data from folder " + target + "."
                                       : "Failed to clean data from folder " + target + "."));
        EXPECT_THAT(op.Events(), ::testing::ElementsAreArray(expected));
    }

    std::string target = vol.Path("target");
};

// Files and folders whose paths are as long as the platform's folder calls take are removed.
TEST_F(CleanHostileTreeTest, PathsAtTheLimitAreRemoved) {
    const std::string folder = PathOfLength(target, vol.LongestPath() - 4);
    vol.MakeFolder(folder);
    vol.WriteFile(folder + "\\abc", "x");
    Clean();
    ExpectRun({}, true);
    EXPECT_THAT(Remaining(vol, target), IsEmpty());
}

// A chain of folders deeper than the platform's path limit: the purge goes down to the first
// level the platform refuses and stops there with one alert; above it only files went (a folder
// goes only once empty), below it nothing.
TEST_F(CleanHostileTreeTest, DeepTreeStopsAtThePathLimitWithOneAlert) {
    vol.WriteFile(target + "\\top", "top");
    const std::string name(50, 'n');
    const int depth = DepthPastTheLimit(vol, name);
    const std::string deepest = vol.MakeFolderChain(target, name, depth);
    const auto levels = ChainLevels(target, name, depth);
    Clean();
    if (kHeldFoldersPassThePathLimit) {
        // Each level is listed and removed by its name in the one above, held open, so the path
        // limit binds no level: the whole chain goes.
        ExpectRun({}, true);
        EXPECT_THAT(Remaining(vol, target), IsEmpty());
        EXPECT_EQ(ChainLevelsReached(vol.fs(), target, name, depth), 0);
        return;
    }
    ASSERT_THAT(op.Alerts(), SizeIs(1));
    const std::string alert = op.Alerts()[0];
    const std::string refused = RefusedLevel(levels, alert);
    ASSERT_FALSE(refused.empty()) << alert;
    ExpectRun({alert}, false);
    EXPECT_FALSE(vol.Exists(target + "\\top"));
    // Every level the platform can still reach is there.
    for (const std::string& level : levels) {
        if (level.size() < refused.size()) {
            EXPECT_TRUE(vol.IsFolder(level)) << level;
        }
    }
}

// Names beyond ASCII: those the code page spells are removed; a name it cannot spell is listed
// with question marks and refused at its deletion.
TEST_F(CleanHostileTreeTest, NamesBeyondAsciiAreRemovedWhereTheCodePageSpellsThem) {
    for (const ForeignName& name : kForeignNames) {
        SCOPED_TRACE(name.label);
        ScriptedOperator rowOp;
        vol.WriteFileNamedInUtf8(target, name.utf8, "x");
        const std::vector<std::string> files = FileOrder(vol, target);
        ASSERT_THAT(files, SizeIs(1));
        const std::string listed = files[0];
        rowOp.Answer(kIdOk);
        RunCleanCommand(fs, rowOp, target, "");
        std::string narrow;
        if (vol.NarrowName(name.utf8, narrow)) {
            EXPECT_THAT(rowOp.Alerts(), IsEmpty());
            EXPECT_EQ(rowOp.LogLines().back(), "Cleaned data from folder " + target + ".");
            EXPECT_THAT(Remaining(vol, target), IsEmpty());
        } else {
            EXPECT_THAT(rowOp.Alerts(), ElementsAre("Unable to remove file " + target + "\\" +
                                                    listed + Words(kErrorInvalidName)));
            EXPECT_EQ(rowOp.LogLines().back(), "Failed to clean data from folder " + target + ".");
            vol.Remove(target);
            vol.MakeFolder(target);
        }
    }
}

// A link to a file is removed as the link: the file it leads to, outside the target or inside
// it, stays whole. Where the platform shows such a link as the file itself and would remove
// that file instead (Wine), the link is refused with one alert and nothing is deleted.
TEST_F(CleanHostileTreeTest, FileLinksGoAsLinksAndNeverTakeWhatTheyLeadTo) {
    vol.WriteFile(target + "\\a", "a");
    ASSERT_TRUE(vol.MakeFileLink(target + "\\link", outside + "\\keep"));
    const bool listedAsLink = vol.IsSymbolicLink(target + "\\link");
    Clean();
    if (listedAsLink) {
        ExpectRun({}, true);
        EXPECT_THAT(Remaining(vol, target), IsEmpty());
    } else {
        ExpectRun({"Unable to remove file " + target + "\\link" + Words(kErrorCantResolveFilename)},
                  false);
        vol.RemoveFileLink(target + "\\link");
    }
    EXPECT_EQ(vol.LinkCount(outside + "\\keep"), 1u);
}

struct ChangeCase {
    const char* label;
    FsCall call;  // the change comes just before this call on this path, below the target
    const char* path;
    std::function<void(TestVolume& vol, const std::string& target)> change;
    const char* alert;  // then the path, below the target, and the system's words for the code
    const char* alertPath;
    std::uint32_t code;
    friend void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.label; }
};

class CleanTreeChangesTest : public CleanHostileTreeTest,
                             public ::testing::WithParamInterface<ChangeCase> {};

// The target changes between its listing and the deletion of what was listed.
TEST_P(CleanTreeChangesTest, EndsWithOneAlertAndTouchesNothingElse) {
    const ChangeCase& c = GetParam();
    MakeEntries(vol, target, {"a", "s\\", "s\\c"});
    bool changed = false;
    fs.BeforeCall(c.call, target + "\\" + c.path, [&] {
        c.change(vol, target);
        changed = true;
    });
    Clean();
    ASSERT_TRUE(changed);
    ExpectRun({c.alert + target + "\\" + c.alertPath + Words(c.code)}, false);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, CleanTreeChangesTest,
    ::testing::Values(
        // The folder is held from its opening on, so the change comes just before it; a name
        // missing from a folder held open is a missing file, one that is no folder says so.
        ChangeCase{"FolderDeletedBeforeItsWalk", FsCall::OpenSubfolder, "s", RemoveS,
                   "Unable to enumerate folder ", "s", kErrorFileNotFound},
        ChangeCase{"FolderSwappedForALinkAfterItsListing", FsCall::OpenSubfolder, "s",
                   [](TestVolume& vol, const std::string& t) { SwapSForALinkOutside(vol, t); },
                   "Unable to enumerate folder ", "s", kErrorCantResolveFilename},
        ChangeCase{"FolderReplacedByAFile", FsCall::OpenSubfolder, "s", ReplaceSByAFile,
                   "Unable to enumerate folder ", "s", kErrorDirectory},
        ChangeCase{"FileDeletedBeforeItsTurn", FsCall::DeleteFileA, "a",
                   [](TestVolume& vol, const std::string& t) { vol.Remove(t + "\\a"); },
                   "Unable to remove file ", "a", kErrorFileNotFound},
        ChangeCase{"FileReplacedByAFolder", FsCall::DeleteFileA, "a", ReplaceAByAFolder,
                   "Unable to remove file ", "a", kErrorAccessDenied},
        ChangeCase{
            "FileAddedToAnEmptiedFolder", FsCall::RemoveDirectoryA, "s",
            [](TestVolume& vol, const std::string& t) { vol.WriteFile(t + "\\s\\new", "n"); },
            "Unable to remove folder ", "s", kErrorDirNotEmpty}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tessaline::testing
