// The placement on real files: which disk each file lands on, which folders are made, when each
// disk is announced and what the run reports. Large sizes come from sparse files.
#include "split/SplitTree.h"
#include "tests/support/JobsByPath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/SystemError.h"
#include "split/tests/SplitTestSupport.h"

namespace tessaline::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Runs the split command on real trees of sparse files and checks which disk each file is linked
// onto, what is logged and when, and what remains after a refusal. The fixture holds one operator
// and one run state; a test first makes the source tree, then calls Split, then reads the results
// from the log, the alerts, the state, the recorded file system calls and the target itself. The
// table of placement cases compares the complete log and the complete target layout, while the
// single tests look at naming width, link order, failures and folders that already exist. The
// operator counts links over the whole life of the file system, so expected counts starting at 0
// hold only for a test's first run.
class SplitTreeTest : public TreePairTest<> {
  protected:
    void MakeSource(const TreeEntries& entries) { MakeSourceTree(vol, src, entries); }

    // The command's result is dropped: tests tell success from failure by the last log line,
    // "Completed splitting into ..." or "FAILED TO SPLIT.". The order argument is left at its
    // default, which walks the tree in order and moves on to a new disk when the next file does
    // not fit. Anything the run should find, in the source or the target, must be made before this
    // call.
    void Split(const std::string& sizeText) { RunSplitCommand(fs, op, src, dst, sizeText, state); }

    // The lines up to "Splitting folder ...", with the estimate.
    std::vector<TimedLine> Opening(int estimate) const {
        // All four lines carry 0 because they are written before the first link. They take log
        // indexes 0 to 3, which is why other tests find the estimate at index 2 and the first disk
        // line at index 4.
        return {
            {"", 0},
            {"Scanning source folder " + src + " ...", 0},
            {"Estimated approximate number of disks required is " + std::to_string(estimate), 0},
            {"Splitting folder " + src + " to " + dst + " ...", 0}};
    }

    // Each file below a disk folder is the source file of the same relative path.
    void ExpectLinkedToSource(const std::vector<std::string>& layout) {
        // Expects paths relative to the target, as Layout gives them, so that the first part of
        // each is the disk folder.
        for (const std::string& entry : layout) {
            // Folders end in a backslash in the layout and have no linked counterpart to compare.
            if (entry.back() == '\\') continue;
            // Cuts at the first backslash only, so subfolders stay: "disk2\A\a2" becomes "A\a2"
            // and is held against that path below the source.
            const std::string relative = entry.substr(entry.find('\\') + 1);
            EXPECT_TRUE(vol.SameFile(dst + "\\" + entry, src + "\\" + relative)) << entry;
        }
    }

    // Keeps a reference to the base class's file system and asks it for the link count at the
    // moment each line is logged. A test that needs a second run uses an operator of its own, so
    // that the lines of the two runs do not mix.
    LinkTimingOperator op{fs};
    // Filled in by the run; after a failure it still tells which disk was current and how many
    // bytes were on it.
    SplitState state;
};

// One source tree and everything a run over it must show. The estimate is held apart from the
// disks in the layout because the two may differ.
struct PlacementCase {
    const char* name;
    TreeEntries source;
    const char* size;  // the selector's text
    // The sizes, each rounded up to whole 2048-byte blocks, are summed and divided by the disk
    // size, rounding up, with 1 as the least. For 50, 40 and 30 MB on 80 MB disks that is 120 / 80
    // = 1.5, so 2.
    int estimate;
    std::vector<std::string> layout;  // below the target, sorted
    std::vector<TimedLine> placing;   // the lines after "Splitting folder ...", with links before
    // GoogleTest finds this by argument lookup and prints the case's name in messages; without it
    // the parameter would show as raw bytes.
    friend void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }
};

// Each case gets a fresh fixture, and with it a file system that has made no links yet, as the
// counts in the table require.
class SplitPlacementTest : public SplitTreeTest,
                           public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(SplitPlacementTest, PlacesEachFileOnItsDisk) {
    const PlacementCase& c = GetParam();
    MakeSource(c.source);
    Split(c.size);

    // The expected log is the shared opening followed by the case's own lines. Comparing the
    // complete list means that an extra, missing or early disk line fails, not just a wrong text.
    std::vector<TimedLine> expected = Opening(c.estimate);
    expected.insert(expected.end(), c.placing.begin(), c.placing.end());
    EXPECT_THAT(op.TimedLines(), ElementsAreArray(expected));
    EXPECT_THAT(op.Alerts(), IsEmpty());
    const std::vector<std::string> layout = Layout(vol, dst);
    EXPECT_THAT(layout, ElementsAreArray(c.layout));
    // The layout holds names only, so this second check is what ties each name on a disk to its
    // source file.
    ExpectLinkedToSource(layout);
}

// Start of the closing line of a successful run; each use adds the disk count and the fill of the
// last disk.
const std::string kDone = "Completed splitting into ";

// Percentages are cut, not rounded: 40 + 30 = 70 MB of 80 is 87.5 and logs 87. A nearly empty
// disk, or no disk at all, logs 1. The rows with 29 and 57 MB of 100 expect 28 and 56, one below
// the exact quotient of the rounded sizes, so computing the percentage in whole numbers would
// break them. Empty files fit on a disk that is already full, since adding 0 does not pass the
// limit, while a single byte after a full disk opens the next one.
INSTANTIATE_TEST_SUITE_P(
    Trees, SplitPlacementTest,
    ::testing::Values(
        PlacementCase{"SecondFileOpensDiskTwoThirdJoinsIt",
                      {{"a", 50 * kMB}, {"b", 40 * kMB}, {"c", 30 * kMB}},
                      "80",
                      2,
                      {"disk1\\", "disk1\\a", "disk2\\", "disk2\\b", "disk2\\c"},
                      {{"Creating disk 1 ...", 0},
                       {"Creating disk 2 ...", 1},
                       {kDone + "2 disks, last disk is 87% full.", 3}}},
        PlacementCase{"NextFitNeverGoesBackToAnEarlierDisk",
                      {{"a", 70 * kMB}, {"b", 20 * kMB}, {"c", 5 * kMB}},
                      "80",
                      2,
                      {"disk1\\", "disk1\\a", "disk2\\", "disk2\\b", "disk2\\c"},
                      {{"Creating disk 1 ...", 0},
                       {"Creating disk 2 ...", 1},
                       {kDone + "2 disks, last disk is 31% full.", 3}}},
        PlacementCase{"FileOfExactlyTheDiskSizeFillsADisk",
                      {{"a", 80 * kMB}, {"b", 1}},
                      "80 (small)",
                      2,
                      {"disk1\\", "disk1\\a", "disk2\\", "disk2\\b"},
                      {{"Creating disk 1 ...", 0},
                       {"Creating disk 2 ...", 1},
                       {kDone + "2 disks, last disk is 1% full.", 2}}},
        PlacementCase{
            "EmptyFilesAfterAFullDiskStayOnIt",
            {{"a", 80 * kMB}, {"b", 0}, {"c", 0}},
            "80",
            1,
            {"disk1\\", "disk1\\a", "disk1\\b", "disk1\\c"},
            {{"Creating disk 1 ...", 0}, {kDone + "1 disks, last disk is 100% full.", 3}}},
        PlacementCase{"OnlyEmptyFilesReportOnePercent",
                      {{"a", 0}},
                      "80",
                      1,
                      {"disk1\\", "disk1\\a"},
                      {{"Creating disk 1 ...", 0}, {kDone + "1 disks, last disk is 1% full.", 1}}},
        // Nothing at the top: disk 1 is announced just before the first file below it.
        PlacementCase{"FilesOnlyInSubfolders",
                      {{"CD10\\z", 1}, {"CD9\\y", 1}, {"CD9\\sub\\x", 1}},
                      "80",
                      1,
                      {"disk1\\", "disk1\\CD10\\", "disk1\\CD10\\z", "disk1\\CD9\\",
                       "disk1\\CD9\\sub\\", "disk1\\CD9\\sub\\x", "disk1\\CD9\\y"},
                      {{"Creating disk 1 ...", 0}, {kDone + "1 disks, last disk is 1% full.", 3}}},
        PlacementCase{"FolderStraddlingTwoDisksExistsOnBoth",
                      {{"A\\a1", 50 * kMB}, {"A\\a2", 40 * kMB}, {"B\\b1", 10 * kMB}},
                      "80",
                      2,
                      {"disk1\\", "disk1\\A\\", "disk1\\A\\a1", "disk2\\", "disk2\\A\\",
                       "disk2\\A\\a2", "disk2\\B\\", "disk2\\B\\b1"},
                      {{"Creating disk 1 ...", 0},
                       {"Creating disk 2 ...", 1},
                       {kDone + "2 disks, last disk is 62% full.", 3}}},
        PlacementCase{"DeepFolderOpensADiskBelowItsParents",
                      {{"top", 70 * kMB}, {"a\\b\\c\\deep", 20 * kMB}},
                      "80",
                      2,
                      {"disk1\\", "disk1\\top", "disk2\\", "disk2\\a\\", "disk2\\a\\b\\",
                       "disk2\\a\\b\\c\\", "disk2\\a\\b\\c\\deep"},
                      {{"Creating disk 1 ...", 0},
                       {"Creating disk 2 ...", 1},
                       {kDone + "2 disks, last disk is 25% full.", 2}}},
        PlacementCase{"EmptyFoldersAreMadeNowhere",
                      {{"empty\\", 0}, {"deep\\deeper\\", 0}, {"f", 1}},
                      "80",
                      1,
                      {"disk1\\", "disk1\\f"},
                      {{"Creating disk 1 ...", 0}, {kDone + "1 disks, last disk is 1% full.", 1}}},
        PlacementCase{"EmptySourceNeedsNoDisk",
                      {{"empty\\", 0}},
                      "80",
                      1,
                      {},
                      {{kDone + "1 disks, last disk is 1% full.", 0}}},
        // The estimate counts rounded sizes as if disks could be filled to the last block.
        PlacementCase{"ThreeFilesOfSixtyPercentNeedThreeDisks",
                      {{"a", 60 * kMB}, {"b", 60 * kMB}, {"c", 60 * kMB}},
                      "100",
                      2,
                      {"disk1\\", "disk1\\a", "disk2\\", "disk2\\b", "disk3\\", "disk3\\c"},
                      {{"Creating disk 1 ...", 0},
                       {"Creating disk 2 ...", 1},
                       {"Creating disk 3 ...", 2},
                       {kDone + "3 disks, last disk is 60% full.", 3}}},
        PlacementCase{"TwentyNineOfAHundredIsTwentyEightPercent",
                      {{"a", 29 * kMB}},
                      "100",
                      1,
                      {"disk1\\", "disk1\\a"},
                      {{"Creating disk 1 ...", 0}, {kDone + "1 disks, last disk is 28% full.", 1}}},
        PlacementCase{"FiftySevenOfAHundredIsFiftySixPercent",
                      {{"a", 57 * kMB - 100}},
                      "100",
                      1,
                      {"disk1\\", "disk1\\a"},
                      {{"Creating disk 1 ...", 0}, {kDone + "1 disks, last disk is 56% full.", 1}}},
        // Beyond 32 bits: a 5 GB file rounded up to 5 GB + 2048, on one DVD9 disk.
        PlacementCase{
            "FileOfFiveGigabytes",
            {{"big", 5ull * 1024 * kMB + 1}},
            "8800 (DVD9)",
            1,
            {"disk1\\", "disk1\\big"},
            {{"Creating disk 1 ...", 0}, {kDone + "1 disks, last disk is 58% full.", 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Eight full disks' worth of blocks keeps one digit; one block more gives two from disk 1 on.
TEST_F(SplitTreeTest, AnEstimateOfNineGivesTwoDigitsFromTheFirstDisk) {
    // Both rows use 80 MB disks. Eight files of 80 MB fill eight disks exactly; the extra byte
    // takes a block of its own, which lifts the estimate to 9 and widens every name, including
    // those of disks opened long before the ninth.
    const struct {
        const char* label;
        bool oneBlockMore;
        const char* estimate;
        std::vector<std::string> disks;
        const char* done;
    } rows[] = {
        {"eight disks",
         false,
         "Estimated approximate number of disks required is 8",
         {"disk1\\", "disk2\\", "disk3\\", "disk4\\", "disk5\\", "disk6\\", "disk7\\", "disk8\\"},
         "Completed splitting into 8 disks, last disk is 100% full."},
        {"one block more",
         true,
         "Estimated approximate number of disks required is 9",
         {"disk01\\", "disk02\\", "disk03\\", "disk04\\", "disk05\\", "disk06\\", "disk07\\",
          "disk08\\", "disk09\\"},
         "Completed splitting into 9 disks, last disk is 1% full."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // Each row needs its own source and target, because a run into a used target fails at the
        // first name already there. Pointing the fixture's src and dst at them lets MakeSource
        // work unchanged.
        const std::string run = vol.Path(std::string("run ") + row.label);
        src = run + "\\src";
        dst = run + "\\dst";
        vol.MakeFolder(dst);
        TreeEntries files;
        // Files a to h, each exactly one disk in size. The optional z sorts after them, so its
        // single block is alone on the last disk and reports 1%.
        for (char name = 'a'; name < 'a' + 8; ++name) files.push_back({{name}, 80 * kMB});
        if (row.oneBlockMore) files.push_back({"z", 1});
        MakeSource(files);
        // Hides the fixture's operator, so that the log indexes below start from 0 again for each
        // row.
        LinkTimingOperator op(fs);
        RunSplitCommand(fs, op, src, dst, "80", state);

        std::vector<std::string> disks;
        // Keeps the disk folders only: in "disk01\" the first backslash is also the last
        // character, in "disk01\a" it is not.
        for (const std::string& entry : Layout(vol, dst))
            if (entry.find('\\') == entry.size() - 1) disks.push_back(entry);
        // Stops the test before index 2 is read from a log that is too short.
        ASSERT_GE(op.LogLines().size(), 3u);
        EXPECT_EQ(op.LogLines()[2], row.estimate);
        EXPECT_EQ(disks, row.disks);
        EXPECT_EQ(op.LogLines().back(), row.done);
    }
}

// Names beyond nine keep growing with one digit: disk10, disk11.
TEST_F(SplitTreeTest, OneDigitNamesGrowPastNine) {
    // Two files of 50 MB exceed 80 MB, so none can share a disk, and the tenth and eleventh files,
    // j and k, land on disks 10 and 11.
    TreeEntries files;
    for (char name = 'a'; name < 'a' + 11; ++name) files.push_back({{name}, 50 * kMB});
    MakeSource(files);
    // Eleven files of 50 MB make 550 MB: an estimate of 7 disks of 80 MB, but each takes one.
    Split("80");
    EXPECT_EQ(op.LogLines()[2], "Estimated approximate number of disks required is 7");
    EXPECT_TRUE(vol.SameFile(dst + "\\disk10\\j", src + "\\j"));
    EXPECT_TRUE(vol.SameFile(dst + "\\disk11\\k", src + "\\k"));
    // The width is settled by the estimate of 7 before the first disk is named, so reaching disk
    // 10 does not bring padded names.
    EXPECT_FALSE(vol.Exists(dst + "\\disk01"));
    EXPECT_EQ(op.LogLines().back(), kDone + "11 disks, last disk is 62% full.");
}

// The order of links within a folder and across its subfolders, and the paths they are made at.
TEST_F(SplitTreeTest, FilesInCodeOrderThenFoldersInNumberedOrder) {
    // Names that differ in case only cannot share a folder on NTFS.
    MakeSource({{"b.txt", 1},
                {"C.txt", 1},
                {"a.txt", 1},
                {"_x", 1},
                {"CD10\\f", 1},
                {"CD9\\f", 1},
                {"CD1\\f", 1},
                {"CD1\\in\\g", 1}});
    Split("80");
    // Taken from the recorded calls because Layout sorts its result and would lose the order. In
    // each record path is the new link and other the source file.
    std::vector<std::string> links;
    for (const CallRecord& record : fs.CallsOf(FsCall::CreateHardLinkA))
        links.push_back(record.path + " <- " + record.other);
    const std::string disk = dst + "\\disk1\\";
    // Files compare by character code, so capital C comes before the underscore and both before
    // the small letters. Folders compare by the value of their number, putting CD9 before CD10,
    // and CD1's subfolder is finished before CD9 begins.
    EXPECT_THAT(
        links,
        ElementsAre(
            disk + "C.txt <- " + src + "\\C.txt", disk + "_x <- " + src + "\\_x",
            disk + "a.txt <- " + src + "\\a.txt", disk + "b.txt <- " + src + "\\b.txt",
            disk + "CD1\\f <- " + src + "\\CD1\\f", disk + "CD1\\in\\g <- " + src + "\\CD1\\in\\g",
            disk + "CD9\\f <- " + src + "\\CD9\\f", disk + "CD10\\f <- " + src + "\\CD10\\f"));
    EXPECT_EQ(op.LogLines().back(), kDone + "1 disks, last disk is 1% full.");
}

// The size of b is checked before the move to a next disk, so no "Creating disk 2" line appears,
// although b would not fit beside a either. The run stops there: c, which would fit, is not
// linked, and a stays on disk 1.
TEST_F(SplitTreeTest, FileLargerThanADiskIsRefusedBeforeAnyDiskOpens) {
    MakeSource({{"a", 10 * kMB}, {"b", 80 * kMB + 1}, {"c", 1}});
    Split("80");
    std::vector<TimedLine> expected = Opening(2);
    expected.push_back({"Creating disk 1 ...", 0});
    expected.push_back({"FAILED TO SPLIT.", 1});
    EXPECT_THAT(op.TimedLines(), ElementsAreArray(expected));
    EXPECT_THAT(
        op.Alerts(),
        ElementsAre("File " + src + "\\b exceeds specified disk size and cannot fit on a disk."));
    EXPECT_THAT(Layout(vol, dst), ElementsAre("disk1\\", "disk1\\a"));
    // The refused file leaves the state as it was after a: still disk 1, holding 10 MB.
    EXPECT_EQ(state.diskNumber, 1);
    EXPECT_EQ(state.diskBytesUsed, 10 * kMB);
}

// The first file of all is too large: disk 1 was announced, but nothing is made.
TEST_F(SplitTreeTest, FirstFileTooLargeLeavesTheTargetEmpty) {
    // One block over the disk size, the smallest excess in whole blocks.
    MakeSource({{"a", 80 * kMB + 2048}});
    Split("80");
    EXPECT_EQ(op.LogLines()[4], "Creating disk 1 ...");
    EXPECT_THAT(
        op.Alerts(),
        ElementsAre("File " + src + "\\a exceeds specified disk size and cannot fit on a disk."));
    EXPECT_EQ(op.LogLines().back(), "FAILED TO SPLIT.");
    EXPECT_THAT(Layout(vol, dst), IsEmpty());
    // A disk is announced before its folder is made, and the folder waits for the first link, so a
    // refusal in between leaves no folder behind.
    EXPECT_THAT(fs.CallsOf(FsCall::MakeDirectory), IsEmpty());
}

// The target is not cleared: a second run fails at its first link and leaves the first run's.
TEST_F(SplitTreeTest, SecondRunIntoTheSameTargetFailsAtItsFirstLink) {
    // Together 90 MB, so a goes to disk 1 and b to disk 2, where 50 of 80 MB is 62.5%.
    MakeSource({{"a", 50 * kMB}, {"b", 40 * kMB}});
    Split("80");
    ASSERT_EQ(op.LogLines().back(), kDone + "2 disks, last disk is 50% full.");
    const std::vector<std::string> first = Layout(vol, dst);

    // A new operator on the same file system: its log and alerts belong to the second run alone.
    LinkTimingOperator again(fs);
    RunSplitCommand(fs, again, src, dst, "80", state);
    EXPECT_THAT(again.Alerts(),
                ElementsAre("Unable to create hard link " + dst + "\\disk1\\a for source file " +
                            src + "\\a\r\n\r\n" + SystemErrorText(vol.fs(), kErrorAlreadyExists)));
    EXPECT_EQ(again.LogLines().back(), "FAILED TO SPLIT.");
    EXPECT_EQ(Layout(vol, dst), first);
    // The source name and the first run's link on disk 1; the failed attempt added none.
    EXPECT_EQ(vol.LinkCount(src + "\\a"), 2u);
    // The first run left this at 2. The second starts again from disk 1 although it is handed the
    // same state.
    EXPECT_EQ(state.diskNumber, 1);
}

// A file where a disk's subfolder belongs: the folder alert, then the link's, and the run stops.
TEST_F(SplitTreeTest, DiskFolderThatCannotBeMadeFailsAtTheLink) {
    // The second file does not fit beside the first (90 MB of 80), so folder A is needed on disk 2
    // as well, where a file of that name is placed below.
    MakeSource({{"A\\a1", 50 * kMB}, {"A\\a2", 40 * kMB}});
    vol.MakeFolder(dst + "\\disk2");
    vol.WriteFile(dst + "\\disk2\\A", "in the way");
    Split("80");
    const std::vector<std::string> alerts = op.Alerts();
    // Failing to get the folder raises an alert but does not end the run; the link into it is
    // still tried, and its failure is what stops the run. Hence two alerts, in this order.
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0], "File " + dst + "\\disk2\\A exists and is not a folder.");
    // Only the start is compared, which leaves the system's own error text after the blank line
    // open.
    EXPECT_THAT(alerts[1], StartsWith("Unable to create hard link " + dst +
                                      "\\disk2\\A\\a2 for source file " + src + "\\A\\a2\r\n\r\n"));
    EXPECT_EQ(op.LogLines().back(), "FAILED TO SPLIT.");
    EXPECT_EQ(vol.ReadFile(dst + "\\disk2\\A"), "in the way");
    // Links made before the failure are not undone.
    EXPECT_TRUE(vol.SameFile(dst + "\\disk1\\A\\a1", src + "\\A\\a1"));
}

// A level's folder is reached once on each disk it lands on, just before its first link there,
// and not again for each file: a folder that exists is opened, a missing one is made, then opened.
TEST_F(SplitTreeTest, EachLevelsFolderIsCheckedOncePerDiskBeforeItsFirstLink) {
    // The files up to S\a2 come to 70 MB, so S\a3 with 30 MB opens disk 2 and S is needed on both
    // disks. S\a4 joins it there: 30 MB and one block of 80 MB is 37.5%, logged as 37.
    MakeSource({{"a", 10 * kMB},
                {"b", 10 * kMB},
                {"S\\a1", 10 * kMB},
                {"S\\a2", 40 * kMB},
                {"S\\a3", 30 * kMB},
                {"S\\a4", 1}});
    // Disk 1's folders exist; disk 2's are made.
    vol.MakeFolder(dst + "\\disk1\\S");
    Split("80");
    ASSERT_EQ(op.LogLines().back(), kDone + "2 disks, last disk is 37% full.");
    std::vector<std::string> steps;
    for (const CallRecord& record : fs.Calls()) {
        // A prefix test that keeps calls below the target and drops those on the source and on the
        // target folder itself.
        if (record.path.rfind(dst + "\\", 0) != 0) continue;
        // The pair check climbs from the target through its parents.
        if (record.path.size() >= 3 && record.path.compare(record.path.size() - 3, 3, "\\..") == 0)
            continue;
        // The three kinds of call go into one list so that their order relative to each other is
        // checked too.
        if (record.call == FsCall::OpenSubfolder) steps.push_back("open " + record.path);
        if (record.call == FsCall::MakeDirectory) steps.push_back("make " + record.path);
        if (record.call == FsCall::CreateHardLinkA) steps.push_back("link " + record.path);
    }
    const std::string disk1 = dst + "\\disk1";
    const std::string disk2 = dst + "\\disk2";
    // On disk 1 both folders are opened once, however many files follow. On disk 2 each open finds
    // nothing, so the folder is made and opened again, parent before child. The disk's own folder
    // goes through this even though no top-level file lands there.
    EXPECT_THAT(
        steps,
        ElementsAre("open " + disk1, "link " + disk1 + "\\a", "link " + disk1 + "\\b",
                    "open " + disk1 + "\\S", "link " + disk1 + "\\S\\a1",
                    "link " + disk1 + "\\S\\a2", "open " + disk2, "make " + disk2, "open " + disk2,
                    "open " + disk2 + "\\S", "make " + disk2 + "\\S", "open " + disk2 + "\\S",
                    "link " + disk2 + "\\S\\a3", "link " + disk2 + "\\S\\a4"));
}

// Folders that exist already are used as they are.
TEST_F(SplitTreeTest, ExistingDiskFoldersAreUsed) {
    // The folder for the link is made in advance with another file in it; the run must add its
    // link beside that file and leave the file in place.
    MakeSource({{"s\\a", 1}});
    vol.MakeFolder(dst + "\\disk1\\s");
    vol.WriteFile(dst + "\\disk1\\s\\other", "kept");
    Split("80");
    EXPECT_EQ(op.LogLines().back(), kDone + "1 disks, last disk is 1% full.");
    EXPECT_THAT(Layout(vol, dst),
                ElementsAre("disk1\\", "disk1\\s\\", "disk1\\s\\a", "disk1\\s\\other"));
    // Folders that a test makes through vol do not show up among the recorded calls, so an empty
    // list means that the run itself made none.
    EXPECT_THAT(fs.CallsOf(FsCall::MakeDirectory), IsEmpty());
}

}  // namespace
}  // namespace tessaline::testing
