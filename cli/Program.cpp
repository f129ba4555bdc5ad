// The console program: the arguments, the operator, the file system and the command.
#include "cli/Program.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "clean/CleanTarget.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleOperator.h"
#include "cli/PlanReport.h"
#include "cli/Platform.h"
#include "cli/Progress.h"
#include "cli/RootFolder.h"
#include "cli/ShownText.h"
#include "copy/CopyTree.h"
#include "core/FolderWalk.h"
#include "core/PathRules.h"
#include "resources/Version.h"
#include "split/SplitPlan.h"
#include "split/SplitTree.h"
#include "verify/VerifyTree.h"

namespace tessaline::cli {

namespace {

std::string Normalized(std::string folder) {
    NormalizeFolderPath(folder);
    return folder;
}

// One command on this platform's file system, through the counting one in front of it.
class Run {
  public:
    explicit Run(const CommandLine& line)
        : line_(line),
          fs_(MakeProgramFileSystem()),
          progress_(!line.quiet && StandardErrorIsTerminal(), stderr, ProgressDisplay::Clock::now,
                    TerminalColumns()),
          counting_(
              *fs_, [this] { Step(); }, [this] { Listed(); }),
          op_(line.answer, line.quiet, progress_),
          jobs_(UsableJobs(line.jobs != 0 ? line.jobs : DefaultJobs())) {}

    int Execute() {
        std::vector<std::string> folders;
        for (const std::string& typed : line_.folders) {
            std::string folder;
            if (!FolderTextFromTyped(typed, folder)) {
                op_.ShowAlert("Invalid folder name: " + ConsoleShown(typed));
                return kExitFailed;
            }
            folders.push_back(folder);
        }
        return Dispatch(folders) ? kExitDone : kExitFailed;
    }

  private:
    bool Dispatch(const std::vector<std::string>& folders) {
        switch (line_.command) {
            case Command::kCopy:
                return RunCopyCommand(counting_, op_, folders[0], folders[1], jobs_);
            case Command::kSplit: {
                if (line_.plan) return Plan(folders[0], folders[1]);
                SplitState state;
                return RunSplitCommand(counting_, op_, folders[0], folders[1],
                                       SplitSize::Bytes(line_.capacity), state, line_.order,
                                       SplitChecks::kFirst, jobs_);
            }
            case Command::kClean: {
                const std::string target = Normalized(folders[0]);
                // With --yes in a script, an empty variable or a mistyped path must not empty a
                // whole drive: its root, under any spelling, is refused before the question.
                if (IsDriveRoot(*fs_, target)) {
                    op_.ShowAlert("Cannot clean the root folder " + op_.ShownPath(target) +
                                  ": name a folder inside it.");
                    return false;
                }
                return RunCleanCommand(counting_, op_, folders[0], "", jobs_);
            }
            case Command::kVerify: {
                VerifyRules rules;
                rules.layoutGiven = line_.layoutGiven;
                rules.layout = line_.layout;
                rules.diskCapacity = line_.sizeGiven ? line_.capacity : 0;
                return RunVerifyCommand(*fs_, op_, folders[0], folders[1], rules);
            }
            case Command::kNone:
                break;
        }
        return false;
    }

    bool Plan(const std::string& sourceText, const std::string& targetText) {
        SplitPlan plan;
        if (!RunSplitPlanCommand(*fs_, op_, sourceText, targetText,
                                 SplitSize::Bytes(line_.capacity), line_.order, line_.json, plan))
            return false;
        const std::string source = Normalized(sourceText);
        const std::string target = Normalized(targetText);
        if (line_.json) {
            // JSON carries every byte of a name itself: the escapes are for the terminal.
            const PlanPaths paths{ShownPathText(source), ShownPathText(target), ShownRelativePath,
                                  [&source](const std::string& relative) {
                                      return ShownPathText(JoinPath(source, relative));
                                  }};
            WriteToStream(stdout, PlanJson(plan, paths));
        } else {
            const PlanPaths paths{op_.ShownPath(source), op_.ShownPath(target),
                                  [](const std::string& relative) {
                                      return ConsoleShown(ShownRelativePath(relative));
                                  },
                                  [this, &source](const std::string& relative) {
                                      return op_.ShownPath(JoinPath(source, relative));
                                  }};
            op_.AppendLog("");
            for (const std::string& line : PlanTable(plan, paths)) op_.AppendLog(line);
        }
        if (plan.tooLarge.empty()) return true;
        op_.ShowAlert("The split would stop at a file larger than a disk.");
        return false;
    }

    // The first link or deletion starts the display: by then every question has been answered.
    // The job's threads count on their own; whichever finds the display free draws it.
    void Step() {
        if (!progress_.Enabled()) return;
        const std::uint64_t done = steps_.fetch_add(1, std::memory_order_relaxed) + 1;
        const std::unique_lock<std::mutex> lock(progressMutex_, std::try_to_lock);
        if (!lock.owns_lock()) return;
        const std::uint64_t listed = listed_.load(std::memory_order_relaxed);
        if (!started_) {
            progress_.Start(listed);
            started_ = true;
        } else if (line_.command != Command::kSplit) {
            // Split lists its whole source before its first link, and again as it places: its
            // total is what the first listing found. Copy and Clean list as they go, and their
            // total grows.
            progress_.SetTotal(listed);
        }
        progress_.AdvanceTo(done);
    }

    void Listed() { listed_.fetch_add(1, std::memory_order_relaxed); }

    const CommandLine& line_;
    std::unique_ptr<FileSystem> fs_;
    ProgressDisplay progress_;
    CountingFileSystem counting_;
    ConsoleOperator op_;
    const unsigned jobs_;
    std::atomic<std::uint64_t> listed_{0};
    std::atomic<std::uint64_t> steps_{0};
    std::mutex progressMutex_;  // the display, and started_
    bool started_ = false;
};

int RunCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    std::string error;
    if (!ParseCommandLine(arguments, line, error)) {
        WriteToStream(stderr,
                      "tessaline: " + ConsoleShown(error) + "\n\n" + UsageText(line.command));
        return kExitBadArguments;
    }
    if (line.version) {
        WriteToStream(stdout, std::string(TESSALINE_NAME_AND_VERSION) + "\n");
        return kExitDone;
    }
    if (line.help) {
        WriteToStream(stdout, UsageText(line.command));
        return kExitDone;
    }
    ConsoleSession session;
    return Run(line).Execute();
}

}  // namespace

int RunProgram(const std::vector<std::string>& arguments) {
    const int status = RunCommandLine(arguments);
    // What could not be written is a failure, whatever the command did.
    WriteToStream(stdout, "");
    const std::string failures = WriteFailures();
    if (failures.empty()) return status;
    std::fputs(failures.c_str(), stderr);
    std::fflush(stderr);
    return kExitFailed;
}

}  // namespace tessaline::cli
