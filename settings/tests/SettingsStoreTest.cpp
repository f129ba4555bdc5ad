// The rules every settings store keeps, run against this platform's store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "settings/SettingsStore.h"
#include "settings/tests/ScratchStore.h"

namespace tessaline::testing {
namespace {

using ::testing::UnorderedElementsAre;

// Checks what a caller may expect of a settings store through the SettingsStore interface alone,
// so the same tests run on the file and on the registry. The fixture pairs a scratch location with
// a store on it: the tests write and read through the store, then ask the location what really
// came into being. The plain tests cover first use, creation and overwriting; the parameterized
// one sends single texts through a write and a read and compares the result with what each case
// expects.
const char* const kSettingNames[] = {"CopyFrom", "CopyTo",        "SplitFrom",
                                     "SplitTo",  "SplitSizeList", "SelectedSplitSize"};

class SettingsStoreTest : public ::testing::Test {
  protected:
    ScratchStore scratch_;
    // Must stay below scratch_: members are initialized in order of declaration, and this one
    // calls scratch_. It is also destroyed first, so the store is gone before its location is
    // removed.
    std::unique_ptr<SettingsStore> store_ = scratch_.MakeStore();
};

TEST_F(SettingsStoreTest, FirstStartReadsEmptyAndReadingCreatesNothing) {
    for (const char* name : kSettingNames) EXPECT_EQ(store_->ReadSetting(name), "") << name;
    // Checked after the reads, so a store that creates its location while looking up a missing
    // value fails here.
    EXPECT_FALSE(scratch_.Exists());
    EXPECT_FALSE(scratch_.ParentExists());
}

TEST_F(SettingsStoreTest, FirstWriteCreatesTheLocationHoldingOnlyWhatWasWritten) {
    ASSERT_TRUE(store_->WriteSetting("SplitTo", "D:\\Out"));
    EXPECT_TRUE(scratch_.ParentExists());
    EXPECT_TRUE(scratch_.Exists());
    // The matcher wants exactly these names in any order, so an extra value written along with the
    // first, such as a default for another setting, fails the test.
    EXPECT_THAT(scratch_.ValueNames(), UnorderedElementsAre("SplitTo"));

    ASSERT_TRUE(store_->WriteSetting("CopyFrom", "C:\\In"));
    EXPECT_THAT(scratch_.ValueNames(), UnorderedElementsAre("SplitTo", "CopyFrom"));
    EXPECT_EQ(store_->ReadSetting("SplitTo"), "D:\\Out");
    EXPECT_EQ(store_->ReadSetting("CopyFrom"), "C:\\In");
    EXPECT_EQ(store_->ReadSetting("CopyTo"), "");
}

TEST_F(SettingsStoreTest, OverwriteReplacesOnlyThatValue) {
    ASSERT_TRUE(store_->WriteSetting("CopyFrom", "C:\\First"));
    ASSERT_TRUE(store_->WriteSetting("CopyTo", "C:\\Other"));
    ASSERT_TRUE(store_->WriteSetting("CopyFrom", "C:\\Second"));
    EXPECT_EQ(store_->ReadSetting("CopyFrom"), "C:\\Second");
    EXPECT_EQ(store_->ReadSetting("CopyTo"), "C:\\Other");
    // An empty text must replace the old one; a store that took it for nothing to do would still
    // read C:\Second.
    ASSERT_TRUE(store_->WriteSetting("CopyFrom", ""));
    EXPECT_EQ(store_->ReadSetting("CopyFrom"), "");
    EXPECT_EQ(store_->ReadSetting("CopyTo"), "C:\\Other");
}

struct RoundTrip {
    const char* label;
    std::string written;
    std::string read;
    // The default lets the other cases leave this field out.
    bool noUtf8 = false;  // bytes of a legacy code page that are no UTF-8
};

// Test names and failures show the case by its label.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.label; }

// Mixes characters of two, three and four bytes: alpha is CE B1, the first Japanese character E6
// 97 A5, the emoji F0 9F 98 80.
const std::string kUtf8Names =
    "C:\\\xCE\xB1\xCE\xB2\xCE\xB3\\\xE6\x97\xA5\xE6\x9C\xAC\\Caf\xC3\xA9 \xF0\x9F\x98\x80";
std::string Repeated(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) repeated += text;
    return repeated;
}
// 683 characters of three bytes: 2049 bytes, the most a value may hold.
const std::string kLongestUtf8 = Repeated("\xE3\x82\xBD", 683);

class SettingsStoreRoundTrip : public SettingsStoreTest,
                               public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(SettingsStoreRoundTrip, ReadsBackWhatWasWritten) {
    if (GetParam().noUtf8 && !scratch_.HoldsAnyBytes()) {
        GTEST_SKIP() << "the store speaks UTF-8, and the legacy code pages' runs hold this text";
    }
    // The write must succeed even for a text too long to read back. The limit shows only in the
    // read, which gives an empty text and not a shortened one: 2049 bytes come back whole, 2050
    // come back as "".
    ASSERT_TRUE(store_->WriteSetting("SelectedSplitSize", GetParam().written));
    EXPECT_EQ(store_->ReadSetting("SelectedSplitSize"), GetParam().read);
}

// Line breaks, '=' and '%' are here because a file with one name=value line per setting could trip
// over them. The zero byte case passes its length, 5, since a plain literal would already end at
// "ab" and test nothing. Labels become part of the test names, so they must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsStoreRoundTrip,
    ::testing::Values(RoundTrip{"Empty", "", ""},
                      RoundTrip{"BlanksKept", "  4400 (DVD5) ", "  4400 (DVD5) "},
                      RoundTrip{"Separators", "740 (CD)|4400 (DVD5)|", "740 (CD)|4400 (DVD5)|"},
                      RoundTrip{"LineBreaks", "a\r\nb\nc\r", "a\r\nb\nc\r"},
                      RoundTrip{"EscapeLookalikes", "%41%=x=%0A%", "%41%=x=%0A%"},
                      RoundTrip{"HighBytes", "C:\\\xC4rger\\\x83\x7C", "C:\\\xC4rger\\\x83\x7C",
                                true},
                      // Greek, Japanese, accented and an emoji in UTF-8.
                      RoundTrip{"Utf8Names", kUtf8Names, kUtf8Names},
                      RoundTrip{"LongestUtf8ThatFits", kLongestUtf8, kLongestUtf8},
                      RoundTrip{"Utf8OneByteTooLong", kLongestUtf8 + "x", ""},
                      RoundTrip{"LongestThatFits", std::string(2049, 'x'), std::string(2049, 'x')},
                      RoundTrip{"OneTooLong", std::string(2050, 'x'), ""},
                      RoundTrip{"ZeroByteEndsTheText", std::string("ab\0cd", 5), "ab"}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return info.param.label; });

}  // namespace
}  // namespace tessaline::testing
