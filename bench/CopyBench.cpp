// Times one Copy run (pair check, tree copy and its log lines) on the platform's real file system.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/BenchFileSystem.h"
#include "copy/CopyTree.h"
#include "core/Operator.h"

namespace {

// Lines and alerts go to the console; a question is never answered Yes, so the target must exist.
class ConsoleOperator : public tessaline::Operator {
  public:
    void AppendLog(const std::string& line) override { std::printf("log: %s\n", line.c_str()); }
    void ShowAlert(const std::string& text) override {
        ++alerts;
        std::fprintf(stderr, "alert: %s\n", text.c_str());
    }
    int AskUser(const std::string& text, unsigned) override {
        std::fprintf(stderr, "question (answered No): %s\n", text.c_str());
        ++alerts;
        return tessaline::kIdNo;
    }
    int alerts = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE TARGET   (drive paths; the target must be empty)\n",
                     argv[0]);
        return 2;
    }
    std::unique_ptr<tessaline::FileSystem> fs = tessaline::MakeBenchFileSystem();
    ConsoleOperator op;
    const auto start = std::chrono::steady_clock::now();
    tessaline::RunCopyCommand(*fs, op, argv[1], argv[2]);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("elapsed: %.3f s\n", elapsed.count());
    std::fflush(stdout);
    return op.alerts == 0 ? 0 : 1;
}
