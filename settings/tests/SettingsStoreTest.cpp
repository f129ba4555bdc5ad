// The rules every settings store keeps, run against this platform's store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "settings/SettingsStore.h"
#include "settings/tests/ScratchStore.h"

namespace tessaline::testing {
namespace {

using ::testing::UnorderedElementsAre;

const char* const kSettingNames[] = {"CopyFrom", "CopyTo",        "SplitFrom",
                                     "SplitTo",  "SplitSizeList", "SelectedSplitSize"};

class SettingsStoreTest : public ::testing::Test {
  protected:
    ScratchStore scratch_;
    std::unique_ptr<SettingsStore> store_ = scratch_.MakeStore();
};

TEST_F(SettingsStoreTest, FirstStartReadsEmptyAndReadingCreatesNothing) {
    for (const char* name : kSettingNames) EXPECT_EQ(store_->ReadSetting(name), "") << name;
    EXPECT_FALSE(scratch_.Exists());
    EXPECT_FALSE(scratch_.ParentExists());
}

TEST_F(SettingsStoreTest, FirstWriteCreatesTheLocationHoldingOnlyWhatWasWritten) {
    ASSERT_TRUE(store_->WriteSetting("SplitTo", "D:\\Out"));
    EXPECT_TRUE(scratch_.ParentExists());
    EXPECT_TRUE(scratch_.Exists());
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
    ASSERT_TRUE(store_->WriteSetting("CopyFrom", ""));
    EXPECT_EQ(store_->ReadSetting("CopyFrom"), "");
    EXPECT_EQ(store_->ReadSetting("CopyTo"), "C:\\Other");
}

struct RoundTrip {
    const char* label;
    std::string written;
    std::string read;
};

// Test names and failures show the case by its label.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.label; }

class SettingsStoreRoundTrip : public SettingsStoreTest,
                               public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(SettingsStoreRoundTrip, ReadsBackWhatWasWritten) {
    ASSERT_TRUE(store_->WriteSetting("SelectedSplitSize", GetParam().written));
    EXPECT_EQ(store_->ReadSetting("SelectedSplitSize"), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsStoreRoundTrip,
    ::testing::Values(RoundTrip{"Empty", "", ""},
                      RoundTrip{"BlanksKept", "  4400 (DVD5) ", "  4400 (DVD5) "},
                      RoundTrip{"Separators", "740 (CD)|4400 (DVD5)|", "740 (CD)|4400 (DVD5)|"},
                      RoundTrip{"LineBreaks", "a\r\nb\nc\r", "a\r\nb\nc\r"},
                      RoundTrip{"EscapeLookalikes", "%41%=x=%0A%", "%41%=x=%0A%"},
                      RoundTrip{"HighBytes", "C:\\\xC4rger\\\x83\x7C", "C:\\\xC4rger\\\x83\x7C"},
                      RoundTrip{"LongestThatFits", std::string(2049, 'x'), std::string(2049, 'x')},
                      RoundTrip{"OneTooLong", std::string(2050, 'x'), ""},
                      RoundTrip{"ZeroByteEndsTheText", std::string("ab\0cd", 5), "ab"}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return info.param.label; });

}  // namespace
}  // namespace tessaline::testing
