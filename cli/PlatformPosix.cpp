// The console program on a POSIX host: host paths through drive Z, the terminal by its file
// descriptors.
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cli/HostPathText.h"
#include "cli/Platform.h"
#include "core/PathRules.h"
#include "core/PosixFileSystem.h"

namespace tessaline::cli {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr std::size_t kStopCount = sizeof kStopSignals / sizeof kStopSignals[0];

static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
std::atomic<int> stopSignal{0};

// All a handler may safely do: note the signal for the run to see.
void NoteStopSignal(int signal) {
    int none = 0;
    stopSignal.compare_exchange_strong(none, signal);
}

bool HandlesStops(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == NoteStopSignal;
}

void SetDisposition(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    ::sigemptyset(&action.sa_mask);
    // A write to a pipe or a terminal goes on where it was rather than failing half done.
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

// The stop signals' default action, while the object lives, where the program handles them.
class DefaultStops {
  public:
    DefaultStops() {
        for (std::size_t at = 0; at < kStopCount; ++at) {
            handled_[at] = HandlesStops(kStopSignals[at]);
            if (handled_[at]) SetDisposition(kStopSignals[at], SIG_DFL);
        }
    }
    ~DefaultStops() {
        for (std::size_t at = 0; at < kStopCount; ++at)
            if (handled_[at]) SetDisposition(kStopSignals[at], NoteStopSignal);
    }
    DefaultStops(const DefaultStops&) = delete;
    DefaultStops& operator=(const DefaultStops&) = delete;

  private:
    bool handled_[kStopCount] = {};
};

}  // namespace

StopSignals::StopSignals() {
    for (int signal : kStopSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        SetDisposition(signal, NoteStopSignal);
    }
}

StopSignals::~StopSignals() {
    for (int signal : kStopSignals)
        if (HandlesStops(signal)) SetDisposition(signal, SIG_DFL);
}

int StopSignal() { return stopSignal.load(); }

void EndBySignal(int signal) {
    SetDisposition(signal, SIG_DFL);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
}

std::unique_ptr<FileSystem> MakeProgramFileSystem() { return PosixFileSystem::ForHostPaths(); }

unsigned DefaultJobs() {
    constexpr unsigned kMostDefaultJobs = 8;
    cpu_set_t usable;
    CPU_ZERO(&usable);
    if (::sched_getaffinity(0, sizeof usable, &usable) != 0) return 1;
    const int count = CPU_COUNT(&usable);
    if (count < 1) return 1;
    return static_cast<unsigned>(count) < kMostDefaultJobs ? static_cast<unsigned>(count)
                                                           : kMostDefaultJobs;
}

bool FolderTextFromTyped(const std::string& typed, std::string& folderText, std::string& failure) {
    folderText.clear();
    if (typed.empty()) return true;
    if (typed.find('\\') != std::string::npos) return false;
    std::string working;
    if (typed[0] != '/') {
        char buffer[4096];
        if (::getcwd(buffer, sizeof buffer) == nullptr) {
            failure =
                "Unable to find the working folder for " + typed + ": " + std::strerror(errno);
            return false;
        }
        working = buffer;
    }
    folderText = DriveTextFromHostPath(AbsoluteHostPath(typed, working));
    // The jobs trim blanks off the ends of a folder text: a last name ending in one would name
    // another folder ("dst " dst, a bare " " the working folder itself).
    std::string normal = folderText;
    NormalizeFolderPath(normal);
    return normal == folderText;
}

std::string ShownPathText(const std::string& path) { return HostPathFromDriveText(path); }

std::string ShownRelativePath(const std::string& relative) {
    // The host paths' own swap: a slash within a name of the jobs is a backslash of the host's.
    std::string shown = relative;
    for (char& c : shown) c = c == '\\' ? '/' : c == '/' ? '\\' : c;
    return shown;
}

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }
bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::size_t TerminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

bool ReadAnswerOnTerminal(const std::string& prompt, std::string& answer) {
    // A read would go on after a stop signal until the line is ended: the signal ends the
    // program instead, as it does wherever the program does not handle it.
    const DefaultStops whileAsking;
    // The terminal itself, so that a question is seen even when standard error goes to a file.
    std::FILE* terminal = std::fopen("/dev/tty", "w");
    std::FILE* out = terminal != nullptr ? terminal : stderr;
    std::fputs(prompt.c_str(), out);
    std::fflush(out);
    if (terminal != nullptr) std::fclose(terminal);
    return static_cast<bool>(std::getline(std::cin, answer));
}

ConsoleSession::ConsoleSession() = default;
ConsoleSession::~ConsoleSession() = default;

}  // namespace tessaline::cli
