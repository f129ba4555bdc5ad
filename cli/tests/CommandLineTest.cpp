// The console program's arguments: what each accepted line means, and the sentence for each
// refused one.
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tessaline::cli {
namespace {

// The whole parsed line in one text, so that a row states everything it expects.
std::string Describe(const CommandLine& line) {
    static const char* const kCommands[] = {"none", "copy", "split", "clean", "verify"};
    static const char* const kAnswers[] = {"ask", "yes", "no"};
    std::ostringstream out;
    out << kCommands[static_cast<int>(line.command)];
    for (const std::string& folder : line.folders) out << " [" << folder << "]";
    out << " answer=" << kAnswers[static_cast<int>(line.answer)];
    if (line.sizeGiven) out << " size=[" << line.sizeText << "]";
    if (line.order == SplitOrder::kFewest) out << " fewest";
    if (line.plan) out << " plan";
    if (line.json) out << " json";
    if (line.quiet) out << " quiet";
    if (line.help) out << " help";
    if (line.version) out << " version";
    return out.str();
}

struct AcceptedLine {
    std::vector<std::string> arguments;
    std::string meaning;
};

std::string Joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments)
        text += (text.empty() ? "[" : " [") + argument + "]";
    return text;
}

void PrintTo(const AcceptedLine& row, std::ostream* os) { *os << Joined(row.arguments); }

class CommandLineAccepted : public ::testing::TestWithParam<AcceptedLine> {};

TEST_P(CommandLineAccepted, MeansWhatItSays) {
    CommandLine line;
    std::string error;
    ASSERT_TRUE(ParseCommandLine(GetParam().arguments, line, error)) << error;
    EXPECT_EQ(Describe(line), GetParam().meaning);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineAccepted,
    ::testing::Values(
        AcceptedLine{{"copy", "a", "b"}, "copy [a] [b] answer=ask"},
        AcceptedLine{{"copy", "--yes", "a", "b", "-y"}, "copy [a] [b] answer=yes"},
        AcceptedLine{{"copy", "a", "-n", "b"}, "copy [a] [b] answer=no"},
        AcceptedLine{{"copy", "-", "b", "-q"}, "copy [-] [b] answer=ask quiet"},
        AcceptedLine{{"split", "s", "d", "--size", "740"}, "split [s] [d] answer=ask size=[740]"},
        AcceptedLine{{"split", "--size", "740 (CD)", "s", "d"},
                     "split [s] [d] answer=ask size=[740 (CD)]"},
        AcceptedLine{{"split", "s", "d", "--size=4400", "--order", "fewest", "--plan", "--json"},
                     "split [s] [d] answer=ask size=[4400] fewest plan json"},
        AcceptedLine{{"split", "s", "d", "--size", "80", "--order=fewest", "--order=keep"},
                     "split [s] [d] answer=ask size=[80]"},
        // A size that is no number is for the Split command's own check and alert.
        AcceptedLine{{"split", "s", "d", "--size", "lots"}, "split [s] [d] answer=ask size=[lots]"},
        AcceptedLine{{"clean", "--", "--yes"}, "clean [--yes] answer=ask"},
        AcceptedLine{{"clean", "--no", "--", "-n"}, "clean [-n] answer=no"},
        AcceptedLine{{"clean", ""}, "clean [] answer=ask"},
        AcceptedLine{{"verify", "a", "b", "--quiet"}, "verify [a] [b] answer=ask quiet"},
        // --help stands for the whole command, whatever else is missing.
        AcceptedLine{{"split", "--help"}, "split answer=ask help"},
        AcceptedLine{{"--help"}, "none answer=ask help"},
        AcceptedLine{{"help"}, "none answer=ask help"},
        AcceptedLine{{"--version"}, "none answer=ask version"}));

struct RefusedLine {
    std::vector<std::string> arguments;
    std::string error;
};

void PrintTo(const RefusedLine& row, std::ostream* os) { *os << Joined(row.arguments); }

class CommandLineRefused : public ::testing::TestWithParam<RefusedLine> {};

TEST_P(CommandLineRefused, SaysWhy) {
    CommandLine line;
    std::string error;
    EXPECT_FALSE(ParseCommandLine(GetParam().arguments, line, error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineRefused,
    ::testing::Values(
        RefusedLine{{}, "no command given"},
        RefusedLine{{"move", "a", "b"}, "unknown command move"},
        RefusedLine{{"COPY", "a", "b"}, "unknown command COPY"},
        RefusedLine{{"copy", "a"}, "copy takes SRC DST, too few folders"},
        RefusedLine{{"copy", "a", "b", "c"}, "copy takes SRC DST, too many folders"},
        RefusedLine{{"clean"}, "clean takes DST, too few folders"},
        RefusedLine{{"clean", "a", "b"}, "clean takes DST, too many folders"},
        RefusedLine{{"verify", "a"}, "verify takes SRC DST, too few folders"},
        RefusedLine{{"split", "a", "b"}, "split needs --size MB"},
        RefusedLine{{"split", "a", "b", "--size"}, "--size needs a disk size in megabytes"},
        RefusedLine{{"split", "a", "b", "--size", "740", "--order", "best"},
                    "--order takes keep or fewest"},
        RefusedLine{{"split", "a", "b", "--size", "740", "--order"},
                    "--order takes keep or fewest"},
        RefusedLine{{"split", "a", "b", "--size", "740", "--json"}, "--json goes with --plan"},
        RefusedLine{{"copy", "--yes", "--no", "a", "b"}, "--yes and --no cannot both be given"},
        RefusedLine{{"clean", "-n", "a", "-y"}, "--yes and --no cannot both be given"},
        RefusedLine{{"verify", "--yes", "a", "b"}, "option --yes is not one of verify"},
        RefusedLine{{"copy", "--size", "740", "a", "b"}, "option --size is not one of copy"},
        RefusedLine{{"clean", "--plan", "a"}, "option --plan is not one of clean"},
        RefusedLine{{"copy", "--force", "a", "b"}, "unknown option --force"},
        RefusedLine{{"copy", "-yes", "a", "b"}, "unknown option -yes"},
        RefusedLine{{"--help", "copy"}, "--help takes nothing more"},
        RefusedLine{{"--version", "copy"}, "--version takes nothing more"}));

// The usage shown after a refusal is the refused command's own.
TEST(CommandLineUsage, NamesTheCommand) {
    for (const auto& [command, start] : std::vector<std::pair<Command, std::string>>{
             {Command::kNone, "Usage: tessaline COMMAND"},
             {Command::kCopy, "Usage: tessaline copy "},
             {Command::kSplit, "Usage: tessaline split "},
             {Command::kClean, "Usage: tessaline clean "},
             {Command::kVerify, "Usage: tessaline verify "}}) {
        const std::string usage = UsageText(command);
        EXPECT_EQ(usage.compare(0, start.size(), start), 0) << usage;
        EXPECT_EQ(usage.back(), '\n');
    }
}

}  // namespace
}  // namespace tessaline::cli
