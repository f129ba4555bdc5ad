// The Clean Target command from the typed folder text to its last log line, on real files.
#include "clean/CleanTarget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "clean/tests/CleanTestSupport.h"
#include "core/SystemError.h"

namespace tessaline::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixture for running RunCleanCommand against a small real tree: each test scripts the operator's
// answers, then compares the ordered events with the expected ones and looks at what is left in
// the target or at the deletions fs recorded. The source folder stands beside the target, so by
// default the nesting check has no objection.
class CleanCommandTest : public JobTest<PurgeProbe> {
  protected:
    void SetUp() override {
        // Blanks and printf directives inside names must reach the question and log unchanged.
        target = vol.Path("to %s 1");
        source = vol.Path("from");
        // Gives the purge a file at the top and a subfolder that must be emptied before it can be
        // removed.
        MakeEntries(vol, target, {"a", "s\\", "s\\b"});
        vol.MakeFolder(source);
        vol.WriteFile(source + "\\keep", "keep");
    }

    // Runs after every test, so each of them also proves that the source's file survived.
    void TearDown() override {
        JobTest::TearDown();
        EXPECT_EQ(vol.ReadFile(source + "\\keep"), "keep") << "the source was touched";
    }

    // The full event list of a successful run; folder must be in normal form, since the command
    // shows it that way.
    std::vector<OperatorEvent> Cleaned(const std::string& folder) const {
        return {AskedToClean(folder), Log(""), Log("Cleaning data from folder " + folder + " ..."),
                Log("Cleaned data from folder " + folder + ".")};
    }

    ScriptedOperator op;
    std::string target;
    std::string source;
};

TEST_F(CleanCommandTest, AsksThenEmptiesTheFolderAndLogsItsStartAndEnd) {
    // As typed: slashes, blanks around it, a trailing and a doubled separator.
    const std::string typed = " \t" + Replaced(target, '\\', "//") + "/ ";
    op.Answer(kIdOk);
    RunCleanCommand(fs, op, typed, source);
    EXPECT_EQ(op.Events(), Cleaned(target));
    EXPECT_TRUE(vol.IsFolder(target));
    EXPECT_THAT(Remaining(vol, target), IsEmpty());
}

TEST_F(CleanCommandTest, AnythingButOkDeletesAndLogsNothing) {
    // Only kIdOk lets the command go on, so even 0, which is neither Cancel nor No, must end it.
    for (int answer : {kIdCancel, kIdNo, 0}) {
        ScriptedOperator asked;
        asked.Answer(answer);
        RunCleanCommand(fs, asked, target, source);
        // The question as sole event also rules out the blank log line, which is written only
        // after consent.
        EXPECT_THAT(asked.Events(), ElementsAre(AskedToClean(target))) << answer;
    }
    EXPECT_THAT(fs.Deletions(), IsEmpty());
    EXPECT_THAT(Remaining(vol, target), ElementsAre("a", "s\\", "s\\b"));
}

TEST_F(CleanCommandTest, TwoRunsInARowBothSucceed) {
    op.Answer(kIdOk);
    op.Answer(kIdOk);
    RunCleanCommand(fs, op, target, source);
    // The second run finds the folder already empty, which still counts as a completed clean.
    RunCleanCommand(fs, op, target, source);
    std::vector<OperatorEvent> twice = Cleaned(target);
    // A separate copy is needed because a vector must not be given its own range to insert.
    const std::vector<OperatorEvent> once = twice;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(op.Events(), twice);
    EXPECT_THAT(Remaining(vol, target), IsEmpty());
}

// With the default options checksFirst is off, so a folder that does not open still leads to the
// question; the error kept from the failed open is reported only after the OK.
TEST_F(CleanCommandTest, MissingFolderIsAskedAboutAndFailsInThePurge) {
    const std::string missing = vol.Path("gone");
    op.Answer(kIdOk);
    RunCleanCommand(fs, op, missing, source);
    EXPECT_THAT(op.Events(),
                ElementsAre(AskedToClean(missing), Log(""),
                            Log("Cleaning data from folder " + missing + " ..."),
                            Alert("Unable to enumerate folder " + missing + "\r\n\r\n" +
                                  SystemErrorText(vol.fs(), kErrorPathNotFound)),
                            Log("Failed to clean data from folder " + missing + ".")));
}

// The text is checked right after normalisation, before any folder is opened, so no answer is
// scripted here.
TEST_F(CleanCommandTest, InvalidTextIsRefusedBeforeTheQuestion) {
    // Shown differs from typed where normalisation changes the text: blanks alone become empty,
    // and the doubled leading separator of a share path shrinks to one.
    const struct {
        const char* typed;
        const char* shown;  // in normal form
    } cases[] = {
        {"", ""},
        {"  \t", ""},
        {"D:data", "D:data"},
        {"\\\\server\\share\\x", "\\server\\share\\x"},
        {"target", "target"},
    };
    for (const auto& c : cases) {
        ScriptedOperator refused;
        RunCleanCommand(fs, refused, c.typed, source);
        EXPECT_THAT(refused.Events(),
                    ElementsAre(Alert(std::string("Invalid folder name: ") + c.shown)))
            << "[" << c.typed << "]";
    }
    EXPECT_THAT(fs.Deletions(), IsEmpty());
}

// A drive root is asked about like any other folder.
TEST_F(CleanCommandTest, DriveRootIsAskedAboutInItsOwnForm) {
    const std::string root = vol.Root().substr(0, 3);
    op.Answer(kIdCancel);
    // The source is empty, so only the target counts. Cancel matters here: an OK would start
    // purging the drive's root.
    RunCleanCommand(fs, op, root.substr(0, 2) + "/", "");
    EXPECT_THAT(op.Events(), ElementsAre(AskedToClean(root)));
    EXPECT_THAT(fs.Deletions(), IsEmpty());
}

// One pair of typed texts with the outcome expected; refusal is the whole alert text.
struct SourceCase {
    const char* name;
    std::string sourceText;  // the group's source field as typed
    std::string targetText;
    const char* refusal;  // nullptr: the question follows
};

// The group's source field guards its own files: a clean that would delete inside it, or the
// source itself, is refused before the question. <s> is the source folder, <t> the target.
TEST_F(CleanCommandTest, TargetNestedWithTheGroupsSourceIsRefused) {
    vol.MakeFolder(source + "\\inner");
    // Shares the target's whole name as a prefix, so a comparison that ignored separators would
    // wrongly call it nested.
    vol.MakeFolder(target + "2");
    const std::string link = vol.Path("link to from");
    vol.MakeFolderLink(link, source);
    // Each search starts again from the beginning, so the loops end only because neither path
    // contains a placeholder itself.
    auto fill = [&](std::string text) {
        for (std::string::size_type at; (at = text.find("<s>")) != std::string::npos;)
            text.replace(at, 3, source);
        for (std::string::size_type at; (at = text.find("<t>")) != std::string::npos;)
            text.replace(at, 3, target);
        return text;
    };
    std::string upperSource = source;
    // The cast keeps bytes above 127 from reaching toupper as negative values, which is undefined.
    for (char& c : upperSource) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A link named as the folder to clean is no folder to work in.
    const std::string linkRefused = "Folder " + link + " is a link: name the folder it leads to.";
    // A target that is itself a link is refused while it is being opened, before the source is
    // compared, hence its different alert. MissingInside shows that nesting is refused even where
    // the target cannot be opened. The last four cases have a source that is no existing folder,
    // which is no objection.
    const SourceCase cases[] = {
        {"SameFolder", "<s>", " <s>/ ", "Target folder cannot reside under source."},
        {"InsideInOtherCase", "<s>", upperSource + "\\inner",
         "Target folder cannot reside under source."},
        {"MissingInside", "<s>", "<s>\\new", "Target folder cannot reside under source."},
        {"SourceInside", "<t>\\s", "<t>", "Source folder cannot reside under target."},
        {"SourceInsideTypedLoosely", "<t>//s/", "<t>", "Source folder cannot reside under target."},
        {"InsideThroughDotDot", "<s>", "<t>\\..\\from\\inner",
         "Target folder cannot reside under source."},
        {"InsideThroughAFolderLink", "<s>", link + "\\inner",
         "Target folder cannot reside under source."},
        {"TheSourceThroughAFolderLink", "<s>", link, linkRefused.c_str()},
        {"SourceInsideThroughDotDot", "<t>\\gone\\..\\s", "<t>",
         "Source folder cannot reside under target."},
        {"SiblingThroughDotDot", "<s>", "<s>\\..\\to %s 1", nullptr},
        {"Sibling", "<s>", "<t>", nullptr},
        {"SiblingSharingAPrefix", "<t>2", "<t>", nullptr},
        {"SourceMissing", "<t>\\gone", "<t>", nullptr},
        {"SourceAFile", "<t>\\a", "<t>", nullptr},
        {"SourceEmpty", "", "<t>", nullptr},
        {"SourceInvalid", "D:data", "<t>", nullptr},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedOperator asked;
        // Cancel leaves the tree whole for the cases that follow, which share it.
        asked.Answer(kIdCancel);
        const std::string targetText = fill(c.targetText);
        RunCleanCommand(fs, asked, targetText, fill(c.sourceText));
        // The targets that reach the question are typed in normal form.
        if (c.refusal != nullptr)
            EXPECT_THAT(asked.Events(), ElementsAre(Alert(c.refusal)));
        else
            EXPECT_THAT(asked.Events(), ElementsAre(AskedToClean(targetText)));
    }
    // Checked once after the loop, as fs is shared by all the cases.
    EXPECT_THAT(fs.Deletions(), IsEmpty());
}

}  // namespace
}  // namespace tessaline::testing
