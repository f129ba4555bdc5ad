// The console program as a child process on a POSIX host: its streams go to files.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "cli/tests/Process.h"

namespace tessaline::cli::testing {

namespace {

std::string TemporaryFile(const std::string& content) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/tessaline-cli-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return "";
    if (!content.empty() && ::write(fd, content.data(), content.size()) < 0) pattern.clear();
    ::close(fd);
    return pattern;
}

std::string ReadAndRemove(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ::unlink(path.c_str());
    return text.str();
}

}  // namespace

std::string ProgramPath() { return TESSALINE_CLI_PROGRAM; }

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input, const std::string& workingFolder) {
    ProcessResult result;
    const std::string in = TemporaryFile(input);
    const std::string out = TemporaryFile("");
    const std::string err = TemporaryFile("");
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        // No controlling terminal: the program must find none to ask on, even when the tests
        // run from one.
        ::setsid();
        const int inFd = ::open(in.c_str(), O_RDONLY);
        const int outFd = ::open(out.c_str(), O_WRONLY);
        const int errFd = ::open(err.c_str(), O_WRONLY);
        if (inFd < 0 || outFd < 0 || errFd < 0) ::_exit(126);
        ::dup2(inFd, 0);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) ::_exit(126);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (child > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        int status = 0;
        for (;;) {
            const pid_t done = ::waitpid(child, &status, WNOHANG);
            if (done == child) {
                result.finished = true;
                break;
            }
            if (done < 0 || std::chrono::steady_clock::now() > deadline) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (result.finished && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    }
    ::unlink(in.c_str());
    result.out = ReadAndRemove(out);
    result.err = ReadAndRemove(err);
    return result;
}

}  // namespace tessaline::cli::testing
