// Names in the console's lines: every byte that could act on a terminal or start a line is
// escaped, and the escapes cannot be mistaken for the name's own characters.
#include "cli/ShownText.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tessaline::cli {
namespace {

struct EscapeCase {
    std::string text;
    std::string utf8Host;  // checkUtf8 and escapeBackslash, as on a POSIX host
    std::string windows;   // neither
};

void PrintTo(const EscapeCase& row, std::ostream* os) { *os << row.utf8Host; }

class EscapedTextTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapedTextTest, LeavesNoByteThatActsOnTheTerminal) {
    EXPECT_EQ(EscapedText(GetParam().text, true, true), GetParam().utf8Host);
    EXPECT_EQ(EscapedText(GetParam().text, false, false), GetParam().windows);
}

INSTANTIATE_TEST_SUITE_P(
    Names, EscapedTextTest,
    ::testing::Values(EscapeCase{"plain name.txt", "plain name.txt", "plain name.txt"},
                      EscapeCase{"", "", ""},
                      EscapeCase{"a\nb\rc\td\ae\bf\vg\fh", "a\\nb\\rc\\td\\ae\\bf\\vg\\fh",
                                 "a\\nb\\rc\\td\\ae\\bf\\vg\\fh"},
                      EscapeCase{"esc\033[31mRED", "esc\\033[31mRED", "esc\\033[31mRED"},
                      EscapeCase{std::string("\x01\x1f\x7f", 3), "\\001\\037\\177",
                                 "\\001\\037\\177"},
                      // A backslash of a name is escaped where it is no separator.
                      EscapeCase{"C:\\a\\n", "C:\\\\a\\\\n", "C:\\a\\n"},
                      // UTF-8 passes; C1 controls (U+009B starts a control sequence on some
                      // terminals) and bytes that are no UTF-8 do not where names are UTF-8.
                      EscapeCase{"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x93\xB7",
                                 "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x93\xB7",
                                 "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x93\xB7"},
                      EscapeCase{"\xC2\x9B"
                                 "2J",
                                 "\\302\\2332J",
                                 "\xC2\x9B"
                                 "2J"},
                      EscapeCase{"a\xFF", "a\\377", "a\xFF"},
                      // A lead byte cut short, an overlong slash, a surrogate, past U+10FFFF, a
                      // stray continuation byte.
                      EscapeCase{"\xE6\x97", "\\346\\227", "\xE6\x97"},
                      EscapeCase{"\xC0\xAF", "\\300\\257", "\xC0\xAF"},
                      EscapeCase{"\xED\xA0\x80", "\\355\\240\\200", "\xED\xA0\x80"},
                      EscapeCase{"\xF4\x90\x80\x80", "\\364\\220\\200\\200", "\xF4\x90\x80\x80"},
                      EscapeCase{"\x80z", "\\200z", "\x80z"}));

}  // namespace
}  // namespace tessaline::cli
