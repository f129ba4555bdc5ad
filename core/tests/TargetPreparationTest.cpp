// Target folders: taken as they are, made after a Yes or at once, refused when a file.
#include <gtest/gtest.h>

#include "core/TargetPreparation.h"
#include "core/tests/VolumeFixture.h"

namespace tessaline::testing {
namespace {

class TargetPreparation : public VolumeTest {
  protected:
    // The flags are compared along with the words, so a change of the dialog's buttons or icon
    // fails the tests too.
    OperatorEvent AskedToCreate(const std::string& path) {
        return Question("Folder " + path + " does not exist.\r\nDo you want to create it?",
                        kAskCreateFolderFlags);
    }
};

TEST_F(TargetPreparation, FolderExistsOnlyForFolders) {
    volume.MakeFolder(volume.Path("dir"));
    volume.WriteFile(volume.Path("file"), "x");
    EXPECT_TRUE(FolderExists(fs, volume.Path("dir")));
    EXPECT_TRUE(FolderExists(fs, volume.Root()));
    EXPECT_FALSE(FolderExists(fs, volume.Path("file")));
    EXPECT_FALSE(FolderExists(fs, volume.Path("missing")));
    // On a missing drive the look itself fails, and that has to count as no folder.
    EXPECT_FALSE(FolderExists(fs, volume.MissingDrive() + "\\x"));
}

TEST_F(TargetPreparation, AnExistingFolderIsUsedAsItIsWithoutAQuestion) {
    volume.MakeFolder(volume.Path("empty"));
    volume.MakeFolder(volume.Path("full"));
    volume.WriteFile(volume.Path("full\\f"), "x");
    // The flag matters only for a missing folder, so both values must give the same silent result.
    for (bool createWithoutAsking : {false, true}) {
        EXPECT_TRUE(PrepareTargetFolder(fs, op, volume.Path("empty"), createWithoutAsking));
        EXPECT_TRUE(PrepareTargetFolder(fs, op, volume.Path("full"), createWithoutAsking));
    }
    EXPECT_TRUE(op.Events().empty());
    // No creation is even tried, which a look at the finished folders could not tell.
    EXPECT_TRUE(fs.CallsOf(FsCall::MakeDirectory).empty());
    EXPECT_EQ(volume.ReadFile(volume.Path("full\\f")), "x");
}

TEST_F(TargetPreparation, AMissingTargetIsMadeAfterYesAndNotAfterNo) {
    struct Case {
        int answer;
        bool made;
    };
    // Yes is the single answer that creates. Anything else, also a value that is no button such as
    // 0, leaves the disk as it was.
    const Case cases[] = {{kIdYes, true}, {kIdNo, false}, {kIdCancel, false}, {0, false}};
    for (const Case& c : cases) {
        ScriptedOperator asked;
        asked.Answer(c.answer);
        // Each answer gets its own target, as a folder made by the first row would otherwise be
        // found by the next ones.
        std::string target = volume.Path("t" + std::to_string(c.answer));
        EXPECT_EQ(PrepareTargetFolder(fs, asked, target, false), c.made) << c.answer;
        EXPECT_EQ(asked.Events(), std::vector<OperatorEvent>{AskedToCreate(target)}) << c.answer;
        EXPECT_EQ(volume.IsFolder(target), c.made) << c.answer;
    }
}

// The person is asked about the full target only, and that Yes covers its missing parents. "x"
// exists and is passed over, which leaves two calls, with the parent first because a folder cannot
// be made before the one that holds it.
TEST_F(TargetPreparation, MissingParentsAreMadeInOrderAfterOneQuestion) {
    volume.MakeFolder(volume.Path("x"));
    std::string target = volume.Path("x\\y\\z");
    op.Answer(kIdYes);
    EXPECT_TRUE(PrepareTargetFolder(fs, op, target, false));
    EXPECT_EQ(op.Events(), std::vector<OperatorEvent>{AskedToCreate(target)});
    auto made = fs.CallsOf(FsCall::MakeDirectory);
    // This has to stop the test, since the next lines index into the list.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].path, volume.Path("x\\y"));
    EXPECT_EQ(made[1].path, target);
    EXPECT_TRUE(volume.IsFolder(target));
}

// Here both "split" and "disk1" are missing, so the silent way creates parents as well.
TEST_F(TargetPreparation, AMissingDiskFolderIsMadeWithoutAQuestion) {
    std::string disk = volume.Path("split\\disk1");
    EXPECT_TRUE(PrepareTargetFolder(fs, op, disk, true));
    EXPECT_TRUE(op.Events().empty());
    EXPECT_TRUE(volume.IsFolder(disk));
}

// Made at once in an existing parent, a folder costs one look and one call however deep it lies;
// only a missing parent sends it through the walk of every prefix.
TEST_F(TargetPreparation, AFolderMadeAtOnceInItsParentLooksAtNothingAbove) {
    const std::string parent = volume.Path("a\\b\\c\\d");
    volume.MakeFolder(volume.Path("a"));
    volume.MakeFolder(volume.Path("a\\b"));
    volume.MakeFolder(volume.Path("a\\b\\c"));
    volume.MakeFolder(parent);
    // The second spelling ends in a backslash, which must be gone from the path that is passed to
    // MakeDirectory.
    for (const std::string& spelling : {parent + "\\disk1", parent + "\\disk2\\"}) {
        // The recorder keeps every call since the test began, so each round counts from its own
        // starting point.
        const std::size_t before = fs.Calls().size();
        EXPECT_TRUE(PrepareTargetFolder(fs, op, spelling, true)) << spelling;
        std::string made = spelling;
        if (made.back() == '\\') made.pop_back();
        // This look goes through the volume and not through the recording layer, so it does not
        // add to the count below.
        EXPECT_TRUE(volume.IsFolder(made)) << spelling;
        // One look at the folder and one call to make it. A walk over the prefixes would add a
        // look for each folder above.
        ASSERT_EQ(fs.Calls().size(), before + 2) << spelling;
        EXPECT_EQ(fs.Calls()[before].call, FsCall::GetFileAttributesA);
        EXPECT_EQ(fs.Calls()[before + 1].call, FsCall::MakeDirectory);
        EXPECT_EQ(fs.Calls()[before + 1].path, made);
    }
    EXPECT_TRUE(op.Events().empty());

    // A parent that cannot be made is named, as the walk names it.
    volume.WriteFile(volume.Path("f"), "x");
    ScriptedOperator refused;
    // "f" is a file, so "disk1" cannot be made in it. The walk that follows stops at "f", and the
    // alert names that prefix instead of the target.
    EXPECT_FALSE(PrepareTargetFolder(fs, refused, volume.Path("f\\disk1"), true));
    EXPECT_EQ(refused.Alerts(),
              std::vector<std::string>{"Unable to create folder " + volume.Path("f") + "."});
    // Any other failure of the folder itself is its own.
    fs.FailNth(FsCall::MakeDirectory, fs.CallsOf(FsCall::MakeDirectory).size() + 1,
               kErrorAccessDenied);
    ScriptedOperator denied;
    // The failure was set for the next MakeDirectory, as its number is one more than the calls
    // recorded so far. Denied access does not point to a missing parent, so the alert names the
    // folder itself.
    EXPECT_FALSE(PrepareTargetFolder(fs, denied, parent + "\\disk3", true));
    EXPECT_EQ(denied.Alerts(),
              std::vector<std::string>{"Unable to create folder " + parent + "\\disk3."});
    EXPECT_FALSE(volume.Exists(parent + "\\disk3"));
}

TEST_F(TargetPreparation, AFileOfThatNameIsRefusedWithoutAQuestion) {
    volume.WriteFile(volume.Path("file"), "x");
    // The file is noticed before the flag is looked at, so neither way gets as far as a question
    // or a creation.
    for (bool createWithoutAsking : {false, true}) {
        ScriptedOperator alerts;
        EXPECT_FALSE(PrepareTargetFolder(fs, alerts, volume.Path("file"), createWithoutAsking));
        EXPECT_EQ(alerts.Events(),
                  std::vector<OperatorEvent>{
                      Alert("File " + volume.Path("file") + " exists and is not a folder.")});
    }
    EXPECT_EQ(volume.ReadFile(volume.Path("file")), "x");
}

// The question still comes first, because the target itself is missing. Only after the Yes does
// the walk meet the prefix that fails, and it stops there: for "f\sub\deeper" it names "f" and
// never gets to "sub".
TEST_F(TargetPreparation, APrefixThatCannotBeMadeIsNamedInTheAlert) {
    volume.WriteFile(volume.Path("f"), "x");
    // On a drive that is not there the bare drive is the first prefix to fail, so it is what the
    // alert names.
    std::string drive = volume.MissingDrive();
    struct Case {
        std::string target;
        std::string failing;
    };
    const Case cases[] = {
        {volume.Path("f\\sub"), volume.Path("f")},
        {volume.Path("f\\sub\\deeper"), volume.Path("f")},
        {drive + "\\t", drive},
    };
    for (const Case& c : cases) {
        ScriptedOperator asked;
        asked.Answer(kIdYes);
        EXPECT_FALSE(PrepareTargetFolder(fs, asked, c.target, false)) << c.target;
        EXPECT_EQ(asked.Events(),
                  (std::vector<OperatorEvent>{AskedToCreate(c.target),
                                              Alert("Unable to create folder " + c.failing + ".")}))
            << c.target;
    }
    EXPECT_EQ(volume.ReadFile(volume.Path("f")), "x");
}

// "a" is the first creation and succeeds, and "a\b" is the second and is refused. Nothing is taken
// back afterwards, so a caller may find part of the path on disk after a false result.
TEST_F(TargetPreparation, FoldersMadeBeforeAFailureStay) {
    // Denied access cannot be made for real as an administrator: the third folder is refused.
    fs.FailNth(FsCall::MakeDirectory, 2, kErrorAccessDenied);
    EXPECT_FALSE(CreateFolderPath(fs, op, volume.Path("a\\b\\c")));
    EXPECT_EQ(op.Alerts(),
              std::vector<std::string>{"Unable to create folder " + volume.Path("a\\b") + "."});
    EXPECT_TRUE(volume.IsFolder(volume.Path("a")));
    EXPECT_FALSE(volume.Exists(volume.Path("a\\b")));
    // "c" is not tried once its parent has failed.
    EXPECT_EQ(fs.CallsOf(FsCall::MakeDirectory).size(), 2u);
}

// The doubled and the closing backslash would give empty names between them. Those are passed
// over, so "a\\b\" leads to one creation, that of "a\b", since "a" is already there.
TEST_F(TargetPreparation, EmptyComponentsAreSkippedAndExistingOnesKept) {
    volume.MakeFolder(volume.Path("a"));
    std::string doubled = volume.Path("a\\\\b\\");
    EXPECT_TRUE(CreateFolderPath(fs, op, doubled));
    EXPECT_TRUE(volume.IsFolder(volume.Path("a\\b")));
    auto made = fs.CallsOf(FsCall::MakeDirectory);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].path, volume.Path("a\\b"));
    // The first prefix is the bare drive, never made.
    auto looked = fs.CallsOf(FsCall::GetFileAttributesA);
    ASSERT_FALSE(looked.empty());
    // The first two characters of the root are the drive letter and its colon.
    EXPECT_EQ(looked[0].path, volume.Root().substr(0, 2));
    EXPECT_TRUE(op.Events().empty());
}

// Within an existing folder only the last component is looked at: the same outcome and alert
// as CreateFolderPath, whatever the depth.
TEST_F(TargetPreparation, ASubfolderIsMadeInItsExistingParentAlone) {
    volume.MakeFolder(volume.Path("p"));
    volume.MakeFolder(volume.Path("p\\there"));
    volume.WriteFile(volume.Path("p\\file"), "x");
    struct Case {
        const char* name;
        bool made;
    };
    const Case cases[] = {{"new", true}, {"there", true}, {"file", false}};
    for (const Case& c : cases) {
        ScriptedOperator asked;
        // Making the fixture's folders may have left calls behind, so only those from here on
        // belong to this row.
        const std::size_t before = fs.Calls().size();
        const std::string path = volume.Path(std::string("p\\") + c.name);
        EXPECT_EQ(CreateSubfolder(fs, asked, path), c.made) << c.name;
        EXPECT_EQ(volume.IsFolder(path), c.made) << c.name;
        if (c.made)
            EXPECT_TRUE(asked.Events().empty()) << c.name;
        else
            EXPECT_EQ(asked.Alerts(),
                      std::vector<std::string>{"Unable to create folder " + path + "."});
        // Nothing above the folder itself is looked at or made.
        for (std::size_t i = before; i < fs.Calls().size(); ++i)
            EXPECT_EQ(fs.Calls()[i].path, path) << c.name;
    }
    EXPECT_EQ(volume.ReadFile(volume.Path("p\\file")), "x");
}

}  // namespace
}  // namespace tessaline::testing
