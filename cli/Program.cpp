// The console program: the arguments, the operator, the file system and the command.
#include "cli/Program.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "clean/CleanTarget.h"
#include "clean/FolderPurge.h"
#include "cli/Choices.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleOperator.h"
#include "cli/DryRunFileSystem.h"
#include "cli/PlanReport.h"
#include "cli/Platform.h"
#include "cli/Progress.h"
#include "cli/ReportingFileSystem.h"
#include "cli/ShownText.h"
#include "cli/StoppingFileSystem.h"
#include "copy/CopyTree.h"
#include "core/FolderPair.h"
#include "core/FolderWalk.h"
#include "core/PathRules.h"
#include "core/TreeWalk.h"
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

bool StopAsked() { return StopSignal() != 0; }

// "1 link", "2 links".
std::string Counted(std::uint64_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// One command on this platform's file system, through the layers in front of it: one that makes
// nothing in a dry run, one that stops the run when a stop signal came, one that tells each
// change where they are shown or counted, and the one that counts for the progress display.
class Run {
  public:
    Run(const CommandLine& line, PathFilter& filter, const std::vector<ListedPath>& listed)
        : line_(line),
          filter_(filter),
          listedPaths_(listed),
          fs_(MakeProgramFileSystem()),
          dryRun_(line.dryRun ? std::make_unique<DryRunFileSystem>(*fs_) : nullptr),
          stopping_(dryRun_ != nullptr ? *dryRun_ : *fs_, StopAsked),
          // Only where a change is shown or counted: its table of paths is a lock that every
          // thread's every change would take.
          reporting_(
              line.verbose || line.dryRun
                  ? std::make_unique<ReportingFileSystem>(
                        stopping_,
                        [this](Change change, const std::string& path) { Changed(change, path); })
                  : nullptr),
          progress_(!line.quiet && StandardErrorIsTerminal(), stderr, ProgressDisplay::Clock::now,
                    TerminalColumns()),
          counting_(
              reporting_ != nullptr ? static_cast<FileSystem&>(*reporting_) : stopping_,
              [this] { Step(); }, [this] { Listed(); }),
          op_(line.dryRun ? Answer::kUnasked : line.answer, line.quiet, progress_, StopAsked),
          // A line for each entry, or a dry run's counts, come in the order of one thread.
          // So does going on past failures: threads stop at the first alert.
          jobs_(line.dryRun || line.verbose || line.keepGoing ? 1
                : line.jobs != 0                              ? line.jobs
                                                              : DefaultJobs()) {
        choices_.filter = filter.Empty() && line.filesFrom.empty() ? nullptr : &filter;
        choices_.oneFileSystem = line.oneFileSystem;
        choices_.keepGoing = line.keepGoing;
        choices_.tally = &tally_;
    }

    int Execute() {
        std::vector<std::string> folders;
        for (const std::string& typed : line_.folders) {
            std::string folder;
            std::string failure;
            if (!FolderTextFromTyped(typed, folder, failure)) {
                op_.ShowAlert(failure.empty() ? "Invalid folder name: " + ConsoleShown(typed)
                                              : ConsoleShown(failure));
                return kExitFailed;
            }
            folders.push_back(folder);
        }
        if (!line_.filesFrom.empty() && !TakeListed(Normalized(folders[0]))) return kExitFailed;
        const bool done = Dispatch(folders);
        TellPassedBy();
        if (done) return kExitDone;
        // A run that ended before the signal could stop it stands as it ended.
        const int signal = StopSignal();
        if (signal == 0) return failedExit_;
        op_.ShowInterrupted();
        return 128 + signal;
    }

  private:
    bool Dispatch(const std::vector<std::string>& folders) {
        switch (line_.command) {
            case Command::kCopy:
                if (line_.dryRun) return DryCopy(folders[0], folders[1]);
                return RunCopyCommand(counting_, op_, folders[0], folders[1], Start(), jobs_,
                                      ClosingVerify(Layout::kCopy), &choices_);
            case Command::kSplit: {
                if (line_.plan) return Plan(folders[0], folders[1]);
                SplitState state;
                if (line_.add)
                    return RunSplitAddCommand(counting_, op_, folders[0], folders[1],
                                              SplitSize::Bytes(line_.capacity, line_.image), state,
                                              line_.order, line_.fillLast, nullptr,
                                              ClosingVerify(Layout::kSplit), &choices_);
                SplitOptions options;
                options.checks = SplitChecks::kFirst;
                options.emptyFolders =
                    line_.emptyFolders ? EmptyFolders::kMade : EmptyFolders::kLeft;
                options.start = Start();
                options.workers = jobs_;
                options.closingCheck = ClosingVerify(Layout::kSplit);
                options.choices = &choices_;
                return RunSplitCommand(counting_, op_, folders[0], folders[1],
                                       SplitSize::Bytes(line_.capacity, line_.image), state,
                                       line_.order, options);
            }
            case Command::kClean: {
                CleanOptions options;
                options.purge.workers = jobs_;
                options.purge.lastLinks = line_.force ? LastLinks::kDeleted : LastLinks::kKept;
                options.checksFirst = true;
                // With --yes in a script, an empty variable or a mistyped path must not empty a
                // whole drive: its root, under any spelling, is refused before the question.
                options.refusesRoot = true;
                if (line_.dryRun) return DryClean(Normalized(folders[0]), options);
                return RunCleanCommand(counting_, op_, folders[0], "", options);
            }
            case Command::kVerify: {
                VerifyRules rules;
                rules.layoutGiven = line_.layoutGiven;
                rules.layout = line_.layout;
                rules.diskCapacity = line_.sizeGiven ? line_.capacity : 0;
                rules.diskImage = line_.image;
                rules.emptyFolders = line_.emptyFolders;
                rules.workers = jobs_;
                rules.choices = &choices_;
                const VerifyOutcome outcome =
                    RunVerifyCommand(stopping_, op_, folders[0], folders[1], rules);
                if (outcome == VerifyOutcome::kUnread) failedExit_ = kExitUnread;
                return outcome == VerifyOutcome::kMatches;
            }
            case Command::kNone:
                break;
        }
        return false;
    }

    // A run that finished a layout made before ends with verify's check of all of it: what it
    // kept and what it made must read as one layout.
    ClosingCheck ClosingVerify(Layout layout) {
        if (!line_.continues && !line_.add) return {};
        return [this, layout](const TopFolders& tops) {
            VerifyRules rules;
            rules.layoutGiven = true;
            rules.layout = layout;
            rules.diskCapacity = layout == Layout::kSplit ? line_.capacity : 0;
            rules.diskImage = line_.image;
            rules.emptyFolders = line_.emptyFolders;
            rules.workers = jobs_;
            rules.staleKept = line_.add;
            // What the rules left out is no part of the layout; what was passed by is told once.
            WalkChoices looking = choices_;
            looking.tally = nullptr;
            looking.keepGoing = false;
            rules.choices = &looking;
            return VerifyLayout(counting_, op_, tops, rules) == VerifyOutcome::kMatches;
        };
    }

    // The paths of --files-from, each found below the source before anything is asked or made.
    bool TakeListed(const std::string& source) {
        std::string error;
        if (!CheckListedPaths(*fs_, source, listedPaths_,
                              line_.filesFrom == "-" ? "standard input" : line_.filesFrom, error)) {
            op_.ShowAlert(ConsoleShown(error) + ".");
            return false;
        }
        // A path the rules leave out, or a folder on its way, brings no folder on its way.
        std::vector<std::string> paths;
        for (const ListedPath& path : listedPaths_) {
            std::string joined;
            bool taken = true;
            for (std::size_t at = 0; taken && at < path.names.size(); ++at) {
                taken = !filter_.Excludes(joined, path.names[at], at + 1 < path.names.size());
                joined += (joined.empty() ? "" : "/") + path.names[at];
            }
            if (taken) paths.push_back(joined);
        }
        filter_.TakeOnly(paths);
        return true;
    }

    // The run's last lines: the folders' attributes not kept, and what -x and --keep-going let
    // it pass by.
    void TellPassedBy() {
        const std::uint64_t refused = FoldersWithAttributesRefused(*fs_);
        if (refused != 0)
            op_.AppendLog("The target's file system took no more extended attributes of " +
                          Counted(refused, "folder") + "; the rest of each was kept.");
        const std::uint64_t mounts = tally_.Mounts();
        if (mounts != 0)
            op_.AppendLog("Passed by " + Counted(mounts, "folder") + " on " +
                          (mounts == 1 ? "another file system." : "other file systems."));
        const std::uint64_t failures = tally_.Failures();
        if (failures != 0)
            op_.AppendLog("Passed by " + std::to_string(failures) +
                          (failures == 1 ? " entry that" : " entries that") +
                          " could not be read or placed.");
    }

    LayoutStart Start() const {
        return line_.continues ? LayoutStart::kContinue : LayoutStart::kFresh;
    }

    // Copy's checks and walk, on the file system that makes nothing, between lines of its own.
    bool DryCopy(const std::string& sourceText, const std::string& targetText) {
        const std::string source = Normalized(sourceText);
        const std::string target = Normalized(targetText);
        TopFolders tops;
        if (!CheckFolderPair(counting_, op_, source, target, tops)) return false;
        op_.AppendLog("Dry run of copying folder " + op_.ShownPath(source) + " to " +
                      op_.ShownPath(target) + " ...");
        const bool copied = CopyTree(counting_, op_, tops, Start(), 1, &choices_);
        const std::string made =
            Counted(foldersMade_, "folder") + " and " + Counted(links_, "link");
        op_.AppendLog(copied ? "Would make " + made + "."
                             : "Would fail after making " + made + ".");
        return copied;
    }

    // Clean's checks and walk likewise. With --force the files whose data has no other link are
    // counted; without, the run stops at the first, as the real one would.
    bool DryClean(const std::string& target, CleanOptions options) {
        HeldFolder held;
        std::uint32_t openError = 0;
        if (!HoldCleanTarget(counting_, op_, target, options, held, openError)) return false;
        op_.AppendLog("Dry run of cleaning data from folder " + op_.ShownPath(target) + " ...");
        std::uint64_t lastLinks = 0;
        if (line_.force) options.purge.lastLinks = LastLinks::kCounted;
        options.purge.choices = &choices_;
        const bool cleaned = PurgeFolderContents(counting_, op_, held, options.purge, &lastLinks);
        std::string deleted = Counted(filesDeleted_, "file");
        if (line_.force)
            deleted += " (" + std::to_string(lastLinks) + " of them the only link of their data)";
        deleted += " and " + Counted(foldersDeleted_, "folder");
        op_.AppendLog(cleaned ? "Would delete " + deleted + "."
                              : "Would fail after deleting " + deleted + ".");
        return cleaned;
    }

    void Changed(Change change, const std::string& path) {
        const char* verb = nullptr;
        switch (change) {
            case Change::kFolderMade:
                ++foldersMade_;
                return;
            case Change::kLinked:
                ++links_;
                verb = line_.dryRun ? "Would link: " : "Linked: ";
                break;
            case Change::kFileDeleted:
                ++filesDeleted_;
                verb = line_.dryRun ? "Would delete file: " : "Deleted file: ";
                break;
            case Change::kFolderDeleted:
                ++foldersDeleted_;
                verb = line_.dryRun ? "Would delete folder: " : "Deleted folder: ";
                break;
        }
        if (line_.verbose) op_.AppendAsked(verb + op_.ShownPath(path));
    }

    bool Plan(const std::string& sourceText, const std::string& targetText) {
        SplitPlan plan;
        SplitState state;
        if (line_.add
                ? !RunSplitAddCommand(stopping_, op_, sourceText, targetText,
                                      SplitSize::Bytes(line_.capacity, line_.image), state,
                                      line_.order, line_.fillLast, &plan, {}, &choices_)
                : !RunSplitPlanCommand(stopping_, op_, sourceText, targetText,
                                       SplitSize::Bytes(line_.capacity, line_.image), line_.order,
                                       line_.json || line_.verbose || !line_.pathLists.empty(),
                                       plan, line_.emptyFolders, &choices_))
            return false;
        plan.medium = line_.medium;
        const std::string source = Normalized(sourceText);
        const std::string target = Normalized(targetText);
        if (line_.json) {
            // JSON carries every byte of a name itself: the escapes are for the terminal.
            const PlanPaths paths{ShownPathText(source), ShownPathText(target), ShownRelativePath,
                                  [&source](const std::string& relative) {
                                      return ShownPathText(JoinPath(source, relative));
                                  },
                                  [&target](const std::string& relative) {
                                      return ShownPathText(JoinPath(target, relative));
                                  }};
            WriteToStream(stdout, PlanJson(plan, paths));
        } else {
            const PlanPaths paths{op_.ShownPath(source), op_.ShownPath(target),
                                  [](const std::string& relative) {
                                      return ConsoleShown(ShownRelativePath(relative));
                                  },
                                  [this, &source](const std::string& relative) {
                                      return op_.ShownPath(JoinPath(source, relative));
                                  },
                                  [this, &target](const std::string& relative) {
                                      return op_.ShownPath(JoinPath(target, relative));
                                  }};
            for (const std::string& line : PlanTable(plan, paths)) op_.AppendAsked(line);
            if (line_.verbose)
                for (const PlannedDisk& disk : plan.disks)
                    for (const std::string& file : disk.files)
                        op_.AppendAsked(
                            "Would link: " +
                            op_.ShownPath(JoinPath(JoinPath(target, disk.folderName), file)));
        }
        if (!line_.pathLists.empty() && !WritePathLists(plan, source)) return false;
        if (plan.tooLarge.empty()) return true;
        op_.ShowAlert("The split would stop at a file larger than a disk.");
        return false;
    }

    // For each disk of the plan, DIR/DISK.list: its files as graft points, so that a disc can be
    // mastered from the source itself. DIR must be a folder already.
    bool WritePathLists(const SplitPlan& plan, const std::string& source) {
        for (const PlannedDisk& disk : plan.disks) {
            std::string text;
            for (const std::string& file : disk.files) {
                std::string line;
                const std::string onDisc = "/" + ShownRelativePath(file);
                if (!GraftPointLine(onDisc, ShownPathText(JoinPath(source, file)), line)) {
                    op_.ShowAlert("File " + op_.ShownPath(JoinPath(source, file)) +
                                  " holds a line break, which no path list can carry.");
                    return false;
                }
                text += line + "\n";
            }
            const std::string path = line_.pathLists + "/" + disk.folderName + ".list";
            std::FILE* list = std::fopen(path.c_str(), "wb");
            const bool written =
                list != nullptr && std::fwrite(text.data(), 1, text.size(), list) == text.size();
            const int error = written ? 0 : errno;
            if (list != nullptr && std::fclose(list) != 0 && written) {
                op_.ShowAlert("Unable to write " + ConsoleShown(path) + ": " +
                              std::strerror(errno) + ".");
                return false;
            }
            if (!written) {
                op_.ShowAlert("Unable to write " + ConsoleShown(path) + ": " +
                              std::strerror(error) + ".");
                return false;
            }
        }
        return true;
    }

    // The first link or deletion starts the display: by then every question has been answered.
    // The job's threads count on their own; whichever finds the display free draws it.
    void Step() {
        if (!progress_.Enabled()) return;
        const std::uint64_t done = steps_.fetch_add(1, std::memory_order_relaxed) + 1;
        const std::unique_lock<std::mutex> lock(progressMutex_, std::try_to_lock);
        if (!lock.owns_lock()) return;
        if (!started_) {
            // Split lists its whole source before its first link: its total is what that
            // listing found. Copy and Clean list as they go, and a total would only be a
            // guess: they show the count and the rate.
            progress_.Start(
                line_.command == Command::kSplit ? listed_.load(std::memory_order_relaxed) : 0);
            started_ = true;
        }
        progress_.AdvanceTo(done);
    }

    void Listed() {
        if (progress_.Enabled() && line_.command == Command::kSplit)
            listed_.fetch_add(1, std::memory_order_relaxed);
    }

    const CommandLine& line_;
    PathFilter& filter_;
    const std::vector<ListedPath>& listedPaths_;
    WalkTally tally_;
    WalkChoices choices_;
    std::unique_ptr<FileSystem> fs_;
    std::unique_ptr<DryRunFileSystem> dryRun_;
    StoppingFileSystem stopping_;
    std::unique_ptr<ReportingFileSystem> reporting_;
    ProgressDisplay progress_;
    CountingFileSystem counting_;
    ConsoleOperator op_;
    const unsigned jobs_;
    std::atomic<std::uint64_t> listed_{0};
    std::atomic<std::uint64_t> steps_{0};
    std::mutex progressMutex_;  // the display, and started_
    bool started_ = false;
    std::uint64_t foldersMade_ = 0;
    std::uint64_t links_ = 0;
    std::uint64_t filesDeleted_ = 0;
    std::uint64_t foldersDeleted_ = 0;
    int failedExit_ = kExitFailed;  // the status of a run that failed by itself
};

int RunCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    std::string error;
    if (!ParseCommandLine(arguments, line, error)) {
        WriteToStream(
            stderr, "tessaline: " + ConsoleShown(error) + "\n" + TryHelpText(line.command) + "\n");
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
    PathFilter filter;
    std::vector<ListedPath> listed;
    if (!ReadChoices(line, filter, listed, error)) {
        WriteToStream(stderr, "tessaline: " + ConsoleShown(error) + "\n");
        return kExitFailed;
    }
    ConsoleSession session;
    const StopSignals stops;
    return Run(line, filter, listed).Execute();
}

}  // namespace

int RunProgram(const std::vector<std::string>& arguments) {
    const int status = RunCommandLine(arguments);
    // What could not be written is a failure, whatever the command did.
    WriteToStream(stdout, "");
    const std::string failures = WriteFailures();
    if (!failures.empty()) {
        std::fputs(failures.c_str(), stderr);
        std::fflush(stderr);
    }
    // A stopped run dies by its signal, so that a loop in a shell stops too.
    const int signal = StopSignal();
    if (signal != 0 && status == 128 + signal) EndBySignal(signal);
    return failures.empty() ? status : kExitFailed;
}

}  // namespace tessaline::cli
