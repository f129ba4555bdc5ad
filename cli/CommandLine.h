// The console program's arguments: which command, its folders and its options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "split/DiskPacking.h"
#include "verify/VerifyTree.h"

namespace tessaline::cli {

enum class Command { kNone, kCopy, kSplit, kClean, kVerify };

// How the program answers a question of a job.
enum class Answer {
    kAsk,  // on the terminal, or refused when there is none
    kYes,
    kNo,
    kUnasked,  // a dry run: nothing is asked, and the run goes on as after yes
};

// One of --exclude, --include, --exclude-from and --include-from, as given.
struct FilterArgument {
    bool include = false;
    bool fromFile = false;
    std::string value;  // the pattern, or the file's path ("-": standard input)
};

struct CommandLine {
    Command command = Command::kNone;
    bool help = false;     // --help: the command's usage (or the overview) on standard output
    bool version = false;  // --version, before or after the command
    // The folders as typed: SRC and DST, or DST alone for clean.
    std::vector<std::string> folders;
    bool sizeGiven = false;
    std::string sizeText;        // --size as typed
    std::uint64_t capacity = 0;  // --size in bytes, checked
    std::string medium;          // --size as a media name (cd, dvd, ...), else empty
    bool imageGiven = false;     // --image
    // Each disk counted as its ISO 9660 image: --image iso, or by default a size that names a
    // medium or a number of sectors; --image none counts the files' blocks alone.
    bool image = false;
    SplitOrder order = SplitOrder::kKeep;
    bool emptyFolders = false;  // split and verify --empty-folders
    bool add = false;           // split --add
    bool fillLast = false;      // split --fill-last, with --add
    bool layoutGiven = false;   // verify --layout
    Layout layout = Layout::kCopy;
    bool plan = false;  // --plan, or -n / --dry-run of split
    bool json = false;
    std::string pathLists;  // split --plan --path-lists DIR: a graft-point list for each disk
    Answer answer = Answer::kAsk;
    bool quiet = false;
    bool dryRun = false;     // -n / --dry-run of copy and clean
    bool verbose = false;    // -v / --verbose: a line for each link and each deletion
    bool continues = false;  // --continue: finish the layout of a run that stopped
    bool force = false;      // clean --force: files whose data has no other link go too
    // --jobs / -j: the threads a command works in; 0 when not given (the platform's default).
    unsigned jobs = 0;
    std::vector<FilterArgument> filters;  // in the order given: the first rule that matches wins
    std::string filesFrom;                // --files-from FILE; empty when not given
    bool nullSeparated = false;           // -0 / --null: the files above end their lines in nulls
    bool oneFileSystem = false;           // -x / --one-file-system
    bool keepGoing = false;               // --keep-going, of copy
};

inline constexpr unsigned kMostJobs = 256;

// The arguments after the program's name. True with the line filled; false with one sentence in
// error (no program name, no line break) for a line that cannot be run: every value is checked
// here, before anything is asked or made. Options may stand anywhere after the command, short
// ones combined ("-yq"); an option with a value may be given once; "--" ends them, so that a
// folder may be named "--yes". A value may follow -j in the same argument ("-j4", "-qj4").
bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine& line,
                      std::string& error);

// A disk size of --size in bytes: a whole number of MiB (80 to 500000), a number with a unit (B;
// K, M, G, T and KiB to TiB in powers of 1024; KB, MB, GB, TB in powers of 1000; any capitals; a
// decimal fraction, "4.7G", rounded down to a byte), a whole number of 2048-byte sectors
// ("2295104s"), from 2048 bytes to 500000 MiB, or a media name (cd, dvd, dvd-dl, bd, bd-dl) for its
// exact capacity in sectors. False with the sentence in error.
bool ParseDiskSize(const std::string& text, std::uint64_t& bytes, std::string& error);

// The media name a --size text is, lowered; empty for any other size.
std::string MediumOf(const std::string& text);

// The usage of a command, or the overview of all of them for Command::kNone; ends in a line
// break.
std::string UsageText(Command command);

// The line after a usage error, as GNU tools word it: "Try 'tessaline split --help' for more
// information."; without a command, 'tessaline --help'. No line break.
std::string TryHelpText(Command command);

}  // namespace tessaline::cli
