// Every file-system call of a job shared out among threads failed in turn, whichever thread
// makes it: one alert naming that call, the job's failure line, nothing held open and nothing
// changed outside the target.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "clean/CleanTarget.h"
#include "copy/CopyTree.h"
#include "core/FolderPair.h"
#include "core/SystemError.h"
#include "split/SplitTree.h"
#include "tests/support/JobTestSupport.h"
#include "tests/support/JobsByPath.h"

namespace tessaline::testing {
namespace {

using ::testing::EndsWith;
using ::testing::StartsWith;

// The one error every injected failure returns. Its system text is looked up from the same code,
// so expected and shown alerts can be compared word for word.
constexpr std::uint32_t kCode = kErrorAccessDenied;
constexpr unsigned kWorkers = 4;

// Two levels of three folders below the top, three files in each.
void MakeTree(TestVolume& vol, const std::string& top, int depth) {
    vol.MakeFolder(top);
    // Each folder, leaf folders included, gets files of 100, 101 and 102 bytes. Depth 2 gives 1 +
    // 3 + 9 = 13 folders and 39 files.
    for (int file = 0; file < 3; ++file)
        vol.WriteFile(top + "\\f" + std::to_string(file), std::string(100 + file, 'x'));
    if (depth == 0) return;
    for (int sub = 0; sub < 3; ++sub) MakeTree(vol, top + "\\d" + std::to_string(sub), depth - 1);
}

// One row of the sweep. The test calls prepare on a target not used before, counts the calls of
// check once, and then calls run again and again with a different call failing.
struct SharedJob {
    const char* name;
    // Makes what the job needs at target; the source is there already.
    std::function<void(TestVolume& vol, const std::string& source, const std::string& target)>
        prepare;
    // The check of the pair before the job begins: its calls are left to its own tests.
    std::function<bool(FileSystem& fs, Operator& op, const std::string& source,
                       const std::string& target)>
        check;
    // Returns nothing: the test judges a run by its alerts, its log and the calls recorded, not by
    // the command's own result.
    std::function<void(FileSystem& fs, Operator& op, const std::string& source,
                       const std::string& target)>
        run;
    std::string failureLine;  // with the target's path where %s stands
    // Compared as the start of the last log line, so a job may add more after it; failureLine must
    // match the whole line.
    std::string successLine;
    // A split: a failure while it scans logs nothing after its opening lines, and a folder of a
    // disk it cannot open is one it could not create.
    bool splits = false;
};

void RunSplit(FileSystem& fs, Operator& op, const std::string& source, const std::string& target,
              SplitOrder order) {
    // A new state for each run, so no disk position carries over from the run before.
    SplitState state;
    SplitOptions options;
    options.checks = SplitChecks::kFirst;
    options.workers = kWorkers;
    // Disks of eight blocks: eight files each.
    RunSplitCommand(fs, op, source, target, SplitSize::Bytes(8 * 2048), state, order, options);
}

// The target exists before the job starts, so Copy and Split have no missing folder to ask about.
void MakeEmpty(TestVolume& vol, const std::string&, const std::string& target) {
    vol.MakeFolder(target);
}

bool CheckPair(FileSystem& fs, Operator& op, const std::string& source, const std::string& target) {
    return CheckFolderPair(fs, op, source, target);
}

const std::vector<SharedJob>& Jobs() {
    static const std::vector<SharedJob> jobs = {
        {"copy", MakeEmpty, CheckPair,
         [](FileSystem& fs, Operator& op, const std::string& source, const std::string& target) {
             RunCopyCommand(fs, op, source, target, LayoutStart::kFresh, kWorkers);
         },
         "Failed to copy.", "Completed copying."},
        {"clean",
         [](TestVolume& vol, const std::string&, const std::string& target) {
             // Clean gets a tree of the source's shape but with files of its own, so there are
             // files and nested folders to remove.
             MakeTree(vol, target, 2);
         },
         [](FileSystem& fs, Operator& op, const std::string& source, const std::string& target) {
             return CheckCleanAgainstSource(fs, op, source, target);
         },
         [](FileSystem& fs, Operator& op, const std::string& source, const std::string& target) {
             // Clean takes the target first and the source second, the reverse of the other
             // commands.
             RunCleanCommand(fs, op, target, source, kWorkers);
         },
         "Failed to clean data from folder %s.", "Cleaned data from folder %s."},
        {"split_keep", MakeEmpty, CheckPair,
         [](FileSystem& fs, Operator& op, const std::string& source, const std::string& target) {
             RunSplit(fs, op, source, target, SplitOrder::kKeep);
         },
         "FAILED TO SPLIT.", "Completed splitting", true},
        {"split_fewest", MakeEmpty, CheckPair,
         [](FileSystem& fs, Operator& op, const std::string& source, const std::string& target) {
             RunSplit(fs, op, source, target, SplitOrder::kFewest);
         },
         "FAILED TO SPLIT.", "Completed splitting", true},
    };
    return jobs;
}

// Puts target in place of the first %s and skips its two characters. A line without the mark, such
// as "Failed to copy.", comes back as it is, so every job can go through here.
std::string WithTarget(const std::string& line, const std::string& target) {
    const std::size_t at = line.find("%s");
    return at == std::string::npos ? line : line.substr(0, at) + target + line.substr(at + 2);
}

// The alert that failing record's call gives, whichever job made it.
void ExpectAlertFor(const SharedJob& job, const std::string& target, const CallRecord& failed,
                    const std::string& alert, const std::string& systemText) {
    // The tail of the alerts that give the system's reason: a blank line, then the text for kCode.
    // The alerts about creating a folder end without it.
    const std::string words = "\r\n\r\n" + systemText;
    // The backslash after target keeps this to entries below it: with target t1, t1\disk1 matches,
    // but t10\disk1 and t1 itself do not. A source folder that Split cannot open falls through to
    // the enumeration text below.
    if (job.splits && failed.call == FsCall::OpenSubfolder &&
        failed.path.rfind(target + "\\", 0) == 0) {
        EXPECT_EQ(alert, "Unable to create folder " + failed.path + ".");
        return;
    }
    switch (failed.call) {
        case FsCall::FindFirstFileA:
            // The recorded path is the search pattern, while the alert names the folder, so the
            // last four characters are cut: src\*.* becomes src. The assertion comes first so that
            // the subtraction cannot wrap on a shorter path.
            ASSERT_THAT(failed.path, EndsWith("\\*.*"));
            EXPECT_EQ(alert, "Unable to enumerate folder " +
                                 failed.path.substr(0, failed.path.size() - 4) + words);
            break;
        case FsCall::FindNextFileA:
            // Made on a handle: the folder is any being listed.
            EXPECT_THAT(alert, StartsWith("Unable to enumerate folder "));
            EXPECT_THAT(alert, EndsWith(words));
            break;
        case FsCall::OpenFolder:
        case FsCall::OpenSubfolder:
        case FsCall::GetFolderIdentity:
            EXPECT_EQ(alert, "Unable to enumerate folder " + failed.path + words);
            break;
        case FsCall::MakeDirectory:
            EXPECT_EQ(alert, "Unable to create folder " + failed.path + ".");
            break;
        // The record's path is the new link and its other path is the existing source file.
        case FsCall::CreateHardLinkA:
            EXPECT_EQ(alert, "Unable to create hard link " + failed.path + " for source file " +
                                 failed.other + words);
            break;
        case FsCall::FindCreateHardLinkA:
            // Its second alert, the link that could not be made, follows from the first.
            EXPECT_EQ(alert,
                      "This version of Windows does not expose CreateHardlink function in "
                      "KERNEL32.");
            break;
        case FsCall::FinishFolder:
            EXPECT_EQ(alert, "Unable to set the mode and times of folder " + failed.path + words);
            break;
        case FsCall::DeleteFileA:
            EXPECT_EQ(alert, "Unable to remove file " + failed.path + words);
            break;
        case FsCall::RemoveDirectoryA:
            EXPECT_EQ(alert, "Unable to remove folder " + failed.path + words);
            break;
        case FsCall::GetFileIdentity:
            EXPECT_EQ(alert, "Unable to read file " + failed.path + words);
            break;
        // A kind of call with no expected text fails the test, so a job that starts making a new
        // kind needs a case here.
        default:
            ADD_FAILURE() << "an unexpected call: " << FsCallName(failed.call);
    }
}

class SharedFaultSweepTest : public ::testing::TestWithParam<SharedJob> {};

// Counts a clean run's calls, then repeats the job once for each of them with that call failing.
// Threads interleave differently each time, so call n may be another operation than in the
// counting run; what to expect is therefore taken from the record of the call that failed.
TEST_P(SharedFaultSweepTest, EachFailedCallStopsEveryThreadWithItsOneAlert) {
    const SharedJob& job = GetParam();
    TestVolume vol;
    const std::string source = vol.Path("src");
    MakeTree(vol, source, 2);
    // Taken once and compared after every run, since all targets share this volume and this
    // source.
    const auto sourceBefore = TreePicture(vol, source);
    const std::string systemText = SystemErrorText(vol.fs(), kCode);

    // A run without faults makes the same calls in some order: their number bounds the sweep.
    std::size_t calls = 0;
    std::size_t checkCalls = 0;
    {
        const std::string target = vol.Path("t0");
        job.prepare(vol, source, target);
        // The job repeats this check at its start, so its calls come first in the numbering. If
        // the check made 5 calls and the whole run 60, the sweep would cover 6 to 60.
        ASSERT_TRUE(CallsOfCheck(vol.fs(), checkCalls, [&](FileSystem& fs, Operator& op) {
            return job.check(fs, op, source, target);
        }));
        FaultFileSystem fs(vol.fs());
        ScriptedOperator op;
        // Clean asks before it removes anything, and this is the answer that lets it go on.
        op.Answer(kIdOk);
        job.run(fs, op, source, target);
        // The streamed text is evaluated only when the assertion fails, so front() is never called
        // on an empty list.
        ASSERT_TRUE(op.Alerts().empty()) << op.Alerts().front();
        ASSERT_THAT(op.LogLines().back(), StartsWith(WithTarget(job.successLine, target)));
        calls = Failable(fs.Calls()).size();
    }

    // Without this, a count that came out too low would leave the loop empty and the test would
    // pass having checked nothing.
    ASSERT_GT(calls, checkCalls);
    for (std::size_t n = checkCalls + 1; n <= calls; ++n) {
        // A target of its own for each n, so what a stopped run leaves behind cannot affect the
        // next.
        const std::string target = vol.Path("t" + std::to_string(n));
        job.prepare(vol, source, target);
        FaultFileSystem fs(vol.fs());
        ScriptedOperator op;
        op.Answer(kIdOk);
        fs.FailCall(n, kCode);

        job.run(fs, op, source, target);

        // The same filter as in the counting run, so that entry n - 1 is the call FailCall made
        // fail. Other threads may add calls after it, hence at least n and not exactly n.
        const std::vector<CallRecord> made = Failable(fs.Calls());
        ASSERT_GE(made.size(), n);
        const CallRecord& failed = made[n - 1];
        SCOPED_TRACE(SweptCall(n, failed));
        // Checked after the job has returned: a thread stopped by another's failure must also have
        // closed its listings and folders, each properly.
        EXPECT_EQ(fs.OpenEnumerations(), 0);
        EXPECT_EQ(fs.OpenFolders(), 0);
        EXPECT_EQ(fs.BadCloses(), 0);
        EXPECT_EQ(TreePicture(vol, source), sourceBefore);
        for (const CallRecord& record : fs.Calls()) {
            if (ChangesTheVolume(record)) {
                // The trailing backslash also rejects a change to the target folder itself or to a
                // neighbour, such as t10 when the target is t1.
                EXPECT_THAT(record.path, StartsWith(target + "\\"));
            }
        }

        const std::vector<std::string> alerts = op.Alerts();
        // Must stop the test on failure, because alerts[0] is read next. Two threads each
        // reporting the stop would give two alerts here.
        ASSERT_EQ(alerts.size(), 1u);
        ExpectAlertFor(job, target, failed, alerts[0], systemText);
        const std::vector<CallRecord>& all = fs.Calls();
        // When the scanning line is still the last one, Split failed before laying anything out,
        // so no recorded call may have changed the volume. Any later failure must end with the
        // failure line.
        if (job.splits && op.LogLines().back() == "Scanning source folder " + source + " ...") {
            EXPECT_TRUE(std::none_of(all.begin(), all.end(), ChangesTheVolume));
        } else {
            EXPECT_EQ(op.LogLines().back(), WithTarget(job.failureLine, target));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, SharedFaultSweepTest, ::testing::ValuesIn(Jobs()),
                         [](const ::testing::TestParamInfo<SharedJob>& info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tessaline::testing
