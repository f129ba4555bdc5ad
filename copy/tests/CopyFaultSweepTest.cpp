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

// With --keep-going each failed call below the top passes by the one entry it was for (a file,
// or a folder with everything in it), with its one alert: the rest is copied, nothing else is
// made, and the run ends with its failure line. A failure at the top still ends the run.
TEST(CopyFaultSweepTest, GoingOnEachFailedCallPassesByItsEntryAlone) {
    TestVolume vol;
    const std::string src = vol.Path("src");
    vol.MakeFolder(src);
    vol.WriteFile(src + "\\a", "a");
    vol.MakeFolder(src + "\\s");
    vol.WriteFile(src + "\\s\\c", "c");
    vol.WriteFile(src + "\\s\\d", "d");
    vol.MakeFolder(src + "\\s\\t");
    vol.WriteFile(src + "\\s\\t\\u", "u");
    vol.MakeFolder(src + "\\e");
    const auto sourcePicture = TreePicture(vol, src);

    const std::string cleanTarget = vol.Path("t0");
    vol.MakeFolder(cleanTarget);
    std::size_t pairCalls = 0;
    ASSERT_TRUE(CallsOfCheck(vol.fs(), pairCalls, [&](FileSystem& fs, Operator& op) {
        return CheckFolderPair(fs, op, src, cleanTarget);
    }));
    std::vector<CallRecord> clean;
    {
        FaultFileSystem fs(vol.fs());
        ScriptedOperator op;
        ASSERT_TRUE(RunCopyCommand(fs, op, src, cleanTarget));
        clean = Failable(fs.Calls());
    }

    std::size_t passed = 0;
    for (std::size_t n = pairCalls + 1; n <= clean.size(); ++n) {
        const CallRecord& failed = clean[n - 1];
        // A system without the link call fails every link alike: no entry of its own.
        if (failed.call == FsCall::FindCreateHardLinkA) continue;
        SCOPED_TRACE(SweptCall(n, failed));
        const std::string target = vol.Path("t" + std::to_string(n));
        vol.MakeFolder(target);
        ProbeFileSystem fs(vol.fs());
        ScriptedOperator op;
        fs.FailCall(n, kCode);
        WalkTally tally;
        WalkChoices choices;
        choices.keepGoing = true;
        choices.tally = &tally;

        EXPECT_FALSE(RunCopyCommand(fs, op, src, target, LayoutStart::kFresh, 1, {}, &choices));

        ExpectEnumerationsOneAtATime(fs);
        EXPECT_EQ(op.Alerts().size(), 1u);
        EXPECT_EQ(op.LogLines().back(), "Failed to copy.");
        // The entry the call was for, below either top; a listing stands for its folder.
        const std::vector<CallRecord> made = Failable(fs.Calls());
        ASSERT_GE(made.size(), n);
        // A listing goes on from its first call, the last one before it: one is open at a time.
        std::size_t at = n - 1;
        while (made[at].call == FsCall::FindNextFileA && at > 0) --at;
        std::string entry = made[at].path;
        if (entry.size() > 4 && entry.compare(entry.size() - 4, 4, "\\*.*") == 0)
            entry.resize(entry.size() - 4);
        for (const std::string& top : {src, target}) {
            if (entry == top) entry.clear();
            if (entry.compare(0, top.size() + 1, top + "\\") == 0) entry.erase(0, top.size() + 1);
        }
        if (tally.Failures() == 0) {
            EXPECT_EQ(entry, "") << "only a failure at the top ends the run";
            continue;
        }
        ++passed;
        EXPECT_EQ(tally.Failures(), 1u);
        const auto copied = TreePicture(vol, target);
        for (const auto& [relative, kind] : copied) {
            const auto there = sourcePicture.find(relative);
            EXPECT_TRUE(there != sourcePicture.end() && there->second == kind)
                << "made " << relative << " (" << kind << ")";
        }
        for (const auto& [relative, kind] : sourcePicture) {
            const bool below = relative.compare(0, entry.size() + 1, entry + "\\") == 0;
            if (relative != entry && !below) {
                EXPECT_EQ(copied.count(relative), 1u) << "left out " << relative;
            }
        }
    }
    EXPECT_GT(passed, 5u);
}

}  // namespace
}  // namespace tessaline::testing
