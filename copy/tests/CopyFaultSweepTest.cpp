// Every file-system call of a Copy run failed in turn: one alert, "Failed to copy.", no handle
// left open and the source as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "copy/CopyTree.h"
#include "core/FolderPair.h"
#include "core/SystemError.h"
#include "tests/support/JobTestSupport.h"
#include "tests/support/JobsByPath.h"

namespace tessaline::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::Not;
using ::testing::StartsWith;

// Runs a small tree through a copy once without faults, records the calls that can fail, then
// repeats the copy once for each recorded call after the pair check, with that call refused. The
// recording acts as the script: the nth entry says which call the nth refusal should hit, and the
// rerun's own log confirms that it did. Source and volume are shared by all runs, so each run gets
// its own target, and the source is compared with a picture taken before the first copy. The kinds
// of call reached are gathered and checked at the end.
constexpr std::uint32_t kCode = kErrorAccessDenied;

TEST(CopyFaultSweepTest, EachFailedCallEndsTheRunWithItsAlert) {
    TestVolume vol;
    const std::string src = vol.Path("src");
    vol.MakeFolder(src);
    vol.WriteFile(src + "\\a", "a");
    vol.WriteFile(src + "\\b", "b");
    vol.MakeFolder(src + "\\s");
    vol.WriteFile(src + "\\s\\c", "c");
    vol.MakeFolder(src + "\\s\\t");
    vol.MakeFolder(src + "\\e");
    const auto sourceBefore = TreePicture(vol, src);
    const std::string systemText = SystemErrorText(vol.fs(), kCode);

    // A clean run gives the calls to fail; those of the pair check come first and are left to
    // the checks' own tests, since a refused pair logs nothing.
    const std::string cleanTarget = vol.Path("t0");
    vol.MakeFolder(cleanTarget);
    std::vector<CallRecord> clean;
    std::size_t pairCalls = 0;
    ASSERT_TRUE(CallsOfCheck(vol.fs(), pairCalls, [&](FileSystem& fs, Operator& op) {
        return CheckFolderPair(fs, op, src, cleanTarget);
    }));
    {
        FaultFileSystem fs(vol.fs());
        ScriptedOperator op;
        RunCopyCommand(fs, op, src, cleanTarget);
        ASSERT_EQ(op.LogLines().back(), "Completed copying.");
        clean = Failable(fs.Calls());
    }
    ASSERT_EQ(TreePicture(vol, cleanTarget), sourceBefore);
    ASSERT_GT(clean.size(), pairCalls);

    std::set<FsCall> swept;
    for (std::size_t n = pairCalls + 1; n <= clean.size(); ++n) {
        const CallRecord& failed = clean[n - 1];
        SCOPED_TRACE(SweptCall(n, failed));
        swept.insert(failed.call);
        const std::string target = vol.Path("t" + std::to_string(n));
        vol.MakeFolder(target);
        ProbeFileSystem fs(vol.fs());
        ScriptedOperator op;
        fs.FailCall(n, kCode);

        RunCopyCommand(fs, op, src, target);

        ExpectEnumerationsOneAtATime(fs);
        EXPECT_EQ(fs.OpenFolders(), 0);
        EXPECT_EQ(fs.BadCloses(), 0);
        EXPECT_EQ(TreePicture(vol, src), sourceBefore);
        for (const CallRecord& record : fs.Calls()) {
            if (ChangesTheVolume(record)) {
                EXPECT_NE(record.path, src);
                EXPECT_THAT(record.path, Not(StartsWith(src + "\\")));
            }
        }
        const std::vector<CallRecord> made = Failable(fs.Calls());
        ASSERT_GE(made.size(), n);
        const CallRecord& actual = made[n - 1];
        EXPECT_EQ(actual.call, failed.call);

        // A folder that is about to be made reads as missing anyway, so failing that query
        // changes nothing.
        const bool harmless = failed.call == FsCall::GetFileAttributesA && n < clean.size() &&
                              clean[n].call == FsCall::MakeDirectory &&
                              clean[n].path == failed.path;
        const std::string opening = "Copying folder " + src + " to " + target + " ...";
        if (harmless) {
            EXPECT_THAT(op.Events(), ElementsAre(Log(""), Log(opening), Log("Completed copying.")));
            continue;
        }
        const std::vector<OperatorEvent>& events = op.Events();
        const std::vector<std::string> alerts = op.Alerts();
        const std::size_t expectedAlerts = failed.call == FsCall::FindCreateHardLinkA ? 2 : 1;
        ASSERT_EQ(alerts.size(), expectedAlerts);
        ASSERT_EQ(events.size(), 3 + expectedAlerts);
        EXPECT_EQ(events.front(), Log(""));
        EXPECT_EQ(events[1], Log(opening));
        EXPECT_EQ(events.back(), Log("Failed to copy."));

        switch (failed.call) {
            case FsCall::FindFirstFileA:
            case FsCall::FindNextFileA:
                EXPECT_THAT(alerts[0], StartsWith("Unable to enumerate folder " + vol.Root()));
                EXPECT_THAT(alerts[0], EndsWith("\r\n\r\n" + systemText));
                if (failed.call == FsCall::FindFirstFileA) {
                    ASSERT_THAT(actual.path, EndsWith("\\*.*"));
                    const std::string folder = actual.path.substr(0, actual.path.size() - 4);
                    EXPECT_EQ(alerts[0],
                              "Unable to enumerate folder " + folder + "\r\n\r\n" + systemText);
                }
                break;
            case FsCall::GetFileAttributesA:
            case FsCall::MakeDirectory:
                EXPECT_THAT(alerts[0], StartsWith("Unable to create folder "));
                if (failed.call == FsCall::MakeDirectory) {
                    EXPECT_EQ(alerts[0], "Unable to create folder " + actual.path + ".");
                }
                break;
            case FsCall::FindCreateHardLinkA:
                EXPECT_EQ(alerts[0],
                          "This version of Windows does not expose CreateHardlink function in "
                          "KERNEL32.");
                EXPECT_THAT(alerts[1], StartsWith("Unable to create hard link " + target));
                break;
            case FsCall::CreateHardLinkA:
                EXPECT_EQ(alerts[0], "Unable to create hard link " + actual.path +
                                         " for source file " + actual.other + "\r\n\r\n" +
                                         systemText);
                break;
            case FsCall::OpenFolder:
            case FsCall::OpenSubfolder:
            case FsCall::GetFolderIdentity:
                // A folder that cannot be opened, or whose identity cannot be read, cannot be
                // listed: the path of the call is the folder.
                EXPECT_EQ(alerts[0],
                          "Unable to enumerate folder " + actual.path + "\r\n\r\n" + systemText);
                break;
            case FsCall::FinishFolder:
                EXPECT_EQ(alerts[0], "Unable to set the mode and times of folder " + actual.path +
                                         "\r\n\r\n" + systemText);
                break;
            default:
                ADD_FAILURE() << "a Copy run made an unexpected call";
        }
    }
    // A folder is made in its open parent without asking first whether it is there, so no
    // attribute query is left to fail; the top folders were opened by the pair check.
    EXPECT_THAT(swept, ::testing::IsSupersetOf({FsCall::FindFirstFileA, FsCall::FindNextFileA,
                                                FsCall::MakeDirectory, FsCall::FindCreateHardLinkA,
                                                FsCall::CreateHardLinkA, FsCall::OpenSubfolder,
                                                FsCall::GetFolderIdentity, FsCall::FinishFolder}));
    EXPECT_THAT(swept, ::testing::Not(::testing::Contains(FsCall::OpenFolder)));
}

}  // namespace
}  // namespace tessaline::testing
