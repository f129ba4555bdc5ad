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
    int button;             // the command that raises the box
    int field;              // a folder field typed into before the click
    const char* fieldText;  // what is typed
    const char* text;       // the box's text
    std::vector<int> buttons;
    int answer;  // the button the test presses; 0: Enter, which presses the default button
};

// Names the case in test listings instead of its bytes.
void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

// On a first start every folder field is empty, which each command refuses.
const BoxCase kCases[] = {
    {"CopyWithEmptyFields", IDC_COPY, IDC_COPY_TO, "", "Invalid folder name: ", {IDOK}, IDOK},
    {"CopyWithEmptyFieldsByEnter", IDC_COPY, IDC_COPY_FROM, "", "Invalid folder name: ", {IDOK}, 0},
    {"SplitWithEmptyFields", IDC_SPLIT, IDC_SPLIT_TO, "", "Invalid folder name: ", {IDOK}, IDOK},
    {"CleanCopyTargetEmpty", IDC_COPY_CLEAN, IDC_COPY_TO, "", "Invalid folder name: ", {IDOK}, 0},
    {"CleanSplitTargetEmpty",
     IDC_SPLIT_CLEAN,
     IDC_SPLIT_TO,
     "",
     "Invalid folder name: ",
     {IDOK},
     IDOK},
    {"CleanCopyTargetCancelled",
     IDC_COPY_CLEAN,
     IDC_COPY_TO,
     " C:/e2e-nothing/ ",
     "Do you want to delete contents of folder C:\\e2e-nothing ?",
     {IDOK, IDCANCEL},
     IDCANCEL},
    // Cancel is the question's default button, so Enter declines too.
    {"CleanSplitTargetDeclinedByEnter",
     IDC_SPLIT_CLEAN,
     IDC_SPLIT_TO,
     "C:\\e2e-nothing\\",
     "Do you want to delete contents of folder C:\\e2e-nothing ?",
     {IDOK, IDCANCEL},
     0},
};

class MessageBoxTest : public ProgramTest, public ::testing::WithParamInterface<BoxCase> {
  protected:
    void RaiseReadAndAnswer(const BoxCase& c);
};

void MessageBoxTest::RaiseReadAndAnswer(const BoxCase& c) {
    ASSERT_TRUE(program.SetText(c.field, c.fieldText));
    program.Click(c.button);
    const HWND box = program.WaitForBox();
    ASSERT_NE(box, nullptr) << "no message box opened";
    EXPECT_FALSE(IsWindowEnabled(program.dialog())) << "the box is not modal";

    ExpectBoxReads(box, c.text, c.buttons);

    if (c.answer == 0) {
        e2e::PostKey(box, VK_RETURN);
    } else {
        e2e::PostClick(e2e::ChildWithId(box, c.answer));
    }
    ASSERT_TRUE(program.WaitForNoBox()) << "the box is still open";
    EXPECT_TRUE(program.Running());
    // The log answers only once the command has returned or opened another box.
    EXPECT_EQ(program.Text(IDC_LOG), "") << "a refused or declined command logged";
    EXPECT_TRUE(program.OtherDialogs().empty()) << "a second box opened";
    EXPECT_EQ(program.Text(c.field), c.fieldText) << "the field lost the typed text";
}

TEST_P(MessageBoxTest, CarriesTheProgramsTitleAndEndsTheCommandWhenAnswered) {
    RaiseReadAndAnswer(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Boxes, MessageBoxTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The title is the program's file name without its extension, whatever the script it is in.
TEST(ProgramTitleTest, AUtf8FileNameIsTheCaptionWhole) {
    ASSERT_FALSE(TessalineExe().empty()) << "TESSALINE_EXE names no program; run through CTest";
    const std::string folder = "C:\\e2e-title ü";
    const std::string copy = folder + "\\Tessaline ソ表 😀.exe";
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(TessalineExe().c_str(), copy.c_str(), FALSE))
        << "copying the program failed, error " << GetLastError();
    e2e::Program program;
    ASSERT_TRUE(program.Start(copy)) << program.error();
    program.Click(IDC_COPY);
    const HWND box = program.WaitForBox();
    ASSERT_NE(box, nullptr) << "no alert for the empty fields";
    EXPECT_EQ(e2e::ReadMessageBox(box).caption, "Tessaline ソ表 😀");
    e2e::PostClick(e2e::ChildWithId(box, IDOK));
    EXPECT_TRUE(program.WaitForNoBox());
}

}  // namespace
}  // namespace tessaline::testing
