// Clean Target through the real dialog, for both groups: the question, what OK deletes and what
// Cancel keeps, the log pane, the settings stored first, and the group's source left alone.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/WindowsSupport.h"
#include "resources/resource.h"
#include "tests/e2e/Folders.h"
#include "tests/e2e/ProgramTest.h"
#include "tests/support/Win32FolderLink.h"

namespace tessaline::testing {
namespace {

// Nested folders, an empty one, a blank in a name, a dot file and a hidden file.
const Tree kTargetTree = {
    "old.txt", "a b\\", "a b\\x.txt", "a b\\deep\\", "a b\\deep\\y.txt", "empty\\", ".hidden",
};

struct Group {
    const char* name;
    int cleanButton;
    int targetField;
    int sourceField;
    int otherSourceField;  // the other group's, which this button never reads
    int otherTargetField;
    const char* targetSetting;
    const char* sourceSetting;
};

void PrintTo(const Group& g, std::ostream* out) { *out << g.name; }

const Group kGroups[] = {
    {"Copy", IDC_COPY_CLEAN, IDC_COPY_TO, IDC_COPY_FROM, IDC_SPLIT_FROM, IDC_SPLIT_TO, "CopyTo",
     "CopyFrom"},
    {"Split", IDC_SPLIT_CLEAN, IDC_SPLIT_TO, IDC_SPLIT_FROM, IDC_COPY_FROM, IDC_COPY_TO, "SplitTo",
     "SplitFrom"},
};

// A scratch folder of the test's own holding the source "src" and the target "out".
class CleanTest : public ScratchProgramTest, public ::testing::WithParamInterface<Group> {
  protected:
    void SetUp() override {
        SetUpScratch("tessaline-clean");
        if (HasFatalFailure()) return;
        source = Join(root, "src");
        target = Join(root, "out");
        ASSERT_TRUE(MakeTree(root, {"src\\", "src\\keep.txt", "src\\sub\\", "out\\"}));
        ASSERT_TRUE(MakeTree(target, kTargetTree));
        ASSERT_TRUE(SetFileAttributesA(Join(target, ".hidden").c_str(), FILE_ATTRIBUTE_HIDDEN))
            << LastErrorText("hiding a file");
        sourceBefore = TreeOf(source);
    }

    void TearDown() override {
        if (!root.empty()) {
            EXPECT_EQ(TreeOf(source), sourceBefore) << "the source changed";
        }
        ScratchProgramTest::TearDown();
    }

    // Types the group's fields and clicks its Clean Target button; the click is posted.
    ::testing::AssertionResult StartClean(const std::string& from, const std::string& to) const {
        const Group& g = GetParam();
        if (!program.SetText(g.sourceField, from) || !program.SetText(g.targetField, to)) {
            return ::testing::AssertionFailure() << "a folder field did not take the text";
        }
        program.Click(g.cleanButton);
        return ::testing::AssertionSuccess();
    }

    // Waits for the box, checks its caption, text and buttons and which button has the focus,
    // which is where Enter goes.
    HWND ExpectBox(const std::string& text, const std::vector<int>& buttons, int focused) const {
        const HWND box = program.WaitForBox();
        if (box == nullptr) {
            ADD_FAILURE() << "no box opened for \"" << text << "\"";
            return nullptr;
        }
        ExpectBoxReads(box, text, buttons);
        EXPECT_TRUE(e2e::WaitUntil([&] {
            return program.FocusWindow() == e2e::ChildWithId(box, focused);
        })) << "the focus is not on button "
            << focused;
        return box;
    }

    // Presses a button of the box and waits until that box is gone, so that the next wait does
    // not find it again.
    static void Press(HWND box, int button) {
        e2e::PostClick(e2e::ChildWithId(box, button));
        EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(box); })) << "the box stayed open";
    }

    std::string Question() const { return CleanQuestion(target); }

    std::string source;
    std::string target;
    Tree sourceBefore;
};

// Typed loosely; the question and the log name the folder in normal form, the field keeps the
// text as typed. The other group's target, filled too, is never touched; a second run finds the
// folder empty and logs the same three lines again.
TEST_P(CleanTest, OkDeletesEverythingInsideAndKeepsTheFolder) {
    const std::string other = Join(root, "other");
    ASSERT_TRUE(MakeTree(root, {"other\\"}));
    ASSERT_TRUE(MakeTree(other, kTargetTree));
    ASSERT_TRUE(program.SetText(GetParam().otherTargetField, other));
    const std::string typed = "  " + Replaced(target, "\\", "/") + "//\t";
    ASSERT_TRUE(StartClean(source, typed));
    HWND box = ExpectBox(Question(), {IDOK, IDCANCEL}, IDCANCEL);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Log(), "") << "the log was written before the answer";
    Press(box, IDOK);
    const std::string once = LoggedClean(target, true);
    EXPECT_TRUE(LogReads(once));
    ExpectNoFurtherBox();
    EXPECT_TRUE(Exists(target)) << "the folder itself was removed";
    EXPECT_EQ(TreeOf(target), Tree{}) << "entries are left in the folder";
    EXPECT_EQ(program.Text(GetParam().targetField), typed);

    program.Click(GetParam().cleanButton);
    box = ExpectBox(Question(), {IDOK, IDCANCEL}, IDCANCEL);
    ASSERT_NE(box, nullptr);
    Press(box, IDOK);
    EXPECT_TRUE(LogReads(once + once));
    ExpectNoFurtherBox();
    EXPECT_TRUE(Exists(target));
    EXPECT_TRUE(HoldsTree(other, kTargetTree)) << "the other group's target was touched";
}

// Cancel, and Enter, which presses the default Cancel, delete and log nothing, and the fields
// were stored before the question all the same. Each answer is given after a source of its own,
// so that the stored one shows that this click saved it.
TEST_P(CleanTest, CancelKeepsEverythingButTheSettingsAreStored) {
    const Group& g = GetParam();
    const struct {
        const char* name;
        int button;  // 0: Enter
        std::string typedSource;
        std::string storedSource;
    } answers[] = {
        {"Cancel", IDCANCEL, " " + source + "\\", source},
        {"Enter", 0, Replaced(source, "\\", "/") + "2", source + "2"},
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.name);
        ASSERT_TRUE(StartClean(answer.typedSource, target + "/"));
        const HWND box = ExpectBox(Question(), {IDOK, IDCANCEL}, IDCANCEL);
        ASSERT_NE(box, nullptr);
        ExpectStored(g.targetSetting, target);
        ExpectStored(g.sourceSetting, answer.storedSource);
        if (answer.button == 0) {
            e2e::PostKey(box, VK_RETURN);
            EXPECT_TRUE(e2e::WaitUntil([&] { return !IsWindow(box); })) << "the box stayed open";
        } else {
            Press(box, answer.button);
        }
        ExpectNoFurtherBox();
        EXPECT_EQ(Log(), "");
        EXPECT_EQ(TreeOf(target), Sorted(kTargetTree));
        ExpectStored(g.targetSetting, target);
    }
}

// A file the platform will not delete stops the purge with its alert, between the opening and
// the closing line; a second run after it is fixed finishes the job.
TEST_P(CleanTest, ReadOnlyFileFailsTheRunAndASecondRunFinishes) {
    const std::string stuck = Join(target, "a b\\x.txt");
    ASSERT_TRUE(SetFileAttributesA(stuck.c_str(), FILE_ATTRIBUTE_READONLY))
        << LastErrorText("making a file read-only");
    ASSERT_TRUE(StartClean(source, target));
    HWND box = ExpectBox(Question(), {IDOK, IDCANCEL}, IDCANCEL);
    ASSERT_NE(box, nullptr);
    Press(box, IDOK);
    box = ExpectBox("Unable to remove file " + stuck + "\r\n\r\nAccess denied.", {IDOK}, IDOK);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Log(), "\r\n\r\nCleaning data from folder " + target + " ...");
    Press(box, IDOK);
    const std::string firstRun = LoggedClean(target, false);
    EXPECT_TRUE(LogReads(firstRun));
    ExpectNoFurtherBox();
    EXPECT_TRUE(Exists(stuck));

    ASSERT_TRUE(SetFileAttributesA(stuck.c_str(), FILE_ATTRIBUTE_NORMAL));
    program.Click(GetParam().cleanButton);
    box = ExpectBox(Question(), {IDOK, IDCANCEL}, IDCANCEL);
    ASSERT_NE(box, nullptr);
    Press(box, IDOK);
    EXPECT_TRUE(LogReads(firstRun + LoggedClean(target, true)));
    ExpectNoFurtherBox();
    EXPECT_EQ(TreeOf(target), Tree{});
}

// Folder links in the target to a folder beside it, two levels down and directly in it: the
// purge never enters one. Where the platform cannot remove a link by itself (Wine), the run stops
// at it with its alert; with that link gone, the next run goes on.
TEST_P(CleanTest, FolderLinksInTheTargetNeverLeadOutOfIt) {
    const std::string away = Join(root, "away");
    const Tree awayTree = {"keep.txt", "sub\\", "sub\\keep2.txt"};
    ASSERT_TRUE(MakeTree(root, {"away\\"}));
    ASSERT_TRUE(MakeTree(away, awayTree));
    const bool removesLinks = folder_link_detail::WineUnixFileName() == nullptr;
    std::string log;
    for (const std::string& link : {Join(target, "a b\\deep\\link"), Join(target, "link")}) {
        SCOPED_TRACE(link);
        ASSERT_TRUE(MakeFolderLink(link, away)) << "cannot link " << link;
        ASSERT_TRUE(StartClean(source, target));
        HWND box = ExpectBox(Question(), {IDOK, IDCANCEL}, IDCANCEL);
        ASSERT_NE(box, nullptr);
        Press(box, IDOK);
        if (!removesLinks) {
            box = ExpectBox("Unable to remove folder " + link + "\r\n\r\nDirectory is not empty.",
                            {IDOK}, IDOK);
            ASSERT_NE(box, nullptr);
            Press(box, IDOK);
        }
        log += LoggedClean(target, removesLinks);
        EXPECT_TRUE(LogReads(log));
        ExpectNoFurtherBox();
        EXPECT_TRUE(HoldsTree(away, awayTree)) << "the purge went through the link";
        if (!removesLinks) {
            ASSERT_TRUE(RemoveFolderLink(link)) << "cannot remove " << link;
        }
    }
    ASSERT_TRUE(StartClean(source, target));
    const HWND box = ExpectBox(Question(), {IDOK, IDCANCEL}, IDCANCEL);
    ASSERT_NE(box, nullptr);
    Press(box, IDOK);
    EXPECT_TRUE(LogReads(log + LoggedClean(target, true)));
    ExpectNoFurtherBox();
    EXPECT_EQ(TreeOf(target), Tree{});
    EXPECT_TRUE(HoldsTree(away, awayTree));
}

// Each button reads its own group's source: nested with it, the clean is refused before the
// question; the other group's source is not looked at.
TEST_P(CleanTest, TargetInsideItsGroupsSourceIsRefused) {
    const Group& g = GetParam();
    ASSERT_TRUE(program.SetText(g.otherSourceField, Join(root, "elsewhere")));
    ASSERT_TRUE(StartClean(source, Upper(Join(source, "sub"))));
    HWND box = ExpectBox("Target folder cannot reside under source.", {IDOK}, IDOK);
    ASSERT_NE(box, nullptr);
    Press(box, IDOK);
    ExpectNoFurtherBox();
    EXPECT_EQ(Log(), "");

    // The other group's source holding the target is no objection here.
    ASSERT_TRUE(program.SetText(g.otherSourceField, root));
    ASSERT_TRUE(StartClean(Join(root, "elsewhere"), target));
    box = ExpectBox(Question(), {IDOK, IDCANCEL}, IDCANCEL);
    ASSERT_NE(box, nullptr);
    Press(box, IDCANCEL);
    ExpectNoFurtherBox();
    EXPECT_EQ(TreeOf(target), Sorted(kTargetTree));
}

INSTANTIATE_TEST_SUITE_P(Groups, CleanTest, ::testing::ValuesIn(kGroups),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaline::testing
