// Every file-system call of a Split run failed in turn: its alert (two where a missing folder or
// link call surfaces again at the link), "FAILED TO SPLIT." once placing had begun and never
// after a scan failure, no handle left open, nothing made outside the target and the source as
// it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/FolderPair.h"
#include "core/SystemError.h"
#include "split/SplitTree.h"
#include "split/tests/SplitTestSupport.h"
#include "tests/support/JobsByPath.h"

namespace tessaline::testing {
namespace {

using ::testing::EndsWith;
using ::testing::StartsWith;

constexpr std::uint32_t kCode = kErrorAccessDenied;

// Notes how many calls had been made when the scan was over and placing began.
class ScanEndOperator : public ScriptedOperator {
  public:
    explicit ScanEndOperator(const FaultFileSystem& fs) : fs_(fs) {}
    void AppendLog(const std::string& line) override {
        ScriptedOperator::AppendLog(line);
        if (line.rfind("Estimated ", 0) == 0) scanCalls_ = fs_.FailableCalls();
    }
    std::size_t ScanCalls() const { return scanCalls_; }

  private:
    const FaultFileSystem& fs_;
    std::size_t scanCalls_ = 0;
};

// Either order on the same tree, with the layout and the last line of its clean run.
struct SweepOrder {
    const char* name;
    SplitOrder order;
    std::vector<std::string> layout;
    std::string done;
    friend void PrintTo(const SweepOrder& o, std::ostream* os) { *os << o.name; }
};

class SplitFaultSweepTest : public ::testing::TestWithParam<SweepOrder> {};

TEST_P(SplitFaultSweepTest, EachFailedCallEndsTheRunWithItsAlerts) {
    const SweepOrder& order = GetParam();
    TestVolume vol;
    const std::string src = vol.Path("src");
    vol.MakeFolder(src + "\\s\\t");
    vol.MakeFolder(src + "\\e");
    // Two disks of 80 MB. Next-fit: a on disk 1; b opens disk 2, where s and s\t are made.
    // First-fit decreasing: b alone on disk 2, everything else on disk 1.
    vol.MakeSparseFile(src + "\\a", 50 * kMB);
    vol.MakeSparseFile(src + "\\b", 40 * kMB);
    vol.MakeSparseFile(src + "\\s\\c", 10 * kMB);
    vol.WriteFile(src + "\\s\\t\\d", "d");
    const std::vector<std::string> sourceBefore = Layout(vol, src);
    const std::string systemText = SystemErrorText(vol.fs(), kCode);
    const std::string& done = order.done;

    // A clean run gives the calls to fail; those of the pair check come first and are left to
    // the checks' own tests, since a refused pair logs nothing.
    const std::string cleanTarget = vol.Path("t0");
    vol.MakeFolder(cleanTarget);
    std::vector<CallRecord> clean;
    std::size_t pairCalls = 0;
    std::size_t scanCalls = 0;
    ASSERT_TRUE(CallsOfCheck(vol.fs(), pairCalls, [&](FileSystem& fs, Operator& op) {
        return CheckFolderPair(fs, op, src, cleanTarget);
    }));
    {
        FaultFileSystem fs(vol.fs());
        ScanEndOperator op(fs);
        SplitState state;
        RunSplitCommand(fs, op, src, cleanTarget, "80", state, order.order);
        ASSERT_EQ(op.LogLines().back(), done);
        clean = Failable(fs.Calls());
        scanCalls = op.ScanCalls();
    }
    ASSERT_THAT(Layout(vol, cleanTarget), ::testing::ElementsAreArray(order.layout));
    ASSERT_GT(scanCalls, pairCalls);
    ASSERT_GT(clean.size(), scanCalls);

    std::set<FsCall> swept;
    for (std::size_t n = pairCalls + 1; n <= clean.size(); ++n) {
        const CallRecord& failed = clean[n - 1];
        const bool scanning = n <= scanCalls;
        SCOPED_TRACE(SweptCall(n, failed, scanning ? "scan" : "placing"));
        swept.insert(failed.call);
        const std::string target = vol.Path("t" + std::to_string(n));
        vol.MakeFolder(target);
        ProbeFileSystem fs(vol.fs());
        ScriptedOperator op;
        SplitState state;
        fs.FailCall(n, kCode);

        RunSplitCommand(fs, op, src, target, "80", state, order.order);

        ExpectEnumerationsOneAtATime(fs);
        EXPECT_EQ(Layout(vol, src), sourceBefore);
        for (const CallRecord& record : fs.Calls()) {
            if (!ChangesTheVolume(record)) continue;
            // Making a folder that exists fails and changes nothing: a failed query makes the
            // folder path try it for the target's parents.
            const bool ancestor = record.path == target || target.rfind(record.path + "\\", 0) == 0;
            if (record.call == FsCall::MakeDirectory && ancestor) continue;
            EXPECT_THAT(record.path, StartsWith(target + "\\"));
        }
        const std::vector<CallRecord> made = Failable(fs.Calls());
        ASSERT_GE(made.size(), n);
        const CallRecord& actual = made[n - 1];
        EXPECT_EQ(actual.call, failed.call);

        const std::vector<std::string> lines = op.LogLines();
        const std::vector<std::string> alerts = op.Alerts();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "");
        EXPECT_EQ(lines[1], "Scanning source folder " + src + " ...");

        if (scanning) {
            // Only openings and enumerations are made while scanning.
            ASSERT_TRUE(failed.call == FsCall::FindFirstFileA ||
                        failed.call == FsCall::FindNextFileA || failed.call == FsCall::OpenFolder ||
                        failed.call == FsCall::OpenSubfolder ||
                        failed.call == FsCall::GetFolderIdentity);
            EXPECT_EQ(lines.size(), 2u) << "a scan failure logged more";
            ASSERT_EQ(alerts.size(), 1u);
            // The fewest order holds the target open while it scans, so that no source link
            // leads into it.
            const std::string opened = actual.path == target ? target : src;
            EXPECT_THAT(alerts[0], StartsWith("Unable to enumerate folder " + opened));
            EXPECT_THAT(alerts[0], EndsWith("\r\n\r\n" + systemText));
            if (failed.call == FsCall::FindFirstFileA) {
                // The folder as the scan was given it, without a backslash after it.
                const std::string folder = actual.path.substr(0, actual.path.size() - 4);
                EXPECT_EQ(alerts[0],
                          "Unable to enumerate folder " + folder + "\r\n\r\n" + systemText);
            } else if (failed.call != FsCall::FindNextFileA) {
                // A folder that could not be opened, or its identity read, by its path.
                EXPECT_EQ(alerts[0],
                          "Unable to enumerate folder " + actual.path + "\r\n\r\n" + systemText);
            }
            EXPECT_THAT(Layout(vol, target), ::testing::IsEmpty());
            continue;
        }

        // A folder that is made later reads as missing anyway, so failing a query on it changes
        // nothing.
        bool harmless = false;
        if (failed.call == FsCall::GetFileAttributesA) {
            std::string folder = failed.path;
            if (folder.back() == '\\') folder.pop_back();
            for (std::size_t k = n; k < clean.size(); ++k)
                harmless =
                    harmless || (clean[k].call == FsCall::MakeDirectory && clean[k].path == folder);
        }
        if (harmless) {
            EXPECT_THAT(alerts, ::testing::IsEmpty());
            EXPECT_EQ(lines.back(), done);
            continue;
        }
        EXPECT_EQ(lines.back(), "FAILED TO SPLIT.");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "FAILED TO SPLIT."), 1);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), done), 0);
        // The walk stops at the failure: a folder that could not be made still has its one link
        // tried, and nothing at all follows a failed enumeration or link.
        std::size_t linksAfter = 0;
        for (std::size_t k = n; k < made.size(); ++k) {
            EXPECT_NE(made[k].call, FsCall::FindFirstFileA) << "a folder listed after the failure";
            EXPECT_NE(made[k].call, FsCall::FindNextFileA) << "a folder listed after the failure";
            if (made[k].call == FsCall::CreateHardLinkA) ++linksAfter;
        }
        // The link in a folder that could not be made is refused without a call.
        EXPECT_EQ(linksAfter, 0u);
        EXPECT_EQ(made.size(), n) << "calls were made after the failure";
        const bool inTarget = actual.path.rfind(target + "\\", 0) == 0;

        switch (failed.call) {
            case FsCall::FindFirstFileA:
            case FsCall::FindNextFileA: {
                ASSERT_EQ(alerts.size(), 1u);
                EXPECT_THAT(alerts[0], StartsWith("Unable to enumerate folder " + src));
                EXPECT_THAT(alerts[0], EndsWith("\r\n\r\n" + systemText));
                if (failed.call == FsCall::FindFirstFileA) {
                    // The source by its path, a level below it with a backslash after it.
                    const std::string top = actual.path.substr(0, actual.path.size() - 4);
                    const std::string folder = top == src ? top : top + "\\";
                    EXPECT_EQ(alerts[0],
                              "Unable to enumerate folder " + folder + "\r\n\r\n" + systemText);
                }
                break;
            }
            case FsCall::OpenSubfolder:
                if (!inTarget) {
                    ASSERT_EQ(alerts.size(), 1u);
                    EXPECT_EQ(alerts[0], "Unable to enumerate folder " + actual.path + "\r\n\r\n" +
                                             systemText);
                    break;
                }
                [[fallthrough]];  // a disk folder that could not be reached
            case FsCall::GetFileAttributesA:
            case FsCall::MakeDirectory:
                // The folder's alert, then the link that could not be made in it.
                ASSERT_EQ(alerts.size(), 2u);
                EXPECT_EQ(alerts[0], "Unable to create folder " + actual.path + ".");
                EXPECT_THAT(alerts[1], StartsWith("Unable to create hard link " + target + "\\"));
                break;
            case FsCall::FindCreateHardLinkA:
                ASSERT_EQ(alerts.size(), 2u);
                EXPECT_EQ(alerts[0],
                          "This version of Windows does not expose CreateHardlink function in "
                          "KERNEL32.");
                EXPECT_THAT(alerts[1], StartsWith("Unable to create hard link " + target));
                break;
            case FsCall::CreateHardLinkA:
                ASSERT_EQ(alerts.size(), 1u);
                EXPECT_EQ(alerts[0], "Unable to create hard link " + actual.path +
                                         " for source file " + actual.other + "\r\n\r\n" +
                                         systemText);
                break;
            case FsCall::OpenFolder:
            case FsCall::GetFolderIdentity:
                ASSERT_EQ(alerts.size(), 1u);
                EXPECT_EQ(alerts[0],
                          "Unable to enumerate folder " + actual.path + "\r\n\r\n" + systemText);
                break;
            case FsCall::FinishFolder:
                ASSERT_EQ(alerts.size(), 1u);
                EXPECT_THAT(alerts[0], StartsWith("Unable to set the mode and times of folder " +
                                                  actual.path));
                break;
            default:
                ADD_FAILURE() << "a Split run made an unexpected call";
        }
    }
    // The top folders were opened by the pair check, and are worked in from there.
    EXPECT_THAT(swept, ::testing::IsSupersetOf({FsCall::FindFirstFileA, FsCall::FindNextFileA,
                                                FsCall::OpenSubfolder, FsCall::GetFolderIdentity,
                                                FsCall::MakeDirectory, FsCall::FindCreateHardLinkA,
                                                FsCall::CreateHardLinkA}));
    EXPECT_THAT(swept, ::testing::Not(::testing::Contains(FsCall::OpenFolder)));
}

INSTANTIATE_TEST_SUITE_P(
    Orders, SplitFaultSweepTest,
    ::testing::Values(SweepOrder{"Keep",
                                 SplitOrder::kKeep,
                                 {"disk1\\", "disk1\\a", "disk2\\", "disk2\\b", "disk2\\s\\",
                                  "disk2\\s\\c", "disk2\\s\\t\\", "disk2\\s\\t\\d"},
                                 "Completed splitting into 2 disks, last disk is 62% full."},
                      SweepOrder{"Fewest",
                                 SplitOrder::kFewest,
                                 {"disk1\\", "disk1\\a", "disk1\\s\\", "disk1\\s\\c",
                                  "disk1\\s\\t\\", "disk1\\s\\t\\d", "disk2\\", "disk2\\b"},
                                 "Completed splitting into 2 disks, last disk is 50% full."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaline::testing
