// The shell's text and layout rules: log text, status line, application title, icon centring.
#include "app/ShellText.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/CodePageRun.h"

namespace tessaline::testing {
namespace {

TEST(AppendedLogTextTest, PutsTheSeparatorInFrontOfEachLine) {
    struct Case {
        std::string log;
        const char* line;
        std::string expected;
    };
    const Case cases[] = {
        {"", "", "\r\n"},
        {"", nullptr, "\r\n"},
        {"\r\n", "A", "\r\n\r\nA"},
        {"\r\nfirst", "second", "\r\nfirst\r\nsecond"},
        {"\r\nx", nullptr, "\r\nx\r\n"},
        // A line with its own break shows as two lines; nothing is escaped.
        {"\r\nx", "a\r\nb", "\r\nx\r\na\r\nb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppendedLogText(c.log, c.line), c.expected)
            << "log \"" << c.log << "\" line " << (c.line ? c.line : "(absent)");
    }
}

TEST(AppendedLogTextTest, FreshPaneAfterEmptyLineAndALine) {
    const std::string text = AppendedLogText(AppendedLogText("", ""), "A");
    EXPECT_EQ(text, "\r\n\r\nA");
    EXPECT_EQ(text.size(), 5u);
}

TEST(StatusTextForTest, ShortensPathsLongerThan35Characters) {
    const std::string exactly35 = "C:\\" + std::string(32, 'a');
    const std::string exactly36 = exactly35 + "b";
    ASSERT_EQ(exactly35.size(), 35u);
    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {"D:\\Work\\Projects", "D:\\Work\\Projects"},
        {exactly35, exactly35},
        {exactly36, exactly35 + "..."},
        {exactly36 + std::string(100, 'c'), exactly35 + "..."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusTextFor(c.path), c.expected) << c.path;
    }
    EXPECT_EQ(StatusTextFor(exactly36).size(), 38u);
}

// The program's code page is UTF-8: 35 characters of two, three or four bytes each.
TEST(StatusTextForTest, CountsWholeUtf8Characters) {
    if (LegacyCodePageOfThisRun() != nullptr) GTEST_SKIP() << "this run is for a legacy code page";
    ASSERT_TRUE(CodePageIsUtf8()) << "the program's code page, UTF-8, is not in effect";
    const std::string alpha = "\xCE\xB1", so = "\xE3\x82\xBD", grin = "\xF0\x9F\x98\x80";
    std::string exactly35 = "C:\\";
    for (int i = 0; i < 32; ++i) exactly35 += i % 3 == 0 ? alpha : i % 3 == 1 ? so : grin;
    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {exactly35, exactly35},
        {exactly35 + "x", exactly35 + "..."},
        {exactly35 + grin + so, exactly35 + "..."},
        {"C:\\" + std::string(31, 'a') + so + so, "C:\\" + std::string(31, 'a') + so + "..."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusTextFor(c.path), c.expected) << c.path;
    }
}

TEST(ApplicationTitleTest, IsTheFileNameWithoutItsExtension) {
    struct Case {
        std::string modulePath;
        std::string expected;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Tessaline\\Tessaline.exe", "Tessaline"},
        {"Tessaline.exe", "Tessaline"},
        {"C:\\tools.v2\\Layout", "Layout"},
        {"Z:\\home\\op\\my.tool.exe", "my.tool"},
        {"C:/mixed/Tessaline.EXE", "Tessaline"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ApplicationTitle(c.modulePath), c.expected) << c.modulePath;
    }
}

// In a double-byte code page the second byte of a character can be 0x5C, the backslash: a name
// such as the kanji "hyou" (0x95 0x5C) must not be cut there.
TEST(ApplicationTitleTest, DoubleByteNamesAreCutByWholeCharacters) {
    if (!IsRunForCodePage("932")) GTEST_SKIP() << "this run is not the Shift-JIS one";
    ASSERT_TRUE(CodePageIsShiftJis()) << "this run was meant to use Shift-JIS";
    const std::string hyou = "\x95\x5C";
    const std::string so = "\x83\x5C";
    struct Case {
        std::string modulePath;
        std::string expected;
    };
    const Case cases[] = {
        {"C:\\Tools\\" + hyou + ".exe", hyou},
        {hyou + ".exe", hyou},
        {"C:\\" + so + "\\" + hyou + so + ".exe", hyou + so},
        {"C:\\" + hyou + "\\Tessaline.exe", "Tessaline"},
        {"C:\\" + hyou + ".d\\" + so, so},
        {"Z:\\a\\" + so + "." + hyou + ".exe", so + "." + hyou},
    };
    for (const Case& c : cases) EXPECT_EQ(ApplicationTitle(c.modulePath), c.expected);
}

// Under the program's UTF-8 no byte of a multibyte character is a separator or a dot, and the
// name keeps every one of its characters.
TEST(ApplicationTitleTest, Utf8NamesKeepTheirCharacters) {
    if (LegacyCodePageOfThisRun() != nullptr) GTEST_SKIP() << "this run is for a legacy code page";
    ASSERT_TRUE(CodePageIsUtf8()) << "the program's code page, UTF-8, is not in effect";
    struct Case {
        std::string modulePath;
        std::string expected;
    };
    const Case cases[] = {
        {"C:\\Ελλάδα.d\\ソ表 😀.exe", "ソ表 😀"},
        {"Z:\\home\\op\\café.v2.exe", "café.v2"},
        {"C:\\日本\\Tessaline.exe", "Tessaline"},
        {"D:\\📁\\Ωμέγα", "Ωμέγα"},
    };
    for (const Case& c : cases) EXPECT_EQ(ApplicationTitle(c.modulePath), c.expected);
}

TEST(CentredIconOriginTest, CentresAndTruncatesTowardZero) {
    struct Case {
        int clientWidth, clientHeight, iconWidth, iconHeight;
        int x, y;
    };
    // A client area narrower than the icon: (30 - 32 + 1) / 2 is -1 / 2, which truncates to 0.
    const Case cases[] = {
        {37, 36, 32, 32, 3, 2},   {30, 36, 32, 32, 0, 2},    {32, 32, 32, 32, 0, 0},
        {28, 27, 32, 32, -1, -2}, {160, 28, 48, 48, 56, -9},
    };
    for (const Case& c : cases) {
        const IconOrigin origin =
            CentredIconOrigin(c.clientWidth, c.clientHeight, c.iconWidth, c.iconHeight);
        EXPECT_EQ(origin.x, c.x) << c.clientWidth << "x" << c.clientHeight;
        EXPECT_EQ(origin.y, c.y) << c.clientWidth << "x" << c.clientHeight;
    }
}

}  // namespace
}  // namespace tessaline::testing
