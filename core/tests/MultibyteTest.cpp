// Whole-character stepping: a byte inside a multibyte character is never a separator.
#include <gtest/gtest.h>

#include <iterator>

#include "core/FolderPair.h"
#include "core/Multibyte.h"
#include "core/PathRules.h"
#include "tests/support/CodePageRun.h"

namespace tessaline::testing {
namespace {

using Pieces = std::vector<std::string>;

TEST(Multibyte, SplitsAtWholeSeparatorsKeepingEmptyPieces) {
    EXPECT_EQ(SplitAtCharacter("740 (CD)|4400 (DVD5)", '|'), (Pieces{"740 (CD)", "4400 (DVD5)"}));
    EXPECT_EQ(SplitAtCharacter("a||b|", '|'), (Pieces{"a", "", "b", ""}));
    EXPECT_EQ(SplitAtCharacter("", '|'), (Pieces{""}));
    EXPECT_EQ(SplitAtCharacter("C:\\a\\b", '\\'), (Pieces{"C:", "a", "b"}));
}

TEST(Multibyte, EndsWithWholeCharacters) {
    EXPECT_TRUE(EndsWithCharacter("C:\\", '\\'));
    EXPECT_FALSE(EndsWithCharacter("C:", '\\'));
    EXPECT_FALSE(EndsWithCharacter("", '\\'));
    EXPECT_EQ(LastCharacter(""), std::string::npos);
    EXPECT_EQ(LastCharacter("ab"), 1u);
}

TEST(Multibyte, ComparesIgnoringTheCaseOfLetters) {
    EXPECT_TRUE(EqualIgnoringCase("C:\\Data", "c:\\DATA"));
    EXPECT_TRUE(EqualIgnoringCase("ntfs", "NTFS"));
    EXPECT_FALSE(EqualIgnoringCase("NTFS", "NTFS "));
    EXPECT_FALSE(EqualIgnoringCase("FAT32", "NTFS"));
    EXPECT_LT(CompareIgnoringCase("abc", "ABD"), 0);
    EXPECT_GT(CompareIgnoringCase("abcd", "ABC"), 0);
    EXPECT_EQ(CompareIgnoringCase("", ""), 0);
    // '[' lies between the upper and the lower letters: it must not fold into either.
    EXPECT_FALSE(EqualIgnoringCase("[", "{"));
    EXPECT_FALSE(EqualIgnoringCase("@", "`"));
    EXPECT_TRUE(StartsWithIgnoringCase("c:\\data\\copy\\", "C:\\Data\\"));
    EXPECT_FALSE(StartsWithIgnoringCase("C:\\Dat", "C:\\Data\\"));
}

TEST(Multibyte, FindsWholeCharacters) {
    EXPECT_EQ(FindCharacters("740 (CD)", " ("), 3u);
    EXPECT_EQ(FindCharacters("4400(DVD5)", " ("), std::string::npos);
    EXPECT_EQ(FindCharacters(" (x", " ("), 0u);
    EXPECT_EQ(FindCharacters("a (b (c", " ("), 1u);
    EXPECT_EQ(FindCharacters("", " ("), std::string::npos);
    EXPECT_EQ(FindCharacters("ab", "abc"), std::string::npos);
}

TEST(Multibyte, ComparesCharacterCodesCaseSensitively) {
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"B.txt", "_x", -1},     {"_x", "a.txt", -1},  {"a.txt", "b.txt", -1},
        {"file10", "file2", -1}, {"abc", "ab", 1},     {"", "a", -1},
        {"same", "same", 0},     {"\x7F", "\x80", -1}, {"\xFF", "z", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareCharacterCodes(c.a, c.b), c.order) << c.a << " against " << c.b;
        EXPECT_EQ(CompareCharacterCodes(c.b, c.a), -c.order) << c.b << " against " << c.a;
    }
}

// Greek, Japanese, accented Latin and an emoji: sequences of two, three and four bytes.
const std::string kAlpha = "\xCE\xB1";         // U+03B1
const std::string kSo = "\xE3\x82\xBD";        // U+30BD, katakana "so"
const std::string kEAcute = "\xC3\xA9";        // U+00E9
const std::string kGrin = "\xF0\x9F\x98\x80";  // U+1F600

TEST(Multibyte, Utf8CharactersAreSteppedWhole) {
    if (LegacyCodePageOfThisRun() != nullptr) GTEST_SKIP() << "this run is for a legacy code page";
    ASSERT_TRUE(CodePageIsUtf8()) << "the program's code page, UTF-8, is not in effect";
    EXPECT_EQ(CharacterLength(kEAcute + "x", 0), 2u);
    EXPECT_EQ(CharacterLength("\xE2\x82\xAC", 0), 3u);
    EXPECT_EQ(CharacterLength(kGrin, 0), 4u);
    // A sequence broken off early never swallows the ASCII byte after it.
    EXPECT_EQ(CharacterLength("\xE2\x82|", 0), 2u);
    EXPECT_EQ(SplitAtCharacter("\xC3|a", '|'), (Pieces{"\xC3", "a"}));
    EXPECT_EQ(CharacterLength("\xE2", 0), 1u);
    EXPECT_EQ(LastCharacter("a\xE2\x82\xAC"), 1u);
    EXPECT_EQ(LastCharacter("C:\\" + kGrin), 3u);
    EXPECT_TRUE(EqualIgnoringCase("C:\\Caf\xC3\xA9", "c:\\CAF\xC3\xA9"));
    EXPECT_FALSE(EqualIgnoringCase(kAlpha, kSo));
    EXPECT_LT(CompareIgnoringCase(kAlpha, kGrin), 0);
    // A prefix that ends inside a character of the text does not start it.
    EXPECT_FALSE(StartsWithIgnoringCase("C:\\" + kSo, "C:\\" + kSo.substr(0, 2)));
    EXPECT_TRUE(StartsWithIgnoringCase("c:\\" + kSo + "\\" + kGrin, "C:\\" + kSo + "\\"));
}

// Names of several scripts keep every byte through the path rules and the list cut.
TEST(Multibyte, Utf8NamesKeepTheirBytesInTheTextRules) {
    if (LegacyCodePageOfThisRun() != nullptr) GTEST_SKIP() << "this run is for a legacy code page";
    ASSERT_TRUE(CodePageIsUtf8()) << "the program's code page, UTF-8, is not in effect";
    const std::string folder = "C:\\" + kAlpha + kSo + "\\" + kEAcute + " " + kGrin;
    std::string typed = "  C:/" + kAlpha + kSo + "//" + kEAcute + " " + kGrin + "/ ";
    NormalizeFolderPath(typed);
    EXPECT_EQ(typed, folder);
    EXPECT_EQ(SplitAtCharacter(kSo + "|" + kGrin + "||" + kAlpha, '|'),
              (Pieces{kSo, kGrin, "", kAlpha}));
    EXPECT_EQ(SplitAtCharacter(folder, '\\'), (Pieces{"C:", kAlpha + kSo, kEAcute + " " + kGrin}));
    EXPECT_TRUE(IsFolderWithin(folder, folder + "\\" + kSo));
    EXPECT_TRUE(IsFolderWithin("C:\\" + kAlpha + kSo, folder));
    EXPECT_FALSE(IsFolderWithin(folder, folder + kSo));
    EXPECT_FALSE(IsFolderWithin("C:\\" + kAlpha, "C:\\" + kAlpha + kSo));
}

// In UTF-8 names follow the order of their code points, case-sensitively.
TEST(Multibyte, Utf8NamesCompareByCodePoints) {
    if (LegacyCodePageOfThisRun() != nullptr) GTEST_SKIP() << "this run is for a legacy code page";
    ASSERT_TRUE(CodePageIsUtf8()) << "the program's code page, UTF-8, is not in effect";
    // U+00C9 before U+00E9: capitals first, as in ASCII.
    const std::string ordered[] = {"z", "\xC3\x89", kEAcute, kAlpha, kSo, kGrin};
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_EQ(CompareCharacterCodes(ordered[i], ordered[i + 1]), -1) << i;
        EXPECT_EQ(CompareCharacterCodes(ordered[i + 1], ordered[i]), 1) << i;
    }
}

// In a double-byte code page the second byte of a character can be 0x5C, the backslash, or
// 0x7C, the bar: the cases where stepping by bytes corrupts a text.
TEST(Multibyte, ShiftJisTrailBytesAreNoSeparators) {
    if (!IsRunForCodePage("932")) GTEST_SKIP() << "this run is not the Shift-JIS one";
    ASSERT_TRUE(CodePageIsShiftJis()) << "this run was meant to use Shift-JIS";
    const std::string so = "\x83\x5C";  // katakana "so": its second byte is a backslash
    const std::string po = "\x83\x7C";  // katakana "po": its second byte is a bar

    struct Case {
        std::string typed;
        std::string normal;
    };
    const Case cases[] = {
        {"C:\\" + so, "C:\\" + so},
        {"C:\\" + so + "\\", "C:\\" + so},
        {"C:\\" + so + "\\x", "C:\\" + so + "\\x"},
        {"C:\\" + so + "/x/", "C:\\" + so + "\\x"},
        {"C:\\" + so + "\\\\\\x", "C:\\" + so + "\\x"},
    };
    for (const Case& c : cases) {
        std::string text = c.typed;
        NormalizeFolderPath(text);
        EXPECT_EQ(text, c.normal);
    }

    EXPECT_EQ(SplitAtCharacter(po + "|" + so + "|", '|'), (Pieces{po, so, ""}));
    EXPECT_EQ(SplitAtCharacter("C:\\" + so + "\\b", '\\'), (Pieces{"C:", so, "b"}));
    EXPECT_FALSE(EndsWithCharacter("C:\\" + so, '\\'));
    EXPECT_EQ(CharacterLength(so + "\\", 0), 2u);
    // The trail byte 0x41 is no letter A: "\x83\x41" and "\x83\x61" are two katakana.
    EXPECT_FALSE(EqualIgnoringCase("\x83\x41", "\x83\x61"));
    EXPECT_TRUE(EqualIgnoringCase("C:\\DATA\\" + so, "c:\\data\\" + so));
    EXPECT_TRUE(IsFolderWithin("C:\\" + so, "C:\\" + so + "\\x"));
    // Read by bytes, this outer text ends in a backslash and is a prefix of the inner one; read
    // by characters it is the folder <so>, which holds no <so>x.
    EXPECT_FALSE(IsFolderWithin("C:\\" + so.substr(0, 1) + "\\", "C:\\" + so + "x"));
    EXPECT_FALSE(IsFolderWithin("C:\\" + so, "C:\\" + so + "x"));

    // Found only where a whole backslash stands, never in the second byte of so.
    EXPECT_EQ(FindCharacters(so + "\\", "\\"), 2u);
    EXPECT_EQ(FindCharacters(so, "\\"), std::string::npos);
    // A two-byte character is one unit: after every single-byte character, half-width katakana
    // (0xB1) included, which a comparison of bytes would put after it.
    EXPECT_EQ(CompareCharacterCodes("\xB1", "\x82\xA0"), -1);
    EXPECT_EQ(CompareCharacterCodes(so, "\xDF"), 1);
    EXPECT_EQ(CompareCharacterCodes(so, so), 0);
}

}  // namespace
}  // namespace tessaline::testing
