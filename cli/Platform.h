// What the console program needs of its platform: the file system, the spelling of paths and
// the terminal. One source file per platform, chosen by the build.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "core/FileSystem.h"

namespace tessaline::cli {

std::unique_ptr<FileSystem> MakeProgramFileSystem();

// The threads a command works in unless --jobs says: on a POSIX host one for each processor
// the process may run on, at most 8; on Windows 1.
unsigned DefaultJobs();

// A folder as typed, in the form the jobs take: on a POSIX host made absolute against the
// working folder, resolved on its text and spelled as a drive path; on Windows as typed. An
// empty text stays empty, for the jobs to refuse. False for a text that names no folder of the
// host unambiguously (a POSIX name holding a backslash, or a last one ending in a blank), or,
// with failure set to the alert, when the working folder could not be read.
bool FolderTextFromTyped(const std::string& typed, std::string& folderText, std::string& failure);

// A path of the jobs as the person is shown it: the host's own form on a POSIX host, where a
// backslash within a name stays one (ConsoleShown then escapes it).
std::string ShownPathText(const std::string& path);
// A path below a folder, its names joined with backslashes, as the person is shown it: on a
// POSIX host joined with slashes, each name as the host spells it.
std::string ShownRelativePath(const std::string& relative);

bool StandardInputIsTerminal();
bool StandardErrorIsTerminal();
// The width in columns of the terminal on standard error; 0 when there is none or it is unknown.
std::size_t TerminalColumns();

// Shows the prompt on the terminal and reads one line from standard input, without its line
// break; false at the end of the input.
bool ReadAnswerOnTerminal(const std::string& prompt, std::string& answer);

// While the object lives, SIGINT, SIGTERM and SIGHUP (Ctrl-C and Ctrl-Break on Windows) no
// longer end the program: StopSignal() tells the first that came, and the run stops at its next
// step. A signal ignored when the program started stays ignored, and while a question waits on
// the terminal they end the program as before: nothing is in hand then.
class StopSignals {
  public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
};

// The number of the first stop signal that came (SIGINT for Ctrl-C and Ctrl-Break); 0 while none
// did.
int StopSignal();

// Ends the process by the signal, its default action restored, so that a shell loop or a parent
// sees the stop as the signal's (POSIX); returns on Windows, where the exit status tells it.
void EndBySignal(int signal);

// The console set up for the program's narrow texts while the object lives (Windows: the
// console's code pages, put back at the end).
class ConsoleSession {
  public:
    ConsoleSession();
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

  private:
    unsigned inputCodePage_ = 0;
    unsigned outputCodePage_ = 0;
};

}  // namespace tessaline::cli
