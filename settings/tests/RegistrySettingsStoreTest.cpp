// The registry store against values made with the raw registry calls.
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "core/WindowsSupport.h"
#include "settings/RegistrySettingsStore.h"
#include "settings/tests/ScratchStore.h"

namespace tessaline::testing {
namespace {

class RegistrySettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Any first write makes the key, so the raw values below land in the store's own key.
        ASSERT_TRUE(store_->WriteSetting("CopyFrom", "C:\\"));
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, scratch_.Location().c_str(), 0,
                                KEY_READ | KEY_WRITE, &key_),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        if (key_ != nullptr) RegCloseKey(key_);
    }

    void SetRaw(const char* name, DWORD type, const void* data, DWORD size) {
        ASSERT_EQ(RegSetValueExA(key_, name, 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
    }

    ScratchStore scratch_;
    std::unique_ptr<SettingsStore> store_ = scratch_.MakeStore();
    HKEY key_ = nullptr;
};

TEST_F(RegistrySettingsStoreTest, WritesTheTextAndOneTerminatorAsRegSz) {
    for (const std::string text : {"", "C:\\Data"}) {
        ASSERT_TRUE(store_->WriteSetting("SplitFrom", text));
        DWORD type = REG_NONE;
        BYTE data[64] = {};
        DWORD size = sizeof data;
        ASSERT_EQ(RegQueryValueExA(key_, "SplitFrom", nullptr, &type, data, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        ASSERT_EQ(size, text.size() + 1) << text;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size),
                  std::string(text.c_str(), size));
    }
}

struct RawValue {
    const char* label;
    DWORD type;
    std::string data;
    std::string read;
};

// Test names and failures show the case by its label.
void PrintTo(const RawValue& c, std::ostream* os) { *os << c.label; }

class RegistryRawValue : public RegistrySettingsStoreTest,
                         public ::testing::WithParamInterface<RawValue> {};

TEST_P(RegistryRawValue, ReadsAsTheStoreSeesIt) {
    const RawValue& value = GetParam();
    // A zero byte just past the data would be counted in by the registry as a forgotten
    // terminator, so the byte there must not be one.
    const std::string guarded = value.data + '#';
    SetRaw("SplitSizeList", value.type, guarded.data(), static_cast<DWORD>(value.data.size()));
    EXPECT_EQ(store_->ReadSetting("SplitSizeList"), value.read);
}

const char kDword[] = {0x44, 0x11, 0x00, 0x00};

INSTANTIATE_TEST_SUITE_P(
    Values, RegistryRawValue,
    ::testing::Values(RawValue{"Terminated", REG_SZ, std::string("1000\0", 5), "1000"},
                      RawValue{"NoTerminatorLosesLastCharacter", REG_SZ, "1000", "100"},
                      RawValue{"NoBytesAtAll", REG_SZ, "", ""},
                      RawValue{"OneCharacterNoTerminator", REG_SZ, "7", ""},
                      RawValue{"ZeroByteInside", REG_SZ, std::string("740\0|8800\0", 10), "740"},
                      RawValue{"LongestThatFits", REG_SZ, std::string(2049, 'x') + '\0',
                               std::string(2049, 'x')},
                      RawValue{"OneTooLong", REG_SZ, std::string(2050, 'x') + '\0', ""},
                      RawValue{"ExpandSz", REG_EXPAND_SZ, std::string("%TEMP%\0", 7), ""},
                      RawValue{"MultiSz", REG_MULTI_SZ, std::string("740\0\0", 5), ""},
                      RawValue{"Dword", REG_DWORD, std::string(kDword, 4), ""},
                      RawValue{"Binary", REG_BINARY, std::string("4400\0", 5), ""}),
    [](const ::testing::TestParamInfo<RawValue>& info) { return info.param.label; });

// The registry keeps REG_SZ texts in UTF-16, and the narrow calls convert through the ANSI code
// page both ways: a value stored by a build in a legacy code page reads back as the same text in
// UTF-8, and the other way round. A text that a code page cannot spell is left out of its run.
struct CodePageText {
    const char* label;
    std::wstring stored;
    std::string utf8, shiftJis, western;
};

const CodePageText kCodePageTexts[] = {
    {"Ascii", L"C:\\Data", "C:\\Data", "C:\\Data", "C:\\Data"},
    {"Accented", L"C:\\Caf\u00E9 cr\u00E8me", "C:\\Caf\xC3\xA9 cr\xC3\xA8me", "",
     "C:\\Caf\xE9 cr\xE8me"},
    // Both second bytes in Shift-JIS are backslashes.
    {"Japanese", L"C:\\\u30BD\u8868", "C:\\\xE3\x82\xBD\xE8\xA1\xA8", "C:\\\x83\x5C\x95\x5C", ""},
    {"Greek", L"C:\\\u03B1\u03B2", "C:\\\xCE\xB1\xCE\xB2", "C:\\\x83\xBF\x83\xC0", ""},
    // The euro sign is 0x80 in the Western code page, where Latin-1 has a control character.
    {"Euro", L"C:\\5 \u20AC", "C:\\5 \xE2\x82\xAC", "", "C:\\5 \x80"},
    {"Emoji", L"C:\\\U0001F600", "C:\\\xF0\x9F\x98\x80", "", ""},
};

const std::string* InThisCodePage(const CodePageText& text) {
    switch (GetACP()) {
        case CP_UTF8:
            return &text.utf8;
        case 932:
            return &text.shiftJis;
        case 1252:
            return &text.western;
        default:
            return nullptr;
    }
}

std::wstring ReadWide(HKEY key, const wchar_t* name) {
    wchar_t data[64] = {};
    DWORD size = sizeof data;
    DWORD type = REG_NONE;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ || size < sizeof(wchar_t)) {
        return L"(unreadable)";
    }
    return std::wstring(data, size / sizeof(wchar_t) - 1);
}

TEST_F(RegistrySettingsStoreTest, TextsCrossCodePagesAsUtf16) {
    ASSERT_NE(InThisCodePage(kCodePageTexts[0]), nullptr) << "no texts for code page " << GetACP();
    int checked = 0;
    for (const CodePageText& text : kCodePageTexts) {
        const std::string& narrow = *InThisCodePage(text);
        if (narrow.empty()) continue;
        ++checked;
        ASSERT_TRUE(store_->WriteSetting("CopyTo", narrow));
        EXPECT_TRUE(ReadWide(key_, L"CopyTo") == text.stored) << text.label << " as stored";
        const auto* data = reinterpret_cast<const BYTE*>(text.stored.c_str());
        ASSERT_EQ(RegSetValueExW(key_, L"SplitTo", 0, REG_SZ, data,
                                 static_cast<DWORD>((text.stored.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        EXPECT_EQ(store_->ReadSetting("SplitTo"), narrow) << text.label << " as read";
    }
    EXPECT_GE(checked, 3);
}

TEST(RegistrySettingsStoreFailure, WriteToAKeyThatCannotBeMadeFailsSilently) {
    // A key name component may hold at most 255 characters.
    RegistrySettingsStore store("Software\\TessalineTests\\" + std::string(300, 'k'));
    EXPECT_FALSE(store.WriteSetting("CopyFrom", "C:\\"));
    EXPECT_EQ(store.ReadSetting("CopyFrom"), "");
}

}  // namespace
}  // namespace tessaline::testing
