// The plan of a Split run against the run itself, in both orders, on real (sparse) files: the
// plan must name the disks the run makes and the files it links onto each, and make nothing.
#include "split/SplitPlan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "split/SplitTree.h"
#include "split/tests/SplitTestSupport.h"

namespace tessaline::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const char* OrderName(SplitOrder order) {
    return order == SplitOrder::kKeep     ? "keep"
           : order == SplitOrder::kFewest ? "fewest"
                                          : "folders";
}

// The calls that change the volume.
std::vector<std::string> Changes(const FaultFileSystem& fs) {
    std::vector<std::string> changes;
    for (const CallRecord& record : fs.Calls())
        if (ChangesTheVolume(record)) changes.push_back(record.path);
    return changes;
}

struct AgreementCase {
    const char* name;
    TreeEntries source;
    const char* size;
    std::int32_t keepDisks;
    std::int32_t fewestDisks;
    std::int32_t foldersDisks;
    friend void PrintTo(const AgreementCase& c, std::ostream* os) { *os << c.name; }
};

class SplitPlanAgreementTest : public TreePairTest<>,
                               public ::testing::WithParamInterface<AgreementCase> {};

// Each order planned, then run into a target of its own; the plan is held against the links the
// run made, in their order, and against the tree read back from the target.
TEST_P(SplitPlanAgreementTest, PlanNamesTheDisksAndFilesTheRunMakes) {
    const AgreementCase& c = GetParam();
    MakeSourceTree(vol, src, c.source);
    for (SplitOrder order : {SplitOrder::kKeep, SplitOrder::kFewest, SplitOrder::kFolders}) {
        SCOPED_TRACE(OrderName(order));
        const std::string target = vol.Path(std::string("dst ") + OrderName(order));
        vol.MakeFolder(target);
        const std::size_t changesBefore = Changes(fs).size();
        ScriptedOperator quiet;
        SplitPlan plan;
        ASSERT_TRUE(RunSplitPlanCommand(fs, quiet, src, target, c.size, order, true, plan));
        EXPECT_THAT(quiet.Events(), IsEmpty());
        EXPECT_EQ(Changes(fs).size(), changesBefore);
        EXPECT_EQ(plan.keepDiskCount, c.keepDisks);
        EXPECT_EQ(plan.fewestDiskCount, c.fewestDisks);
        EXPECT_EQ(plan.foldersDiskCount, c.foldersDisks);
        EXPECT_THAT(plan.tooLarge, IsEmpty());
        ASSERT_EQ(plan.disks.size(),
                  static_cast<std::size_t>(order == SplitOrder::kKeep     ? c.keepDisks
                                           : order == SplitOrder::kFewest ? c.fewestDisks
                                                                          : c.foldersDisks));

        const std::size_t linksBefore = fs.CallsOf(FsCall::CreateHardLinkA).size();
        LinkTimingOperator op(fs);
        SplitState state;
        ASSERT_TRUE(RunSplitCommand(fs, op, src, target, c.size, state, order));
        EXPECT_THAT(op.Alerts(), IsEmpty());

        // What the plan says, as links in their order, as the tree below the target, and as the
        // log's disk lines, each after the links of the disks before it.
        std::vector<std::string> plannedLinks;
        std::vector<std::string> plannedLayout;
        std::vector<TimedLine> plannedLines;
        for (const PlannedDisk& disk : plan.disks) {
            plannedLines.push_back(
                {"Creating disk " + std::to_string(plannedLines.size() + 1) + " ...",
                 linksBefore + plannedLinks.size()});
            plannedLayout.push_back(disk.folderName + "\\");
            EXPECT_EQ(disk.fileCount, disk.files.size());
            for (const std::string& file : disk.files) {
                plannedLinks.push_back(target + "\\" + disk.folderName + "\\" + file + " <- " +
                                       src + "\\" + file);
                plannedLayout.push_back(disk.folderName + "\\" + file);
                for (std::size_t slash = file.find('\\'); slash != std::string::npos;
                     slash = file.find('\\', slash + 1))
                    plannedLayout.push_back(disk.folderName + "\\" + file.substr(0, slash + 1));
            }
        }
        std::sort(plannedLayout.begin(), plannedLayout.end());
        plannedLayout.erase(std::unique(plannedLayout.begin(), plannedLayout.end()),
                            plannedLayout.end());

        std::vector<std::string> links;
        const std::vector<CallRecord> calls = fs.CallsOf(FsCall::CreateHardLinkA);
        for (std::size_t i = linksBefore; i < calls.size(); ++i)
            links.push_back(calls[i].path + " <- " + calls[i].other);
        EXPECT_THAT(links, ElementsAreArray(plannedLinks));
        EXPECT_THAT(Layout(vol, target), ElementsAreArray(plannedLayout));
        for (const PlannedDisk& disk : plan.disks)
            for (const std::string& file : disk.files)
                EXPECT_TRUE(
                    vol.SameFile(target + "\\" + disk.folderName + "\\" + file, src + "\\" + file))
                    << file;

        std::vector<TimedLine> diskLines;
        for (const TimedLine& line : op.TimedLines())
            if (line.first.rfind("Creating disk ", 0) == 0) diskLines.push_back(line);
        EXPECT_THAT(diskLines, ElementsAreArray(plannedLines));
        ASSERT_GE(op.LogLines().size(), 3u);
        EXPECT_EQ(op.LogLines()[2], "Estimated approximate number of disks required is " +
                                        std::to_string(plan.estimate));
        if (!plan.disks.empty()) {
            EXPECT_EQ(op.LogLines().back(),
                      "Completed splitting into " + std::to_string(plan.disks.size()) +
                          " disks, last disk is " + std::to_string(plan.disks.back().percentFull) +
                          "% full.");
            EXPECT_EQ(state.diskNumber, static_cast<std::int32_t>(plan.disks.size()));
            EXPECT_EQ(state.diskBytesUsed, plan.disks.back().bytesUsed);
        } else {
            EXPECT_EQ(op.LogLines().back(),
                      "Completed splitting into 1 disks, last disk is 1% full.");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, SplitPlanAgreementTest,
    ::testing::Values(
        // Next-fit keeps A together on disk 1 and fills disk 2 exactly; first-fit decreasing
        // spreads A and B over both disks; whole folders keep B on one and spread A, larger than
        // a disk.
        AgreementCase{"FoldersOverTwoDisks",
                      {{"top", 20 * kMB},
                       {"z", 0},
                       {"A\\a1", 50 * kMB},
                       {"A\\a2", 40 * kMB},
                       {"B\\b1", 10 * kMB},
                       {"B\\sub\\c", 30 * kMB},
                       {"B\\empty\\", 0}},
                      "80",
                      2,
                      2,
                      2},
        // Next-fit leaves 30 MB behind on disk 1 and 50 MB on disk 2.
        AgreementCase{"NextFitWastesRoom",
                      {{"A\\f1", 50 * kMB},
                       {"A\\f2", 40 * kMB},
                       {"B\\g1", 30 * kMB},
                       {"B\\g2", 20 * kMB},
                       {"C\\h", 10 * kMB}},
                      "80",
                      3,
                      2,
                      3},
        // Files in numbered folders and names sorted by codes, one disk each way.
        AgreementCase{"WalkOrderOnOneDisk",
                      {{"b.txt", 1},
                       {"C.txt", 2049},
                       {"_x", 0},
                       {"CD10\\f", 1},
                       {"CD9\\f", 3000},
                       {"CD9\\in\\g", 1}},
                      "80",
                      1,
                      1,
                      1},
        // An estimate of nine: two digits in every name.
        AgreementCase{"TwoDigitNames",
                      {{"a", 80 * kMB},
                       {"b", 80 * kMB},
                       {"c", 80 * kMB},
                       {"d", 80 * kMB},
                       {"e", 40 * kMB},
                       {"f", 80 * kMB},
                       {"g", 80 * kMB},
                       {"h", 80 * kMB},
                       {"i", 40 * kMB},
                       {"j", 0}},
                      "80",
                      9,
                      8,
                      8},
        AgreementCase{"NoFiles", {{"empty\\", 0}}, "80", 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class SplitPlanTest : public TreePairTest<> {};

// A file larger than a disk: first-fit knows every size before it links anything, so it is
// refused before the first link or folder; the plan names it and plans the rest.
TEST_F(SplitPlanTest, FileTooLargeIsRefusedByFewestBeforeAnythingIsMade) {
    MakeSourceTree(
        vol, src, {{"a", 10 * kMB}, {"b", 80 * kMB + 2048}, {"S\\big", 80 * kMB + 1}, {"S\\c", 1}});
    ScriptedOperator quiet;
    SplitPlan plan;
    ASSERT_TRUE(RunSplitPlanCommand(fs, quiet, src, dst, "80", SplitOrder::kFewest, true, plan));
    EXPECT_THAT(plan.tooLarge, ElementsAre("b", "S\\big"));
    ASSERT_EQ(plan.disks.size(), 1u);
    EXPECT_THAT(plan.disks[0].files, ElementsAre("a", "S\\c"));
    EXPECT_EQ(plan.keepDiskCount, 1);
    EXPECT_EQ(plan.estimate, 3);

    LinkTimingOperator op(fs);
    SplitState state;
    EXPECT_FALSE(RunSplitCommand(fs, op, src, dst, "80", state, SplitOrder::kFewest));
    EXPECT_THAT(
        op.TimedLines(),
        ElementsAre(TimedLine{"", 0}, TimedLine{"Scanning source folder " + src + " ...", 0},
                    TimedLine{"Estimated approximate number of disks required is 3", 0},
                    TimedLine{"Splitting folder " + src + " to " + dst + " ...", 0},
                    TimedLine{"FAILED TO SPLIT.", 0}));
    EXPECT_THAT(
        op.Alerts(),
        ElementsAre("File " + src + "\\b exceeds specified disk size and cannot fit on a disk."));
    EXPECT_THAT(Changes(fs), IsEmpty());
    EXPECT_THAT(Layout(vol, dst), IsEmpty());
    EXPECT_EQ(state.diskNumber, 1);
    EXPECT_EQ(state.diskBytesUsed, 0u);
}

// The plan asks nothing about a target that does not exist and makes nothing there or in the
// source, in either order.
TEST_F(SplitPlanTest, PlanMakesNothingAndAsksNothing) {
    MakeSourceTree(vol, src, {{"a", 50 * kMB}, {"S\\b", 40 * kMB}, {"S\\T\\c", 30 * kMB}});
    const std::vector<std::string> before = Layout(vol, vol.Root());
    const std::string missing = vol.Path("not there\\below");
    for (SplitOrder order : {SplitOrder::kKeep, SplitOrder::kFewest}) {
        SCOPED_TRACE(OrderName(order));
        ScriptedOperator quiet;
        SplitPlan plan;
        ASSERT_TRUE(RunSplitPlanCommand(fs, quiet, src, missing, "80", order, false, plan));
        EXPECT_THAT(quiet.Events(), IsEmpty());
        ASSERT_EQ(plan.disks.size(), 2u);
        EXPECT_EQ(plan.disks[0].folderName, "disk1");
        EXPECT_EQ(plan.disks[1].folderName, "disk2");
        // Not asked for: the counts without the names.
        EXPECT_THAT(plan.disks[0].files, IsEmpty());
        EXPECT_EQ(plan.disks[0].fileCount + plan.disks[1].fileCount, 3u);
    }
    EXPECT_THAT(Changes(fs), IsEmpty());
    EXPECT_EQ(Layout(vol, vol.Root()), before);
}

// A folder link back into the source or into the target would be walked without end: the plan
// and the run that gathers every file first both refuse it before anything is made.
TEST_F(SplitPlanTest, AFolderLinkBackOntoTheWalkIsRefusedBeforeAnythingIsMade) {
    const std::string loop = src + "\\s\\loop";
    const std::string alert =
        "Folder link " + loop + " leads back to a folder already being walked.";
    MakeSourceTree(vol, src, {{"s\\c", 1}});
    for (const std::string& leadsTo : {src, dst}) {
        SCOPED_TRACE(leadsTo);
        vol.MakeFolderLink(loop, leadsTo);
        ScriptedOperator planOp;
        SplitPlan plan;
        EXPECT_FALSE(
            RunSplitPlanCommand(fs, planOp, src, dst, "80", SplitOrder::kKeep, true, plan));
        EXPECT_THAT(planOp.Events(), ElementsAre(Alert(alert)));

        ScriptedOperator runOp;
        SplitState state;
        EXPECT_FALSE(RunSplitCommand(fs, runOp, src, dst, "80", state, SplitOrder::kFewest));
        EXPECT_THAT(
            runOp.Events(),
            ElementsAre(Log(""), Log("Scanning source folder " + src + " ..."), Alert(alert)));
        vol.Remove(loop);
    }
    EXPECT_THAT(Changes(fs), IsEmpty());
}

// Each check that the plan shares with the command refuses with the command's alert and makes
// nothing.
TEST_F(SplitPlanTest, RefusesAsTheCommandDoes) {
    const struct {
        const char* label;
        std::string source;
        std::string target;
        const char* size;
        std::string alert;
    } rows[] = {
        {"source not a drive path", "src", dst, "80", "Invalid folder name: src"},
        {"target not a drive path", src, "rel\\dst", "80", "Invalid folder name: rel\\dst"},
        {"source missing", vol.Path("gone"), dst, "80", "Source folder does not exist."},
        {"target in source", src, src + "\\new", "80", "Target folder cannot reside under source."},
        {"source in target", src, vol.Root(), "80", "Source folder cannot reside under target."},
        {"target a file", src, src + "-file", "80",
         "File " + src + "-file exists and is not a folder."},
        {"target on another drive", src, vol.OtherDriveFolder() + "\\dst", "80",
         "Source and target folders should be on the same volume."},
        {"size too small", src, dst, "79", "Invalid selected split size: too small."},
        {"size not a number", src, dst, "80 MB",
         "Invalid character in size selector: not a number."},
    };
    vol.WriteFile(src + "\\a", "a");
    vol.WriteFile(src + "-file", "f");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        ScriptedOperator op;
        SplitPlan plan;
        EXPECT_FALSE(RunSplitPlanCommand(fs, op, row.source, row.target, row.size,
                                         SplitOrder::kKeep, true, plan));
        EXPECT_THAT(op.Events(), ElementsAre(Alert(row.alert)));
    }
    EXPECT_THAT(Changes(fs), IsEmpty());
    EXPECT_FALSE(vol.Exists(src + "\\new"));
}

}  // namespace
}  // namespace tessaline::testing
