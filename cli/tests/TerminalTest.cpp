// The console program on a terminal of its own: a question is asked there and answered by
// typing, and only a typed yes consents.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "cli/tests/Process.h"
#include "tests/support/TestVolume.h"

namespace tessaline::cli::testing {
namespace {

struct TerminalRun {
    int exitCode = -1;
    std::string screen;  // everything the program wrote to the terminal
};

// Runs the program on a new terminal and types reply once the prompt shows.
TerminalRun RunOnTerminal(const std::vector<std::string>& arguments, const std::string& reply) {
    TerminalRun run;
    std::vector<char*> argv;
    const std::string program = ProgramPath();
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (child < 0) {
        ADD_FAILURE() << "forkpty: " << std::strerror(errno);
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool replied = false;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready = {terminal, POLLIN, 0};
        if (::poll(&ready, 1, 50) <= 0) continue;
        char buffer[512];
        const ssize_t length = ::read(terminal, buffer, sizeof buffer);
        // The terminal reports an error once the program has closed its side.
        if (length <= 0) break;
        run.screen.append(buffer, static_cast<std::size_t>(length));
        if (!replied && run.screen.find("[y/N] ") != std::string::npos) {
            const std::string typed = reply + "\n";
            EXPECT_EQ(::write(terminal, typed.data(), typed.size()),
                      static_cast<ssize_t>(typed.size()));
            replied = true;
        }
    }
    // The terminal closes a moment before the program is gone.
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        ::usleep(5000);
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ADD_FAILURE() << "the program did not end; the terminal showed: " << run.screen;
        ::waitpid(child, &status, 0);
    }
    ::close(terminal);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.screen = WithoutCarriageReturns(run.screen);
    return run;
}

TEST(CliOnTerminal, OnlyATypedYesCreatesTheTarget) {
    struct Row {
        std::string reply;
        int exitCode;
        bool made;
    };
    for (const Row& row : {Row{"y", 0, true}, Row{"YES", 0, true}, Row{"n", 1, false},
                           Row{"", 1, false}, Row{"sure", 1, false}}) {
        tessaline::testing::TestVolume volume;
        volume.MakeFolder(volume.Path("src"));
        volume.WriteFile(volume.Path("src\\a.txt"), "a");
        const std::string target = volume.HostPath(volume.Path("dst"));
        const TerminalRun run =
            RunOnTerminal({"copy", volume.HostPath(volume.Path("src")), target}, row.reply);
        EXPECT_EQ(run.exitCode, row.exitCode) << row.reply << ": " << run.screen;
        EXPECT_NE(run.screen.find("Folder " + target +
                                  " does not exist.\nDo you want to create it? [y/N] "),
                  std::string::npos)
            << run.screen;
        EXPECT_EQ(volume.IsFolder(volume.Path("dst")), row.made) << row.reply;
        EXPECT_EQ(run.screen.find("Completed copying.") != std::string::npos, row.made);
    }
}

}  // namespace
}  // namespace tessaline::cli::testing
