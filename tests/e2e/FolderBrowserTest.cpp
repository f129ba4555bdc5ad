// The four Browse buttons: each opens the folder picker on its field's folder and writes only
// there.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "resources/resource.h"
#include "tests/e2e/ProgramTest.h"

namespace tessaline::testing {
namespace {

struct BrowseCase {
    const char* name;
    int button;
    int field;
    bool confirm;  // OK in the picker, or Cancel
};

// Names the case in test listings instead of its bytes.
void PrintTo(const BrowseCase& c, std::ostream* out) { *out << c.name; }

const BrowseCase kCases[] = {
    {"CopyFromConfirmed", IDC_COPY_BROWSE_FROM, IDC_COPY_FROM, true},
    {"CopyToConfirmed", IDC_COPY_BROWSE_TO, IDC_COPY_TO, true},
    {"SplitFromConfirmed", IDC_SPLIT_BROWSE_FROM, IDC_SPLIT_FROM, true},
    {"SplitToConfirmed", IDC_SPLIT_BROWSE_TO, IDC_SPLIT_TO, true},
    {"CopyFromCancelled", IDC_COPY_BROWSE_FROM, IDC_COPY_FROM, false},
    {"CopyToCancelled", IDC_COPY_BROWSE_TO, IDC_COPY_TO, false},
    {"SplitFromCancelled", IDC_SPLIT_BROWSE_FROM, IDC_SPLIT_FROM, false},
    {"SplitToCancelled", IDC_SPLIT_BROWSE_TO, IDC_SPLIT_TO, false},
};

const int kFields[] = {IDC_COPY_FROM, IDC_COPY_TO, IDC_SPLIT_FROM, IDC_SPLIT_TO};

// The prefix is the test's own, so its C: drive can hold folders made for this test.
const char kParent[] = "C:\\e2e-browse\\Projects";
const char kFolder[] = "C:\\e2e-browse\\Projects\\Alpha";

std::string OtherText(int field) { return "C:\\elsewhere\\" + std::to_string(field); }

class FolderBrowserTest : public ProgramTest, public ::testing::WithParamInterface<BrowseCase> {
  protected:
    void SetUp() override {
        CreateDirectoryA("C:\\e2e-browse", nullptr);
        CreateDirectoryA(kParent, nullptr);
        CreateDirectoryA(kFolder, nullptr);
        ASSERT_NE(GetFileAttributesA(kFolder), INVALID_FILE_ATTRIBUTES);
        ProgramTest::SetUp();
    }
};

// The picker opens on the field's folder; the test moves its selection one folder up, as a
// click in its tree would, so that a confirmed choice differs from the field's old text.
TEST_P(FolderBrowserTest, FillsOnlyItsOwnFieldAndOnlyWhenConfirmed) {
    const BrowseCase& c = GetParam();
    for (int field : kFields) {
        ASSERT_TRUE(program.SetText(field, field == c.field ? kFolder : OtherText(field)));
    }
    // Wine's picker now and then reveals its "/" item instead of the folder it was asked for,
    // more often under load; opening it again is what an operator would do.
    HWND picker = nullptr;
    HWND tree = nullptr;
    HWND nameField = nullptr;
    std::string opened;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        program.Click(c.button);
        picker = program.WaitForBox();
        ASSERT_NE(picker, nullptr) << "no folder picker opened";
        EXPECT_FALSE(IsWindowEnabled(program.dialog())) << "the main dialog takes input meanwhile";
        tree = e2e::FindDescendant(picker, "SysTreeView32");
        nameField = e2e::FindDescendant(picker, "Edit");
        ASSERT_NE(tree, nullptr) << "the picker \"" << e2e::TextOf(picker) << "\" has no tree";
        ASSERT_NE(nameField, nullptr) << "the picker has no field for the selected name";
        // The picker shows the name of the selected folder once it has revealed it in its tree.
        if (e2e::WaitUntil([&] { return e2e::TextOf(nameField) == "Alpha"; }, 3000)) break;
        opened = e2e::TextOf(nameField);
        std::fprintf(stderr, "the picker opened on \"%s\"; opening it again\n", opened.c_str());
        e2e::PostClick(e2e::ChildWithId(picker, IDCANCEL));
        ASSERT_TRUE(program.WaitForNoBox());
        picker = nullptr;
    }
    ASSERT_NE(picker, nullptr) << "the picker did not open on " << kFolder << " but on \"" << opened
                               << "\"";
    ASSERT_TRUE(e2e::SelectParentInTree(tree));
    ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::TextOf(nameField) == "Projects"; }));

    e2e::PostClick(e2e::ChildWithId(picker, c.confirm ? IDOK : IDCANCEL));
    ASSERT_TRUE(program.WaitForNoBox()) << "the picker is still open";

    for (int field : kFields) {
        SCOPED_TRACE("field " + std::to_string(field));
        if (field != c.field) {
            EXPECT_EQ(program.Text(field), OtherText(field));
        } else {
            EXPECT_EQ(program.Text(field), c.confirm ? kParent : kFolder);
        }
    }
    EXPECT_EQ(program.Text(IDC_LOG), "");
    bool stored = true;
    StoredSetting("CopyFrom", &stored);
    EXPECT_FALSE(stored) << "browsing stored the settings";
}

// An empty field opens the picker on no folder; cancelling leaves the field empty.
TEST_F(ProgramTest, BrowsingFromAnEmptyFieldAndCancellingLeavesItEmpty) {
    ASSERT_EQ(program.Text(IDC_COPY_TO), "");
    program.Click(IDC_COPY_BROWSE_TO);
    const HWND picker = program.WaitForBox();
    ASSERT_NE(picker, nullptr) << "no folder picker opened";
    ASSERT_NE(e2e::FindDescendant(picker, "SysTreeView32"), nullptr);
    e2e::PostClick(e2e::ChildWithId(picker, IDCANCEL));
    ASSERT_TRUE(program.WaitForNoBox()) << "the picker is still open";
    EXPECT_EQ(program.Text(IDC_COPY_TO), "");
    EXPECT_EQ(program.Text(IDC_LOG), "");
}

INSTANTIATE_TEST_SUITE_P(Buttons, FolderBrowserTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaline::testing
