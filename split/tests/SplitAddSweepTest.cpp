// Every file-system call of a run that grows a split failed in turn: its alert (and the link's
// where that follows a folder, as in any split), the failure line once placing had begun, no folder
// left open, and the disks that were there exactly as they were, whatever failed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "split/SplitTree.h"
#include "split/tests/SplitTestSupport.h"

namespace tessaline::testing {
namespace {

TEST(SplitAddSweep, EachFailedCallLeavesTheDisksThatWereThere) {
    TestVolume vol;
    const std::string src = vol.Path("src");
    vol.MakeFolder(src + "\\s");
    vol.MakeSparseFile(src + "\\a", 50 * kMB);
    vol.MakeSparseFile(src + "\\b", 40 * kMB);
    vol.MakeSparseFile(src + "\\s\\c", 10 * kMB);
    // Each run grows a layout of its own, made before the new files came.
    const auto makeLayout = [&](const std::string& target) {
        vol.MakeFolder(target);
        ScriptedOperator op;
        SplitState state;
        return RunSplitCommand(vol.fs(), op, src, target, "80", state);
    };
    std::vector<std::string> targets;
    for (int n = 0; n < 160; ++n) {
        targets.push_back(vol.Path("t" + std::to_string(n)));
        ASSERT_TRUE(makeLayout(targets.back()));
    }
    const std::vector<std::string> before = Layout(vol, targets[0]);
    vol.MakeSparseFile(src + "\\new1", 30 * kMB);
    vol.MakeFolder(src + "\\n");
    vol.MakeSparseFile(src + "\\n\\new2", 10 * kMB);
    vol.WriteFile(src + "\\s\\new3", "3");

    std::vector<CallRecord> clean;
    std::vector<std::string> grown;
    {
        FaultFileSystem fs(vol.fs());
        ScriptedOperator op;
        SplitState state;
        ASSERT_TRUE(
            RunSplitAddCommand(fs, op, src, targets[0], "80", state, SplitOrder::kKeep, false))
            << ::testing::PrintToString(op.Events());
        clean = Failable(fs.Calls());
        grown = Layout(vol, targets[0]);
    }
    ASSERT_GT(grown.size(), before.size());
    ASSERT_LT(clean.size(), targets.size());

    for (std::size_t n = 1; n <= clean.size(); ++n) {
        SCOPED_TRACE(SweptCall(n, clean[n - 1]));
        const std::string& target = targets[n];
        ProbeFileSystem fs(vol.fs());
        ScriptedOperator op;
        SplitState state;
        fs.FailCall(n, kErrorAccessDenied);
        const bool done =
            RunSplitAddCommand(fs, op, src, target, "80", state, SplitOrder::kKeep, false);

        EXPECT_EQ(fs.OpenFolders(), 0);
        EXPECT_EQ(fs.OpenEnumerations(), 0);
        EXPECT_LE(fs.MostOpenEnumerations(), 1);
        const std::vector<std::string> lines = op.LogLines();
        const bool placing = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("Splitting folder ", 0) == 0;
        });
        if (done) {
            // A failed query that changed nothing: the run is the clean one.
            EXPECT_THAT(op.Alerts(), ::testing::IsEmpty());
            EXPECT_EQ(Layout(vol, target), grown);
        } else {
            // One alert; a folder that could not be made, or the link call that could not be
            // found, is followed by the link it fails, as in every split.
            const std::vector<std::string> alerts = op.Alerts();
            ASSERT_GE(alerts.size(), 1u);
            ASSERT_LE(alerts.size(), 2u);
            if (alerts.size() == 2) {
                EXPECT_EQ(alerts[1].rfind("Unable to create hard link ", 0), 0u) << alerts[1];
            }
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "FAILED TO SPLIT."), placing ? 1 : 0);
        }
        // The disks that were there hold what they held, each file still its source's link.
        std::vector<std::string> kept;
        for (const std::string& entry : Layout(vol, target))
            if (std::find(before.begin(), before.end(), entry) != before.end())
                kept.push_back(entry);
        EXPECT_EQ(kept, before);
        for (const std::string& entry : before) {
            if (entry.back() == '\\') continue;
            EXPECT_TRUE(vol.SameFile(target + "\\" + entry,
                                     src + "\\" + entry.substr(entry.find('\\') + 1)))
                << entry;
        }
        for (const std::string& entry : Layout(vol, target)) {
            if (std::find(before.begin(), before.end(), entry) != before.end()) continue;
            EXPECT_EQ(entry.rfind("disk3\\", 0), 0u) << "a new entry on an old disk: " << entry;
        }
    }
}

}  // namespace
}  // namespace tessaline::testing
