// The console program's arguments: which command, its folders and its options.
#pragma once

#include <string>
#include <vector>

#include "split/DiskPacking.h"

namespace tessaline::cli {

enum class Command { kNone, kCopy, kSplit, kClean, kVerify };

// How the program answers a question of a job.
enum class Answer {
    kAsk,  // on the terminal, or refused when there is none
    kYes,
    kNo,
};

struct CommandLine {
    Command command = Command::kNone;
    bool help = false;     // --help: the command's usage (or the overview) on standard output
    bool version = false;  // --version, without a command
    // The folders as typed: SRC and DST, or DST alone for clean.
    std::vector<std::string> folders;
    bool sizeGiven = false;
    std::string sizeText;  // --size, handed to the Split command's own size check
    SplitOrder order = SplitOrder::kKeep;
    bool plan = false;
    bool json = false;
    Answer answer = Answer::kAsk;
    bool quiet = false;
};

// The arguments after the program's name. True with the line filled; false with one sentence in
// error (no program name, no line break) for a line that cannot be run. Options may stand
// anywhere after the command; "--" ends them, so that a folder may be named "--yes".
bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine& line,
                      std::string& error);

// The usage of a command, or the overview of all of them for Command::kNone; ends in a line
// break.
std::string UsageText(Command command);

}  // namespace tessaline::cli
