// The remembered folders and disk sizes: read from the registry at start-up, stored on the way out.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "tests/e2e/ProgramTest.h"

namespace tessaline::testing {
namespace {

const std::vector<std::string> kDefaultSizes = {"740 (CD)", "4400 (DVD5)", "8800 (DVD9)"};

// Value name to text; the program shares this test's prefix, so both see one registry.
using Settings = std::map<std::string, std::string>;

bool SettingsKeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// A first start: neither the key nor the keys above it that the program makes.
void DeleteSettingsKey() {
    for (const char* path : {kSettingsKey, "Software\\Varrowby\\Tessaline", "Software\\Varrowby"}) {
        RegDeleteKeyA(HKEY_CURRENT_USER, path);
    }
}

// Each text as the program writes it: REG_SZ, the text and one terminating zero.
bool StoreSettings(const Settings& settings) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    bool stored = true;
    for (const auto& [name, text] : settings) {
        stored = stored && RegSetValueExA(key, name.c_str(), 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>(text.c_str()),
                                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return stored;
}

// Every value under the key. A value that is not a REG_SZ text with exactly one terminator shows
// as a description of its type and bytes, so that comparing with the expected texts catches it.
Settings StoredSettings() {
    Settings settings;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return settings;
    }
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD nameLength = sizeof name;
        std::string data(8192, '\0');
        DWORD size = static_cast<DWORD>(data.size());
        DWORD type = REG_NONE;
        const LONG result = RegEnumValueA(key, index, name, &nameLength, nullptr, &type,
                                          reinterpret_cast<BYTE*>(&data[0]), &size);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result != ERROR_SUCCESS) {
            settings["(value " + std::to_string(index) + ")"] =
                "(unreadable, error " + std::to_string(result) + ")";
            continue;
        }
        data.resize(size);
        const bool plainText = type == REG_SZ && !data.empty() && data.find('\0') == size - 1;
        if (plainText) {
            data.pop_back();
        } else {
            std::string shown =
                "(type " + std::to_string(type) + ", " + std::to_string(size) + " bytes) ";
            for (char c : data) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
            data = shown;
        }
        settings[std::string(name, nameLength)] = data;
    }
    RegCloseKey(key);
    return settings;
}

// The four folder fields, in the order the program stores them.
struct Folders {
    std::string copyFrom, copyTo, splitFrom, splitTo;
};

// What the dialog shows that the settings fill.
struct Shown {
    Folders folders;
    std::vector<std::string> sizes;  // the selector's list
    int selected;                    // the selected entry, whose text the selector shows
};

HWND SizeField(const e2e::Program& program) {
    return e2e::FindDescendant(program.control(IDC_SPLIT_SIZE), "Edit");
}

void ExpectShows(const e2e::Program& program, const Shown& expected) {
    EXPECT_EQ(program.Text(IDC_COPY_FROM), expected.folders.copyFrom);
    EXPECT_EQ(program.Text(IDC_COPY_TO), expected.folders.copyTo);
    EXPECT_EQ(program.Text(IDC_SPLIT_FROM), expected.folders.splitFrom);
    EXPECT_EQ(program.Text(IDC_SPLIT_TO), expected.folders.splitTo);
    const HWND selector = program.control(IDC_SPLIT_SIZE);
    EXPECT_EQ(e2e::ComboItems(selector), expected.sizes);
    EXPECT_EQ(e2e::SendBounded(selector, CB_GETCURSEL, 0, 0), expected.selected);
    if (expected.selected >= 0 && expected.selected < static_cast<int>(expected.sizes.size())) {
        EXPECT_EQ(e2e::TextOf(selector), expected.sizes[expected.selected]);
    }
}

// Types into the four folder fields and the selector's own field.
::testing::AssertionResult Type(const e2e::Program& program, const Folders& folders,
                                const std::string& size) {
    const bool typed = program.SetText(IDC_COPY_FROM, folders.copyFrom) &&
                       program.SetText(IDC_COPY_TO, folders.copyTo) &&
                       program.SetText(IDC_SPLIT_FROM, folders.splitFrom) &&
                       program.SetText(IDC_SPLIT_TO, folders.splitTo) &&
                       e2e::SetTextOf(SizeField(program), size);
    if (typed) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a field did not take the typed text";
}

::testing::AssertionResult Ended(const e2e::Program& program) {
    DWORD exitCode = 0;
    if (!program.WaitForExit(e2e::kStepTimeoutMs, &exitCode)) {
        return ::testing::AssertionFailure() << "the program still runs";
    }
    if (exitCode != 0) return ::testing::AssertionFailure() << "exit code " << exitCode;
    return ::testing::AssertionSuccess();
}

// Texts that the store brings to normal form, and the forms it must store.
const Folders kTypedFolders = {"  c:/Data//Photos/ ", "C:\\\\\\", "\t D:\\My Documents\\ ", ""};
const Folders kNormalFolders = {"c:\\Data\\Photos", "C:\\", "D:\\My Documents", ""};

class SettingsTest : public ProgramTest {
  protected:
    // The registry is made ready before the program starts, so each test starts it itself.
    void SetUp() override {
        ASSERT_FALSE(TessalineExe().empty())
            << "TESSALINE_EXE names no program; run the tests through CTest";
        DeleteSettingsKey();
        ASSERT_FALSE(SettingsKeyExists()) << "the settings of an earlier run are still there";
    }

    ::testing::AssertionResult Started(e2e::Program& run) {
        if (run.Start(TessalineExe())) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << run.error();
    }

    e2e::Program restarted;  // the same program started again after `program` ended
};

struct LoadCase {
    const char* name;
    Settings stored;  // none: a first start
    Shown shown;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

const LoadCase kLoadCases[] = {
    {"FirstStart", {}, {{}, kDefaultSizes, 1}},
    {"StoredFoldersAndATypedSize",
     {{"CopyFrom", "C:\\Data"},
      {"CopyTo", "C:\\Out"},
      // Shown as stored: only saving brings a folder to normal form.
      {"SplitFrom", " c:/not//normal/ "},
      {"SplitTo", "D:\\"},
      {"SplitSizeList", "740 (CD)|4400 (DVD5)|8800 (DVD9)|1000"},
      {"SelectedSplitSize", "1000"}},
     {{"C:\\Data", "C:\\Out", " c:/not//normal/ ", "D:\\"},
      {"740 (CD)", "4400 (DVD5)", "8800 (DVD9)", "1000"},
      3}},
    {"SelectionMissingFromTheList",
     {{"SplitSizeList", "650|700"}, {"SelectedSplitSize", "800"}},
     {{}, {"650", "700", "800"}, 2}},
    {"RepeatsAndEmptyPiecesInTheList",
     {{"SplitSizeList", "|700||800|700|"}, {"SelectedSplitSize", "700"}},
     {{}, {"700", "800", "700"}, 2}},
    {"EmptySelection",
     {{"SplitSizeList", "650"}, {"SelectedSplitSize", ""}},
     {{}, {"650", "4400 (DVD5)"}, 1}},
    // Stored in UTF-16 as every build stores them, whatever its code page; read in UTF-8.
    {"FoldersAndSizesOfEveryScript",
     {{"CopyFrom", "C:\\Ελλάδα\\φωτογραφίες"},
      {"CopyTo", "C:\\日本語\\ソ表"},
      {"SplitFrom", "D:\\Café crème"},
      {"SplitTo", "D:\\📁 🎉"},
      {"SplitSizeList", "740 (CD)|700 Größe|ポ|ソ表 1000"},
      {"SelectedSplitSize", "ソ表 1000"}},
     {{"C:\\Ελλάδα\\φωτογραφίες", "C:\\日本語\\ソ表", "D:\\Café crème", "D:\\📁 🎉"},
      {"740 (CD)", "700 Größe", "ポ", "ソ表 1000"},
      3}},
};

class SettingsLoadTest : public SettingsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoadTest, StartShowsTheStoredSettingsAndStoresNothing) {
    const LoadCase& c = GetParam();
    if (!c.stored.empty()) {
        ASSERT_TRUE(StoreSettings(c.stored));
    }
    ASSERT_TRUE(Started(program));
    ExpectShows(program, c.shown);
    EXPECT_EQ(SettingsKeyExists(), !c.stored.empty()) << "starting made the key";
    EXPECT_EQ(StoredSettings(), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Stored, SettingsLoadTest, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ClosingRoute {
    const char* name;
    void (*close)(const e2e::Program& program);
};

void PrintTo(const ClosingRoute& c, std::ostream* out) { *out << c.name; }

const ClosingRoute kSavingRoutes[] = {
    {"QuitButton", [](const e2e::Program& p) { p.Click(IDCANCEL); }},
    {"Escape", [](const e2e::Program& p) { e2e::PostKey(p.control(IDC_COPY_FROM), VK_ESCAPE); }},
    {"CloseBox", [](const e2e::Program& p) { e2e::PostSystemCommand(p.dialog(), SC_CLOSE); }},
};

class SettingsSavingRouteTest : public SettingsTest,
                                public ::testing::WithParamInterface<ClosingRoute> {};

TEST_P(SettingsSavingRouteTest, StoresTheNormalFoldersAndTheTypedSizeForTheNextStart) {
    ASSERT_TRUE(Started(program));
    ASSERT_TRUE(Type(program, kTypedFolders, "1000"));
    GetParam().close(program);
    ASSERT_TRUE(Ended(program));

    const Settings expected = {
        {"CopyFrom", kNormalFolders.copyFrom},
        {"CopyTo", kNormalFolders.copyTo},
        {"SplitFrom", kNormalFolders.splitFrom},
        {"SplitTo", kNormalFolders.splitTo},
        {"SelectedSplitSize", "1000"},
        {"SplitSizeList", "740 (CD)|4400 (DVD5)|8800 (DVD9)|1000"},
    };
    EXPECT_EQ(StoredSettings(), expected);

    ASSERT_TRUE(Started(restarted));
    ExpectShows(restarted, {kNormalFolders, {"740 (CD)", "4400 (DVD5)", "8800 (DVD9)", "1000"}, 3});
}

INSTANTIATE_TEST_SUITE_P(Routes, SettingsSavingRouteTest, ::testing::ValuesIn(kSavingRoutes),
                         [](const auto& info) { return std::string(info.param.name); });

// Names of several scripts typed out of normal form are stored in normal form and come back
// whole at the next start.
TEST_F(SettingsTest, FoldersOfEveryScriptSurviveARestart) {
    ASSERT_EQ(GetACP(), static_cast<UINT>(CP_UTF8)) << "the tests do not speak UTF-8";
    ASSERT_TRUE(Started(program));
    const Folders typed = {"  c:/Ελλάδα//φωτογραφίες/ ", "C:\\日本語\\ソ表\\",
                           "\t D:/Café crème/Ärger ", "D:\\📁 🎉\\😀\\\\"};
    const Folders normal = {"c:\\Ελλάδα\\φωτογραφίες", "C:\\日本語\\ソ表", "D:\\Café crème\\Ärger",
                            "D:\\📁 🎉\\😀"};
    ASSERT_TRUE(Type(program, typed, "ソ 700"));
    program.Click(IDCANCEL);
    ASSERT_TRUE(Ended(program));
    const Settings expected = {
        {"CopyFrom", normal.copyFrom},
        {"CopyTo", normal.copyTo},
        {"SplitFrom", normal.splitFrom},
        {"SplitTo", normal.splitTo},
        {"SelectedSplitSize", "ソ 700"},
        {"SplitSizeList", "740 (CD)|4400 (DVD5)|8800 (DVD9)|ソ 700"},
    };
    EXPECT_EQ(StoredSettings(), expected);

    ASSERT_TRUE(Started(restarted));
    ExpectShows(restarted, {normal, {"740 (CD)", "4400 (DVD5)", "8800 (DVD9)", "ソ 700"}, 3});

    // The list's own entries are read back from the selector whole when it is stored again.
    ASSERT_TRUE(e2e::SetTextOf(SizeField(restarted), "ポ 650"));
    restarted.Click(IDCANCEL);
    ASSERT_TRUE(Ended(restarted));
    Settings again = expected;
    again["SelectedSplitSize"] = "ポ 650";
    again["SplitSizeList"] = "740 (CD)|4400 (DVD5)|8800 (DVD9)|ソ 700|ポ 650";
    EXPECT_EQ(StoredSettings(), again);
}

struct EnterCase {
    const char* name;
    HWND (*field)(const e2e::Program& program);
};

void PrintTo(const EnterCase& c, std::ostream* out) { *out << c.name; }

const EnterCase kEnterCases[] = {
    {"InAFolderField", [](const e2e::Program& p) { return p.control(IDC_SPLIT_TO); }},
    {"InTheSizeSelector", SizeField},
};

class SettingsEnterTest : public SettingsTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(SettingsEnterTest, EndsWithoutStoringWhatWasTyped) {
    const Settings stored = {
        {"CopyFrom", "C:\\Before"},
        {"CopyTo", "C:\\Before\\Out"},
        {"SplitFrom", "D:\\Before"},
        {"SplitTo", "D:\\Before\\Out"},
        {"SplitSizeList", "740 (CD)|4400 (DVD5)"},
        {"SelectedSplitSize", "740 (CD)"},
    };
    ASSERT_TRUE(StoreSettings(stored));
    ASSERT_TRUE(Started(program));
    ASSERT_TRUE(Type(program, kTypedFolders, "1000"));
    e2e::PostKey(GetParam().field(program), VK_RETURN);
    ASSERT_TRUE(Ended(program));
    EXPECT_EQ(StoredSettings(), stored);
}

INSTANTIATE_TEST_SUITE_P(Enter, SettingsEnterTest, ::testing::ValuesIn(kEnterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Copy stores the settings before it looks at the folders, and only the size current at the last
// store of a run joins the list: the selector's own list stays as it was loaded.
TEST_F(SettingsTest, CopyStoresFirstAndOnlyTheLastStoredSizeJoinsTheList) {
    ASSERT_TRUE(Started(program));
    const Folders typed = {"", "", "  e:/photos// ", ""};
    ASSERT_TRUE(Type(program, typed, "1000"));
    program.Click(IDC_COPY);
    const HWND box = program.WaitForBox();
    ASSERT_NE(box, nullptr) << "Copy with empty folder fields raised no alert";
    const Settings afterCopy = {
        {"CopyFrom", ""},
        {"CopyTo", ""},
        {"SplitFrom", "e:\\photos"},
        {"SplitTo", ""},
        {"SelectedSplitSize", "1000"},
        {"SplitSizeList", "740 (CD)|4400 (DVD5)|8800 (DVD9)|1000"},
    };
    EXPECT_EQ(StoredSettings(), afterCopy);
    e2e::PostClick(e2e::ChildWithId(box, IDOK));
    ASSERT_TRUE(program.WaitForNoBox()) << "the alert is still open";
    EXPECT_EQ(program.Text(IDC_SPLIT_FROM), typed.splitFrom) << "storing changed the field";
    EXPECT_EQ(e2e::ComboItems(program.control(IDC_SPLIT_SIZE)), kDefaultSizes);

    ASSERT_TRUE(e2e::SetTextOf(SizeField(program), "650"));
    program.Click(IDCANCEL);
    ASSERT_TRUE(Ended(program));
    Settings afterQuit = afterCopy;
    afterQuit["SelectedSplitSize"] = "650";
    afterQuit["SplitSizeList"] = "740 (CD)|4400 (DVD5)|8800 (DVD9)|650";
    EXPECT_EQ(StoredSettings(), afterQuit);

    ASSERT_TRUE(Started(restarted));
    ExpectShows(restarted,
                {{"", "", "e:\\photos", ""}, {"740 (CD)", "4400 (DVD5)", "8800 (DVD9)", "650"}, 3});
}

}  // namespace
}  // namespace tessaline::testing
