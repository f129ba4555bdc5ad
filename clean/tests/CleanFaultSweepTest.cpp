// Every file-system call of a Clean Target run failed in turn: one alert naming what failed,
// "Failed to clean data from folder %s.", nothing tried after it, no enumeration left open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "clean/CleanTarget.h"
#include "clean/tests/CleanTestSupport.h"
#include "core/SystemError.h"
#include "tests/support/JobsByPath.h"

namespace tessaline::testing {
namespace {

using ::testing::ElementsAre;

constexpr std::uint32_t kCode = kErrorAccessDenied;

const std::vector<std::string> kTree = {"a", "b", "s\\", "s\\c", "s\\t\\", "s\\t\\d", "e\\"};

TEST(CleanFaultSweepTest, EachFailedCallEndsTheRunWithItsAlert) {
    TestVolume vol;
    const std::string source = vol.Path("src");
    vol.MakeFolder(source);
    const std::string systemText = SystemErrorText(vol.fs(), kCode);

    // A clean run gives the calls to fail; the source check's come before the question and are
    // left to the command's own tests.
    std::vector<CallRecord> clean;
    std::size_t checkCalls = 0;
    const std::string cleanTarget = vol.Path("t0");
    MakeEntries(vol, cleanTarget, kTree);
    ASSERT_TRUE(CallsOfCheck(vol.fs(), checkCalls, [&](FileSystem& fs, Operator& op) {
        return CheckCleanAgainstSource(fs, op, source, cleanTarget);
    }));
    {
        FaultFileSystem fs(vol.fs());
        ScriptedOperator op;
        op.Answer(kIdOk);
        RunCleanCommand(fs, op, cleanTarget, source);
        ASSERT_EQ(op.LogLines().back(), "Cleaned data from folder " + cleanTarget + ".");
        clean = Failable(fs.Calls());
    }
    ASSERT_GT(clean.size(), checkCalls);

    std::set<FsCall> swept;
    for (std::size_t n = checkCalls + 1; n <= clean.size(); ++n) {
        const CallRecord& failed = clean[n - 1];
        SCOPED_TRACE(SweptCall(n, failed));
        swept.insert(failed.call);
        const std::string target = vol.Path("t" + std::to_string(n));
        MakeEntries(vol, target, kTree);
        PurgeProbe fs(vol.fs());
        ScriptedOperator op;
        op.Answer(kIdOk);
        fs.FailCall(n, kCode);

        RunCleanCommand(fs, op, target, source);

        ExpectEnumerationsOneAtATime(fs);
        EXPECT_EQ(fs.OpenFolders(), 0);
        EXPECT_EQ(fs.BadCloses(), 0);
        EXPECT_TRUE(fs.DeletedWhileListing().empty());
        // Nothing is tried after the failure.
        const std::vector<CallRecord> made = Failable(fs.Calls());
        ASSERT_EQ(made.size(), n);
        EXPECT_EQ(made.back().call, failed.call);
        // The same call of the clean run, on this run's folder.
        const std::string failedPath =
            failed.path.empty() ? failed.path : target + failed.path.substr(cleanTarget.size());
        EXPECT_EQ(made.back().path, failedPath);
        EXPECT_TRUE(vol.IsFolder(target));

        // The folder being listed when the enumeration failed.
        std::string listed;
        for (const CallRecord& record : made)
            if (record.call == FsCall::FindFirstFileA)
                listed = record.path.substr(0, record.path.size() - 4);
        std::string alert;
        switch (failed.call) {
            case FsCall::FindFirstFileA:
            case FsCall::FindNextFileA:
                alert = "Unable to enumerate folder " + listed;
                break;
            case FsCall::OpenFolder:
            case FsCall::OpenSubfolder:
            case FsCall::GetFolderIdentity:
                // A folder that cannot be opened, or whose identity cannot be read, cannot be
                // listed: the path of the call is the folder.
                alert = "Unable to enumerate folder " + failedPath;
                break;
            case FsCall::DeleteFileA:
                alert = "Unable to remove file " + failedPath;
                break;
            case FsCall::RemoveDirectoryA:
                alert = "Unable to remove folder " + failedPath;
                break;
            default:
                ADD_FAILURE() << "a Clean Target run made an unexpected call";
        }
        EXPECT_THAT(op.Events(),
                    ElementsAre(AskedToClean(target), Log(""),
                                Log("Cleaning data from folder " + target + " ..."),
                                Alert(alert + "\r\n\r\n" + systemText),
                                Log("Failed to clean data from folder " + target + ".")));
    }
    EXPECT_EQ(swept,
              (std::set<FsCall>{FsCall::FindFirstFileA, FsCall::FindNextFileA, FsCall::DeleteFileA,
                                FsCall::RemoveDirectoryA, FsCall::OpenFolder, FsCall::OpenSubfolder,
                                FsCall::GetFolderIdentity}));
}

}  // namespace
}  // namespace tessaline::testing
