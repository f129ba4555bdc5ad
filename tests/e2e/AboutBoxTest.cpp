// The About box: opened from the system menu, its content, and every way of closing it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "resources/resource.h"
#include "tests/e2e/ProgramTest.h"

namespace tessaline::testing {
namespace {

using AboutBoxTest = ProgramTest;

// Opens the About box by its system-menu command and returns it, or nullptr.
HWND OpenAboutBox(const e2e::Program& program, WPARAM command = IDM_ABOUTBOX) {
    // Posted, not sent: the box is modal, and a sent command could hold the test until the box
    // closes.
    e2e::PostSystemCommand(program.dialog(), command);
    const HWND box = program.WaitForBox();
    // A box with another caption counts as no About box, so callers need to check only for
    // nullptr.
    return box != nullptr && e2e::TextOf(box) == "About Tessaline" ? box : nullptr;
}

TEST_F(AboutBoxTest, ShowsNameVersionIconAndDefaultOkButton) {
    const HWND box = OpenAboutBox(program);
    ASSERT_NE(box, nullptr) << "no \"About Tessaline\" box opened";
    EXPECT_FALSE(IsWindowEnabled(program.dialog())) << "the main dialog takes input meanwhile";

    const DWORD style = e2e::StyleOf(box);
    const DWORD required =
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;
    // Compares with the whole mask, since WS_CAPTION is made of two bits and a test for nonzero
    // would accept one of them. Further style bits are allowed.
    EXPECT_EQ(style & required, required);
    e2e::BaseUnits units;
    // Dialog units depend on the font, so the base units are worked out from the client area and
    // then used for the controls below.
    ASSERT_TRUE(e2e::FindBaseUnits(box, 235, 55, &units))
        << "the client area is not 235 x 55 dialog units in any base unit";

    const auto children = e2e::ChildrenOf(box);
    // Must stop the test on a mismatch, because the loop below reads three children by index.
    ASSERT_EQ(children.size(), 3u);
    struct Row {
        const char* className;
        const char* text;
        int x, y, width, height;
    };
    // In the order in which the children are listed. A null text is not compared.
    const Row rows[] = {
        {"Static", nullptr, 11, 17, 20, 20},
        {"Static", "Tessaline Version 1.0", 40, 10, 119, 8},
        {"Button", "OK", 178, 7, 50, 16},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("control " + std::to_string(i));
        EXPECT_EQ(e2e::ClassOf(children[i]), rows[i].className);
        if (rows[i].text != nullptr) {
            EXPECT_EQ(e2e::TextOf(children[i]), rows[i].text);
        }
        // A horizontal unit is a quarter of the base width and a vertical one an eighth of the
        // base height: with base units of 6 by 13 pixels, the 50 by 16 button is 75 by 26 pixels.
        const RECT expected =
            e2e::DialogUnitsToPixels(units, rows[i].x, rows[i].y, rows[i].width, rows[i].height);
        const RECT actual = e2e::RectInClient(box, children[i]);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
        // A static icon takes the size of its picture, so only its corner is the template's.
        if (i > 0) {
            EXPECT_EQ(actual.right, expected.right);
            EXPECT_EQ(actual.bottom, expected.bottom);
        }
    }
    // The type of a static control is a number in the low bits, not a flag, so it is masked out
    // and compared; SS_LEFT, checked below, is 0 and could not be tested as a bit.
    EXPECT_EQ(e2e::StyleOf(children[0]) & SS_TYPEMASK, static_cast<DWORD>(SS_ICON));
    EXPECT_NE(e2e::SendBounded(children[0], STM_GETICON, 0, 0), 0) << "the icon shows nothing";
    const DWORD labelStyle = e2e::StyleOf(children[1]);
    EXPECT_EQ(labelStyle & SS_TYPEMASK, static_cast<DWORD>(SS_LEFT));
    // Without this style an ampersand in the label would be taken as a mnemonic mark.
    EXPECT_NE(labelStyle & SS_NOPREFIX, 0u);
    EXPECT_EQ(GetDlgCtrlID(children[2]), IDOK);
    EXPECT_EQ(e2e::StyleOf(children[2]) & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));
}

// Every identifier from 16 to 31 is the About command.
TEST_F(AboutBoxTest, EveryAboutCommandIdentifierOpensIt) {
    // Both ends of the range and one value inside it. Windows keeps the low four bits of a system
    // command for itself; with them masked off, all three give 16.
    for (WPARAM command : {WPARAM{16}, WPARAM{17}, WPARAM{31}}) {
        SCOPED_TRACE("system command " + std::to_string(command));
        const HWND box = OpenAboutBox(program, command);
        ASSERT_NE(box, nullptr);
        e2e::PostClick(e2e::ChildWithId(box, IDOK));
        // The next pass must not find this box again and take it for its own.
        ASSERT_TRUE(program.WaitForNoBox());
    }
}

// `close` is a plain function pointer, so the lambdas in the table can capture nothing. `name`
// also becomes part of the test's name and has to be unique and fit for an identifier.
struct CloseWay {
    const char* name;
    void (*close)(HWND box);
};

// Names the case in test listings instead of its bytes.
void PrintTo(const CloseWay& c, std::ostream* out) { *out << c.name; }

// The keys go to the OK button, a control inside the box, and reach the box through its keyboard
// handling as they would from an operator.
const CloseWay kCloseWays[] = {
    {"OkButton", [](HWND box) { e2e::PostClick(e2e::ChildWithId(box, IDOK)); }},
    {"Enter", [](HWND box) { e2e::PostKey(e2e::ChildWithId(box, IDOK), VK_RETURN); }},
    {"Escape", [](HWND box) { e2e::PostKey(e2e::ChildWithId(box, IDOK), VK_ESCAPE); }},
    {"CloseBox", [](HWND box) { e2e::PostSystemCommand(box, SC_CLOSE); }},
};

class AboutBoxClosingTest : public ProgramTest, public ::testing::WithParamInterface<CloseWay> {};

// Opened twice, closed the same way each time; the main dialog goes on as it was.
TEST_P(AboutBoxClosingTest, ClosesAndLeavesTheMainDialogAsItWas) {
    ASSERT_TRUE(program.SetText(IDC_COPY_FROM, "C:\\typed"));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("opening " + std::to_string(round));
        const HWND box = OpenAboutBox(program);
        ASSERT_NE(box, nullptr);
        GetParam().close(box);
        // Stops here if the box stays, since the second round would otherwise find the first box.
        ASSERT_TRUE(program.WaitForNoBox()) << "the About box is still open";
        EXPECT_TRUE(program.Running());
        EXPECT_EQ(program.Text(IDC_COPY_FROM), "C:\\typed");
        EXPECT_EQ(program.Text(IDC_LOG), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutBoxClosingTest, ::testing::ValuesIn(kCloseWays),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaline::testing
