// The fixture of the end-to-end tests: each test starts a Tessaline.exe of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/Driver.h"

namespace tessaline::testing {

// The program under test, as the test runner names it in TESSALINE_EXE.
std::string TessalineExe();

// The text stored as `name` under the program's settings key; `found` tells whether it exists.
std::string StoredSetting(const char* name, bool* found);

// Starts the program in SetUp and waits for its dialog; a program still running at the end of
// the test is ended by the driver, after a picture of the screen when the test failed.
// Each start is a first start: settings that earlier tests in the same prefix stored are removed.
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    e2e::Program program;
};

}  // namespace tessaline::testing
