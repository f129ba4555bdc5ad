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

// Returns the path of a new file holding content, or an empty string when the file cannot be
// created or the write fails.
std::string TemporaryFile(const std::string& content) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/tessaline-cli-XXXXXX";
    // mkstemp overwrites the X's in place, so from here on pattern holds the real file name.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return "";
    if (!content.empty() && ::write(fd, content.data(), content.size()) < 0) pattern.clear();
    ::close(fd);
    return pattern;
}

// The file's content so far.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // An empty file inserts nothing and sets failbit on text, which is harmless: str() still gives
    // "".
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string ProgramPath() { return TESSALINE_CLI_PROGRAM; }

StartedProcess::StartedProcess(const std::string& program,
                               const std::vector<std::string>& arguments, const std::string& input,
                               const std::string& workingFolder)
    : in_(TemporaryFile(input)), out_(TemporaryFile("")), err_(TemporaryFile("")) {
    // The pointers borrow from program and arguments, which outlive the execv call in the child.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // A failed fork leaves pid_ at -1, which every later pid_ > 0 check treats as no child.
    pid_ = ::fork();
    if (pid_ == 0) {
        // No controlling terminal: the program must find none to ask on, even when the tests
        // run from one.
        ::setsid();
        // Opened before the chdir below, so relative paths from TMPDIR still resolve.
        const int inFd = ::open(in_.c_str(), O_RDONLY);
        const int outFd = ::open(out_.c_str(), O_WRONLY);
        const int errFd = ::open(err_.c_str(), O_WRONLY);
        // _exit skips the exit handlers and stdio buffers copied from the test process; the parent
        // sees 126 as an ordinary exit code.
        if (inFd < 0 || outFd < 0 || errFd < 0) ::_exit(126);
        ::dup2(inFd, 0);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) ::_exit(126);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
}

StartedProcess::~StartedProcess() {
    // Still positive only if Finish has not reaped the child; the waitpid after the kill keeps it
    // from staying a zombie.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    for (const std::string& path : {in_, out_, err_}) ::unlink(path.c_str());
}

bool StartedProcess::WaitForOutput(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        // Searches everything written since the start, so text that came out before the call
        // counts too.
        if (ReadFile(out_).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void StartedProcess::Signal(int signal) {
    // After Finish pid_ is -1, and kill with -1 would signal every process it may reach.
    if (pid_ > 0) ::kill(pid_, signal);
}

ProcessResult StartedProcess::Finish() {
    ProcessResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    while (pid_ > 0) {
        // WNOHANG makes this return 0 while the child runs, which leads to the sleep below.
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            result.finished = true;
            pid_ = -1;
        } else if (done < 0 || std::chrono::steady_clock::now() > deadline) {
            // pid_ stays set on a timeout, so the destructor still kills the child.
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Exit code 3 gives exitCode 3 and signal 0; death by SIGKILL gives -1 and 9.
    if (result.finished && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (result.finished && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.out = ReadFile(out_);
    result.err = ReadFile(err_);
    return result;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input, const std::string& workingFolder) {
    // The temporary lives until the result is built, so its files are read before the destructor
    // unlinks them.
    return StartedProcess(program, arguments, input, workingFolder).Finish();
}

}  // namespace tessaline::cli::testing
