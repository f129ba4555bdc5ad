// Runs the console program as a real process and collects what it wrote and how it ended.
#pragma once

#include <string>
#include <vector>

namespace tessaline::cli::testing {

struct ProcessResult {
    bool finished = false;  // false: it did not end in time and was stopped
    int exitCode = -1;      // -1 when a signal ended it
    int signal = 0;         // the signal that ended it (POSIX)
    std::string out;        // standard output, line breaks as "\n" whatever the platform wrote
    std::string err;        // standard error, likewise
};

// The console program of this build, by the name its platform starts it with.
std::string ProgramPath();

// Starts program with the arguments, standard input read from input (no terminal either way),
// in workingFolder unless it is empty; waits at most a minute.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input = "", const std::string& workingFolder = "");

#ifndef _WIN32
// A program started as RunProcess starts it, for a test that acts on it while it runs. One
// that is still running at the end is killed.
class StartedProcess {
  public:
    StartedProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& input = "", const std::string& workingFolder = "");
    ~StartedProcess();
    StartedProcess(const StartedProcess&) = delete;
    StartedProcess& operator=(const StartedProcess&) = delete;

    // Waits at most a minute until standard output holds text; false when it did not.
    bool WaitForOutput(const std::string& text);
    void Signal(int signal);
    // Waits at most a minute for the end, then collects the streams.
    ProcessResult Finish();

  private:
    int pid_ = -1;
    std::string in_, out_, err_;
};
#endif

// "\r\n" as "\n".
inline std::string WithoutCarriageReturns(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            plain.push_back(text[i]);
    return plain;
}

}  // namespace tessaline::cli::testing
