// The Split command from the typed texts to its last log line, and the scan before it, on real
// files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/SystemError.h"
#include "split/SplitRules.h"
#include "split/SplitTree.h"
#include "split/tests/SplitTestSupport.h"
#include "tests/support/JobsByPath.h"

namespace tessaline::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixture for commands on one source and target pair. The state starts with the values of a
// made-up earlier run, so a command that writes to it or resets it too soon is noticed.
class SplitCommandTest : public CommandPairTest<ProbeFileSystem> {
  protected:
    // The base sets up first. The values differ from anything the tests' own runs produce, and
    // earlier keeps a copy to compare with after state has been passed to a command.
    void SetUp() override {
        CommandPairTest::SetUp();
        earlier.sourceFolder = "earlier source";
        earlier.targetFolder = "earlier target";
        earlier.diskNumber = 7;
        earlier.numberDigits = 2;
        earlier.diskFolder = "disk07";
        earlier.diskBytesUsed = 4096;
        earlier.diskCapacity = 80 * kMB;
        state = earlier;
    }

    // Looks only at the fixture's own fs; a test that makes another file system has to check that
    // one itself.
    void TearDown() override { ExpectEnumerationsOneAtATime(fs); }

    // The events of a split that succeeds, in order. There is a single "Creating disk" line, so
    // this suits only runs that stay on one disk; disk is the text shown in that line.
    std::vector<OperatorEvent> Run(const std::string& disk, int estimate, int disks,
                                   int percent) const {
        return {
            Log(""),
            Log("Scanning source folder " + src + " ..."),
            Log("Estimated approximate number of disks required is " + std::to_string(estimate)),
            Log("Splitting folder " + src + " to " + dst + " ..."),
            Log("Creating disk " + disk + " ..."),
            Log("Completed splitting into " + std::to_string(disks) + " disks, last disk is " +
                std::to_string(percent) + "% full.")};
    }

    // Compares field by field, so a field added to SplitState goes unchecked until it is added
    // here and in SetUp.
    void ExpectStateUnchanged() const {
        EXPECT_EQ(state.sourceFolder, earlier.sourceFolder);
        EXPECT_EQ(state.targetFolder, earlier.targetFolder);
        EXPECT_EQ(state.diskNumber, earlier.diskNumber);
        EXPECT_EQ(state.numberDigits, earlier.numberDigits);
        EXPECT_EQ(state.diskFolder, earlier.diskFolder);
        EXPECT_EQ(state.diskBytesUsed, earlier.diskBytesUsed);
        EXPECT_EQ(state.diskCapacity, earlier.diskCapacity);
    }

    ScriptedOperator op;
    SplitState earlier;
    SplitState state;
};

// Each TypedCase turns a folder path into one way of typing it, so the same test runs once for
// each form.
class SplitCommandTypedTest : public SplitCommandTest,
                              public ::testing::WithParamInterface<TypedCase> {};

TEST_P(SplitCommandTypedTest, LinesShowBothFoldersInNormalForm) {
    vol.MakeFolder(dst);
    // Both folders are typed in the same form, while everything expected below is written with the
    // plain src and dst.
    RunSplitCommand(fs, op, GetParam().typed(src), GetParam().typed(dst), "740 (CD)", state);
    EXPECT_EQ(op.Events(), Run("1", 1, 1, 1));
    EXPECT_TRUE(vol.SameFile(dst + "\\disk1\\a", src + "\\a"));
    EXPECT_EQ(state.sourceFolder, src);
    EXPECT_EQ(state.targetFolder, dst);
    EXPECT_EQ(state.diskNumber, 1);
    EXPECT_EQ(state.numberDigits, 1);
    EXPECT_EQ(state.diskFolder, "disk1");
    // The small file a counts as one whole block of 2048 bytes. That is far below one percent of
    // the disk, yet the last line reports 1% full.
    EXPECT_EQ(state.diskBytesUsed, 2048u);
    // 740 * 1024 * 1024: the number in the size text counts units of 1048576 bytes.
    EXPECT_EQ(state.diskCapacity, 775946240u);
}

// The names become part of the test names, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Texts, SplitCommandTypedTest, ::testing::ValuesIn(TypedForms()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SplitCommandTest, RefusedPairShowsOneAlertLogsNothingAndKeepsTheState) {
    struct Row {
        std::string source;
        std::string target;
        std::string alert;
    };
    vol.MakeFolder(src + "\\s");
    vol.MakeFolder(dst);
    // Covers empty texts, a missing source, nesting both ways and two drives. A target that is a
    // file in the source, or does not exist yet, gets the same alert as a folder there, and the
    // operator is not asked to create it.
    const Row rows[] = {
        {"", dst, "Invalid folder name: "},
        {src, "", "Invalid folder name: "},
        {vol.Path("gone"), dst, "Source folder does not exist."},
        {src, src, "Target folder cannot reside under source."},
        {src, src + "\\s\\new", "Target folder cannot reside under source."},
        {src + "\\s", src, "Source folder cannot reside under target."},
        {src, src + "\\a", "Target folder cannot reside under source."},
        {src, vol.OtherDriveFolder(), "Source and target folders should be on the same volume."},
    };
    for (const Row& row : rows) {
        // A new operator for each row keeps its events apart. The file system and state are
        // shared, so the checks after the loop cover all rows at once.
        ScriptedOperator rowOp;
        RunSplitCommand(fs, rowOp, row.source, row.target, "740 (CD)", state);
        EXPECT_THAT(rowOp.Events(), ElementsAre(Alert(row.alert)))
            << "'" << row.source << "' to '" << row.target << "'";
    }
    ExpectStateUnchanged();
    // A refusal comes before any scan, link or new folder. The folders this test made through vol
    // are not among the calls fs recorded.
    EXPECT_THAT(fs.CallsOf(FsCall::FindFirstFileA), IsEmpty());
    EXPECT_THAT(fs.CallsOf(FsCall::CreateHardLinkA), IsEmpty());
    EXPECT_THAT(fs.CallsOf(FsCall::MakeDirectory), IsEmpty());
}

TEST_F(SplitCommandTest, RefusedSizeShowsItsAlertOnlyAfterThePairWasChecked) {
    // The size is read only once the folders passed: a bad pair hides a bad size.
    RunSplitCommand(fs, op, src, src, "79", state);
    EXPECT_THAT(op.Events(), ElementsAre(Alert("Target folder cannot reside under source.")));

    // Made only now, since without a target the command would ask to create it before it got to
    // the size.
    vol.MakeFolder(dst);
    // 79 is refused where other tests pass with 80. An empty text counts as too small, not as a
    // wrong character, and "4400(DVD5)" fails although "740 (CD)" with its space is accepted.
    const struct {
        const char* size;
        const char* alert;
    } sizes[] = {
        {"79", "Invalid selected split size: too small."},
        {"500001", "Invalid selected split size: too large."},
        {"4400(DVD5)", "Invalid character in size selector: not a number."},
        {"", "Invalid selected split size: too small."},
    };
    for (const auto& c : sizes) {
        ScriptedOperator sizeOp;
        RunSplitCommand(fs, sizeOp, src, dst, c.size, state);
        EXPECT_THAT(sizeOp.Events(), ElementsAre(Alert(c.alert))) << "[" << c.size << "]";
    }
    ExpectStateUnchanged();
    EXPECT_THAT(fs.CallsOf(FsCall::FindFirstFileA), IsEmpty()) << "the source was scanned";
}

TEST_F(SplitCommandTest, MissingTargetIsMadeAfterYesThenSplit) {
    // Neither out nor cds exists, so a single yes has to cover making both levels.
    dst = vol.Path("out\\cds");
    op.Answer(kIdYes);
    RunSplitCommand(fs, op, src, dst, "80", state);
    // The question comes before the blank opening line; after a yes the run is the same as one
    // into an existing folder.
    std::vector<OperatorEvent> expected = {AskedToCreate(dst)};
    for (const OperatorEvent& event : Run("1", 1, 1, 1)) expected.push_back(event);
    EXPECT_EQ(op.Events(), expected);
    EXPECT_TRUE(vol.SameFile(dst + "\\disk1\\a", src + "\\a"));
}

TEST_F(SplitCommandTest, MissingTargetDeclinedEndsTheCommandSilently) {
    dst = vol.Path("out");
    op.Answer(kIdNo);
    RunSplitCommand(fs, op, src, dst, "80", state);
    // The question is the only event: a no brings neither an alert nor a log line, and the folder
    // is not made.
    EXPECT_THAT(op.Events(), ElementsAre(AskedToCreate(dst)));
    EXPECT_FALSE(vol.Exists(dst));
    ExpectStateUnchanged();
}

// The size text is checked after the target was made on the operator's word; the folder stays.
TEST_F(SplitCommandTest, TargetMadeBeforeTheSizeIsRefusedStays) {
    dst = vol.Path("out");
    op.Answer(kIdYes);
    RunSplitCommand(fs, op, src, dst, "12 34", state);
    EXPECT_THAT(op.Events(),
                ElementsAre(AskedToCreate(dst),
                            Alert("Invalid character in size selector: not a number.")));
    EXPECT_TRUE(vol.IsFolder(dst));
    EXPECT_THAT(Layout(vol, dst), IsEmpty());
}

TEST_F(SplitCommandTest, ScanFailureEndsAfterTheScanningLineWithoutAFailureLine) {
    vol.MakeFolder(dst);
    // The first enumeration is that of the source itself, so the scan fails before it has counted
    // anything.
    fs.FailNth(FsCall::FindFirstFileA, 1, kErrorAccessDenied);
    RunSplitCommand(fs, op, src, dst, "80", state);
    // "FAILED TO SPLIT." belongs to the placing, which has not begun, so the alert is the last
    // event. The state is untouched for the same reason.
    EXPECT_THAT(op.Events(), ElementsAre(Log(""), Log("Scanning source folder " + src + " ..."),
                                         Alert("Unable to enumerate folder " + src + "\r\n\r\n" +
                                               SystemErrorText(vol.fs(), kErrorAccessDenied))));
    ExpectStateUnchanged();
    EXPECT_THAT(Layout(vol, dst), IsEmpty());
}

// A failure deep down stops the scan at once: no later sibling at any level is entered.
TEST_F(SplitCommandTest, ScanFailureDeepDownStopsTheWholeScan) {
    vol.MakeFolder(dst);
    // Each of the five folders gets one small file; with a in the source that makes the six blocks
    // expected below.
    for (const char* folder : {"p", "p\\q", "p\\q\\r", "p\\z", "z"}) {
        vol.MakeFolder(src + "\\" + folder);
        vol.WriteFile(src + "\\" + folder + "\\f", "f");
    }
    // Enumerations: the source, then p, then q below it (where the scan enters it first).
    ScriptedOperator probe;
    std::uint64_t total = 0;
    // A clean scan first, to learn the order in which folders are entered; that order then tells
    // which folder the third enumeration reads.
    ASSERT_TRUE(ScanSourceSize(fs, probe, src, total, SplitBlockSize));
    EXPECT_EQ(total, 6 * 2048u);
    const std::vector<CallRecord> clean = fs.CallsOf(FsCall::FindFirstFileA);
    ASSERT_EQ(clean.size(), 6u);
    // Index 2 is the third call, the one made to fail below. The recorded path ends in a
    // four-character search pattern, which is cut off to leave the folder named in the alert.
    const std::string failed = clean[2].path.substr(0, clean[2].path.size() - 4);

    // A new file system, because fs has already counted six enumerations and the failure must hit
    // the third of the command's own.
    ProbeFileSystem failing(vol.fs());
    failing.FailNth(FsCall::FindFirstFileA, 3, kErrorAccessDenied);
    RunSplitCommand(failing, op, src, dst, "80", state);
    EXPECT_EQ(op.Alerts(),
              std::vector<std::string>{"Unable to enumerate folder " + failed + "\r\n\r\n" +
                                       SystemErrorText(vol.fs(), kErrorAccessDenied)});
    EXPECT_EQ(op.LogLines().back(), "Scanning source folder " + src + " ...");
    // Three calls and no more: the failed one is the last, so no sibling was opened while the scan
    // backed out.
    EXPECT_EQ(failing.CallsOf(FsCall::FindFirstFileA).size(), 3u);
    // The enumerations of the outer folders must be closed on the way out too. TearDown does not
    // look at this file system.
    EXPECT_EQ(failing.OpenEnumerations(), 0);
}

TEST_F(SplitCommandTest, ScanCountsEveryFileInRoundedBlocks) {
    const std::string tree = vol.Path("tree");
    vol.MakeFolder(tree + "\\.git\\objects");
    vol.MakeFolder(tree + "\\empty");
    vol.WriteFile(tree + "\\empty file", "");
    vol.WriteFile(tree + "\\one", "1");
    vol.MakeSparseFile(tree + "\\block", 2048);
    vol.MakeSparseFile(tree + "\\block and a byte", 2049);
    vol.WriteFile(tree + "\\hidden", "h");
    vol.SetHidden(tree + "\\hidden");
    vol.WriteFile(tree + "\\.git\\objects\\read-only", "r");
    vol.SetReadOnly(tree + "\\.git\\objects\\read-only");
    // 5 GiB, more than 32 bits can hold, so a size or total cut to 32 bits would show. The file is
    // sparse and needs no such space.
    vol.MakeSparseFile(tree + "\\.git\\big", 5ull * 1024 * kMB);

    std::uint64_t total = 0;
    ASSERT_TRUE(ScanSourceSize(fs, op, tree, total, SplitBlockSize));
    // One term for each file with content: 2049 bytes round up to 4096, and the empty file adds
    // nothing. Hidden and read-only files count like others.
    EXPECT_EQ(total, 2048u + 2048u + 4096u + 2048u + 2048u + 5ull * 1024 * kMB);
    EXPECT_THAT(op.Events(), IsEmpty());

    // The scan only adds to the caller's total.
    std::uint64_t running = 1;
    ASSERT_TRUE(ScanSourceSize(fs, op, tree + "\\empty", running, SplitBlockSize));
    EXPECT_EQ(running, 1u);
}

TEST_F(SplitCommandTest, ScanOfAMissingFolderIsAFailureNotAnEmptyFolder) {
    std::uint64_t total = 0;
    // Reported as an error, since a missing source taken for an empty one would give a size of
    // zero and let the split go on.
    EXPECT_FALSE(ScanSourceSize(fs, op, vol.Path("gone"), total, SplitBlockSize));
    EXPECT_THAT(op.Events(),
                ElementsAre(Alert("Unable to enumerate folder " + vol.Path("gone") + "\r\n\r\n" +
                                  SystemErrorText(vol.fs(), kErrorPathNotFound))));
}

// A placement failure leaves the state as it stood at the failure.
TEST_F(SplitCommandTest, PlacementFailureKeepsTheStateAtTheFailure) {
    vol.MakeFolder(dst);
    vol.MakeSparseFile(src + "\\b", 60 * kMB);
    vol.MakeSparseFile(src + "\\c", 60 * kMB);
    // The links go a, b, c. With 100 MB to a disk, a and b fit on the first; c would bring it to
    // about 120 MB, so disk2 is opened and the third link is the first one there.
    fs.FailNth(FsCall::CreateHardLinkA, 3, kErrorAccessDenied);
    RunSplitCommand(fs, op, src, dst, "100", state);
    EXPECT_EQ(op.LogLines().back(), "FAILED TO SPLIT.");
    EXPECT_EQ(state.sourceFolder, src);
    EXPECT_EQ(state.diskNumber, 2);
    EXPECT_EQ(state.diskFolder, "disk2");
    // The state has already moved on to disk2, but a file's bytes are added only once its link is
    // made. The folder stays on the disk after the failure.
    EXPECT_EQ(state.diskBytesUsed, 0u);
    EXPECT_EQ(state.diskCapacity, 100 * kMB);
    EXPECT_TRUE(vol.IsFolder(dst + "\\disk2"));
}

// A folder link back onto the walk's own path would be scanned and placed without end: the scan
// refuses one back into the source, the placing one into the target it fills.
TEST_F(SplitCommandTest, AFolderLinkBackOntoItsOwnPathIsNeverEntered) {
    const std::string loop = src + "\\s\\loop";
    const std::string alert =
        "Folder link " + loop + " leads back to a folder already being walked.";
    vol.MakeFolder(dst);
    vol.MakeFolder(src + "\\s");
    vol.WriteFile(src + "\\s\\c", "c");
    const std::vector<OperatorEvent> opening = {Log(""),
                                                Log("Scanning source folder " + src + " ...")};
    struct Row {
        const char* name;
        std::string leadsTo;
        std::vector<OperatorEvent> after;  // after the opening lines
    };
    // A link to the source is met while scanning, so the run ends without a failure line. A link
    // to the still empty target passes the scan and adds nothing to the estimate; the placing,
    // which fills that target, refuses it.
    const Row rows[] = {
        {"the source", src, {Alert(alert)}},
        {"the target",
         dst,
         {Log("Estimated approximate number of disks required is 1"),
          Log("Splitting folder " + src + " to " + dst + " ..."), Log("Creating disk 1 ..."),
          Alert(alert), Log("FAILED TO SPLIT.")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        vol.MakeFolderLink(loop, row.leadsTo);
        ScriptedOperator rowOp;
        SplitState rowState;
        RunSplitCommand(fs, rowOp, src, dst, "80", rowState);
        std::vector<OperatorEvent> expected = opening;
        expected.insert(expected.end(), row.after.begin(), row.after.end());
        EXPECT_EQ(rowOp.Events(), expected);
        // The refusal comes before a folder is made for the link on the disk.
        EXPECT_FALSE(vol.Exists(dst + "\\disk1\\s\\loop"));
        // The next row needs the link's name free and a target without the disk1 that this row may
        // have left.
        vol.Remove(loop);
        vol.Remove(dst);
        vol.MakeFolder(dst);
    }
}

// The target need not be empty, and a folder link in it could lead a disk folder anywhere: a
// disk folder that would lie outside the target is refused before anything is made or linked
// through it. A link that stays inside the target is used like any folder.
TEST_F(SplitCommandTest, ADiskFolderLeadingOutOfTheTargetIsRefused) {
    const std::string outside = vol.Path("outside");
    const std::string inside = dst + "\\inside";
    vol.MakeFolder(outside);
    vol.MakeFolder(inside);
    struct Row {
        const char* name;
        std::string leadsTo;
        bool refused;
    };
    // The refused rows come first, so a file found in inside can only come from the last one.
    const Row rows[] = {
        {"a folder outside", outside, true},
        {"the source", src, true},
        {"a folder of the target", inside, false},
    };
    const std::string disk = dst + "\\disk1";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The link takes the name of the first disk folder, so the split finds disk1 already there
        // and leading elsewhere.
        vol.MakeFolderLink(disk, row.leadsTo);
        ScriptedOperator rowOp;
        SplitState rowState;
        RunSplitCommand(fs, rowOp, src, dst, "80", rowState);
        if (row.refused) {
            EXPECT_EQ(rowOp.Alerts(), std::vector<std::string>{
                                          "Folder " + disk + "\\ leads out of the target folder."});
            EXPECT_EQ(rowOp.LogLines().back(), "FAILED TO SPLIT.");
        } else {
            EXPECT_EQ(rowOp.Alerts(), std::vector<std::string>{});
            // The file linked as disk1\a turns up in the folder the link leads to, which shows
            // that the split went through the link.
            EXPECT_TRUE(vol.SameFile(inside + "\\a", src + "\\a"));
        }
        // Checked after each row: nothing was written to the outside folder or back into the
        // source, whether or not the run was refused.
        EXPECT_EQ(Layout(vol, outside), std::vector<std::string>{});
        EXPECT_EQ(Layout(vol, src), std::vector<std::string>{"a"});
        // Frees the name disk1 for the link of the next row.
        vol.Remove(disk);
    }
}

}  // namespace
}  // namespace tessaline::testing
