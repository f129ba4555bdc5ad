// The fixture of the end-to-end tests: each test starts a Tessaline.exe of its own.
#include "tests/e2e/ProgramTest.h"

#include "core/WindowsSupport.h"
#include "resources/resource.h"
#include "tests/e2e/Folders.h"

namespace tessaline::testing {

std::string TessalineExe() {
    char path[MAX_PATH * 4] = {};
    // On success the length leaves out the terminator; when the buffer is too small it is the size
    // needed, terminator included. So 0 (unset or empty) and anything from sizeof path up both
    // give an empty string, which SetUp refuses.
    const DWORD length = GetEnvironmentVariableA("TESSALINE_EXE", path, sizeof path);
    return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
}

std::string StoredSetting(const char* name, bool* found) {
    *found = false;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return {};
    }
    char value[4096] = {};
    // One byte less than the buffer, so the last byte stays zero whatever the registry returns.
    DWORD size = sizeof value - 1;
    DWORD type = 0;
    const LONG result =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ) return {};
    *found = true;
    // The registry's size counts a terminator only if one was stored: "1000" written with its zero
    // has size 5 and gives 4 characters, while text stored without one keeps all its bytes.
    return std::string(value, size > 0 && value[size - 1] == '\0' ? size - 1 : size);
}

void ExpectStored(const char* name, const std::string& text) {
    bool found = false;
    EXPECT_EQ(StoredSetting(name, &found), text) << name;
    // A missing value also reads as empty text, so when "" is expected only this check tells the
    // two apart.
    EXPECT_TRUE(found) << name;
}

void ProgramTest::TearDown() {
    // The runner takes a picture of the screen when asked; the program must still be showing.
    char request[MAX_PATH * 4] = {};
    const DWORD length =
        GetEnvironmentVariableA("TESSALINE_E2E_SCREENSHOT", request, sizeof request);
    if (!HasFailure() || length == 0 || length >= sizeof request) return;
    // Creating the file is the request, and its disappearance is the answer. The handle is opened
    // without sharing, so it must be closed before the wait or nobody else could delete the file.
    const HANDLE file = CreateFileA(request, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    CloseHandle(file);
    e2e::WaitUntil([&] { return GetFileAttributesA(request) == INVALID_FILE_ATTRIBUTES; });
}

void ProgramTest::SetUp() {
    const std::string exe = TessalineExe();
    ASSERT_FALSE(exe.empty()) << "TESSALINE_EXE names no program; run the tests through CTest";
    // Must come before Start, because the program loads its settings at start-up. A key that was
    // not there is as good as one removed.
    const LONG removed = RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
    ASSERT_TRUE(removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND) << removed;
    ASSERT_TRUE(program.Start(exe)) << program.error();
}

void ExpectBoxReads(HWND box, const std::string& text, const std::vector<int>& buttons) {
    const e2e::MessageBoxView view = e2e::ReadMessageBox(box);
    EXPECT_EQ(view.caption, "Tessaline");
    EXPECT_EQ(view.text, text);
    EXPECT_EQ(view.buttons, buttons);
}

std::string CleanQuestion(const std::string& folder) {
    return "Do you want to delete contents of folder " + folder + " ?";
}

std::string LoggedClean(const std::string& folder, bool cleaned) {
    return "\r\n\r\nCleaning data from folder " + folder + " ...\r\n" +
           (cleaned ? "Cleaned data from folder " : "Failed to clean data from folder ") + folder +
           ".";
}

void ScratchProgramTest::SetUpScratch(const std::string& prefix) {
    ProgramTest::SetUp();
    // A failed ASSERT in SetUp returns only from SetUp itself, so the failure has to be asked for
    // here.
    if (HasFatalFailure()) return;
    root = MakeScratchFolder(prefix);
    ASSERT_FALSE(root.empty());
}

void ScratchProgramTest::TearDown() {
    ProgramTest::TearDown();
    // Still empty when SetUpScratch stopped before making the folder.
    if (!root.empty()) RemoveTree(root);
}

std::string ScratchProgramTest::Log() const { return program.Text(IDC_LOG); }

::testing::AssertionResult ScratchProgramTest::LogReads(const std::string& expected) const {
    if (e2e::WaitUntil([&] { return Log() == expected; })) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the log reads \"" << Log() << "\"";
}

void ScratchProgramTest::ExpectNoFurtherBox() const {
    // Kept and checked last, so that the texts of boxes still open are reported first.
    const bool closed = program.WaitForNoBox();
    // The log answers only once the command has returned or opened another box.
    Log();
    for (HWND other : program.OtherDialogs()) {
        ADD_FAILURE() << "a box is open: \"" << e2e::ReadMessageBox(other).text << "\"";
    }
    EXPECT_TRUE(closed) << "the box did not close";
    EXPECT_TRUE(program.Running());
}

}  // namespace tessaline::testing
