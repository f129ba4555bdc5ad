// The checks on a source and target pair: the first refusal is the only alert.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/FolderPair.h"
#include "core/ProxyFileSystem.h"
#include "core/tests/VolumeFixture.h"
#include "tests/support/JobsByPath.h"

namespace tessaline::testing {
namespace {

// Runs CheckFolderPair against folders built on a test volume and compares three things: the
// verdict, what the operator was shown or asked, and what was created. The checks start with
// nesting judged from path text alone, go on to nesting that shows only once links and odd
// spellings are resolved, and end with making the target and testing the volume. A scripted
// operator records events and supplies queued answers, while the file system layer records calls
// and injects errors. Answers and failures therefore have to be set up before the call under test.
TEST(IsFolderWithin, ComparesWholeComponentsIgnoringCase) {
    struct Case {
        const char* outer;
        const char* inner;
        bool within;
    };
    // A shared text prefix is not enough: "C:\Data" is a prefix of "C:\Data2", but the next
    // character is "2" and not a backslash, so the row expects false. Equal folders count as
    // within, and a trailing backslash on the outer path makes no difference.
    const Case cases[] = {
        {"C:\\Data", "C:\\Data", true},
        {"C:\\Data", "c:\\DATA", true},
        {"C:\\Data", "c:\\data\\copy", true},
        {"C:\\Data", "C:\\Data2", false},
        {"C:\\Data2", "C:\\Data", false},
        {"C:\\ab", "C:\\a", false},
        {"C:\\a", "C:\\ab", false},
        {"C:\\Data\\Photos", "C:\\Data", false},
        {"C:\\", "C:\\", true},
        {"C:\\", "C:\\anything\\below", true},
        {"C:\\", "D:\\x", false},
        {"C:\\x", "C:\\", false},
        {"C:\\Data\\", "C:\\Data", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFolderWithin(c.outer, c.inner), c.within) << c.outer << " / " << c.inner;
}

class FolderPair : public VolumeTest {
  protected:
    // Data2 shares its first letters with Data but is a sibling, so it serves as a valid target.
    // file.txt is there for the rows that need a path that exists without being a folder.
    void SetUp() override {
        source = volume.Path("Data");
        volume.MakeFolder(source);
        volume.MakeFolder(volume.Path("Data2"));
        volume.MakeFolder(volume.Path("Data\\Photos"));
        volume.WriteFile(volume.Path("file.txt"), "x");
    }

    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a signed char yields for bytes above 0x7F.
    static std::string Upper(std::string text) {
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    }

    // Builds the whole expected event, flags included, so a question with the right words but
    // other buttons would fail the comparison.
    static OperatorEvent AskedToCreate(const std::string& path) {
        return Question("Folder " + path + " does not exist.\r\nDo you want to create it?",
                        kAskCreateFolderFlags);
    }

    std::string source;
};

TEST_F(FolderPair, RefusalsComeInOrderWithOneAlertEach) {
    // The first three characters are the drive root, for example "C:\" out of "C:\work".
    const std::string root = volume.Root().substr(0, 3);
    struct Case {
        std::string source;
        std::string target;
        std::string alert;
    };
    // In the first row both names are invalid, yet the alert names "x": the source is checked
    // before the target. "D:data" is refused because no backslash follows the colon. An empty
    // target gives an alert that ends right after the colon and space. A source that is a file
    // gets the same alert as a missing one, while a target that is a file has its own.
    const Case cases[] = {
        {"x", "D:data", "Invalid folder name: x"},
        {source, "D:data", "Invalid folder name: D:data"},
        {source, "", "Invalid folder name: "},
        {volume.Path("missing"), volume.Path("Data2"), "Source folder does not exist."},
        {volume.Path("file.txt"), volume.Path("Data2"), "Source folder does not exist."},
        {source, source, "Target folder cannot reside under source."},
        {source, Upper(source), "Target folder cannot reside under source."},
        {source, volume.Path("Data\\copy"), "Target folder cannot reside under source."},
        {volume.Path("Data\\Photos"), source, "Source folder cannot reside under target."},
        {source, root, "Source folder cannot reside under target."},
        {root, source, "Target folder cannot reside under source."},
        {source, volume.Path("file.txt"),
         "File " + volume.Path("file.txt") + " exists and is not a folder."},
        {source, volume.OtherDriveFolder(),
         "Source and target folders should be on the same volume."},
    };
    for (const Case& c : cases) {
        // A new operator for each row keeps the event list to one call. The file system is shared
        // by the rows, so the check after the loop covers them together.
        ScriptedOperator alerts;
        EXPECT_FALSE(CheckFolderPair(fs, alerts, c.source, c.target))
            << c.source << " / " << c.target;
        EXPECT_EQ(alerts.Events(), std::vector<OperatorEvent>{Alert(c.alert)})
            << c.source << " / " << c.target;
    }
    // Refusals before the target's turn never touch it.
    EXPECT_TRUE(fs.CallsOf(FsCall::MakeDirectory).empty());
}

// Other spellings and folder links cannot sneak one folder into the other: the pair is refused
// at once, nothing is asked and nothing is made. Pairs that only look nested still pass.
class ResolvedFolderPair : public VolumeTest {
  protected:
    // Two links with opposite roles: "in" leads into the source, so a path through it is nested,
    // while "away" leads to "out", which lies beside the source.
    void SetUp() override {
        p = volume.Path("p");
        src = p + "\\src";
        volume.MakeFolder(src + "\\sub");
        volume.WriteFile(src + "\\f.txt", "f");
        volume.MakeFolder(p + "\\longsourcename\\sub");
        volume.MakeFolder(p + "\\out");
        volume.MakeFolderLink(p + "\\in", src);
        volume.MakeFolderLink(p + "\\away", p + "\\out");
        shortName = volume.ShortName(p + "\\longsourcename");
    }

    std::string p;
    std::string src;
    std::string shortName;
};

TEST_F(ResolvedFolderPair, NestedFoldersAreRefusedWhateverTheirSpelling) {
    const std::string underSource = "Target folder cannot reside under source.";
    const std::string overSource = "Source folder cannot reside under target.";
    const std::string linkRefused = "Folder " + p + "\\in is a link: name the folder it leads to.";
    struct Case {
        std::string source;
        std::string target;
        std::string alert;
    };
    std::vector<Case> cases = {
        {src, p + "\\x\\..\\src\\copy", underSource},
        {src, p + "\\src.\\copy", underSource},
        {src, p + "\\.\\src\\copy", underSource},
        {src, p + "\\SRC .\\copy", underSource},
        {src, p + "\\x\\..\\src", underSource},
        {p + "\\missing\\..\\src\\sub", src, overSource},
        {src + "\\sub", p + "\\x\\..", overSource},
        {src + "\\sub", p + "\\SRC .", overSource},
        {src + "\\sub", p + "\\src.", overSource},
        {src, p + "\\in\\copy", underSource},
        {p + "\\in\\sub", src, overSource},
        // A link named as a top folder is no folder to work in: refused before any nesting.
        {src, p + "\\in", linkRefused},
        {p + "\\in", src + "\\copy", linkRefused},
        {src + "\\sub", p + "\\in", linkRefused},
    };
    if (!shortName.empty()) {
        cases.push_back({p + "\\longsourcename", shortName + "\\copy", underSource});
        cases.push_back({shortName + "\\sub", p + "\\longsourcename", overSource});
    }
    for (const Case& c : cases) {
        FaultFileSystem calls(volume.fs());
        ScriptedOperator alerts;
        alerts.Answer(kIdYes);
        EXPECT_FALSE(CheckFolderPair(calls, alerts, c.source, c.target))
            << c.source << " / " << c.target;
        EXPECT_EQ(alerts.Events(), std::vector<OperatorEvent>{Alert(c.alert)})
            << c.source << " / " << c.target;
        EXPECT_TRUE(calls.CallsOf(FsCall::MakeDirectory).empty()) << c.source << " / " << c.target;
    }
    EXPECT_FALSE(volume.Exists(p + "\\x"));
    EXPECT_FALSE(volume.Exists(src + "\\copy"));
    EXPECT_FALSE(volume.Exists(p + "\\longsourcename\\copy"));
}

// A folder mounted a second time resolves to a spelling of its own, which shows no nesting: the
// layer in front answers so for the link p\in to the source. The folders themselves still do.
class SecondMount : public ProxyFileSystem {
  public:
    SecondMount(FileSystem& inner, std::string mount) : ProxyFileSystem(inner), mount_(mount) {}
    // Only paths that begin with the mount text are rewritten: with mount p\in, the path p\in\sub
    // becomes Q:\mounted\sub. rfind with position 0 is a prefix test that respects case, so the
    // rows spell the link exactly as it was given to the constructor. Other paths go to the inner
    // file system.
    bool ResolvePath(const std::string& path, std::string& resolved) override {
        if (path.rfind(mount_, 0) != 0) return ProxyFileSystem::ResolvePath(path, resolved);
        resolved = "Q:\\mounted" + path.substr(mount_.size());
        return true;
    }

  private:
    std::string mount_;
};

TEST_F(ResolvedFolderPair, NestingHiddenFromEverySpellingIsRefused) {
    struct Case {
        std::string source;
        std::string target;
        std::string alert;
    };
    const std::vector<Case> cases = {
        {src, p + "\\in\\copy", "Target folder cannot reside under source."},
        {src, p + "\\in\\sub\\new\\deeper", "Target folder cannot reside under source."},
        {p + "\\in\\sub", src, "Source folder cannot reside under target."},
        {p + "\\in\\sub\\.", src, "Source folder cannot reside under target."},
    };
    for (const Case& c : cases) {
        SecondMount mount(fs, p + "\\in");
        ScriptedOperator alerts;
        alerts.Answer(kIdYes);
        EXPECT_FALSE(CheckFolderPair(mount, alerts, c.source, c.target))
            << c.source << " / " << c.target;
        EXPECT_EQ(alerts.Events(), std::vector<OperatorEvent>{Alert(c.alert)})
            << c.source << " / " << c.target;
    }
    EXPECT_TRUE(fs.CallsOf(FsCall::MakeDirectory).empty());
    EXPECT_EQ(fs.OpenFolders(), 0);
    // A target beside the second mount still passes.
    SecondMount mount(fs, p + "\\in");
    ScriptedOperator yes;
    yes.Answer(kIdYes);
    EXPECT_TRUE(CheckFolderPair(mount, yes, src, p + "\\out\\copy"));
    EXPECT_TRUE(volume.IsFolder(p + "\\out\\copy"));
}

TEST_F(ResolvedFolderPair, FoldersThatOnlyLookNestedPass) {
    struct Case {
        std::string source;
        std::string target;
        std::string made;  // the folder the target names, made after the question
    };
    std::vector<Case> cases = {
        {src, p + "\\src2", p + "\\src2"},
        {src, src + "\\..\\sibling", p + "\\sibling"},
        {src + "\\sub", src + "\\sub\\..\\..\\beside", p + "\\beside"},
        {src, p + "\\away\\copy", p + "\\out\\copy"},
        {p + "\\in\\sub", p + "\\away\\copy", p + "\\out\\copy"},
    };
    for (const Case& c : cases) {
        ScriptedOperator yes;
        yes.Answer(kIdYes);
        EXPECT_TRUE(CheckFolderPair(fs, yes, c.source, c.target)) << c.source << " / " << c.target;
        EXPECT_EQ(yes.Alerts(), std::vector<std::string>{}) << c.source << " / " << c.target;
        EXPECT_TRUE(volume.IsFolder(c.made)) << c.made;
    }
}

TEST_F(ResolvedFolderPair, AFolderThatCannotBeResolvedIsReportedWithTheSystemsWords) {
    // The alert below names p\new, which shows the order: the first resolution is for the source
    // and the second for the target.
    fs.FailNth(FsCall::ResolvePath, 2, kErrorAccessDenied);
    EXPECT_FALSE(CheckFolderPair(fs, op, src, p + "\\new"));
    EXPECT_EQ(op.Events(), std::vector<OperatorEvent>{Alert("Unable to resolve folder " + p +
                                                            "\\new\r\n\r\nAccess denied.")});
    // The failure ends the check before the target is made.
    EXPECT_FALSE(volume.Exists(p + "\\new"));
}

TEST_F(FolderPair, APairOnOneNtfsDriveIsAccepted) {
    EXPECT_TRUE(CheckFolderPair(fs, op, source, volume.Path("Data2")));
    EXPECT_TRUE(op.Events().empty());
    auto asked = fs.CallsOf(FsCall::GetFileSystemName);
    // One query is enough: both folders lie on one drive by then, and it is asked about the drive
    // root, not about either folder.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].path, volume.Root().substr(0, 3));
}

TEST_F(FolderPair, AMissingTargetIsMadeAfterYesAndNothingHappensAfterNo) {
    // Two levels are missing, "new" and "copy" below it. One yes has to make both, and a no must
    // not leave even the parent behind.
    std::string target = volume.Path("new\\copy");
    op.Answer(kIdNo);
    EXPECT_FALSE(CheckFolderPair(fs, op, source, target));
    EXPECT_EQ(op.Events(), std::vector<OperatorEvent>{AskedToCreate(target)});
    EXPECT_FALSE(volume.Exists(volume.Path("new")));

    // A second operator, because op still holds the event of the refused attempt.
    ScriptedOperator yes;
    yes.Answer(kIdYes);
    EXPECT_TRUE(CheckFolderPair(fs, yes, source, target));
    EXPECT_EQ(yes.Events(), std::vector<OperatorEvent>{AskedToCreate(target)});
    EXPECT_TRUE(volume.IsFolder(target));
}

TEST_F(FolderPair, AMissingTargetOnAnotherDriveIsMadeAndThenRefused) {
    std::string target = volume.OtherDriveFolder() + "\\made";
    op.Answer(kIdYes);
    EXPECT_FALSE(CheckFolderPair(fs, op, source, target));
    // The order matters: the volume comparison comes after the target was made, so the refused
    // pair leaves its new folder on the other drive.
    EXPECT_EQ(op.Events(), (std::vector<OperatorEvent>{
                               AskedToCreate(target),
                               Alert("Source and target folders should be on the same volume.")}));
    EXPECT_TRUE(volume.IsFolder(target));
}

TEST_F(FolderPair, AVolumeThatIsNotNtfsIsRefusedAfterTheTargetWasPrepared) {
    std::string folder = volume.NonNtfsFolder();
    // An empty path means that the fixture has no such volume to offer, so there is nothing to
    // test.
    if (folder.empty()) GTEST_SKIP() << "no volume other than NTFS on this platform";
    std::string nonNtfsSource = folder + "\\src";
    std::string target = folder + "\\dst";
    volume.MakeFolder(nonNtfsSource);
    op.Answer(kIdYes);
    EXPECT_FALSE(CheckFolderPair(fs, op, nonNtfsSource, target));
    // Source and target share one volume here, so the same-volume check passes and the file system
    // type is what refuses the pair.
    EXPECT_EQ(op.Events(),
              (std::vector<OperatorEvent>{AskedToCreate(target),
                                          Alert("Folders should be located on NTFS volume.")}));
    EXPECT_TRUE(volume.IsFolder(target));
}

TEST_F(FolderPair, AFileSystemNameThatCannotBeReadIsReportedWithTheSystemsWords) {
    fs.FailNth(FsCall::GetFileSystemName, 1, kErrorAccessDenied);
    EXPECT_FALSE(CheckFolderPair(fs, op, source, volume.Path("Data2")));
    EXPECT_EQ(op.Alerts(), std::vector<std::string>{"Cannot check file system type for the "
                                                    "specified folder.\r\n\r\nAccess denied."});
}

}  // namespace
}  // namespace tessaline::testing
