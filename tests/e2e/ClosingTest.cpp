// The ways the operator ends the program: the Cancel routes, and Enter off a push button.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "resources/resource.h"
#include "tests/e2e/ProgramTest.h"

namespace tessaline::testing {
namespace {

// `end` only sets the ending going; waiting for the program to exit is left to the test.
struct EndWay {
    const char* name;
    void (*end)(const e2e::Program& program);
};

// Names the case in test listings instead of its bytes.
void PrintTo(const EndWay& c, std::ostream* out) { *out << c.name; }

// The Enter rows send the key to controls that are not push buttons, so the dialog's default
// action decides what happens.
const EndWay kEndWays[] = {
    {"QuitButton", [](const e2e::Program& p) { p.Click(IDCANCEL); }},
    {"EscapeInAField",
     [](const e2e::Program& p) { e2e::PostKey(p.control(IDC_COPY_FROM), VK_ESCAPE); }},
    {"CloseBox", [](const e2e::Program& p) { e2e::PostSystemCommand(p.dialog(), SC_CLOSE); }},
    {"CloseRequest", [](const e2e::Program& p) { e2e::PostClose(p.dialog()); }},
    {"AltF4InAField",
     [](const e2e::Program& p) { e2e::PostAltKey(p.control(IDC_SPLIT_TO), VK_F4); }},
    {"EnterInAField",
     [](const e2e::Program& p) { e2e::PostKey(p.control(IDC_COPY_FROM), VK_RETURN); }},
    {"EnterInTheSizeSelector",
     [](const e2e::Program& p) {
         // The size selector holds its text in an inner edit control, and that is where a typed
         // key arrives.
         e2e::PostKey(e2e::FindDescendant(p.control(IDC_SPLIT_SIZE), "Edit"), VK_RETURN);
     }},
};

class EndingTest : public ProgramTest, public ::testing::WithParamInterface<EndWay> {};

TEST_P(EndingTest, EndsTheProgram) {
    GetParam().end(program);
    DWORD exitCode = 0;
    // Has to stop the test when the program still runs: `exitCode` starts at 0, so the check below
    // could pass without any exit.
    ASSERT_TRUE(program.WaitForExit(e2e::kStepTimeoutMs, &exitCode)) << "the program still runs";
    EXPECT_EQ(exitCode, 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, EndingTest, ::testing::ValuesIn(kEndWays),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaline::testing
