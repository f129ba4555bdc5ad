// The code page the cross-built suite runs in, and what the text rules make of it on Win32.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/FolderPair.h"
#include "core/Multibyte.h"
#include "core/WindowsSupport.h"
#include "tests/support/CodePageRun.h"

namespace tessaline::testing {
namespace {

UINT ExpectedCodePage() {
    const char* named = LegacyCodePageOfThisRun();
    return named != nullptr ? static_cast<UINT>(std::atoi(named)) : CP_UTF8;
}

TEST(CodePage, IsTheOneThisRunExpects) { EXPECT_EQ(GetACP(), ExpectedCodePage()); }

// Under UTF-8 the run-time library steps bytes and folds only ASCII, so letters beyond ASCII
// are folded by the system with the file system's casing rules: two spellings that NTFS takes
// for one folder compare equal, so a target typed in other capitals is still seen inside its
// source.
TEST(CodePage, Utf8FoldsLettersAsTheFileSystemDoes) {
    if (ExpectedCodePage() != CP_UTF8) GTEST_SKIP() << "this run is for a legacy code page";
    ASSERT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
    struct Case {
        std::string a, b;
        bool equal;
    };
    const Case cases[] = {
        {"C:\\Caf\xC3\xA9", "c:\\CAF\xC3\x89", true},                    // é, É
        {"\xCE\x91\xCE\xB2\xCE\xB3", "\xCE\xB1\xCE\x92\xCE\x93", true},  // Αβγ, αΒΓ
        {"\xD0\x96", "\xD0\xB6", true},                                  // Ж, ж
        {"\xC3\xA9", "\xC3\xA8", false},                                 // é, è
        {"\xE3\x82\xBD", "\xE3\x82\xBE", false},                         // ソ, ゾ
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x81", false},                 // two emoji
        {"\xC3", "\xC3", true},                                          // a broken sequence
        {"\xC3", "\xC3\xA9", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.equal) << c.a << " " << c.b;
    EXPECT_TRUE(IsFolderWithin("C:\\Caf\xC3\xA9", "C:\\CAF\xC3\x89\\new"));
    EXPECT_TRUE(StartsWithIgnoringCase("C:\\\xCE\x91\\x", "c:\\\xCE\xB1\\"));
}

}  // namespace
}  // namespace tessaline::testing
