// The console program's arguments: what each accepted line means, and the sentence for each
// refused one.
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tessaline::cli {
namespace {

// The whole parsed line in one text, so that a row states everything it expects.
std::string Describe(const CommandLine& line) {
    // The enumerator's number picks the word, with no check of the range. The words must therefore
    // stand in the order of the enumerators, and a new command needs its word at the matching
    // place, or the rows would report the wrong command.
    static const char* const kCommands[] = {"none", "copy", "split", "clean", "verify"};
    // Indexed in the same way by the answer. The rows expect "ask" when neither --yes nor --no is
    // given, so this part is printed even for a line without options.
    static const char* const kAnswers[] = {"ask", "yes", "no"};
    std::ostringstream out;
    out << kCommands[static_cast<int>(line.command)];
    // Folders come out in the order they were stored, so swapping source and destination changes
    // the text. The brackets keep a folder apart from an option: "clean -- --yes" has to give
    // "[--yes] answer=ask", a folder of that name and no answer.
    for (const std::string& folder : line.folders) out << " [" << folder << "]";
    out << " answer=" << kAnswers[static_cast<int>(line.answer)];
    // The capacity is printed in bytes, not in the unit typed: --size 740 is 740 * 1048576 =
    // 775946240. Without the option nothing is printed, so such a row says nothing about the
    // capacity.
    if (line.sizeGiven) out << " size=" << line.capacity;
    if (line.image) out << " image";
    // Only the fewest order leaves a word. A row with --order=keep therefore reads the same as one
    // without --order, and this text cannot tell the remaining orders apart.
    if (line.order == SplitOrder::kFewest) out << " fewest";
    // The layout is read only when it was given, so a row without the word says that the option
    // was absent and nothing about the value the field then holds.
    if (line.layoutGiven) out << (line.layout == Layout::kCopy ? " layout=copy" : " layout=split");
    // Plan and dry-run are printed from separate flags because -n sets a different one by command:
    // "split -n" must show plan without dry-run, while "copy -n" must show dry-run without plan.
    if (line.plan) out << " plan";
    if (line.json) out << " json";
    if (line.quiet) out << " quiet";
    if (line.dryRun) out << " dry-run";
    if (line.verbose) out << " verbose";
    if (line.continues) out << " continue";
    if (line.help) out << " help";
    if (line.version) out << " version";
    for (const FilterArgument& filter : line.filters)
        out << (filter.include ? " +" : " -") << (filter.fromFile ? "from" : "") << "["
            << filter.value << "]";
    // An empty name stands for an option that was not given. A lone hyphen is a value like another
    // here and prints as files-from[-].
    if (!line.filesFrom.empty()) out << " files-from[" << line.filesFrom << "]";
    if (line.nullSeparated) out << " null";
    if (line.oneFileSystem) out << " one-file-system";
    if (line.keepGoing) out << " keep-going";
    return out.str();
}

// One line that must parse. The expected text follows the fixed order in which Describe prints,
// not the order typed: "clean a -qy" expects "answer=yes quiet" although q comes first.
struct AcceptedLine {
    // The arguments start with the command or an option; the program's own name is not among them.
    std::vector<std::string> arguments;
    std::string meaning;
};

// Brackets around each argument keep empty ones and blanks visible in a failure message: {"clean",
// ""} becomes "[clean] []". An empty list gives an empty text.
std::string Joined(const std::vector<std::string>& arguments) {
    std::string text;
    // The text is empty only before the first argument, since each pass adds at least two
    // brackets. That decides whether a separating blank is needed.
    for (const std::string& argument : arguments)
        text += (text.empty() ? "[" : " [") + argument + "]";
    return text;
}

// GoogleTest finds this function through the namespace of its argument, so it must stay beside the
// type. Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const AcceptedLine& row, std::ostream* os) { *os << Joined(row.arguments); }

class CommandLineAccepted : public ::testing::TestWithParam<AcceptedLine> {};

TEST_P(CommandLineAccepted, MeansWhatItSays) {
    CommandLine line;
    std::string error;
    // ASSERT ends the test here, so a line left half filled by a refusal is not described. The
    // parser's own sentence is printed with the failure.
    ASSERT_TRUE(ParseCommandLine(GetParam().arguments, line, error)) << error;
    EXPECT_EQ(Describe(line), GetParam().meaning);
}

// GoogleTest numbers the rows by position, so a row put in the middle renames those after it. Some
// rows fix where parsing stops: "--version copy a" expects no command and no folder, while "split
// a --version" keeps both. Others fix what counts as a value: "--exclude -x" takes -x as the
// pattern, not as the option, and after "--" even --version is a folder.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineAccepted,
    ::testing::Values(
        AcceptedLine{{"copy", "a", "b"}, "copy [a] [b] answer=ask"},
        AcceptedLine{{"copy", "--yes", "a", "b", "-y"}, "copy [a] [b] answer=yes"},
        AcceptedLine{{"copy", "a", "--no", "b"}, "copy [a] [b] answer=no"},
        AcceptedLine{{"copy", "-", "b", "-q"}, "copy [-] [b] answer=ask quiet"},
        // Short options combine, in any order.
        AcceptedLine{{"copy", "-yq", "a", "b"}, "copy [a] [b] answer=yes quiet"},
        AcceptedLine{{"clean", "a", "-qy"}, "clean [a] answer=yes quiet"},
        AcceptedLine{{"split", "s", "d", "--size", "740"},
                     "split [s] [d] answer=ask size=775946240"},
        AcceptedLine{{"split", "s", "d", "--size=cd", "--order", "fewest", "--plan", "--json"},
                     "split [s] [d] answer=ask size=737280000 image fewest plan json"},
        AcceptedLine{{"split", "s", "d", "--order=keep", "--size", "80"},
                     "split [s] [d] answer=ask size=83886080"},
        // A dry run of split is its plan.
        AcceptedLine{{"split", "-n", "s", "d", "--size", "dvd"},
                     "split [s] [d] answer=ask size=4700372992 image plan"},
        AcceptedLine{{"split", "--dry-run", "--json", "-q", "s", "d", "--size", "4G"},
                     "split [s] [d] answer=ask size=4294967296 plan json quiet"},
        AcceptedLine{{"split", "-qn", "s", "d", "--size", "80"},
                     "split [s] [d] answer=ask size=83886080 plan quiet"},
        // Copy and clean have dry runs of their own; -v and --continue combine with them.
        AcceptedLine{{"copy", "-nv", "a", "b"}, "copy [a] [b] answer=ask dry-run verbose"},
        AcceptedLine{{"copy", "--dry-run", "--continue", "a", "b"},
                     "copy [a] [b] answer=ask dry-run continue"},
        AcceptedLine{{"clean", "-yvq", "a"}, "clean [a] answer=yes quiet verbose"},
        AcceptedLine{{"clean", "a", "--verbose", "-n"}, "clean [a] answer=ask dry-run verbose"},
        AcceptedLine{{"split", "-yv", "--continue", "s", "d", "--size", "80"},
                     "split [s] [d] answer=yes size=83886080 verbose continue"},
        AcceptedLine{{"split", "-nv", "s", "d", "--size", "80"},
                     "split [s] [d] answer=ask size=83886080 plan verbose"},
        AcceptedLine{{"clean", "--", "--yes"}, "clean [--yes] answer=ask"},
        AcceptedLine{{"clean", "--no", "--", "-n"}, "clean [-n] answer=no"},
        AcceptedLine{{"verify", "a", "b", "--quiet"}, "verify [a] [b] answer=ask quiet"},
        AcceptedLine{{"verify", "a", "b", "--layout", "split", "--size", "cd"},
                     "verify [a] [b] answer=ask size=737280000 image layout=split"},
        // A medium or sectors count each disk as its image, a number as its files unless asked.
        AcceptedLine{{"split", "s", "d", "--size", "360000s"},
                     "split [s] [d] answer=ask size=737280000 image"},
        AcceptedLine{{"split", "s", "d", "--size", "700M", "--image", "iso"},
                     "split [s] [d] answer=ask size=734003200 image"},
        AcceptedLine{{"split", "s", "d", "--size=cd", "--image=none"},
                     "split [s] [d] answer=ask size=737280000"},
        AcceptedLine{{"verify", "--layout=copy", "a", "b"},
                     "verify [a] [b] answer=ask layout=copy"},
        // --help and --version stand for the whole command, whatever else is missing.
        AcceptedLine{{"split", "--help"}, "split answer=ask help"},
        AcceptedLine{{"--help"}, "none answer=ask help"},
        AcceptedLine{{"help"}, "none answer=ask help"},
        AcceptedLine{{"help", "split"}, "split answer=ask help"},
        AcceptedLine{{"--help", "clean"}, "clean answer=ask help"},
        AcceptedLine{{"copy", "-hy"}, "copy answer=yes help"},
        AcceptedLine{{"--version"}, "none answer=ask version"},
        AcceptedLine{{"--version", "copy", "a"}, "none answer=ask version"},
        AcceptedLine{{"split", "a", "--version"}, "split [a] answer=ask version"},
        AcceptedLine{{"verify", "--", "--version", "b"}, "verify [--version] [b] answer=ask"},
        // Rules keep their order, whichever option gives them.
        AcceptedLine{{"copy", "--include=*/", "a", "--exclude-from", "f", "--exclude", "*", "b"},
                     "copy [a] [b] answer=ask +[*/] -from[f] -[*]"},
        AcceptedLine{{"split", "--include-from=-", "-x", "s", "d", "--size", "80", "--plan"},
                     "split [s] [d] answer=ask size=83886080 plan +from[-] one-file-system"},
        AcceptedLine{{"verify", "--exclude", "-x", "a", "b"}, "verify [a] [b] answer=ask -[-x]"},
        AcceptedLine{{"copy", "-yx", "--keep-going", "a", "b"},
                     "copy [a] [b] answer=yes one-file-system keep-going"},
        AcceptedLine{{"verify", "--files-from=-", "-0", "a", "b"},
                     "verify [a] [b] answer=ask files-from[-] null"},
        AcceptedLine{{"clean", "-n", "--exclude", "keep/", "a"},
                     "clean [a] answer=ask dry-run -[keep/]"}));

// One line that must be refused, with the full sentence expected. The comparison is exact, so a
// change of wording in the parser has to be made here too.
struct RefusedLine {
    std::vector<std::string> arguments;
    std::string error;
};

void PrintTo(const RefusedLine& row, std::ostream* os) { *os << Joined(row.arguments); }

class CommandLineRefused : public ::testing::TestWithParam<RefusedLine> {};

TEST_P(CommandLineRefused, SaysWhy) {
    CommandLine line;
    std::string error;
    // EXPECT lets the test go on, so when a line is wrongly accepted the sentence is still
    // compared and both failures show. What the refused line holds afterwards is not checked.
    EXPECT_FALSE(ParseCommandLine(GetParam().arguments, line, error));
    EXPECT_EQ(error, GetParam().error);
}

// Combined short options are judged letter by letter: in "copy -yes" the y passes and e is
// refused, named with its group, while "verify -qy" names only -y, a known option which that
// command does not take. With "split -nv --json" the -n already counts as the plan that --json
// needs, so the sentence is about --verbose instead.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineRefused,
    ::testing::Values(
        RefusedLine{{}, "no command given"},
        RefusedLine{{"move", "a", "b"}, "unknown command move"},
        RefusedLine{{"COPY", "a", "b"}, "unknown command COPY"},
        RefusedLine{{"help", "move"}, "unknown command move"},
        RefusedLine{{"help", "copy", "split"}, "help takes one command at most"},
        RefusedLine{{"copy", "a"}, "copy takes SRC DST, too few folders"},
        RefusedLine{{"copy", "a", "b", "c"}, "copy takes SRC DST, too many folders"},
        RefusedLine{{"clean"}, "clean takes DST, too few folders"},
        RefusedLine{{"clean", "a", "b"}, "clean takes DST, too many folders"},
        RefusedLine{{"verify", "a"}, "verify takes SRC DST, too few folders"},
        RefusedLine{{"split", "a", "b"}, "split needs --size SIZE"},
        RefusedLine{{"copy", "a", "b", "--exclude"}, "--exclude needs a pattern"},
        RefusedLine{{"copy", "a", "b", "--include-from"},
                    "--include-from needs a file of patterns"},
        RefusedLine{{"copy", "a", "b", "--exclude="}, "--exclude \"\": the pattern names nothing"},
        RefusedLine{{"copy", "a", "b", "--include", "/"},
                    "--include \"/\": the pattern names nothing"},
        RefusedLine{{"clean", "a", "--exclude", "x"},
                    "clean takes --exclude and --include only with --dry-run"},
        RefusedLine{{"clean", "-x", "a"}, "clean does not take -x"},
        RefusedLine{{"clean", "-n", "--files-from", "f", "a"}, "clean does not take --files-from"},
        RefusedLine{{"copy", "--files-from", "f", "a", "b", "--files-from=g"},
                    "option --files-from given more than once"},
        RefusedLine{{"copy", "a", "b", "--files-from"}, "--files-from needs a file of paths"},
        RefusedLine{{"split", "--keep-going", "a", "b", "--size", "80"},
                    "split does not take --keep-going"},
        RefusedLine{{"split", "a", "b", "--size"}, "--size needs a disk size"},
        // The size is checked here, before the run could ask or make anything.
        RefusedLine{{"split", "a", "b", "--size", "79"}, "--size 79 is less than 80 MiB"},
        RefusedLine{{"split", "a", "b", "--size", "80", "--size", "90"},
                    "option --size given more than once"},
        RefusedLine{{"split", "a", "b", "--size", "80", "--order=keep", "--order=keep"},
                    "option --order given more than once"},
        RefusedLine{{"split", "a", "b", "--size", "740", "--order", "best"},
                    "--order takes keep, fewest or folders, not \"best\""},
        RefusedLine{{"split", "a", "b", "--size", "740", "--order"},
                    "--order needs keep, fewest or folders"},
        // An empty variable in a script names no folder.
        RefusedLine{{"clean", ""}, "DST is an empty name"},
        RefusedLine{{"copy", "a", ""}, "DST is an empty name"},
        RefusedLine{{"verify", "", "b"}, "SRC is an empty name"},
        RefusedLine{{"split", "a", "b", "--size", "740", "--json"}, "--json goes with --plan"},
        RefusedLine{{"copy", "--yes", "--no", "a", "b"}, "--yes and --no cannot both be given"},
        RefusedLine{{"clean", "--no", "a", "-y"}, "--yes and --no cannot both be given"},
        RefusedLine{{"verify", "-n", "a", "b"}, "verify does not take -n"},
        RefusedLine{{"verify", "-v", "a", "b"}, "verify does not take -v"},
        RefusedLine{{"clean", "--continue", "a"}, "clean does not take --continue"},
        RefusedLine{{"verify", "--continue", "a", "b"}, "verify does not take --continue"},
        RefusedLine{{"split", "-nv", "--json", "a", "b", "--size", "80"},
                    "--json and --verbose cannot both be given"},
        RefusedLine{{"copy", "-nz", "a", "b"}, "unknown option -z in -nz"},
        RefusedLine{{"verify", "--yes", "a", "b"}, "verify does not take --yes"},
        RefusedLine{{"verify", "-qy", "a", "b"}, "verify does not take -y"},
        RefusedLine{{"copy", "--size", "740", "a", "b"}, "copy does not take --size"},
        RefusedLine{{"verify", "a", "b", "--layout", "disks"},
                    "--layout takes copy or split, not \"disks\""},
        RefusedLine{{"verify", "a", "b", "--layout"}, "--layout needs copy or split"},
        RefusedLine{{"split", "a", "b", "--size", "cd", "--fill-last"},
                    "--fill-last goes with --add"},
        RefusedLine{{"split", "a", "b", "--size", "cd", "--add", "--continue"},
                    "--continue cannot be given with --add"},
        RefusedLine{{"copy", "--add", "a", "b"}, "copy does not take --add"},
        RefusedLine{{"verify", "a", "b", "--layout=copy", "--layout=copy"},
                    "option --layout given more than once"},
        RefusedLine{{"split", "a", "b", "--size", "80", "--layout", "split"},
                    "split does not take --layout"},
        RefusedLine{{"clean", "--plan", "a"}, "clean does not take --plan"},
        RefusedLine{{"copy", "--force", "a", "b"}, "copy does not take --force"},
        RefusedLine{{"split", "a", "b", "--size", "cd", "--image", "udf"},
                    "--image takes iso or none"},
        RefusedLine{{"split", "a", "b", "--size", "cd", "--image=iso", "--image", "none"},
                    "option --image given more than once"},
        RefusedLine{{"copy", "--image", "iso", "a", "b"}, "copy does not take --image"},
        RefusedLine{{"copy", "-z", "a", "b"}, "unknown option -z"},
        RefusedLine{{"copy", "-yes", "a", "b"}, "unknown option -e in -yes"}));

// One text for --size with its outcome. Zero is free to mark a refusal because the smallest size
// accepted in the rows is 2048 bytes. The error is compared only for refused rows, so accepted
// ones leave it empty.
struct SizeCase {
    std::string text;
    std::uint64_t bytes;  // 0: refused with error
    std::string error;
};

// The brackets show where the text begins and ends, which matters for rows such as the empty text
// and " 80" with its leading blank.
void PrintTo(const SizeCase& row, std::ostream* os) { *os << "[" << row.text << "]"; }

class DiskSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DiskSizeTest, IsExactInBytesOrSaysWhy) {
    // A starting value that no row expects as a size. It shows both that an accepted size was
    // written and that a refused one left the variable alone.
    std::uint64_t bytes = 7;
    std::string error;
    const bool parsed = ParseDiskSize(GetParam().text, bytes, error);
    if (GetParam().bytes != 0) {
        ASSERT_TRUE(parsed) << error;
        EXPECT_EQ(bytes, GetParam().bytes);
    } else {
        EXPECT_FALSE(parsed);
        EXPECT_EQ(bytes, 7u) << "a refused size left its bytes";
        EXPECT_EQ(error, GetParam().error);
    }
}

// Builds the row for a text that cannot be read as a size. Texts that can be read but lie out of
// range have shorter sentences of their own: "80.5" belongs here, since a decimal needs a unit,
// but "0.5K" is 512 bytes and is refused as too small.
SizeCase NotASize(const std::string& text) {
    return {text, 0,
            "--size takes MiB (80 to 500000), a number with a unit or a media name (cd, dvd, "
            "dvd-dl, bd, bd-dl), not \"" +
                text + "\""};
}

// A bare number must be 80 to 500000 MiB; with a unit the lower limit is 2048 bytes and the upper
// one stays 500000 * 1048576 = 524288000000. That equals 256000000 sectors, so 256000001s is the
// first count refused. The number of 23 digits exceeds 64 bits and must still be called too large,
// not wrap round. For 4.7G the product is 5046586572.8, rounded down to 5046586572.
INSTANTIATE_TEST_SUITE_P(
    Sizes, DiskSizeTest,
    ::testing::Values(
        // MiB, as the dialog takes them.
        SizeCase{"80", 83886080, ""}, SizeCase{"500000", 524288000000, ""},
        SizeCase{"0", 0, "--size 0 is less than 80 MiB"},
        SizeCase{"79", 0, "--size 79 is less than 80 MiB"},
        SizeCase{"500001", 0, "--size 500001 is more than 500000 MiB"},
        SizeCase{"99999999999999999999999", 0,
                 "--size 99999999999999999999999 is more than 500000 MiB"},
        // The media by their sectors of 2048 bytes.
        SizeCase{"cd", 360000ull * 2048, ""}, SizeCase{"dvd", 2295104ull * 2048, ""},
        SizeCase{"dvd-dl", 4173824ull * 2048, ""}, SizeCase{"bd", 12219392ull * 2048, ""},
        SizeCase{"bd-dl", 24438784ull * 2048, ""}, SizeCase{"DVD-DL", 4173824ull * 2048, ""},
        // Units: binary with or without "iB", decimal with "B".
        SizeCase{"2048B", 2048, ""}, SizeCase{"2K", 2048, ""}, SizeCase{"3kib", 3072, ""},
        SizeCase{"25kB", 25000, ""}, SizeCase{"700M", 734003200, ""},
        SizeCase{"700MiB", 734003200, ""}, SizeCase{"700MB", 700000000, ""},
        SizeCase{"4G", 4294967296, ""}, SizeCase{"4GiB", 4294967296, ""},
        SizeCase{"4GB", 4000000000, ""}, SizeCase{"400G", 429496729600, ""},
        SizeCase{"1T", 0, "--size 1T is more than 500000 MiB"},
        SizeCase{"524288000000B", 524288000000, ""},
        SizeCase{"524288000001B", 0, "--size 524288000001B is more than 500000 MiB"},
        SizeCase{"489T", 0, "--size 489T is more than 500000 MiB"},
        SizeCase{"2047B", 0, "--size 2047B is less than 2048 bytes"},
        SizeCase{"1K", 0, "--size 1K is less than 2048 bytes"},
        SizeCase{"0M", 0, "--size 0M is less than 2048 bytes"}, NotASize("abc"), NotASize("-5"),
        NotASize("80abc"), NotASize(""), NotASize("740 (CD)"), NotASize(" 80"), NotASize("80 M"),
        NotASize("80.5"), NotASize("M"), NotASize("4Gi"),
        // Sectors of 2048 bytes, and decimals with a unit, rounded down to a byte.
        SizeCase{"2295104s", 2295104ull * 2048, ""}, SizeCase{"1S", 2048, ""},
        SizeCase{"0s", 0, "--size 0s is less than 2048 bytes"},
        SizeCase{"256000001s", 0, "--size 256000001s is more than 500000 MiB"},
        SizeCase{"4.7G", 5046586572, ""}, SizeCase{"4.7GB", 4700000000, ""},
        SizeCase{"0.5K", 0, "--size 0.5K is less than 2048 bytes"}, SizeCase{"2.0K", 2048, ""},
        SizeCase{"1.000000001T", 0, "--size 1.000000001T is more than 500000 MiB"},
        SizeCase{"488.28125G", 524288000000, ""}, NotASize("4.7"), NotASize("4.s"),
        NotASize("2.5s"), NotASize(".5G"), NotASize("4.7.1G")));

// The usage shown after a refusal is the refused command's own, with an example of it.
TEST(CommandLineUsage, NamesTheCommand) {
    // The starts serve twice: as the expected beginning of the usage and as the source of the
    // command's name for the example. The blank after each name makes the whole word match.
    for (const auto& [command, start] : std::vector<std::pair<Command, std::string>>{
             {Command::kNone, "Usage: tessaline COMMAND"},
             {Command::kCopy, "Usage: tessaline copy "},
             {Command::kSplit, "Usage: tessaline split "},
             {Command::kClean, "Usage: tessaline clean "},
             {Command::kVerify, "Usage: tessaline verify "}}) {
        const std::string usage = UsageText(command);
        // Compares only the first characters. A usage shorter than the start gives a nonzero
        // result, so it fails the check without throwing.
        EXPECT_EQ(usage.compare(0, start.size(), start), 0) << usage;
        EXPECT_EQ(usage.back(), '\n');
        // "Usage: tessaline " is 17 characters long, so substr(17) leaves "copy " from the copy
        // row. A change to that prefix must change the number too. The general usage would leave
        // COMMAND, so its example is expected to use split. The leading newline requires the
        // example to begin a line.
        const std::string example =
            "\nExample: tessaline " +
            (command == Command::kNone ? std::string("split") : start.substr(17));
        EXPECT_NE(usage.find(example), std::string::npos) << usage;
    }
}

}  // namespace
}  // namespace tessaline::cli
