// Target folders: held as they are, made after a Yes in the nearest folder held, refused when a
// file.
#include <gtest/gtest.h>

#include "core/FolderPair.h"
#include "core/TargetPreparation.h"
#include "core/tests/VolumeFixture.h"

namespace tessaline::testing {
namespace {

// Runs the two steps a target folder goes through, holding and then preparing, on a fresh volume,
// and checks both the operator's events and what is on disk afterwards. The shared file system
// records the calls made and can fail a chosen one, so a test can also tell that no folder was
// even tried. Tests that loop over questions give each case an operator of its own, since the
// answers and events of one case would otherwise mix with the next.
class TargetPreparation : public VolumeTest {
  protected:
    // The path is the whole target even when a parent has to be made first; the text is compared
    // exactly, line break included.
    OperatorEvent AskedToCreate(const std::string& path) {
        return Question("Folder " + path + " does not exist.\r\nDo you want to create it?",
                        kAskCreateFolderFlags);
    }

    // The target held as a pair's check holds it, then prepared.
    bool Prepare(Operator& asked, const std::string& target, TopFolders& tops) {
        // A refusal while holding ends it here, so false can come from either step; the operator's
        // events tell which message was given.
        return HoldTargetFolder(fs, asked, target, tops) &&
               PrepareTargetFolder(fs, asked, target, tops);
    }
    // For tests that need the result alone: the held folders go out of scope on return, so what
    // was held cannot be looked at afterwards.
    bool Prepare(Operator& asked, const std::string& target) {
        TopFolders tops;
        return Prepare(asked, target, tops);
    }
};

TEST_F(TargetPreparation, FolderExistsOnlyForFolders) {
    volume.MakeFolder(volume.Path("dir"));
    volume.WriteFile(volume.Path("file"), "x");
    EXPECT_TRUE(FolderExists(fs, volume.Path("dir")));
    EXPECT_TRUE(FolderExists(fs, volume.Root()));
    EXPECT_FALSE(FolderExists(fs, volume.Path("file")));
    EXPECT_FALSE(FolderExists(fs, volume.Path("missing")));
    EXPECT_FALSE(FolderExists(fs, volume.MissingDrive() + "\\x"));
}

TEST_F(TargetPreparation, AnExistingFolderIsUsedAsItIsWithoutAQuestion) {
    volume.MakeFolder(volume.Path("empty"));
    volume.MakeFolder(volume.Path("full"));
    // The file inside would be lost if the folder were emptied or made anew.
    volume.WriteFile(volume.Path("full\\f"), "x");
    for (const char* name : {"empty", "full"}) {
        TopFolders tops;
        EXPECT_TRUE(Prepare(op, volume.Path(name), tops));
        EXPECT_TRUE(tops.TargetExists());
        EXPECT_EQ(tops.target.Path(), volume.Path(name));
    }
    EXPECT_TRUE(op.Events().empty());
    // The disk alone would not show a needless attempt, since making a folder that exists fails
    // and leaves it as it was. The record covers both names.
    EXPECT_TRUE(fs.CallsOf(FsCall::MakeDirectory).empty());
    EXPECT_EQ(volume.ReadFile(volume.Path("full\\f")), "x");
}

TEST_F(TargetPreparation, AMissingTargetIsMadeAfterYesAndNotAfterNo) {
    struct Case {
        int answer;
        bool made;
    };
    // Anything but Yes counts as a refusal, including 0, which is none of the three buttons.
    const Case cases[] = {{kIdYes, true}, {kIdNo, false}, {kIdCancel, false}, {0, false}};
    for (const Case& c : cases) {
        ScriptedOperator asked;
        asked.Answer(c.answer);
        // The answer in the name gives each case its own path, so the folder made after Yes is not
        // found as an existing one by a later case.
        std::string target = volume.Path("t" + std::to_string(c.answer));
        EXPECT_EQ(Prepare(asked, target), c.made) << c.answer;
        EXPECT_EQ(asked.Events(), std::vector<OperatorEvent>{AskedToCreate(target)}) << c.answer;
        EXPECT_EQ(volume.IsFolder(target), c.made) << c.answer;
    }
}

TEST_F(TargetPreparation, MissingParentsAreMadeInOrderAfterOneQuestion) {
    volume.MakeFolder(volume.Path("x"));
    std::string target = volume.Path("x\\y\\z");
    op.Answer(kIdYes);
    TopFolders tops;
    EXPECT_TRUE(Prepare(op, target, tops));
    EXPECT_EQ(op.Events(), std::vector<OperatorEvent>{AskedToCreate(target)});
    EXPECT_TRUE(volume.IsFolder(target));
    // The folder made last is the one held, by its path as named.
    EXPECT_TRUE(tops.TargetExists());
    EXPECT_EQ(tops.target.Path(), target);
    const auto made = fs.CallsOf(FsCall::MakeDirectory);
    // Fatal on a wrong count, because both entries are read by index below. With x there already,
    // y and z make two calls.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].path, volume.Path("x\\y"));
    EXPECT_EQ(made[1].path, target);
}

TEST_F(TargetPreparation, AFileOfThatNameIsRefusedWithoutAQuestion) {
    volume.WriteFile(volume.Path("file"), "x");
    ScriptedOperator alerts;
    EXPECT_FALSE(Prepare(alerts, volume.Path("file")));
    // The whole list is compared, so a question asked before the alert would fail the test too.
    EXPECT_EQ(alerts.Events(), std::vector<OperatorEvent>{Alert("File " + volume.Path("file") +
                                                                " exists and is not a folder.")});
    EXPECT_EQ(volume.ReadFile(volume.Path("file")), "x");
}

TEST_F(TargetPreparation, ANameThatCannotBeMadeIsNamedInTheAlert) {
    volume.WriteFile(volume.Path("f"), "x");
    std::string drive = volume.MissingDrive();
    struct Case {
        std::string target;
        std::string failing;
    };
    // The alert names the folder at which the making stopped, not the target: for f\sub\deeper
    // that is f, a file where a folder is needed. The question comes first in these cases, so the
    // failure shows up after the Yes.
    const Case cases[] = {
        {volume.Path("f\\sub"), volume.Path("f")},
        {volume.Path("f\\sub\\deeper"), volume.Path("f")},
        {drive + "\\t", drive},
    };
    for (const Case& c : cases) {
        ScriptedOperator asked;
        asked.Answer(kIdYes);
        EXPECT_FALSE(Prepare(asked, c.target)) << c.target;
        EXPECT_EQ(asked.Events(),
                  (std::vector<OperatorEvent>{AskedToCreate(c.target),
                                              Alert("Unable to create folder " + c.failing + ".")}))
            << c.target;
    }
    EXPECT_EQ(volume.ReadFile(volume.Path("f")), "x");
}

TEST_F(TargetPreparation, FoldersMadeBeforeAFailureStay) {
    // Denied access cannot be made for real as an administrator: the second folder is refused.
    fs.FailNth(FsCall::MakeDirectory, 2, kErrorAccessDenied);
    op.Answer(kIdYes);
    // Three folders are missing. The first call makes a, the second is refused, so the alert names
    // a\b and not the full target.
    EXPECT_FALSE(Prepare(op, volume.Path("a\\b\\c")));
    EXPECT_EQ(op.Alerts(),
              std::vector<std::string>{"Unable to create folder " + volume.Path("a\\b") + "."});
    // Nothing is rolled back: what was made before the failure is left for the operator.
    EXPECT_TRUE(volume.IsFolder(volume.Path("a")));
    EXPECT_FALSE(volume.Exists(volume.Path("a\\b")));
}

// A link as the target's last name is no folder to make or work in; through a link on the way
// the target is made where the link leads.
TEST_F(TargetPreparation, ALinkAtTheLastNameIsRefusedAndOneOnTheWayFollowed) {
    volume.MakeFolder(volume.Path("real"));
    volume.MakeFolderLink(volume.Path("link"), volume.Path("real"));
    ScriptedOperator refused;
    EXPECT_FALSE(Prepare(refused, volume.Path("link")));
    EXPECT_EQ(refused.Alerts(),
              std::vector<std::string>{"Folder " + volume.Path("link") +
                                       " is a link: name the folder it leads to."});
    op.Answer(kIdYes);
    EXPECT_TRUE(Prepare(op, volume.Path("link\\made")));
    // Looked up by the real path, which shows that the folder was made behind the link and the
    // link was not replaced.
    EXPECT_TRUE(volume.IsFolder(volume.Path("real\\made")));
}

}  // namespace
}  // namespace tessaline::testing
