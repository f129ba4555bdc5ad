// Runs one job through its portable command flow on the platform's real file system, with an
// operator that answers every question the same way, or one of the floor loops beside it.
//   copy SOURCE TARGET          the Copy command
//   split SOURCE TARGET SIZE    the Split command, SIZE the disk size as typed (megabytes)
//   split-fewest SOURCE TARGET SIZE   the same, placing the fewest disks
//   plan SOURCE TARGET SIZE ORDER     the plan of a Split run, ORDER keep or fewest, made
//                               without listing the files; prints the disk counts
//   clean TARGET                the Clean Target command, with no source in its group
//   floor-link SOURCE TARGET    the least-work loop that only enumerates and links
//   floor-delete FOLDER         the least-work loop that only enumerates and deletes
//   commands                    the jobs this build runs, one a line
// Paths are drive paths; natively Z:\ is the host's root, as under Wine. Prints the job's log
// lines, its alerts and questions, and the time the job took inside the process.
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "bench/BenchFileSystem.h"
#include "bench/Floor.h"
#include "clean/CleanTarget.h"
#include "copy/CopyTree.h"
#include "core/Operator.h"
#include "split/SplitPlan.h"
#include "split/SplitTree.h"

namespace {

// Lines and alerts go to the console; every question is answered with its consenting button
// (Yes, or OK where the box offers OK and Cancel), as an operator who wants the job done.
class ConsoleOperator : public tessaline::Operator {
  public:
    void AppendLog(const std::string& line) override { std::printf("log: %s\n", line.c_str()); }
    void ShowAlert(const std::string& text) override {
        ++alerts;
        std::fprintf(stderr, "alert: %s\n", text.c_str());
    }
    int AskUser(const std::string& text, unsigned flags) override {
        const bool okCancel = (flags & 0xF) == 1;
        std::fprintf(stderr, "question (answered %s): %s\n", okCancel ? "OK" : "Yes", text.c_str());
        return okCancel ? tessaline::kIdOk : tessaline::kIdYes;
    }
    int alerts = 0;
};

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s copy SOURCE TARGET\n"
                 "       %s split SOURCE TARGET SIZE\n"
                 "       %s split-fewest SOURCE TARGET SIZE\n"
                 "       %s plan SOURCE TARGET SIZE keep|fewest\n"
                 "       %s clean TARGET\n"
                 "       %s floor-link SOURCE TARGET\n"
                 "       %s floor-delete FOLDER\n"
                 "(drive paths)\n",
                 program, program, program, program, program, program, program);
    return 2;
}

// Runs work and prints how long it took.
bool Timed(const std::function<bool()>& work) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = work();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("elapsed: %.6f s\n", elapsed.count());
    std::fflush(stdout);
    return ok;
}

// Times a job run with the console operator; true when it showed no alert.
bool TimedJob(const std::function<void(tessaline::Operator&)>& job) {
    ConsoleOperator op;
    Timed([&] {
        job(op);
        return true;
    });
    return op.alerts == 0;
}

void PrintFloor(const tessaline::bench::FloorCounts& counts) {
    std::printf("floor: %llu files, %llu folders\n", static_cast<unsigned long long>(counts.files),
                static_cast<unsigned long long>(counts.folders));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "commands") {
        // The jobs this build can run, for the script.
        std::printf("copy\nsplit\nsplit-fewest\nplan\nclean\n");
        return 0;
    }
    if (argc < 3) return Usage(argv[0]);
    const std::string command = argv[1];
    std::unique_ptr<tessaline::FileSystem> fs = tessaline::MakeBenchFileSystem();
    tessaline::bench::FloorCounts counts;
    bool ok = false;
    if (command == "copy" && argc == 4) {
        ok = TimedJob(
            [&](tessaline::Operator& op) { tessaline::RunCopyCommand(*fs, op, argv[2], argv[3]); });
    } else if ((command == "split" || command == "split-fewest") && argc == 5) {
        const tessaline::SplitOrder order =
            command == "split" ? tessaline::SplitOrder::kKeep : tessaline::SplitOrder::kFewest;
        tessaline::SplitState state;
        ok = TimedJob([&](tessaline::Operator& op) {
            tessaline::RunSplitCommand(*fs, op, argv[2], argv[3], argv[4], state, order);
        });
    } else if (command == "plan" && argc == 6 &&
               (std::string(argv[5]) == "keep" || std::string(argv[5]) == "fewest")) {
        ConsoleOperator op;
        tessaline::SplitPlan plan;
        const tessaline::SplitOrder order = std::string(argv[5]) == "keep"
                                                ? tessaline::SplitOrder::kKeep
                                                : tessaline::SplitOrder::kFewest;
        ok = Timed([&] {
            return tessaline::RunSplitPlanCommand(*fs, op, argv[2], argv[3], argv[4], order, false,
                                                  plan);
        });
        std::printf("plan: %llu files, %llu bytes, keep %d disks, fewest %d disks, %u too large\n",
                    static_cast<unsigned long long>(plan.fileCount),
                    static_cast<unsigned long long>(plan.totalBytes), plan.keepDiskCount,
                    plan.fewestDiskCount, static_cast<unsigned>(plan.tooLarge.size()));
    } else if (command == "clean" && argc == 3) {
        ok = TimedJob(
            [&](tessaline::Operator& op) { tessaline::RunCleanCommand(*fs, op, argv[2], ""); });
    } else if (command == "floor-link" && argc == 4) {
        ok = Timed([&] { return tessaline::bench::FloorLink(argv[2], argv[3], counts); });
        PrintFloor(counts);
    } else if (command == "floor-delete" && argc == 3) {
        ok = Timed([&] { return tessaline::bench::FloorDelete(argv[2], counts); });
        PrintFloor(counts);
    } else {
        return Usage(argv[0]);
    }
    std::fflush(stdout);
    return ok ? 0 : 1;
}
