// The console program's arguments.
#include "cli/CommandLine.h"

#include <cstddef>

namespace tessaline::cli {

namespace {

struct CommandName {
    const char* name;
    Command command;
    std::size_t folderCount;
    const char* folderUsage;
};

constexpr CommandName kCommands[] = {
    {"copy", Command::kCopy, 2, "SRC DST"},
    {"split", Command::kSplit, 2, "SRC DST"},
    {"clean", Command::kClean, 1, "DST"},
    {"verify", Command::kVerify, 2, "SRC DST"},
};

const CommandName* FindCommand(const std::string& name) {
    for (const CommandName& command : kCommands)
        if (name == command.name) return &command;
    return nullptr;
}

const CommandName& NameOf(Command command) {
    for (const CommandName& entry : kCommands)
        if (entry.command == command) return entry;
    return kCommands[0];
}

bool Fail(std::string& error, const std::string& text) {
    error = text;
    return false;
}

bool Asks(Command command) {
    return command == Command::kCopy || command == Command::kSplit || command == Command::kClean;
}

// One option with its value, "--size 740" or "--size=740"; false when it is not this option.
// A missing value is an error.
bool TakeValue(const std::vector<std::string>& arguments, std::size_t& i, const std::string& name,
               std::string& value, bool& missing) {
    const std::string& argument = arguments[i];
    if (argument == name) {
        if (i + 1 >= arguments.size()) {
            missing = true;
            return true;
        }
        value = arguments[++i];
        return true;
    }
    if (argument.compare(0, name.size() + 1, name + "=") == 0) {
        value = argument.substr(name.size() + 1);
        return true;
    }
    return false;
}

bool ParseOption(const std::vector<std::string>& arguments, std::size_t& i, CommandLine& line,
                 bool& answerGiven, std::string& error) {
    const std::string& argument = arguments[i];
    const std::string command = NameOf(line.command).name;
    const auto onlyFor = [&](bool allowed) {
        return allowed ? true : Fail(error, "option " + argument + " is not one of " + command);
    };
    if (argument == "--help" || argument == "-h") {
        line.help = true;
        return true;
    }
    if (argument == "--quiet" || argument == "-q") {
        line.quiet = true;
        return true;
    }
    if (argument == "--yes" || argument == "-y" || argument == "--no" || argument == "-n") {
        if (!onlyFor(Asks(line.command))) return false;
        const Answer answer = argument == "--yes" || argument == "-y" ? Answer::kYes : Answer::kNo;
        if (answerGiven && answer != line.answer)
            return Fail(error, "--yes and --no cannot both be given");
        line.answer = answer;
        answerGiven = true;
        return true;
    }
    if (argument == "--plan" || argument == "--json") {
        if (!onlyFor(line.command == Command::kSplit)) return false;
        (argument == "--plan" ? line.plan : line.json) = true;
        return true;
    }
    std::string value;
    bool missing = false;
    if (TakeValue(arguments, i, "--size", value, missing)) {
        if (!onlyFor(line.command == Command::kSplit)) return false;
        if (missing) return Fail(error, "--size needs a disk size in megabytes");
        line.sizeGiven = true;
        line.sizeText = value;
        return true;
    }
    if (TakeValue(arguments, i, "--order", value, missing)) {
        if (!onlyFor(line.command == Command::kSplit)) return false;
        if (missing || (value != "keep" && value != "fewest"))
            return Fail(error, "--order takes keep or fewest");
        line.order = value == "keep" ? SplitOrder::kKeep : SplitOrder::kFewest;
        return true;
    }
    return Fail(error, "unknown option " + argument);
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine& line,
                      std::string& error) {
    line = CommandLine{};
    if (arguments.empty()) return Fail(error, "no command given");
    const std::string& first = arguments[0];
    if (first == "--help" || first == "-h" || first == "help") {
        line.help = true;
        return arguments.size() == 1 ? true : Fail(error, "--help takes nothing more");
    }
    if (first == "--version") {
        line.version = true;
        return arguments.size() == 1 ? true : Fail(error, "--version takes nothing more");
    }
    const CommandName* command = FindCommand(first);
    if (command == nullptr) return Fail(error, "unknown command " + first);
    line.command = command->command;

    bool answerGiven = false;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            if (!ParseOption(arguments, i, line, answerGiven, error)) return false;
        } else {
            line.folders.push_back(argument);
        }
    }
    if (line.help) return true;

    if (line.folders.size() != command->folderCount)
        return Fail(error, std::string(command->name) + " takes " + command->folderUsage +
                               (line.folders.size() < command->folderCount ? ", too few folders"
                                                                           : ", too many folders"));
    if (line.command == Command::kSplit && !line.sizeGiven)
        return Fail(error, "split needs --size MB");
    if (line.json && !line.plan) return Fail(error, "--json goes with --plan");
    return true;
}

std::string UsageText(Command command) {
    switch (command) {
        case Command::kCopy:
            return "Usage: tessaline copy [--yes|--no] [--quiet] SRC DST\n"
                   "\n"
                   "Re-creates the folder tree of SRC inside the empty folder DST: every folder\n"
                   "anew, every file a hard link to its source file. No file data is copied.\n"
                   "A missing DST is made after a question.\n"
                   "\n"
                   "  -y, --yes    answer yes to the question\n"
                   "  -n, --no     answer no to the question\n"
                   "  -q, --quiet  no progress display\n"
                   "  -h, --help   this text\n";
        case Command::kSplit:
            return "Usage: tessaline split [--yes|--no] [--quiet] SRC DST --size MB\n"
                   "                       [--order keep|fewest] [--plan [--json]]\n"
                   "\n"
                   "Spreads the files of SRC over numbered disk folders (disk1, disk2, ... or\n"
                   "disk01, disk02, ...) inside DST, none holding more than MB megabytes (80 to\n"
                   "500000), every file a hard link. Sizes are counted in 2048-byte blocks.\n"
                   "A missing DST is made after a question.\n"
                   "\n"
                   "  --size MB      the disk size in megabytes, such as 740, 4400 or 8800\n"
                   "  --order keep   fill the disks in the order of the walk (the default)\n"
                   "  --order fewest largest files first, each onto the first disk it fits:\n"
                   "                 fewer disks; a folder may be spread over more of them\n"
                   "  --plan         show the disks that split would make, and make nothing\n"
                   "  --json         with --plan: the plan as JSON, with every disk's files\n"
                   "  -y, --yes      answer yes to the question\n"
                   "  -n, --no       answer no to the question\n"
                   "  -q, --quiet    no progress display\n"
                   "  -h, --help     this text\n";
        case Command::kClean:
            return "Usage: tessaline clean [--yes|--no] [--quiet] DST\n"
                   "\n"
                   "Deletes everything inside DST after a question; DST itself stays. A link\n"
                   "inside it is removed as the link it is, never followed. The root folder of\n"
                   "a drive is refused.\n"
                   "\n"
                   "  -y, --yes    answer yes to the question\n"
                   "  -n, --no     answer no to the question\n"
                   "  -q, --quiet  no progress display\n"
                   "  -h, --help   this text\n";
        case Command::kVerify:
            return "Usage: tessaline verify [--quiet] SRC DST\n"
                   "\n"
                   "Checks that every file below DST is a hard link of its source below SRC, as\n"
                   "copy lays it out (DST/path) or split does (DST/diskN/path), and that no\n"
                   "source file is missing. Prints each difference; exits with 1 when there is\n"
                   "any.\n"
                   "\n"
                   "  -q, --quiet  no progress display\n"
                   "  -h, --help   this text\n";
        case Command::kNone:
            break;
    }
    return "Usage: tessaline COMMAND [OPTIONS] FOLDER...\n"
           "\n"
           "Lays out folder trees as hard links, without copying file data.\n"
           "\n"
           "  copy SRC DST             re-create the tree of SRC in the empty folder DST\n"
           "  split SRC DST --size MB  spread the files of SRC over disk folders in DST\n"
           "  clean DST                delete everything inside DST\n"
           "  verify SRC DST           check that the files below DST are links of SRC's\n"
           "\n"
           "'tessaline COMMAND --help' tells the options of a command.\n"
           "Exit status: 0 done, 1 refused or failed, 2 bad arguments.\n";
}

}  // namespace tessaline::cli
