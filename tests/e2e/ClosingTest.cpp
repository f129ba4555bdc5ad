// The ways the operator ends the program, and which of them store the fields first.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "resources/resource.h"
#include "tests/e2e/ProgramTest.h"

namespace tessaline::testing {
namespace {

struct EndWay {
    const char* name;
    void (*end)(const e2e::Program& program);
    bool
        savesSettings;  // the Cancel route saves; Enter off a push button ends with OK and does not
};

// Names the case in test listings instead of its bytes.
void PrintTo(const EndWay& c, std::ostream* out) { *out << c.name; }

const EndWay kEndWays[] = {
    {"QuitButton", [](const e2e::Program& p) { p.Click(IDCANCEL); }, true},
    {"EscapeInAField",
     [](const e2e::Program& p) { e2e::PostKey(p.control(IDC_COPY_FROM), VK_ESCAPE); }, true},
    {"CloseBox", [](const e2e::Program& p) { e2e::PostSystemCommand(p.dialog(), SC_CLOSE); }, true},
    {"CloseRequest", [](const e2e::Program& p) { e2e::PostClose(p.dialog()); }, true},
    {"AltF4InAField",
     [](const e2e::Program& p) { e2e::PostAltKey(p.control(IDC_SPLIT_TO), VK_F4); }, true},
    {"EnterInAField",
     [](const e2e::Program& p) { e2e::PostKey(p.control(IDC_COPY_FROM), VK_RETURN); }, false},
    {"EnterInTheSizeSelector",
     [](const e2e::Program& p) {
         e2e::PostKey(e2e::FindDescendant(p.control(IDC_SPLIT_SIZE), "Edit"), VK_RETURN);
     },
     false},
};

class EndingTest : public ProgramTest, public ::testing::WithParamInterface<EndWay> {};

TEST_P(EndingTest, EndsTheProgram) {
    GetParam().end(program);
    DWORD exitCode = 0;
    ASSERT_TRUE(program.WaitForExit(e2e::kStepTimeoutMs, &exitCode)) << "the program still runs";
    EXPECT_EQ(exitCode, 0u);
}

// Waits for the settings to be wired to the dialog.
TEST_P(EndingTest, DISABLED_StoresTheFieldsOnlyOnTheCancelRoute) {
    // The program starts with no settings, so anything stored comes from this run.
    ASSERT_TRUE(program.SetText(IDC_COPY_FROM, "C:\\typed\\here"));
    GetParam().end(program);
    DWORD exitCode = 0;
    ASSERT_TRUE(program.WaitForExit(e2e::kStepTimeoutMs, &exitCode)) << "the program still runs";
    bool found = false;
    const std::string stored = StoredSetting("CopyFrom", &found);
    if (GetParam().savesSettings) {
        EXPECT_TRUE(found);
        EXPECT_EQ(stored, "C:\\typed\\here");
    } else {
        EXPECT_FALSE(found) << "stored \"" << stored << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, EndingTest, ::testing::ValuesIn(kEndWays),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaline::testing
