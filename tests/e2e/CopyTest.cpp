// Copy through the real dialog: the question for a missing target, refused pairs, the log pane and
// the linked tree on disk.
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

// Nested folders, an empty one, a blank in a name, and a dot file (which Wine shows as hidden).
const Tree kSourceTree = {
    "readme.txt",
    "Photos\\",
    "Photos\\beach.jpg",
    "Photos\\.picasa.ini",
    "Photos\\2019\\",
    "Photos\\2019\\new year.jpg",
    "Photos\\2019\\Winter\\",
    "Photos\\2019\\Winter\\snow.jpg",
    "Photos\\2019\\Winter\\ice.jpg",
    "empty\\",
    "notes.md",
};

// The target holds exactly the source's folders and files, and each of its files is the second
// name of the source file, not a copy of it.
::testing::AssertionResult IsLinkedCopy(const std::string& source, const std::string& target,
                                        const Tree& expected) {
    return IsLinkedTree(target, expected,
                        [&](const std::string& entry) { return Join(source, entry); });
}

// The pane's text after one run on a fresh pane: each line goes in after a line break, and each
// run starts with an empty line.
std::string LoggedRun(const std::string& source, const std::string& target, const char* closing) {
    return "\r\n\r\nCopying folder " + source + " to " + target + " ...\r\n" + closing;
}

// The question for a target folder that does not exist.
std::string QuestionToCreate(const std::string& folder) {
    return "Folder " + folder + " does not exist.\r\nDo you want to create it?";
}

// The scratch folder holds the source tree "src" and a file "list.txt".
class CopyTest : public ScratchProgramTest {
  protected:
    void SetUp() override {
        SetUpScratch("tessaline-copy");
        if (HasFatalFailure()) return;
        ASSERT_NE(Upper(root.substr(0, 2)), "Z:") << "the refusals take Z: for the other drive";
        source = Join(root, "src");
        ASSERT_TRUE(MakeTree(root, {"src\\", "list.txt"}));
        ASSERT_TRUE(MakeTree(source, kSourceTree));
    }

    // Fills the placeholders <tmp> (the scratch folder) and <TMP> (the same in capitals).
    std::string Filled(const char* text) const {
        return Replaced(Replaced(text, "<tmp>", root), "<TMP>", Upper(root));
    }

    // Types the two fields and clicks Copy; the click is posted, so a box does not block the test.
    ::testing::AssertionResult StartCopy(const std::string& from, const std::string& to) const {
        if (!program.SetText(IDC_COPY_FROM, from) || !program.SetText(IDC_COPY_TO, to)) {
            return ::testing::AssertionFailure() << "a folder field did not take the text";
        }
        program.Click(IDC_COPY);
        return ::testing::AssertionSuccess();
    }

    // Checks the open box's caption, text and buttons, then presses `answer`.
    void Answer(HWND box, const std::string& text, const std::vector<int>& buttons,
                int answer) const {
        ExpectBoxReads(box, text, buttons);
        e2e::PostClick(e2e::ChildWithId(box, answer));
    }

    std::string source;
};

struct QuestionCase {
    const char* name;
    int answer;
    bool copied;
};

void PrintTo(const QuestionCase& c, std::ostream* out) { *out << c.name; }

const QuestionCase kQuestionCases[] = {
    {"Yes", IDYES, true},
    {"No", IDNO, false},
};

class CopyQuestionTest : public CopyTest, public ::testing::WithParamInterface<QuestionCase> {};

// The target and its parent are missing; the texts are typed with slashes, blanks and doubled
// separators, and both the question and the log name them in normal form.
TEST_P(CopyQuestionTest, MissingTargetIsMadeAndFilledOnlyAfterYes) {
    const QuestionCase& c = GetParam();
    const std::string target = Join(root, "backup\\photos copy");
    ASSERT_TRUE(StartCopy("  " + Replaced(source, "\\", "/") + "/ ",
                          Replaced(target, "\\", "//") + "\\\t"));
    const HWND box = program.WaitForBox();
    ASSERT_NE(box, nullptr) << "no question for the missing target";
    EXPECT_EQ(Log(), "") << "the log was written before the question";
    Answer(box, QuestionToCreate(target), {IDYES, IDNO}, c.answer);
    if (c.copied) {
        EXPECT_TRUE(LogReads(LoggedRun(source, target, "Completed copying.")));
        ExpectNoFurtherBox();
        EXPECT_TRUE(IsLinkedCopy(source, target, Sorted(kSourceTree)));
    } else {
        ExpectNoFurtherBox();
        EXPECT_EQ(Log(), "");
        EXPECT_FALSE(Exists(Join(root, "backup"))) << "a folder was made after No";
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, CopyQuestionTest, ::testing::ValuesIn(kQuestionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The target exists and is empty: no question, the tree is copied; a second Copy into the now
// filled target logs its opening line before the alert and its failure after it.
TEST_F(CopyTest, SecondCopyIntoTheFilledTargetFailsAfterItsOpeningLine) {
    const std::string target = Join(root, "out");
    ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr)) << LastErrorText("making " + target);
    ASSERT_TRUE(StartCopy(source, target));
    const std::string firstRun = LoggedRun(source, target, "Completed copying.");
    EXPECT_TRUE(LogReads(firstRun));
    EXPECT_TRUE(program.OtherDialogs().empty()) << "a box opened for an existing empty target";
    ASSERT_TRUE(IsLinkedCopy(source, target, Sorted(kSourceTree)));

    program.Click(IDC_COPY);
    const HWND box = program.WaitForBox();
    ASSERT_NE(box, nullptr) << "no alert for the filled target";
    EXPECT_EQ(Log(), firstRun + "\r\n\r\nCopying folder " + source + " to " + target + " ...");
    Answer(box, "Folder " + target + " is not empty.", {IDOK}, IDOK);
    ExpectNoFurtherBox();
    EXPECT_EQ(Log(), firstRun + LoggedRun(source, target, "Failed to copy."));
    EXPECT_TRUE(IsLinkedCopy(source, target, Sorted(kSourceTree)))
        << "the failed copy changed the target";
}

struct RefusalCase {
    const char* name;
    const char* from;  // as typed
    const char* to;
    const char* storedFrom;  // in normal form
    const char* storedTo;
    const char* alert;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

// <tmp> is the scratch folder, <TMP> the same in capitals. No refusal asks a question first.
const RefusalCase kRefusals[] = {
    {"BadSourceBeforeBadTarget", " photos/ ", "D:data", "photos", "D:data",
     "Invalid folder name: photos"},
    {"BadTarget", "<tmp>\\src", "D:data\\", "<tmp>\\src", "D:data", "Invalid folder name: D:data"},
    {"MissingSource", "<tmp>\\gone", "<tmp>\\out", "<tmp>\\gone", "<tmp>\\out",
     "Source folder does not exist."},
    {"SameFolderTypedDifferently", "<tmp>\\src", " <tmp>/src/ ", "<tmp>\\src", "<tmp>\\src",
     "Target folder cannot reside under source."},
    {"MissingTargetUnderSourceInOtherCase", "<tmp>\\src", "<TMP>\\SRC\\Photos\\new", "<tmp>\\src",
     "<TMP>\\SRC\\Photos\\new", "Target folder cannot reside under source."},
    {"SourceUnderTarget", "<tmp>\\src\\Photos\\2019", "<tmp>\\src\\", "<tmp>\\src\\Photos\\2019",
     "<tmp>\\src", "Source folder cannot reside under target."},
    {"TargetIsAFile", "<tmp>\\src", "<tmp>\\list.txt", "<tmp>\\src", "<tmp>\\list.txt",
     "File <tmp>\\list.txt exists and is not a folder."},
    {"TargetOnAnotherDrive", "<tmp>\\src", "z:/", "<tmp>\\src", "z:\\",
     "Source and target folders should be on the same volume."},
    {"BadGreekSource", " Ελλάδα/φωτογραφίες// ", "<tmp>\\out", "Ελλάδα\\φωτογραφίες", "<tmp>\\out",
     "Invalid folder name: Ελλάδα\\φωτογραφίες"},
};

class CopyRefusalTest : public CopyTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CopyRefusalTest, ShowsOneAlertLogsNothingAndHasStoredTheFoldersFirst) {
    const RefusalCase& c = GetParam();
    const std::string storedFrom = Filled(c.storedFrom), storedTo = Filled(c.storedTo);
    bool found = false;
    ASSERT_NE(StoredSetting("CopyFrom", &found), storedFrom) << "stored before the test typed it";
    const Tree before = TreeOf(root);
    ASSERT_TRUE(StartCopy(Filled(c.from), Filled(c.to)));
    const HWND box = program.WaitForBox();
    ASSERT_NE(box, nullptr) << "no alert for the refused pair";
    // Read while the alert is open: the store came before the checks.
    ExpectStored("CopyFrom", storedFrom);
    ExpectStored("CopyTo", storedTo);
    Answer(box, Filled(c.alert), {IDOK}, IDOK);
    ExpectNoFurtherBox();
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(program.Text(IDC_COPY_FROM), Filled(c.from)) << "the field lost the typed text";
    EXPECT_EQ(program.Text(IDC_COPY_TO), Filled(c.to)) << "the field lost the typed text";
    EXPECT_EQ(TreeOf(root), before) << "the refused copy changed the scratch folder";
}

INSTANTIATE_TEST_SUITE_P(Pairs, CopyRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Greek, Japanese, accented Latin and emoji, in files and folders, with the source and the
// target named so too.
const Tree kScriptsTree = {
    "Ελληνικά\\",
    "Ελληνικά\\αλφάβητο.txt",
    "Ελληνικά\\Ωμέγα\\",
    "Ελληνικά\\Ωμέγα\\τέλος.md",
    "日本語\\",
    "日本語\\ファイル.txt",
    // In Shift-JIS the second byte of both characters is a backslash.
    "日本語\\ソ表\\",
    "日本語\\ソ表\\能力.txt",
    "Café crème\\",
    "Café crème\\Ärger über Öl.txt",
    "Café crème\\naïve résumé.txt",
    "emoji 😀.txt",
    "📁 folder 🎉\\",
    "📁 folder 🎉\\🎈.txt",
};

class CopyScriptsTest : public CopyTest {
  protected:
    void SetUp() override {
        CopyTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(GetACP(), static_cast<UINT>(CP_UTF8)) << "the tests do not speak UTF-8";
        scripts = Join(root, "Quelle Ελλάδα 日本 😀");
        ASSERT_TRUE(MakeTree(root, {"Quelle Ελλάδα 日本 😀\\", "😀 list.txt"}));
        ASSERT_TRUE(MakeTree(scripts, kScriptsTree));
    }

    std::string scripts;
};

// The question, the log and the alert show every name whole, and each file is linked under its
// own name.
TEST_F(CopyScriptsTest, EveryNameIsLinkedAndShownWhole) {
    const std::string target = Join(root, "Ziel ß Ω ソ表\\🎉 copy");
    ASSERT_TRUE(StartCopy(scripts, target));
    const HWND question = program.WaitForBox();
    ASSERT_NE(question, nullptr) << "no question for the missing target";
    Answer(question, QuestionToCreate(target), {IDYES, IDNO}, IDYES);
    const std::string firstRun = LoggedRun(scripts, target, "Completed copying.");
    EXPECT_TRUE(LogReads(firstRun));
    ExpectNoFurtherBox();
    EXPECT_TRUE(IsLinkedCopy(scripts, target, Sorted(kScriptsTree)));

    program.Click(IDC_COPY);
    const HWND alert = program.WaitForBox();
    ASSERT_NE(alert, nullptr) << "no alert for the filled target";
    Answer(alert, "Folder " + target + " is not empty.", {IDOK}, IDOK);
    ExpectNoFurtherBox();
    EXPECT_EQ(Log(), firstRun + LoggedRun(scripts, target, "Failed to copy."));
}

// Clean Target empties the copy: a file it cannot delete is named whole in its alert, and the
// source keeps every file, each with its one name again.
TEST_F(CopyScriptsTest, CopyIsCleanedWithTheNamesWhole) {
    const std::string target = Join(root, "Ziel ß Ω ソ表 🎉");
    ASSERT_TRUE(MakeTree(root, {"Ziel ß Ω ソ表 🎉\\"}));
    ASSERT_TRUE(StartCopy(scripts, target));
    std::string log = LoggedRun(scripts, target, "Completed copying.");
    ASSERT_TRUE(LogReads(log));
    ASSERT_TRUE(IsLinkedCopy(scripts, target, Sorted(kScriptsTree)));

    const std::string question = CleanQuestion(target);
    // A link shares its file's attributes: the source file is read-only too until restored.
    const std::string stuck = Join(target, "Café crème\\Ärger über Öl.txt");
    ASSERT_TRUE(SetFileAttributesA(stuck.c_str(), FILE_ATTRIBUTE_READONLY))
        << LastErrorText("making a file read-only");
    program.Click(IDC_COPY_CLEAN);
    HWND box = program.WaitForBox();
    ASSERT_NE(box, nullptr) << "no question before cleaning";
    Answer(box, question, {IDOK, IDCANCEL}, IDOK);
    ASSERT_TRUE(e2e::WaitUntil([&] { return !IsWindow(box); })) << "the question stayed open";
    box = program.WaitForBox();
    ASSERT_NE(box, nullptr) << "no alert for the file that cannot be deleted";
    Answer(box, "Unable to remove file " + stuck + "\r\n\r\nAccess denied.", {IDOK}, IDOK);
    ExpectNoFurtherBox();
    log += LoggedClean(target, false);
    EXPECT_TRUE(LogReads(log));

    ASSERT_TRUE(SetFileAttributesA(stuck.c_str(), FILE_ATTRIBUTE_NORMAL));
    program.Click(IDC_COPY_CLEAN);
    box = program.WaitForBox();
    ASSERT_NE(box, nullptr) << "no question before cleaning";
    Answer(box, question, {IDOK, IDCANCEL}, IDOK);
    log += LoggedClean(target, true);
    EXPECT_TRUE(LogReads(log));
    ExpectNoFurtherBox();
    EXPECT_EQ(TreeOf(target), Tree{});
    EXPECT_EQ(TreeOf(scripts), Sorted(kScriptsTree));
    for (const std::string& entry : kScriptsTree) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (IsFolderEntry(entry)) continue;
        ASSERT_TRUE(ReadIdentity(Join(scripts, entry), &info)) << LastErrorText(entry);
        EXPECT_EQ(info.nNumberOfLinks, 1u) << entry;
    }
}

struct ScriptsRefusalCase {
    const char* name;
    const char* from;  // <src> is the source of several scripts, <tmp> the scratch folder
    const char* to;
    const char* alert;
};

void PrintTo(const ScriptsRefusalCase& c, std::ostream* out) { *out << c.name; }

// Folders are one on NTFS in any capitals, accented and Greek letters included.
const ScriptsRefusalCase kScriptsRefusals[] = {
    {"TargetUnderSourceInOtherCapitals", "<src>", "<SRC>\\ΕΛΛΗΝΙΚΆ\\νέο",
     "Target folder cannot reside under source."},
    {"SourceUnderTargetInOtherCapitals", "<src>\\Café crème", "<SRC>",
     "Source folder cannot reside under target."},
    {"TargetIsAFile", "<src>", "<tmp>\\😀 list.txt",
     "File <tmp>\\😀 list.txt exists and is not a folder."},
};

class CopyScriptsRefusalTest : public CopyScriptsTest,
                               public ::testing::WithParamInterface<ScriptsRefusalCase> {
  protected:
    // The scripts' folder in capitals: "Quelle Ελλάδα" in its upper case.
    std::string Filled(const char* text) const {
        const std::string capitals = Join(Upper(root), "QUELLE ΕΛΛΆΔΑ 日本 😀");
        return Replaced(Replaced(Replaced(text, "<src>", scripts), "<SRC>", capitals), "<tmp>",
                        root);
    }
};

TEST_P(CopyScriptsRefusalTest, ShowsOneAlertWithTheNamesWhole) {
    const ScriptsRefusalCase& c = GetParam();
    const Tree before = TreeOf(root);
    ASSERT_TRUE(StartCopy(Filled(c.from), Filled(c.to)));
    const HWND box = program.WaitForBox();
    ASSERT_NE(box, nullptr) << "no alert for the refused pair";
    Answer(box, Filled(c.alert), {IDOK}, IDOK);
    ExpectNoFurtherBox();
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(TreeOf(root), before) << "the refused copy changed the scratch folder";
}

INSTANTIATE_TEST_SUITE_P(Pairs, CopyScriptsRefusalTest, ::testing::ValuesIn(kScriptsRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Beside the source tree: a source with a long name (and so an 8.3 short name of its own), an
// empty folder "out", and folder links "in" to the source and "away" to "out".
class CopyGuardTest : public CopyTest {
  protected:
    void SetUp() override {
        CopyTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(MakeTree(root, {"longsourcename\\", "longsourcename\\f.txt", "out\\"}));
        Link("in", source);
        Link("away", Join(root, "out"));
        char buffer[MAX_PATH] = {};
        const std::string longName = Join(root, "longsourcename");
        ASSERT_NE(GetShortPathNameA(longName.c_str(), buffer, sizeof buffer), 0u)
            << LastErrorText("GetShortPathNameA");
        shortName = buffer;
        ASSERT_NE(Upper(shortName), Upper(longName)) << "no short name here";
    }

    void TearDown() override {
        // Before the tree goes: its removal would follow them.
        for (auto link = links.rbegin(); link != links.rend(); ++link)
            EXPECT_TRUE(RemoveFolderLink(*link)) << "cannot remove the link " << *link;
        CopyTest::TearDown();
    }

    void Link(const std::string& name, const std::string& leadsTo) {
        const std::string link = Join(root, name);
        ASSERT_TRUE(MakeFolderLink(link, leadsTo)) << "cannot link " << link;
        links.push_back(link);
    }

    std::string Filled(const char* text) const {
        return Replaced(CopyTest::Filled(text), "<short>", shortName);
    }

    std::string shortName;
    std::vector<std::string> links;
};

struct GuardCase {
    const char* name;
    const char* from;  // <tmp> is the scratch folder, <short> the short name of longsourcename
    const char* to;
    const char* alert;
};

void PrintTo(const GuardCase& c, std::ostream* out) { *out << c.name; }

const char kUnderSource[] = "Target folder cannot reside under source.";
const char kOverSource[] = "Source folder cannot reside under target.";
const char kInIsALink[] = "Folder <tmp>\\in is a link: name the folder it leads to.";

// Spellings and folder links that put one folder inside the other: each is refused at once,
// with no question asked and nothing made anywhere.
const GuardCase kGuardCases[] = {
    {"ParentOfAMissingFolder", "<tmp>\\src", "<tmp>\\x\\..\\src\\copy", kUnderSource},
    {"TrailingDot", "<tmp>\\src", "<tmp>\\src.\\copy", kUnderSource},
    {"DotFolder", "<tmp>\\src", "<tmp>\\.\\src\\copy", kUnderSource},
    {"CapitalsBlankAndDot", "<tmp>\\src", "<TMP>\\SRC .\\copy", kUnderSource},
    {"ShortName", "<tmp>\\longsourcename", "<short>\\copy", kUnderSource},
    {"FolderLinkIntoTheSource", "<tmp>\\src", "<tmp>\\in\\copy", kUnderSource},
    // A link named as a top folder is no folder to work in, wherever it leads.
    {"FolderLinkToTheSource", "<tmp>\\src", "<tmp>\\in", kInIsALink},
    {"SourceThroughAMissingFolder", "<tmp>\\missing\\..\\src\\Photos", "<tmp>\\src", kOverSource},
    {"SourceUnderAFolderLink", "<tmp>\\src\\Photos", "<tmp>\\in", kInIsALink},
    {"SameFolderByItsShortName", "<tmp>\\longsourcename", "<short>", kUnderSource},
};

class CopyGuardRefusalTest : public CopyGuardTest,
                             public ::testing::WithParamInterface<GuardCase> {};

TEST_P(CopyGuardRefusalTest, IsRefusedAndMakesNothing) {
    const GuardCase& c = GetParam();
    const Tree before = TreeOf(root);
    ASSERT_TRUE(StartCopy(Filled(c.from), Filled(c.to)));
    const HWND box = program.WaitForBox();
    ASSERT_NE(box, nullptr) << "no alert for the refused pair";
    Answer(box, Filled(c.alert), {IDOK}, IDOK);
    ExpectNoFurtherBox();
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(TreeOf(root), before) << "the refused copy changed the scratch folder";
    EXPECT_FALSE(Exists(Join(root, "x")));
}

INSTANTIATE_TEST_SUITE_P(Spellings, CopyGuardRefusalTest, ::testing::ValuesIn(kGuardCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Texts that only look nested, and a target reached through a link out of the source: copied.
TEST_F(CopyGuardTest, FoldersThatOnlyLookNestedAreCopied) {
    const std::string sibling = Join(source, "..\\sibling");
    ASSERT_TRUE(StartCopy(source, sibling));
    const HWND question = program.WaitForBox();
    ASSERT_NE(question, nullptr) << "no question for the missing target";
    Answer(question, QuestionToCreate(sibling), {IDYES, IDNO}, IDYES);
    std::string log = LoggedRun(source, sibling, "Completed copying.");
    EXPECT_TRUE(LogReads(log));
    ExpectNoFurtherBox();
    EXPECT_TRUE(IsLinkedCopy(source, Join(root, "sibling"), Sorted(kSourceTree)));

    const std::string longSource = Join(root, "longsourcename");
    const std::string throughLink = Join(root, "away\\copy");
    ASSERT_TRUE(StartCopy(longSource, throughLink));
    const HWND made = program.WaitForBox();
    ASSERT_NE(made, nullptr) << "no question for the target through the link";
    Answer(made, QuestionToCreate(throughLink), {IDYES, IDNO}, IDYES);
    log += LoggedRun(longSource, throughLink, "Completed copying.");
    EXPECT_TRUE(LogReads(log));
    ExpectNoFurtherBox();
    EXPECT_TRUE(IsLinkedCopy(longSource, Join(root, "out\\copy"), Tree{"f.txt"}));
}

// A folder link in the source back to the source is refused where it is met: one alert, the
// failure line, nothing made for it. A link out of the source is copied as a folder.
TEST_F(CopyGuardTest, AFolderLinkLoopingBackIsRefusedAndOneLeadingOutIsCopied) {
    const std::string looping = Join(root, "looping");
    ASSERT_TRUE(MakeTree(root, {"looping\\", "looping\\a.txt", "looping\\s\\", "looping\\s\\c.txt",
                                "t1\\", "t2\\"}));
    Link("looping\\s\\loop", looping);
    const std::string target = Join(root, "t1");
    ASSERT_TRUE(StartCopy(looping, target));
    const HWND box = program.WaitForBox();
    ASSERT_NE(box, nullptr) << "no alert for the looping link";
    Answer(
        box,
        "Folder link " + Join(looping, "s\\loop") + " leads back to a folder already being walked.",
        {IDOK}, IDOK);
    ExpectNoFurtherBox();
    std::string log = LoggedRun(looping, target, "Failed to copy.");
    EXPECT_TRUE(LogReads(log));
    EXPECT_EQ(TreeOf(target), (Tree{"a.txt", "s\\", "s\\c.txt"}));

    // The source holds a link to a folder outside it.
    Link("src\\elsewhere", Join(root, "longsourcename"));
    const std::string second = Join(root, "t2");
    ASSERT_TRUE(StartCopy(source, second));
    log += LoggedRun(source, second, "Completed copying.");
    EXPECT_TRUE(LogReads(log));
    ExpectNoFurtherBox();
    Tree expected = kSourceTree;
    expected.push_back("elsewhere\\");
    expected.push_back("elsewhere\\f.txt");
    EXPECT_TRUE(IsLinkedCopy(source, second, Sorted(expected)));
    EXPECT_FALSE(GetFileAttributesA(Join(second, "elsewhere").c_str()) &
                 FILE_ATTRIBUTE_REPARSE_POINT)
        << "the link was copied as a link";
}

}  // namespace
}  // namespace tessaline::testing
