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

// The folder a field names and the folder above it, with the names the picker shows for them.
struct Folders {
    const char* parent;
    const char* folder;
    const char* parentName;
    const char* folderName;
    const char* status;  // the picker's status line for the parent
};

// The prefix is the test's own, so its C: drive can hold folders made for this test.
const Folders kPlain = {"C:\\e2e-browse\\Projects", "C:\\e2e-browse\\Projects\\Alpha", "Projects",
                        "Alpha", "C:\\e2e-browse\\Projects"};
// Names of several scripts, and a status line cut after 35 whole characters.
const Folders kScripts = {"C:\\e2e-browse\\Ελλάδα 日本 ✓ Ωμέγα 😀 und weiter",
                          "C:\\e2e-browse\\Ελλάδα 日本 ✓ Ωμέγα 😀 und weiter\\ソ表",
                          "Ελλάδα 日本 ✓ Ωμέγα 😀 und weiter", "ソ表",
                          "C:\\e2e-browse\\Ελλάδα 日本 ✓ Ωμέγα 😀 u..."};

#define SO10 "ソソソソソソソソソソ"
#define SO80 SO10 SO10 SO10 SO10 SO10 SO10 SO10 SO10
// A path of 285 bytes in UTF-8 but 106 characters: more than the narrow calls' MAX_PATH bytes.
const Folders kLongScripts = {"C:\\e2e-browse\\" SO80 "\\" SO10,
                              "C:\\e2e-browse\\" SO80 "\\" SO10 "\\end", SO10, "end",
                              "C:\\e2e-browse\\" SO10 SO10 "ソ..."};
#undef SO80
#undef SO10

struct BrowseCase {
    const char* name;
    int button;
    int field;
    bool confirm;  // OK in the picker, or Cancel
    const Folders* folders = &kPlain;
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
    {"ScriptsConfirmed", IDC_COPY_BROWSE_TO, IDC_COPY_TO, true, &kScripts},
    {"ScriptsCancelled", IDC_SPLIT_BROWSE_FROM, IDC_SPLIT_FROM, false, &kScripts},
    {"LongScriptsConfirmed", IDC_SPLIT_BROWSE_TO, IDC_SPLIT_TO, true, &kLongScripts},
};

const int kFields[] = {IDC_COPY_FROM, IDC_COPY_TO, IDC_SPLIT_FROM, IDC_SPLIT_TO};

std::string OtherText(int field) { return "C:\\elsewhere\\" + std::to_string(field); }

struct StatusSearch {
    const std::string* text;
    bool found;
};

BOOL CALLBACK MatchStatus(HWND child, LPARAM context) {
    auto* search = reinterpret_cast<StatusSearch*>(context);
    if (e2e::ClassOf(child) == "Static" && e2e::TextOf(child) == *search->text) {
        search->found = true;
    }
    return !search->found;
}

// Whether a static control of the picker reads `text`.
bool ShowsStatus(HWND picker, const std::string& text) {
    StatusSearch search{&text, false};
    EnumChildWindows(picker, MatchStatus, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class FolderBrowserTest : public ProgramTest, public ::testing::WithParamInterface<BrowseCase> {
  protected:
    void SetUp() override {
        ASSERT_EQ(GetACP(), static_cast<UINT>(CP_UTF8)) << "the tests do not speak UTF-8";
        const Folders& f = *GetParam().folders;
        CreateDirectoryA("C:\\e2e-browse", nullptr);
        const std::string parent = f.parent;
        CreateDirectoryA(parent.substr(0, parent.rfind('\\')).c_str(), nullptr);
        CreateDirectoryA(f.parent, nullptr);
        CreateDirectoryA(f.folder, nullptr);
        ASSERT_NE(GetFileAttributesA(f.folder), INVALID_FILE_ATTRIBUTES);
        ProgramTest::SetUp();
    }
};

// The picker opens on the field's folder; the test moves its selection one folder up, as a
// click in its tree would, so that a confirmed choice differs from the field's old text.
TEST_P(FolderBrowserTest, FillsOnlyItsOwnFieldAndOnlyWhenConfirmed) {
    const BrowseCase& c = GetParam();
    const Folders& f = *c.folders;
    for (int field : kFields) {
        ASSERT_TRUE(program.SetText(field, field == c.field ? f.folder : OtherText(field)));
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
        if (e2e::WaitUntil([&] { return e2e::TextOf(nameField) == f.folderName; }, 3000)) break;
        opened = e2e::TextOf(nameField);
        std::fprintf(stderr, "the picker opened on \"%s\"; opening it again\n", opened.c_str());
        e2e::PostClick(e2e::ChildWithId(picker, IDCANCEL));
        ASSERT_TRUE(program.WaitForNoBox());
        picker = nullptr;
    }
    ASSERT_NE(picker, nullptr) << "the picker did not open on " << f.folder << " but on \""
                               << opened << "\"";
    ASSERT_TRUE(e2e::SelectParentInTree(tree));
    ASSERT_TRUE(e2e::WaitUntil([&] { return e2e::TextOf(nameField) == f.parentName; }));
    EXPECT_TRUE(e2e::WaitUntil([&] { return ShowsStatus(picker, f.status); }))
        << "the status line does not read \"" << f.status << "\"";

    e2e::PostClick(e2e::ChildWithId(picker, c.confirm ? IDOK : IDCANCEL));
    ASSERT_TRUE(program.WaitForNoBox()) << "the picker is still open";

    for (int field : kFields) {
        SCOPED_TRACE("field " + std::to_string(field));
        if (field != c.field) {
            EXPECT_EQ(program.Text(field), OtherText(field));
        } else {
            EXPECT_EQ(program.Text(field), c.confirm ? f.parent : f.folder);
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
