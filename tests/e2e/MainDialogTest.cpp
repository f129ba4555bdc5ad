// The main dialog as the operator first sees it: its controls, their order, texts and styles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/resource.h"
#include "tests/e2e/ProgramTest.h"

namespace tessaline::testing {
namespace {

using e2e::BaseUnits;

// Compares the dialog of the running program with a table of expected controls, then checks tab
// order and first focus. The i-th child window is matched with the i-th row of kControls, so a
// control added to the template needs a row at the same place. A row's Kind selects both the
// window class, through ClassFor, and the styles, through ExpectStyles. Positions are kept in
// dialog units and become pixels only after FindBaseUnits has found the base units of the dialog
// at hand.
enum class Kind { GroupBox, Label, Edit, Button, Combo, Log };

// One expected control, its rectangle given in dialog units from the corner of the dialog's client
// area.
struct ControlRow {
    int id;  // -1: a control without identifier
    Kind kind;
    const char* text;  // nullptr: not checked here (the size selector has its own test)
    int x, y, width, height;
};

// The template in its order, which is also the tab order. Blanks in the texts are meant.
const ControlRow kControls[] = {
    {-1, Kind::GroupBox, " Copy Folder Files as Hard Links ", 6, 6, 378, 72},
    {-1, Kind::Label, "From:", 12, 18, 30, 8},
    {IDC_COPY_FROM, Kind::Edit, "", 54, 18, 264, 14},
    {IDC_COPY_BROWSE_FROM, Kind::Button, "Browse...", 328, 18, 50, 14},
    {-1, Kind::Label, "To:", 12, 36, 30, 8},
    {IDC_COPY_TO, Kind::Edit, "", 54, 36, 264, 14},
    {IDC_COPY_BROWSE_TO, Kind::Button, "Browse...", 328, 36, 50, 14},
    {IDC_COPY, Kind::Button, "Copy", 56, 54, 78, 14},
    {IDC_COPY_CLEAN, Kind::Button, "Clean Target", 300, 54, 78, 14},
    {-1, Kind::GroupBox, " Split Folder Files as Hard Links ", 6, 82, 378, 72},
    {-1, Kind::Label, "From:", 12, 96, 30, 8},
    {IDC_SPLIT_FROM, Kind::Edit, "", 54, 94, 264, 14},
    {IDC_SPLIT_BROWSE_FROM, Kind::Button, "Browse...", 328, 94, 50, 14},
    {-1, Kind::Label, "To:", 12, 114, 30, 8},
    {IDC_SPLIT_TO, Kind::Edit, "", 54, 112, 264, 14},
    {IDC_SPLIT_BROWSE_TO, Kind::Button, "Browse...", 328, 112, 50, 14},
    {IDC_SPLIT, Kind::Button, "Split", 54, 132, 78, 14},
    {-1, Kind::Label, " into ", 138, 134, 18, 8},
    {IDC_SPLIT_SIZE, Kind::Combo, nullptr, 166, 132, 72, 150},
    {IDC_SPLIT_CLEAN, Kind::Button, "Clean Target", 300, 132, 78, 14},
    {IDC_LOG, Kind::Log, "", 8, 160, 284, 64},
    {IDCANCEL, Kind::Button, "Quit", 300, 160, 78, 16},
    {-1, Kind::Label, " MB ", 244, 134, 15, 8},
};

// Kinds that share a class, such as group boxes and push buttons, pass the same class check; only
// ExpectStyles tells them apart.
const char* ClassFor(Kind kind) {
    switch (kind) {
        case Kind::GroupBox:
        case Kind::Button:
            return "Button";
        case Kind::Label:
            return "Static";
        case Kind::Edit:
        case Kind::Log:
            return "Edit";
        case Kind::Combo:
            return "ComboBox";
    }
    // Reached only by a value outside the enumeration; no window class has an empty name, so the
    // comparison then fails.
    return "";
}

// The frame may be an ordinary style or an extended one, and either is enough.
bool HasBorder(HWND control) {
    return (e2e::StyleOf(control) & WS_BORDER) != 0 ||
           (e2e::ExStyleOf(control) & WS_EX_CLIENTEDGE) != 0;
}

// Checks the styles that the kind of control must and must not have.
void ExpectStyles(const ControlRow& row, HWND control) {
    const DWORD style = e2e::StyleOf(control);
    // True only if all the bits are set. Expecting false for several bits at once would pass with
    // just one of them missing, so unwanted styles are tested one by one.
    const auto has = [style](DWORD bits) { return (style & bits) == bits; };
    EXPECT_TRUE(has(WS_CHILD | WS_VISIBLE | WS_GROUP));
    // The read-only log counts as a tab stop too, in line with the tab order test below.
    const bool tabStop = row.kind != Kind::GroupBox && row.kind != Kind::Label;
    EXPECT_EQ(has(WS_TABSTOP), tabStop);
    switch (row.kind) {
        case Kind::GroupBox:
            // The button type is a number in the low bits, not a set of flags, so it is masked out
            // and compared whole.
            EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_GROUPBOX));
            break;
        case Kind::Button:
            // BS_PUSHBUTTON is 0, so has() would be true for every button; the comparison also
            // rules out a default push button, whose type is 1.
            EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));
            break;
        case Kind::Label:
            // SS_LEFT is 0 as well and needs the same comparison.
            EXPECT_EQ(style & SS_TYPEMASK, static_cast<DWORD>(SS_LEFT));
            break;
        case Kind::Edit:
            EXPECT_TRUE(has(ES_AUTOHSCROLL));
            EXPECT_FALSE(has(ES_MULTILINE));
            EXPECT_FALSE(has(ES_READONLY));
            EXPECT_TRUE(HasBorder(control));
            break;
        case Kind::Log:
            EXPECT_TRUE(has(ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_READONLY));
            // Without it Enter in the pane is the OK command on Windows. Wine's multi-line edit
            // drops that Enter when no OK button exists, so it is checked here, not driven.
            EXPECT_FALSE(has(ES_WANTRETURN));
            EXPECT_TRUE(has(WS_VSCROLL));
            EXPECT_TRUE(HasBorder(control));
            break;
        case Kind::Combo:
            // The low two bits number the combo type: 1 simple, 2 drop-down, 3 drop-down list.
            // has(CBS_DROPDOWN) would accept 3 too, because 3 contains the bit of 2.
            EXPECT_EQ(style & 3, static_cast<DWORD>(CBS_DROPDOWN));
            // The box passes WS_VSCROLL on to its dropped list and keeps none itself, and the
            // list shows the bit only while a scroll bar is needed: not readable from here.
            EXPECT_FALSE(has(CBS_SORT));
            break;
    }
}

// An id of -1 reads as 0xFFFF where only its low 16 bits were kept, so both forms count.
bool IsWithoutId(int id) { return id == -1 || id == 0xFFFF; }

using MainDialogTest = ProgramTest;

TEST_F(MainDialogTest, DialogHasItsCaptionStylesAndSize) {
    const HWND dialog = program.dialog();
    EXPECT_EQ(e2e::TextOf(dialog), "Tessaline");
    const DWORD style = e2e::StyleOf(dialog);
    const DWORD required =
        WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;
    // WS_CAPTION consists of two bits, so the test is for equality with the full set, not for a
    // result other than zero.
    EXPECT_EQ(style & required, required);
    // These two box styles have the same values as WS_GROUP and WS_TABSTOP, which mean something
    // else on the child controls.
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_CENTER), 0u);
    EXPECT_NE(e2e::ExStyleOf(dialog) & WS_EX_APPWINDOW, 0u);
    BaseUnits units;
    // The size in pixels varies with the dialog's font, so the client area is judged in dialog
    // units. The units found are not used further here.
    EXPECT_TRUE(e2e::FindBaseUnits(dialog, 391, 230, &units))
        << "the client area is not 391 x 230 dialog units in any base unit";
}

TEST_F(MainDialogTest, ControlsStandInTemplateOrderWithTheirKindsTextsAndStyles) {
    const std::vector<HWND> children = e2e::ChildrenOf(program.dialog());
    // Must stop the test on a mismatch, since the loop uses the child's index to read kControls.
    ASSERT_EQ(children.size(), std::size(kControls));
    for (size_t i = 0; i < children.size(); ++i) {
        const ControlRow& row = kControls[i];
        const HWND control = children[i];
        SCOPED_TRACE("control " + std::to_string(i) + " (id " + std::to_string(row.id) + ")");
        const int id = GetDlgCtrlID(control);
        // Controls without an identifier can be told apart only by their place in the order, their
        // text and their kind.
        if (row.id == -1) {
            EXPECT_TRUE(IsWithoutId(id)) << "id " << id;
        } else {
            EXPECT_EQ(id, row.id);
        }
        EXPECT_EQ(e2e::ClassOf(control), ClassFor(row.kind));
        if (row.text != nullptr) {
            EXPECT_EQ(e2e::TextOf(control), row.text);
        }
        ExpectStyles(row, control);
    }
}

TEST_F(MainDialogTest, ControlsHaveTheirPositionsAndSizesInDialogUnits) {
    BaseUnits units;
    // Fatal here, unlike in the size test above, because every expected rectangle is computed from
    // these units.
    ASSERT_TRUE(e2e::FindBaseUnits(program.dialog(), 391, 230, &units));
    const std::vector<HWND> children = e2e::ChildrenOf(program.dialog());
    ASSERT_EQ(children.size(), std::size(kControls));
    for (size_t i = 0; i < children.size(); ++i) {
        const ControlRow& row = kControls[i];
        SCOPED_TRACE("control " + std::to_string(i) + " \"" +
                     e2e::TextOf(children[i]).substr(0, 20) + "\"");
        // A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the
        // base height. With base units of 8 x 16, the Copy button at 56, 54 sized 78 x 14 spans
        // 112 to 268 across and 108 to 136 down.
        const RECT expected = e2e::DialogUnitsToPixels(units, row.x, row.y, row.width, row.height);
        const RECT actual = e2e::RectInClient(program.dialog(), children[i]);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
        EXPECT_EQ(actual.right, expected.right);
        // A drop-down combo box is as tall as its closed field; the template's height holds
        // the dropped list.
        if (row.kind != Kind::Combo) {
            EXPECT_EQ(actual.bottom, expected.bottom);
        }
    }
}

TEST_F(MainDialogTest, TabGoesThroughTheFieldsAndButtonsInTemplateOrder) {
    // The first field stands at the end again to check that the order wraps around. Group boxes
    // and labels are absent because they are no tab stops.
    const int order[] = {IDC_COPY_FROM,   IDC_COPY_BROWSE_FROM,
                         IDC_COPY_TO,     IDC_COPY_BROWSE_TO,
                         IDC_COPY,        IDC_COPY_CLEAN,
                         IDC_SPLIT_FROM,  IDC_SPLIT_BROWSE_FROM,
                         IDC_SPLIT_TO,    IDC_SPLIT_BROWSE_TO,
                         IDC_SPLIT,       IDC_SPLIT_SIZE,
                         IDC_SPLIT_CLEAN, IDC_LOG,
                         IDCANCEL,        IDC_COPY_FROM};
    HWND current = program.control(IDC_COPY_FROM);
    ASSERT_NE(current, nullptr);
    // Starts at 1, since order[0] is the control the walk sets out from.
    for (size_t i = 1; i < std::size(order); ++i) {
        // Asks the dialog manager for the next stop without moving the focus. Each step goes on
        // from the control really found, so one extra or absent stop also shifts the results after
        // it.
        current = GetNextDlgTabItem(program.dialog(), current, FALSE);
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(GetDlgCtrlID(current), order[i]) << "tab stop " << i;
    }
}

TEST_F(MainDialogTest, FocusStartsInTheCopySourceField) {
    // The focus may arrive after the dialog does. Waiting for any focus at all, not for the right
    // field, leaves it to the comparison below to show a wrong one.
    EXPECT_TRUE(e2e::WaitUntil([&] { return program.FocusWindow() != nullptr; }));
    EXPECT_EQ(program.FocusWindow(), program.control(IDC_COPY_FROM));
}

}  // namespace
}  // namespace tessaline::testing
