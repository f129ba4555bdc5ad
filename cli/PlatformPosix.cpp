// The console program on a POSIX host: host paths through drive Z, the terminal by its file
// descriptors.
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "cli/HostPathText.h"
#include "cli/Platform.h"
#include "core/PathRules.h"
#include "core/PosixFileSystem.h"

namespace tessaline::cli {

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

unsigned UsableJobs(unsigned asked) { return asked; }

bool FolderTextFromTyped(const std::string& typed, std::string& folderText) {
    folderText.clear();
    if (typed.empty()) return true;
    if (typed.find('\\') != std::string::npos) return false;
    std::string working;
    if (typed[0] != '/') {
        char buffer[4096];
        if (::getcwd(buffer, sizeof buffer) == nullptr) return false;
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
    std::string shown = relative;
    for (char& c : shown)
        if (c == '\\') c = '/';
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
