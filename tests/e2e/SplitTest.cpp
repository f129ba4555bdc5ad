// Split through the real dialog: the log of a run over two disks, the disk folders and links on
// disk, a second run into the filled target, and size texts that are stored, then refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/WindowsSupport.h"
#include "resources/resource.h"
#include "tests/e2e/Folders.h"
#include "tests/e2e/ProgramTest.h"

namespace tessaline::testing {
namespace {

constexpr std::uint64_t kMB = 1048576;

// A file of the given size whose content was never written, so that it takes no room.
::testing::AssertionResult MakeLargeFile(const std::string& path, std::uint64_t size) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return ::testing::AssertionFailure() << LastErrorText("making " + path);
    }
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    const bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    const std::string error = LastErrorText("sizing " + path);
    CloseHandle(file);
    if (!sized) return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
}

// The target holds exactly the expected disk folders and files, and each file is the second name
// of the source file at the same path below its disk folder.
::testing::AssertionResult IsSplitOf(const std::string& source, const std::string& target,
                                     const std::vector<std::string>& expected) {
    return IsLinkedTree(target, expected, [&](const std::string& entry) {
        return Join(source, entry.substr(entry.find('\\') + 1));
    });
}

// The pane's text of a run on a fresh pane up to its "Splitting folder" line: each line goes in
// after a line break, and each run starts with an empty line.
std::string LoggedStart(const std::string& source, const std::string& target, int estimate) {
    return "\r\n\r\nScanning source folder " + source +
           " ...\r\nEstimated approximate number of disks required is " + std::to_string(estimate) +
           "\r\nSplitting folder " + source + " to " + target + " ...";
}

// The scratch folder holds the source tree "src" (1000 MB that take no room) and an empty target
// "out".
class SplitTest : public ScratchProgramTest {
  protected:
    void SetUp() override {
        SetUpScratch("tessaline-split");
        if (HasFatalFailure()) return;
        source = Join(root, "src");
        target = Join(root, "out");
        ASSERT_TRUE(MakeTree(root, {"src\\", "src\\sub\\", "out\\"}));
        ASSERT_TRUE(MakeLargeFile(Join(source, "a.iso"), 500 * kMB));
        ASSERT_TRUE(MakeLargeFile(Join(source, "b.iso"), 300 * kMB));
        ASSERT_TRUE(MakeLargeFile(Join(source, "sub\\c.iso"), 200 * kMB - 1));
    }

    HWND SizeField() const { return e2e::FindDescendant(program.control(IDC_SPLIT_SIZE), "Edit"); }

    ::testing::AssertionResult TypeFolders() const {
        if (!program.SetText(IDC_SPLIT_FROM, source) || !program.SetText(IDC_SPLIT_TO, target)) {
            return ::testing::AssertionFailure() << "a folder field did not take the text";
        }
        return ::testing::AssertionSuccess();
    }

    // Checks the open box's caption, text and its one OK button, then presses it.
    void AcknowledgeAlert(HWND box, const std::string& text) const {
        ExpectBoxReads(box, text, {IDOK});
        e2e::PostClick(e2e::ChildWithId(box, IDOK));
        EXPECT_TRUE(program.WaitForNoBox()) << "the alert did not close";
    }

    std::string source;
    std::string target;
};

// The first entry of the list, "740 (CD)", picked: 500 MB on disk 1; 300 MB no longer fits and
// opens disk 2, where the 200 MB of the subfolder join it.
TEST_F(SplitTest, SplitsOverTwoDisksAndASecondRunFailsAtItsFirstLink) {
    ASSERT_TRUE(TypeFolders());
    const HWND selector = program.control(IDC_SPLIT_SIZE);
    ASSERT_EQ(e2e::SendBounded(selector, CB_SETCURSEL, 0, 0), 0);
    ASSERT_EQ(e2e::TextOf(selector), "740 (CD)");
    program.Click(IDC_SPLIT);

    const std::string firstRun = LoggedStart(source, target, 2) +
                                 "\r\nCreating disk 1 ...\r\n"
                                 "Creating disk 2 ...\r\n"
                                 "Completed splitting into 2 disks, last disk is 67% full.";
    EXPECT_TRUE(LogReads(firstRun));
    EXPECT_TRUE(program.OtherDialogs().empty()) << "a box opened during the split";
    const std::vector<std::string> disks = {"disk1\\",      "disk1\\a.iso", "disk2\\",
                                            "disk2\\b.iso", "disk2\\sub\\", "disk2\\sub\\c.iso"};
    EXPECT_TRUE(IsSplitOf(source, target, disks));
    ExpectStored("SelectedSplitSize", "740 (CD)");

    program.Click(IDC_SPLIT);
    const HWND box = program.WaitForBox();
    ASSERT_NE(box, nullptr) << "no alert for the link that exists";
    const std::string link = Join(target, "disk1\\a.iso");
    AcknowledgeAlert(box, "Unable to create hard link " + link + " for source file " +
                              Join(source, "a.iso") + "\r\n\r\nFile already exists.");
    EXPECT_TRUE(LogReads(firstRun + LoggedStart(source, target, 2) +
                         "\r\nCreating disk 1 ...\r\n"
                         "FAILED TO SPLIT."));
    EXPECT_TRUE(IsSplitOf(source, target, disks)) << "the failed run changed the target";
    EXPECT_TRUE(program.Running());
}

struct SizeRefusal {
    const char* name;
    const char* typed;
    const char* alert;
};

void PrintTo(const SizeRefusal& c, std::ostream* out) { *out << c.name; }

const SizeRefusal kSizeRefusals[] = {
    {"TooSmall", "79", "Invalid selected split size: too small."},
    {"TooLarge", "500001", "Invalid selected split size: too large."},
    {"LabelWithoutBlank", "4400(DVD5)", "Invalid character in size selector: not a number."},
};

class SplitSizeRefusalTest : public SplitTest, public ::testing::WithParamInterface<SizeRefusal> {};

TEST_P(SplitSizeRefusalTest, TypedSizeIsStoredThenRefusedWithoutALogLine) {
    const SizeRefusal& c = GetParam();
    ASSERT_TRUE(TypeFolders());
    ASSERT_TRUE(e2e::SetTextOf(SizeField(), c.typed));
    program.Click(IDC_SPLIT);
    const HWND box = program.WaitForBox();
    ASSERT_NE(box, nullptr) << "no alert for the size";
    // Read while the alert is open: the store came before the checks.
    ExpectStored("SelectedSplitSize", c.typed);
    ExpectStored("SplitSizeList", std::string("740 (CD)|4400 (DVD5)|8800 (DVD9)|") + c.typed);
    ExpectStored("SplitFrom", source);
    AcknowledgeAlert(box, c.alert);
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(program.OtherDialogs().empty()) << "a further box opened";
    EXPECT_EQ(TreeOf(target), std::vector<std::string>{}) << "the refused split made something";
    EXPECT_EQ(e2e::TextOf(SizeField()), c.typed) << "the selector lost the typed text";
}

INSTANTIATE_TEST_SUITE_P(Sizes, SplitSizeRefusalTest, ::testing::ValuesIn(kSizeRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Files of 60 MB on disks of 80 MB: each file opens a disk of its own, so the disks show the
// order in which the files were placed. Under UTF-8 that is the order of the code points:
// ASCII capitals, small letters, é, Ω, ソ, the half-width ｱ (U+FF71) and last the emoji
// (U+1F600), which an order by UTF-16 units would put before ｱ. The subfolders Ωμέγα 2 and
// Ωμέγα 10 keep their numeric order.
const char* const kOrderedFiles[] = {"Zeta.bin", "alpha.bin", "é.bin", "Ω.bin",
                                     "ソ.bin",   "ｱ.bin",     "😀.bin"};
const char* const kOrderedFolders[] = {"Ωμέγα 2", "Ωμέγα 10", "日本"};

TEST_F(SplitTest, NamesOfEveryScriptAreSplitInCodePointOrderAndCleaned) {
    ASSERT_EQ(GetACP(), static_cast<UINT>(CP_UTF8)) << "the tests do not speak UTF-8";
    const std::string scripts = Join(root, "Quelle Ελλάδα 日本 😀");
    const std::string disks = Join(root, "Ziel ß Ω ソ表 🎉");
    ASSERT_TRUE(MakeTree(root, {"Quelle Ελλάδα 日本 😀\\", "Ziel ß Ω ソ表 🎉\\"}));
    // Made in another order than the one they are placed in.
    std::vector<std::string> placed;
    for (const char* name : kOrderedFiles) placed.push_back(name);
    for (const char* folder : kOrderedFolders) {
        ASSERT_TRUE(MakeTree(scripts, {std::string(folder) + "\\"}));
        placed.push_back(std::string(folder) + "\\ファイル.bin");
    }
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        ASSERT_TRUE(MakeLargeFile(Join(scripts, *it), 60 * kMB));
    }
    std::vector<std::string> expected;
    std::string log = LoggedStart(scripts, disks, 8);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const std::string disk = "disk" + std::to_string(i + 1) + "\\";
        expected.push_back(disk);
        const std::size_t slash = placed[i].find('\\');
        if (slash != std::string::npos) expected.push_back(disk + placed[i].substr(0, slash + 1));
        expected.push_back(disk + placed[i]);
        log += "\r\nCreating disk " + std::to_string(i + 1) + " ...";
    }
    log += "\r\nCompleted splitting into 10 disks, last disk is 75% full.";

    ASSERT_TRUE(program.SetText(IDC_SPLIT_FROM, scripts));
    ASSERT_TRUE(program.SetText(IDC_SPLIT_TO, disks));
    ASSERT_TRUE(e2e::SetTextOf(SizeField(), "80"));
    program.Click(IDC_SPLIT);
    EXPECT_TRUE(LogReads(log));
    EXPECT_TRUE(program.OtherDialogs().empty()) << "a box opened during the split";
    EXPECT_TRUE(IsSplitOf(scripts, disks, Sorted(expected)));

    program.Click(IDC_SPLIT_CLEAN);
    const HWND box = program.WaitForBox();
    ASSERT_NE(box, nullptr) << "no question before cleaning";
    const e2e::MessageBoxView view = e2e::ReadMessageBox(box);
    EXPECT_EQ(view.text, CleanQuestion(disks));
    e2e::PostClick(e2e::ChildWithId(box, IDOK));
    EXPECT_TRUE(LogReads(log + LoggedClean(disks, true)));
    EXPECT_EQ(TreeOf(disks), std::vector<std::string>{});
    for (const std::string& file : placed) {
        BY_HANDLE_FILE_INFORMATION info{};
        ASSERT_TRUE(ReadIdentity(Join(scripts, file), &info)) << LastErrorText(file);
        EXPECT_EQ(info.nNumberOfLinks, 1u) << file;
    }
}

}  // namespace
}  // namespace tessaline::testing
