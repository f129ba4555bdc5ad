// The console program's arguments.
#include "cli/CommandLine.h"

#include <cctype>
#include <cstddef>
#include <limits>

#include "core/PathFilter.h"
#include "split/SplitRules.h"

namespace tessaline::cli {

namespace {

// One row of the command table. The words of folderUsage must be as many as folderCount and parted
// by single spaces, because FolderWord finds the name of a folder by counting the spaces.
struct CommandName {
    const char* name;
    Command command;
    std::size_t folderCount;
    const char* folderUsage;
};

// FindCommand searches this table by word and NameOf by value. The first row is also what NameOf
// falls back to, so its place matters.
constexpr CommandName kCommands[] = {
    {"copy", Command::kCopy, 2, "SRC DST"},
    {"split", Command::kSplit, 2, "SRC DST"},
    {"clean", Command::kClean, 1, "DST"},
    {"verify", Command::kVerify, 2, "SRC DST"},
};

// The media in 2048-byte sectors, as their makers count them.
struct Medium {
    const char* name;
    std::uint64_t sectors;
};

// Names are in lower case because the text compared with them is lowered first. A capacity is the
// sectors times SplitBlockSize: 360000 sectors of 2048 bytes are 737280000 bytes. The split usage
// repeats these figures by hand, so a change here needs one there.
constexpr Medium kMedia[] = {
    {"cd", 360000},       // 80 minutes
    {"dvd", 2295104},     // single layer
    {"dvd-dl", 4173824},  // dual layer
    {"bd", 12219392},     // single layer, 25 GB
    {"bd-dl", 24438784},  // dual layer, 50 GB
};

// A suffix and the bytes it multiplies by; ParseDiskSize takes a factor of 0 to mean that no
// suffix matched, so no row may have it.
struct Unit {
    const char* name;
    std::uint64_t bytes;
};

constexpr std::uint64_t kKibi = 1024;
// The whole suffix must match, in lower case. The short and the "ib" forms are powers of 1024, the
// "b" forms powers of 1000: 5k is 5120 bytes, 5kb is 5000. The suffix "s" for sectors is not here;
// ParseDiskSize handles it apart.
constexpr Unit kUnits[] = {
    {"b", 1},
    {"k", kKibi},
    {"kib", kKibi},
    {"m", kKibi* kKibi},
    {"mib", kKibi* kKibi},
    {"g", kKibi* kKibi* kKibi},
    {"gib", kKibi* kKibi* kKibi},
    {"t", kKibi* kKibi* kKibi* kKibi},
    {"tib", kKibi* kKibi* kKibi* kKibi},
    {"kb", 1000},
    {"mb", 1000000},
    {"gb", 1000000000},
    {"tb", 1000000000000},
};

// A media name or a size with a unit holds at least one sector.
constexpr std::uint64_t kSmallestDiskBytes = 2048;

// The match is exact, so "Copy" is unknown. The pointer leads into the constant table and stays
// valid for the whole run; null means no such command.
const CommandName* FindCommand(const std::string& name) {
    for (const CommandName& command : kCommands)
        if (name == command.name) return &command;
    return nullptr;
}

// A command without a row, such as kNone, gets the first row, so a caller that may hold kNone has
// to test for it first, as TryHelpText does.
const CommandName& NameOf(Command command) {
    for (const CommandName& entry : kCommands)
        if (entry.command == command) return entry;
    return kCommands[0];
}

// The word of the usage that stands for the folder at: "SRC" or "DST".
std::string FolderWord(const std::string& usage, std::size_t at) {
    std::size_t start = 0;
    // Each turn moves start behind the next space. For "SRC DST" and at 1 the space is at 3, so
    // start is 4 and the word is DST. The index must be below the number of words; the count of
    // folders is checked before this is called.
    for (std::size_t i = 0; i < at; ++i) start = usage.find(' ', start) + 1;
    // When no space follows, the length comes out larger than what is left, and substr stops at
    // the end of the text.
    return usage.substr(start, usage.find(' ', start) - start);
}

// Returns false so that a caller can set the message and leave in one return statement.
bool Fail(std::string& error, const std::string& text) {
    error = text;
    return false;
}

// The commands that change DST and so put a question first. The same test admits --yes, --no,
// --dry-run and --verbose; verify takes none of them.
bool Asks(Command command) {
    return command == Command::kCopy || command == Command::kSplit || command == Command::kClean;
}

std::string Lowered(std::string text) {
    // The cast matters: tolower is undefined for a negative value, which a plain char above 127
    // can be. The length does not change, and ParseDiskSize relies on that when it uses positions
    // in the typed text on the lowered one.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// One option with its value, "--size 740" or "--size=740"; false when it is not this option.
// A missing value is an error.
bool TakeValue(const std::vector<std::string>& arguments, std::size_t& i, const std::string& name,
               std::string& value, bool& missing) {
    const std::string& argument = arguments[i];
    if (argument == name) {
        // Still true, since the option was recognised; the caller must look at missing before it
        // uses value.
        if (i + 1 >= arguments.size()) {
            missing = true;
            return true;
        }
        // Moves the caller's index onto the value, so the loop in ParseCommandLine goes on behind
        // it and does not take it for a folder. The value may itself begin with a dash.
        value = arguments[++i];
        return true;
    }
    // With the "=" in the comparison a longer option is no match: "--exclude-from=x" has a dash
    // where "--exclude=" has the equals sign. Nothing after the "=" gives an empty value, which is
    // not the same as a missing one.
    if (argument.compare(0, name.size() + 1, name + "=") == 0) {
        value = argument.substr(name.size() + 1);
        return true;
    }
    return false;
}

// What was already given on this line, kept apart from the values because a default in CommandLine
// looks the same as that value typed. Plain switches have no entry here: giving one twice changes
// nothing.
struct Seen {
    bool answer = false;
    bool size = false;
    bool image = false;
    bool order = false;
    bool layout = false;
    bool jobs = false;
    bool pathLists = false;
};

// The value of --jobs: a whole number from 1 to kMostJobs.
bool ParseJobs(const std::string& text, CommandLine& line, Seen& seen, std::string& error) {
    if (seen.jobs) return Fail(error, "option --jobs given more than once");
    seen.jobs = true;
    unsigned value = 0;
    // Four characters at most keep the value at 9999 or below, so the sum cannot overflow however
    // long the argument is. Leading zeros within that length are fine: "0008" is 8.
    bool valid = !text.empty() && text.size() <= 4;
    for (char c : text) {
        // Once false, valid stays false, and the value is no longer built from the characters that
        // follow.
        valid = valid && c >= '0' && c <= '9';
        if (valid) value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (!valid || value < 1 || value > kMostJobs)
        return Fail(error, "--jobs takes a number of threads from 1 to " +
                               std::to_string(kMostJobs) + ", not \"" + text + "\"");
    line.jobs = value;
    return true;
}

// Tries the options one after another and returns at the first that fits. It needs line.command to
// be set, as most options belong to certain commands. The index moves only when TakeValue takes
// the next argument as a value. Rules between two options are left to ParseCommandLine, which
// knows the whole line.
bool ParseOption(const std::vector<std::string>& arguments, std::size_t& i, CommandLine& line,
                 Seen& seen, std::string& error) {
    // Bound to the option's own element, so messages still name the option after TakeValue has
    // moved i to its value.
    const std::string& argument = arguments[i];
    const std::string command = NameOf(line.command).name;
    // Gives true or sets the error, so a branch needs a single test. The message shows the
    // argument as typed, with its value if it was joined: "clean does not take --size=740".
    const auto onlyFor = [&](bool allowed) {
        return allowed ? true : Fail(error, command + " does not take " + argument);
    };
    // For options whose second value would silently replace the first. The flag is set on the
    // first use, and the next one is refused.
    const auto once = [&](bool& given, const std::string& name) {
        if (given) return Fail(error, "option " + name + " given more than once");
        given = true;
        return true;
    };
    // Only noted here; the rest of the line is still read, and a later bad option still fails.
    if (argument == "--help" || argument == "-h") {
        line.help = true;
        return true;
    }
    if (argument == "--version") {
        line.version = true;
        return true;
    }
    if (argument == "--quiet" || argument == "-q") {
        line.quiet = true;
        return true;
    }
    if (argument == "--yes" || argument == "-y" || argument == "--no") {
        if (!onlyFor(Asks(line.command))) return false;
        const Answer answer = argument == "--no" ? Answer::kNo : Answer::kYes;
        // The same answer twice is accepted, the opposite one is not. seen.answer is needed
        // because line.answer holds a value even before one is given.
        if (seen.answer && answer != line.answer)
            return Fail(error, "--yes and --no cannot both be given");
        line.answer = answer;
        seen.answer = true;
        return true;
    }
    // For split this sets plan and leaves dryRun alone, so --json and --path-lists, which ask for
    // plan, go with -n as well as with --plan.
    if (argument == "--dry-run" || argument == "-n") {
        if (!onlyFor(Asks(line.command))) return false;
        // Split's dry run is its plan.
        (line.command == Command::kSplit ? line.plan : line.dryRun) = true;
        return true;
    }
    if (argument == "--verbose" || argument == "-v") {
        if (!onlyFor(Asks(line.command))) return false;
        line.verbose = true;
        return true;
    }
    if (argument == "--continue") {
        // Only these two make links that a later run could find and keep.
        if (!onlyFor(line.command == Command::kCopy || line.command == Command::kSplit))
            return false;
        line.continues = true;
        return true;
    }
    if (argument == "--force") {
        if (!onlyFor(line.command == Command::kClean)) return false;
        line.force = true;
        return true;
    }
    // That --fill-last needs --add is checked after the whole line is read, so the two may come in
    // either order.
    if (argument == "--add" || argument == "--fill-last") {
        if (!onlyFor(line.command == Command::kSplit)) return false;
        (argument == "--add" ? line.add : line.fillLast) = true;
        return true;
    }
    // Not for copy, which makes each folder of the source anyway.
    if (argument == "--empty-folders") {
        if (!onlyFor(line.command == Command::kSplit || line.command == Command::kVerify))
            return false;
        line.emptyFolders = true;
        return true;
    }
    if (argument == "--one-file-system" || argument == "-x") {
        if (!onlyFor(line.command != Command::kClean)) return false;
        line.oneFileSystem = true;
        return true;
    }
    // Tells how the lines of both pattern files and path lists end. The files are read later, by
    // ReadChoices, so this option may stand after the ones that name them.
    if (argument == "--null" || argument == "-0") {
        if (!onlyFor(line.command != Command::kClean)) return false;
        line.nullSeparated = true;
        return true;
    }
    if (argument == "--keep-going") {
        if (!onlyFor(line.command == Command::kCopy)) return false;
        line.keepGoing = true;
        return true;
    }
    if (argument == "--plan" || argument == "--json") {
        if (!onlyFor(line.command == Command::kSplit)) return false;
        (argument == "--plan" ? line.plan : line.json) = true;
        return true;
    }
    // Shared by the options with a value below. TakeValue changes them only when it recognises its
    // option, and each branch that does then returns, so nothing is carried from one option to the
    // next.
    std::string value;
    bool missing = false;
    if (TakeValue(arguments, i, "--size", value, missing)) {
        // The command is tested before the value, so clean is told that it takes no --size rather
        // than that the size is wrong.
        if (!onlyFor(line.command == Command::kSplit || line.command == Command::kVerify))
            return false;
        if (missing) return Fail(error, "--size needs a disk size");
        if (!once(seen.size, "--size")) return false;
        if (!ParseDiskSize(value, line.capacity, error)) return false;
        line.sizeGiven = true;
        // Kept as typed, since ParseCommandLine later looks at its last letter to tell a number of
        // sectors from other sizes.
        line.sizeText = value;
        // Empty for a size in numbers, the lowered name for a medium; a name here also turns the
        // image count on when --image is absent.
        line.medium = MediumOf(value);
        return true;
    }
    if (TakeValue(arguments, i, "--image", value, missing)) {
        if (!onlyFor(line.command == Command::kSplit || line.command == Command::kVerify))
            return false;
        if (missing || (value != "iso" && value != "none"))
            return Fail(error, "--image takes iso or none");
        if (!once(seen.image, "--image")) return false;
        // Marks the choice as the user's, so ParseCommandLine does not replace it with the default
        // it draws from the size: "--size dvd --image none" stays none.
        line.imageGiven = true;
        line.image = value == "iso";
        return true;
    }
    if (TakeValue(arguments, i, "--order", value, missing)) {
        if (!onlyFor(line.command == Command::kSplit)) return false;
        if (missing) return Fail(error, "--order needs keep, fewest or folders");
        if (value != "keep" && value != "fewest" && value != "folders")
            return Fail(error, "--order takes keep, fewest or folders, not \"" + value + "\"");
        if (!once(seen.order, "--order")) return false;
        // Only the three checked words reach this line, so the last case can only be "folders".
        line.order = value == "keep"     ? SplitOrder::kKeep
                     : value == "fewest" ? SplitOrder::kFewest
                                         : SplitOrder::kFolders;
        return true;
    }
    if (TakeValue(arguments, i, "--files-from", value, missing)) {
        if (!onlyFor(line.command != Command::kClean)) return false;
        if (missing || value.empty()) return Fail(error, "--files-from needs a file of paths");
        // No flag in Seen is needed: an empty name is refused just above, so a name that is not
        // empty means the option was given before.
        if (!line.filesFrom.empty()) return Fail(error, "option --files-from given more than once");
        line.filesFrom = value;
        return true;
    }
    // The order of the names does not matter, though one begins with another, because TakeValue
    // wants the whole name or the name with "=".
    for (const char* name : {"--exclude", "--include", "--exclude-from", "--include-from"}) {
        if (!TakeValue(arguments, i, name, value, missing)) continue;
        const std::string option = name;
        // "--exclude" and "--include" have 9 characters, the two that end in "-from" have 14, so
        // the length alone tells them apart.
        const bool fromFile = option.size() > 10;
        if (missing)
            return Fail(error,
                        option + (fromFile ? " needs a file of patterns" : " needs a pattern"));
        // A filter used only to test the pattern and then dropped, so a bad one is refused while
        // the arguments are read. The rule is added as an exclusion whichever option it came from,
        // as only its form is tested. Patterns in files are tested when ReadChoices reads them.
        PathFilter probe;
        std::string why;
        if (!fromFile && !probe.Add(false, value, why))
            return Fail(error, option + " \"" + value + "\": " + why);
        // Compares the seven letters behind the two dashes. All four options append to one list,
        // which keeps the order of the line between exclusions and inclusions and between patterns
        // and files.
        line.filters.push_back({option.compare(2, 7, "include") == 0, fromFile, value});
        return true;
    }
    // Both spellings end in ParseJobs and share its flag, so "-j 4 --jobs 2" is refused. A joined
    // "-j4" does not come this way but through ParseShortOptions.
    if (TakeValue(arguments, i, "--jobs", value, missing) ||
        TakeValue(arguments, i, "-j", value, missing)) {
        if (missing) return Fail(error, "--jobs needs a number of threads");
        return ParseJobs(value, line, seen, error);
    }
    if (TakeValue(arguments, i, "--path-lists", value, missing)) {
        if (!onlyFor(line.command == Command::kSplit)) return false;
        // An empty name is refused because ParseCommandLine takes an empty pathLists to mean that
        // the option was not given.
        if (missing || value.empty()) return Fail(error, "--path-lists needs a folder");
        if (!once(seen.pathLists, "--path-lists")) return false;
        line.pathLists = value;
        return true;
    }
    if (TakeValue(arguments, i, "--layout", value, missing)) {
        if (!onlyFor(line.command == Command::kVerify)) return false;
        if (missing) return Fail(error, "--layout needs copy or split");
        if (value != "copy" && value != "split")
            return Fail(error, "--layout takes copy or split, not \"" + value + "\"");
        // The value is checked before the repetition, so a second --layout with a wrong word is
        // told about the word.
        if (!once(seen.layout, "--layout")) return false;
        line.layoutGiven = true;
        line.layout = value == "copy" ? Layout::kCopy : Layout::kSplit;
        return true;
    }
    // Reached when no branch knew the argument. ParseShortOptions compares with this exact
    // sentence, so the wording must be changed in both places.
    return Fail(error, "unknown option " + argument);
}

// "-yq" as "-y -q"; "-j4" and "-qj4" with the value of -j.
bool ParseShortOptions(const std::string& argument, CommandLine& line, Seen& seen,
                       std::string& error) {
    // Starts behind the dash and handles the letters from left to right. In "-qj4" the q goes
    // through ParseOption and the "4" to ParseJobs; in "-jq" the "q" is taken as the number and
    // refused.
    for (std::size_t at = 1; at < argument.size(); ++at) {
        // The one short option with a value takes the rest of the argument.
        if (argument[at] == 'j') return ParseJobs(argument.substr(at + 1), line, seen, error);
        // Each letter is passed on as a line of one argument, so the rules on commands and repeats
        // are those of the separate form. No option in it can reach for a following value, and the
        // index is thrown away.
        const std::vector<std::string> single = {std::string("-") + argument[at]};
        std::size_t i = 0;
        if (!ParseOption(single, i, line, seen, error)) {
            // Only an unknown letter needs the whole argument beside it: "-qz" gives "unknown
            // option -z in -qz". Other messages are left as they are.
            if (error == "unknown option " + single[0]) error += " in " + argument;
            return false;
        }
    }
    return true;
}

// "help", "help CMD", "--help" and "--help CMD".
bool ParseHelp(const std::vector<std::string>& arguments, CommandLine& line, std::string& error) {
    line.help = true;
    // Help alone leaves the command at its default, so the caller can show the general text.
    if (arguments.size() == 1) return true;
    const CommandName* command = FindCommand(arguments[1]);
    if (command == nullptr) return Fail(error, "unknown command " + arguments[1]);
    line.command = command->command;
    // The second word is looked up before the count, so with three arguments an unknown command is
    // reported ahead of the surplus.
    return arguments.size() == 2 ? true : Fail(error, "help takes one command at most");
}

// The rules' options, as each command's usage tells them.
constexpr const char* kRuleUsage =
    "  --exclude PATTERN, --include PATTERN\n"
    "                 leave out, or take, the entries PATTERN matches, in rsync's\n"
    "                 forms: *.gz at any depth, doc/ folders only, /doc at the top;\n"
    "                 the first rule that matches decides\n"
    "  --exclude-from FILE, --include-from FILE\n"
    "                 the patterns of FILE, one a line (-: standard input)\n";
// The option texts are separate pieces because the commands take different ones; UsageText joins
// them. Each must end in a line break, or the line that follows would run on.
constexpr const char* kListUsage =
    "  --files-from FILE\n"
    "                 only the paths below SRC that FILE lists, one a line (-:\n"
    "                 standard input), and the folders on their way\n";
constexpr const char* kOneFileSystemUsage =
    "  -x, --one-file-system\n"
    "                 a folder on another file system is taken as empty, not entered\n";
constexpr const char* kKeepGoingUsage =
    "  --keep-going   report what cannot be read or placed, pass it by and go\n"
    "                 on; the run still fails\n";
// "Those files" are the ones of the rules and of the list, so this line only makes sense below
// both of those texts.
constexpr const char* kNullUsage = "  -0, --null     the lines of those files end in nulls\n";

}  // namespace

// "DVD" gives "dvd", and a size such as "740" gives the empty string. The whole text must be the
// name, so "dvd5" is no medium.
std::string MediumOf(const std::string& text) {
    const std::string lowered = Lowered(text);
    for (const Medium& medium : kMedia)
        if (lowered == medium.name) return lowered;
    return "";
}

// Turns a size into bytes in one of three ways: a medium by its table, a bare number as MiB, a
// number with a unit by multiplying. The result is written only on success; on failure bytes keeps
// its old value and error has the sentence.
bool ParseDiskSize(const std::string& text, std::uint64_t& bytes, std::string& error) {
    const std::string lowered = Lowered(text);
    for (const Medium& medium : kMedia) {
        if (lowered == medium.name) {
            bytes = medium.sectors * SplitBlockSize;
            return true;
        }
    }
    // Built once for the several places below that refuse the form of the text; sizes of good form
    // that are out of range have sentences of their own.
    const std::string notASize =
        "--size takes MiB (80 to 500000), a number with a unit or a "
        "media name (cd, dvd, dvd-dl, bd, bd-dl), not \"" +
        text + "\"";
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    // A number must come first, so "g", ".5g" and "-1" all end here.
    if (digits == 0) return Fail(error, notASize);
    // A fraction after the whole number, with a unit only.
    std::size_t fractionEnd = digits;
    // For "4.7G" digits is 1 and fractionEnd becomes 3, which leaves "g" as the unit. Without a
    // dot the two stay equal, and the tests below use that to see whether there is a fraction.
    if (fractionEnd < text.size() && text[fractionEnd] == '.') {
        ++fractionEnd;
        while (fractionEnd < text.size() && text[fractionEnd] >= '0' && text[fractionEnd] <= '9')
            ++fractionEnd;
        // A dot needs at least one digit behind it: "4.g" is refused.
        if (fractionEnd == digits + 1) return Fail(error, notASize);
    }
    const std::string unitName = lowered.substr(fractionEnd);
    // Sectors count as SplitBlockSize bytes each, so 2295104s is 4700372992 bytes, the same as
    // dvd. Zero stands for no unit found yet.
    std::uint64_t unit = unitName == "s" ? SplitBlockSize : 0;
    for (const Unit& each : kUnits)
        if (unitName == each.name) unit = each.bytes;
    // An empty suffix passes with unit still 0; it means MiB and returns further down, before
    // anything divides by unit.
    if (!unitName.empty() && unit == 0) return Fail(error, notASize);
    // Whole MiB, sectors and bytes take no fraction: "100.5" and "10.5s" are refused, while
    // "100.5m" is taken.
    if (fractionEnd > digits && (unitName.empty() || unitName == "s" || unitName == "b"))
        return Fail(error, notASize);

    // Widened to 64 bits before the multiplication, since the product in bytes does not fit 32
    // bits.
    constexpr std::uint64_t kLargest = std::uint64_t{kLargestSplitSize} * kBytesPerMegabyte;
    const std::string tooLarge = "--size " + text + " is more than 500000 MiB";
    std::uint64_t value = 0;
    // The limit is tested before each multiplication by ten. The value is then at most kLargest,
    // so one more digit cannot overflow 64 bits, and a number of a hundred digits ends early with
    // the right message.
    for (std::size_t at = 0; at < digits; ++at) {
        // Far past the largest size already: the rest cannot bring it back.
        if (value > kLargest) return Fail(error, tooLarge);
        value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
    }
    // A bare number has limits of its own in MiB, 80 to 500000. The lower one does not hold for a
    // number with a unit: "79" is refused but "79m" is taken.
    if (unitName.empty()) {
        if (value < kSmallestSplitSize)
            return Fail(error, "--size " + text + " is less than 80 MiB");
        if (value > kLargestSplitSize) return Fail(error, tooLarge);
        bytes = value * kBytesPerMegabyte;
        return true;
    }
    // Dividing the limit, in place of multiplying the value, lets the test run before the product
    // could overflow.
    if (value > kLargest / unit) return Fail(error, tooLarge);
    std::uint64_t total = value * unit;
    // The fraction's bytes, digit by digit, rounded down: no unit is above 2^40, so the
    // products stay far inside 64 bits.
    std::uint64_t scale = unit;
    // Fraction digits are gathered as whole bytes times a power of ten. For 2.25k the remainder is
    // 2048, then 20480 + 5120 = 25600, while scale grows to 100 times the unit; 25600 / 100 is
    // 256, and the total is 2048 + 256 = 2304 bytes.
    std::uint64_t remainder = 0;
    for (std::size_t at = digits + 1; at < fractionEnd; ++at) {
        remainder = remainder * 10 + static_cast<std::uint64_t>(text[at] - '0') * unit;
        scale *= 10;
        // Stops when the scale has grown large and drops the digits left, which can only make the
        // result smaller. The remainder stays below the scale, and the scale passes 2^60 by less
        // than a factor of ten, so both fit 64 bits. The test comes last in the turn so that both
        // have counted the same digits.
        if (scale > (std::uint64_t{1} << 60)) break;
    }
    // scale / unit is exactly ten to the number of digits taken. For 4.7G that is 7516192768 / 10,
    // rounded down to 751619276, on top of 4294967296.
    if (fractionEnd > digits) total += remainder / (scale / unit);
    // Tested again because the whole number may lie just within the limit and the fraction carry
    // it over.
    if (total > kLargest) return Fail(error, tooLarge);
    // Catches zero and sizes such as 1k, which is 1024 bytes; 1s is exactly 2048 and passes.
    if (total < kSmallestDiskBytes)
        return Fail(error, "--size " + text + " is less than 2048 bytes");
    bytes = total;
    return true;
}

// Reads the line in two passes: the loop takes options and folders in any mix, then the checks
// below compare what was given. The second part has to wait for the end of the loop, as options
// that need or exclude each other may come in any order.
bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine& line,
                      std::string& error) {
    // Clears what an earlier call may have left, such as folders and filters, which are only
    // appended to below.
    line = CommandLine{};
    if (arguments.empty()) return Fail(error, "no command given");
    const std::string& first = arguments[0];
    // Help as the first word has its own reading, with an optional command behind it. Behind a
    // command, --help is an ordinary option of the loop.
    if (first == "--help" || first == "-h" || first == "help")
        return ParseHelp(arguments, line, error);
    // Whatever follows is not looked at.
    if (first == "--version") {
        line.version = true;
        return true;
    }
    const CommandName* command = FindCommand(first);
    if (command == nullptr) return Fail(error, "unknown command " + first);
    // Set before the loop because ParseOption measures each option against it.
    line.command = command->command;

    Seen seen;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Only the first "--" is taken as the end of the options; a second one would be a folder
        // of that name. It lets a folder begin with a dash.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.size() > 2 && argument[0] == '-' &&
                   argument[1] != '-') {
            // Joined letters such as "-yq" or "-j4". An option of two characters takes the branch
            // below instead, where "-j" can still reach the next argument for its value.
            if (!ParseShortOptions(argument, line, seen, error)) return false;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            // May move i past a value, which is why the loop counts by index.
            if (!ParseOption(arguments, i, line, seen, error)) return false;
        } else {
            // A lone "-" and an empty argument come here too; the empty one is refused below by
            // its usage word.
            line.folders.push_back(argument);
        }
    }
    // Help or version needs no folders and no size, so "split --help" succeeds here, before the
    // checks that would refuse it.
    if (line.help || line.version) return true;

    // Too few and too many are told apart, with the words expected: "split takes SRC DST, too few
    // folders".
    if (line.folders.size() != command->folderCount)
        return Fail(error, std::string(command->name) + " takes " + command->folderUsage +
                               (line.folders.size() < command->folderCount ? ", too few folders"
                                                                           : ", too many folders"));
    // An empty variable in a script names no folder: the jobs would refuse it only after a
    // question.
    for (std::size_t at = 0; at < line.folders.size(); ++at)
        if (line.folders[at].empty())
            return Fail(error, FolderWord(command->folderUsage, at) + " is an empty name");
    // Verify takes a size but can do without one; split has no disks to count by without it.
    if (line.command == Command::kSplit && !line.sizeGiven)
        return Fail(error, "split needs --size SIZE");
    // A medium or a number of sectors is a disc: its disks count as the images they master to.
    if (!line.imageGiven)
        line.image =
            !line.medium.empty() || (!line.sizeText.empty() &&
                                     (line.sizeText.back() == 's' || line.sizeText.back() == 'S'));
    // Needs no test of the command: ParseOption lets --json through for split alone. The same
    // holds for --path-lists, --add and --fill-last in the checks that follow.
    if (line.json && !line.plan) return Fail(error, "--json goes with --plan");
    if (!line.pathLists.empty() && !line.plan) return Fail(error, "--path-lists goes with --plan");
    // A disk filled on holds files no list of the plan names.
    if (!line.pathLists.empty() && line.add)
        return Fail(error, "--path-lists goes with the plan of a new split, not --add");
    // The JSON has every file already; a line for each would break it.
    if (line.json && line.verbose) return Fail(error, "--json and --verbose cannot both be given");
    // Only a split that grows an earlier one has a last disk to fill up.
    if (line.fillLast && !line.add) return Fail(error, "--fill-last goes with --add");
    // What a clean leaves standing is only shown, never done.
    if (line.command == Command::kClean && !line.filters.empty() && !line.dryRun)
        return Fail(error, "clean takes --exclude and --include only with --dry-run");
    // Those each keep the disks as a run of their own lays them out.
    if (line.add && (line.continues || line.emptyFolders))
        return Fail(error, std::string(line.continues ? "--continue" : "--empty-folders") +
                               " cannot be given with --add");
    return true;
}

std::string TryHelpText(Command command) {
    // kNone is tested first because NameOf would answer "copy" for it. With a command the line
    // reads "Try 'tessaline split --help'", without one "Try 'tessaline --help'".
    const std::string named =
        command == Command::kNone ? "" : std::string(NameOf(command).name) + " ";
    return "Try 'tessaline " + named + "--help' for more information.";
}

namespace {

// The usage of a command but the options of what goes, which UsageText adds.
std::string OwnUsage(Command command) {
    // Each command's text must hold a line that begins with two spaces and "-h, --help": UsageText
    // looks for it and puts the shared options above it. The limits, defaults and capacities are
    // written out by hand and have to be kept in step with the constants.
    switch (command) {
        case Command::kCopy:
            return "Usage: tessaline copy [--yes|--no] [--quiet] [--verbose] [--dry-run]\n"
                   "                      [--continue] [--keep-going] [--jobs N] [RULES]\n"
                   "                      SRC DST\n"
                   "\n"
                   "Re-creates the folder tree of SRC inside the empty folder DST: every folder\n"
                   "anew, every file a hard link to its source file. No file data is copied.\n"
                   "A missing DST is made after a question.\n"
                   "\n"
                   "  -y, --yes      answer yes to the question\n"
                   "  --no           answer no to the question\n"
                   "  -q, --quiet    nothing but alerts and questions\n"
                   "  -v, --verbose  a line for each link made\n"
                   "  -n, --dry-run  make nothing and ask nothing: count the folders and links\n"
                   "                 the copy would make, or show the refusal it would meet\n"
                   "  --continue     finish the copy of a run that stopped: the links and\n"
                   "                 folders it made are kept, anything else there is refused\n"
                   "  -j, --jobs N   work in N threads, each taking a folder at a time (1 to\n"
                   "                 256; by default one for each processor, at most 8, and\n"
                   "                 on Windows 1)\n"
                   "  -h, --help     this text\n"
                   "\n"
                   "Ctrl-C (SIGINT), SIGTERM or SIGHUP stops the copy after the step in hand.\n"
                   "\n"
                   "Example: tessaline copy --yes ~/photos /srv/photos-linked\n";
        case Command::kSplit:
            // The synopsis shows which options go together as ParseCommandLine checks them:
            // --fill-last only inside --add, --empty-folders as its alternative, --json and
            // --path-lists only with a plan.
            return "Usage: tessaline split [--yes|--no] [--quiet] [--verbose] [--continue]\n"
                   "                       [--jobs N] [RULES] SRC DST --size SIZE\n"
                   "                       [--order keep|fewest|folders] [--image iso|none]\n"
                   "                       [--empty-folders | --add [--fill-last]]\n"
                   "                       [--plan|--dry-run [--json] [--path-lists DIR]]\n"
                   "\n"
                   "Spreads the files of SRC over numbered disk folders (disk1, disk2, ... or\n"
                   "disk01, disk02, ...) inside DST, none holding more than SIZE, every file a\n"
                   "hard link. Sizes are counted in 2048-byte blocks. A missing DST is made\n"
                   "after a question.\n"
                   "\n"
                   "  --size SIZE    the disk size: a number of MiB (1048576 bytes), 80 to\n"
                   "                 500000; a number with a unit: B, K or KiB, M or MiB, G or\n"
                   "                 GiB, T or TiB (powers of 1024), KB, MB, GB, TB (powers of\n"
                   "                 1000), a fraction allowed (4.7G), at least 2048 bytes;\n"
                   "                 a number of 2048-byte sectors (2295104s); or a medium,\n"
                   "                 by its exact capacity in sectors:\n"
                   "                   cd      360000 sectors     737280000 bytes\n"
                   "                   dvd    2295104 sectors    4700372992 bytes\n"
                   "                   dvd-dl 4173824 sectors    8547991552 bytes\n"
                   "                   bd    12219392 sectors   25025314816 bytes\n"
                   "                   bd-dl 24438784 sectors   50050629632 bytes\n"
                   "  --image iso    count each disk as the ISO 9660 image genisoimage or\n"
                   "                 xorriso masters from it with Rock Ridge and Joliet, the\n"
                   "                 default for a medium or sectors; --image none counts\n"
                   "                 the files' blocks alone, the default for other sizes\n"
                   "  --order keep   fill the disks in the order of the walk (the default):\n"
                   "                 a/1 a/2 b/3 on disks of two files: disk1 a/1 a/2, disk2 b/3\n"
                   "  --order fewest largest files first, each onto the first disk it fits:\n"
                   "                 fewer disks; a folder may be spread over more of them:\n"
                   "                 60 50 40 30 MB files, 100 MB disks: 60+40, 50+30\n"
                   "  --order folders\n"
                   "                 a folder that fits a disk stays on one, largest first;\n"
                   "                 one larger is spread: its own files, then its subfolders\n"
                   "                 each in turn: albums of 300, 500 and 200 MB on 700 MB\n"
                   "                 disks: disk1 500+200, disk2 300, no album on two disks\n"
                   "  --empty-folders\n"
                   "                 make the folders of SRC that hold nothing too, each on the\n"
                   "                 disk open when the walk meets it (keep) or on the first\n"
                   "                 disk of its parent's files\n"
                   "  --add          grow an earlier split: place only the files no disk folder\n"
                   "                 of DST holds yet, on new disks numbered on; the disks\n"
                   "                 there are left as they are\n"
                   "  --fill-last    with --add: fill the last disk's free room first\n"
                   "  --plan         show the disks that split would make, and make nothing\n"
                   "  -n, --dry-run  the same as --plan\n"
                   "  --json         with --plan: the plan as JSON, with every disk's files\n"
                   "  --path-lists DIR  with --plan: DIR/DISK.list for each disk, its files as\n"
                   "                 the graft points of a path list for genisoimage or\n"
                   "                 xorriso, to master a disc from the source itself\n"
                   "  -y, --yes      answer yes to the question\n"
                   "  --no           answer no to the question\n"
                   "  -q, --quiet    nothing but alerts and questions\n"
                   "  -v, --verbose  a line for each link made (with --plan: that it would make)\n"
                   "  --continue     finish the disks of a run that stopped: the links it made\n"
                   "                 are kept, a name taken by anything else is refused\n"
                   "  -j, --jobs N   link in N threads once every file's disk is chosen (1 to\n"
                   "                 256; by default one for each processor, at most 8, and\n"
                   "                 on Windows 1)\n"
                   "  -h, --help     this text\n"
                   "\n"
                   "Ctrl-C (SIGINT), SIGTERM or SIGHUP stops the split after the step in hand.\n"
                   "\n"
                   "Example: tessaline split --plan ~/photos /srv/dvd --size dvd\n"
                   "         tessaline split --yes ~/photos /srv/dvd --size dvd\n";
        case Command::kClean:
            // The synopsis puts --exclude inside --dry-run because ParseCommandLine refuses the
            // filters of a clean that really deletes.
            return "Usage: tessaline clean [--yes|--no] [--quiet] [--verbose] [--force]\n"
                   "                       [--dry-run [--exclude PATTERN]...] [--jobs N] DST\n"
                   "\n"
                   "Deletes everything inside DST after a question; DST itself stays. A link\n"
                   "inside it is removed as the link it is, never followed. The root folder of\n"
                   "a drive is refused. A file whose data has no other link is nobody's copy:\n"
                   "the clean stops before it, having deleted only files linked elsewhere too.\n"
                   "\n"
                   "  -y, --yes      answer yes to the question\n"
                   "  --no           answer no to the question\n"
                   "  -q, --quiet    nothing but alerts and questions\n"
                   "  -v, --verbose  a line for each file and folder deleted\n"
                   "  -n, --dry-run  delete nothing and ask nothing: count what would go\n"
                   "  --force        delete files whose data has no other link too\n"
                   "  -j, --jobs N   work in N threads, each taking a folder at a time (1 to\n"
                   "                 256; by default one for each processor, at most 8, and\n"
                   "                 on Windows 1)\n"
                   "  -h, --help     this text\n"
                   "\n"
                   "Ctrl-C (SIGINT), SIGTERM or SIGHUP stops the clean after the step in hand.\n"
                   "\n"
                   "Example: tessaline clean --yes /srv/dvd\n";
        case Command::kVerify:
            // The option column is wider here than in the other commands, but the help line begins
            // the same way, so UsageText still finds it.
            return "Usage: tessaline verify [--quiet] [--jobs N] [--layout copy|split]\n"
                   "                        [--size SIZE [--image iso|none]] [--empty-folders]\n"
                   "                        [RULES] SRC DST\n"
                   "\n"
                   "Checks that every file below DST is a hard link of its source below SRC, as\n"
                   "copy lays it out (DST/path) or split does (DST/diskN/path), and that no\n"
                   "source file is missing. For a copy every folder counts too; for a split each\n"
                   "disk folder must hold a file, and nothing else may stand beside them. Prints\n"
                   "each difference; exits with 1 when there is any.\n"
                   "\n"
                   "  --layout copy|split  what DST should be; without it, a split when DST\n"
                   "                       holds a disk folder that SRC does not\n"
                   "  --size SIZE          each disk of a split holds no more than SIZE, in\n"
                   "                       2048-byte blocks (as split takes it), and by\n"
                   "                       image no larger image (--image as split has it)\n"
                   "  --empty-folders      a split holds SRC's folders that hold nothing\n"
                   "  -q, --quiet          nothing but alerts and questions\n"
                   "  -j, --jobs N         read in N threads (1 to 256; by default one for\n"
                   "                       each processor, at most 8, and on Windows 1)\n"
                   "  -h, --help           this text\n"
                   "\n"
                   "Example: tessaline verify ~/photos /srv/dvd\n";
        // Leaves the switch for the general text below, which also serves any value without a case
        // of its own.
        case Command::kNone:
            break;
    }
    // Has no help line of its own, so UsageText adds nothing to it. The numbers for signals are
    // the shell's 128 plus the signal: 2 for SIGINT gives 130, 15 for SIGTERM 143, 1 for SIGHUP
    // 129.
    return "Usage: tessaline COMMAND [OPTIONS] FOLDER...\n"
           "\n"
           "Lays out folder trees as hard links, without copying file data.\n"
           "\n"
           "  copy SRC DST               re-create the tree of SRC in the empty folder DST\n"
           "  split SRC DST --size SIZE  spread the files of SRC over disk folders in DST\n"
           "  clean DST                  delete everything inside DST\n"
           "  verify SRC DST             check that the files below DST are links of SRC's\n"
           "\n"
           "'tessaline help COMMAND' or 'tessaline COMMAND --help' tells the options of a\n"
           "command; 'tessaline --version' the version.\n"
           "Exit status: 0 done, 1 refused or failed, 2 bad arguments. Stopped by SIGINT,\n"
           "SIGTERM or SIGHUP, it ends by the signal (a shell shows 130, 143, 129).\n"
           "\n"
           "Example: tessaline split --plan ~/photos /srv/dvd --size dvd\n";
}

}  // namespace

// Joins the shared option texts a command takes and inserts them into its own text. The same
// conditions as in ParseOption are repeated here, so a change in who takes an option must be made
// in both.
std::string UsageText(Command command) {
    // The options of what goes, before the help line.
    const bool lists =
        command == Command::kCopy || command == Command::kSplit || command == Command::kVerify;
    std::string options;
    if (command != Command::kNone) options = kRuleUsage;
    if (command == Command::kClean)
        options += "                 (with --dry-run: what would stay)\n";
    // The line on nulls follows the rules and the list because it speaks of the files both of them
    // name.
    if (lists) options += std::string(kListUsage) + kNullUsage;
    if (command == Command::kVerify)
        options += "                 (the rules and list the layout was made with)\n";
    if (lists) options += kOneFileSystemUsage;
    if (command == Command::kCopy) options += kKeepGoingUsage;
    std::string usage = OwnUsage(command);
    // The search includes the two leading spaces, so it finds the start of the option's line and
    // not a "--help" within a sentence. The texts inserted there end in line breaks, and the help
    // line stays last among the options.
    const std::size_t help = usage.find("  -h, --help");
    // The general text has no such line and comes back unchanged; for kNone there are no options
    // to insert either.
    if (help != std::string::npos) usage.insert(help, options);
    return usage;
}

}  // namespace tessaline::cli
