// The console program on Windows: the dialog's file system and paths, the console by its
// handles.
#include <atomic>
#include <csignal>
#include <cstdio>

#include "cli/Platform.h"
#include "core/Win32FileSystem.h"
#include "core/WindowsSupport.h"

// The run-time library would otherwise expand wildcards in the arguments, and a folder named
// with a star or a question mark would become some other folders.
extern "C" int _CRT_glob = 0;

namespace tessaline::cli {

namespace {

bool IsConsole(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

std::atomic<int> stopSignal{0};

// Called on a thread of its own: it notes the stop for the run, which ends at its next step.
BOOL WINAPI NoteStop(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    int none = 0;
    stopSignal.compare_exchange_strong(none, SIGINT);
    return TRUE;
}

}  // namespace

StopSignals::StopSignals() { SetConsoleCtrlHandler(NoteStop, TRUE); }

StopSignals::~StopSignals() { SetConsoleCtrlHandler(NoteStop, FALSE); }

int StopSignal() { return stopSignal.load(); }

void EndBySignal(int) {}

std::unique_ptr<FileSystem> MakeProgramFileSystem() { return std::make_unique<Win32FileSystem>(); }

bool FolderTextFromTyped(const std::string& typed, std::string& folderText, std::string&) {
    folderText = typed;
    return true;
}

std::string ShownPathText(const std::string& path) { return path; }

std::string ShownRelativePath(const std::string& relative) { return relative; }

// A console, not merely a character device: NUL is one too.
bool StandardInputIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }
// Not measured on Windows itself yet: one thread unless asked.
unsigned DefaultJobs() { return 1; }

bool StandardErrorIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

std::size_t TerminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

bool ReadAnswerOnTerminal(const std::string& prompt, std::string& answer) {
    // The console itself, so that a question is seen even when standard error goes to a file.
    HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    DWORD written = 0;
    if (console == INVALID_HANDLE_VALUE ||
        !WriteFile(console, prompt.data(), static_cast<DWORD>(prompt.size()), &written, nullptr)) {
        std::fputs(prompt.c_str(), stderr);
        std::fflush(stderr);
    }
    if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
    answer.clear();
    char buffer[256];
    if (std::fgets(buffer, sizeof buffer, stdin) == nullptr) return false;
    answer = buffer;
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    return true;
}

// The texts are in the program's code page (UTF-8 from Windows 10 1903 on); the console shows
// its own (an OEM one) unless told.
ConsoleSession::ConsoleSession()
    : inputCodePage_(GetConsoleCP()), outputCodePage_(GetConsoleOutputCP()) {
    if (outputCodePage_ != 0) SetConsoleOutputCP(GetACP());
    if (inputCodePage_ != 0) SetConsoleCP(GetACP());
}

ConsoleSession::~ConsoleSession() {
    if (outputCodePage_ != 0) SetConsoleOutputCP(outputCodePage_);
    if (inputCodePage_ != 0) SetConsoleCP(inputCodePage_);
}

}  // namespace tessaline::cli
