// The fixture of the end-to-end tests: each test starts a Tessaline.exe of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/Driver.h"

namespace tessaline::testing {

// The program under test, as the test runner names it in TESSALINE_EXE.
std::string TessalineExe();

// The key under HKEY_CURRENT_USER where the program stores its settings.
inline constexpr char kSettingsKey[] = "Software\\Varrowby\\Tessaline\\UserSettings";

// The text stored as `name` under the program's settings key; `found` tells whether it exists.
std::string StoredSetting(const char* name, bool* found);
// The program has stored `text` as `name`.
void ExpectStored(const char* name, const std::string& text);

// Starts the program in SetUp and waits for its dialog; a program still running at the end of
// the test is ended by the driver, after a picture of the screen when the test failed.
// Each start is a first start: settings that earlier tests in the same prefix stored are removed.
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    e2e::Program program;
};

// Checks an open box's caption, text and buttons.
void ExpectBoxReads(HWND box, const std::string& text, const std::vector<int>& buttons);

// The question before Clean Target deletes a folder's contents.
std::string CleanQuestion(const std::string& folder);
// The pane's text of one Clean Target run, each line after a line break, the empty line first.
std::string LoggedClean(const std::string& folder, bool cleaned);

// The program under test with a scratch folder `root` of the test's own under the prefix's
// temporary folder, removed with everything in it at the end.
class ScratchProgramTest : public ProgramTest {
  protected:
    // Starts the program and makes the folder "<prefix>-<process id>"; a derived SetUp calls it
    // first and returns on a fatal failure.
    void SetUpScratch(const std::string& prefix);
    void TearDown() override;

    std::string Log() const;
    // Waits for the log to read `expected`; the command handles no message until it ends.
    ::testing::AssertionResult LogReads(const std::string& expected) const;
    // After the last box: no other opens, and the program goes on.
    void ExpectNoFurtherBox() const;

    std::string root;
};

}  // namespace tessaline::testing
