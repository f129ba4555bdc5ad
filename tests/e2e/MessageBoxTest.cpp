// The program's message boxes as the operator sees them: caption, text, buttons, modality.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "tests/e2e/ProgramTest.h"

namespace tessaline::testing {
namespace {

struct BoxCase {
    const char* name;
    int button;          // the command that raises the box
    const char* copyTo;  // text of field 1003 before the click
    const char* text;    // the box's text
    std::vector<int> buttons;
    int answer;  // the button the test presses
};

// Names the case in test listings instead of its bytes.
void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

// On a fresh start every folder field is empty, which each command refuses.
const BoxCase kCases[] = {
    {"CopyWithEmptyFields", IDC_COPY, "", "Invalid folder name: ", {IDOK}, IDOK},
    {"SplitWithEmptyFields", IDC_SPLIT, "", "Invalid folder name: ", {IDOK}, IDOK},
    {"CleanCopyTargetEmpty", IDC_COPY_CLEAN, "", "Invalid folder name: ", {IDOK}, IDOK},
    {"CleanSplitTargetEmpty", IDC_SPLIT_CLEAN, "", "Invalid folder name: ", {IDOK}, IDOK},
    {"CleanCopyTargetDeclined",
     IDC_COPY_CLEAN,
     " C:/e2e-nothing/ ",
     "Do you want to delete contents of folder C:\\e2e-nothing ?",
     {IDOK, IDCANCEL},
     IDCANCEL},
};

class MessageBoxTest : public ProgramTest, public ::testing::WithParamInterface<BoxCase> {};

// Waits for the commands to be wired to their buttons.
TEST_P(MessageBoxTest, DISABLED_CarriesTheProgramsTitleAndEndsTheCommandWhenAnswered) {
    const BoxCase& c = GetParam();
    ASSERT_TRUE(program.SetText(IDC_COPY_TO, c.copyTo));
    program.Click(c.button);
    const HWND box = program.WaitForBox();
    ASSERT_NE(box, nullptr) << "no message box opened";
    EXPECT_FALSE(IsWindowEnabled(program.dialog())) << "the box is not modal";

    const e2e::MessageBoxView view = e2e::ReadMessageBox(box);
    EXPECT_EQ(view.caption, "Tessaline");
    EXPECT_EQ(view.text, c.text);
    EXPECT_EQ(view.buttons, c.buttons);

    e2e::PostClick(e2e::ChildWithId(box, c.answer));
    ASSERT_TRUE(program.WaitForNoBox()) << "the box is still open";
    EXPECT_TRUE(program.Running());
    EXPECT_EQ(program.Text(IDC_LOG), "") << "a refused or declined command logged";
    EXPECT_EQ(program.Text(IDC_COPY_TO), c.copyTo) << "the field lost the typed text";
}

INSTANTIATE_TEST_SUITE_P(Boxes, MessageBoxTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaline::testing
