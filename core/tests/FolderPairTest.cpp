// The checks on a source and target pair: the first refusal is the only alert.
#include <gtest/gtest.h>

#include <cctype>

#include "core/FolderPair.h"
#include "core/tests/VolumeFixture.h"

namespace tessaline::testing {
namespace {

TEST(IsFolderWithin, ComparesWholeComponentsIgnoringCase) {
    struct Case {
        const char* outer;
        const char* inner;
        bool within;
    };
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
    void SetUp() override {
        source = volume.Path("Data");
        volume.MakeFolder(source);
        volume.MakeFolder(volume.Path("Data2"));
        volume.MakeFolder(volume.Path("Data\\Photos"));
        volume.WriteFile(volume.Path("file.txt"), "x");
    }

    static std::string Upper(std::string text) {
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    }

    static OperatorEvent AskedToCreate(const std::string& path) {
        return Question("Folder " + path + " does not exist.\r\nDo you want to create it?",
                        kAskCreateFolderFlags);
    }

    std::string source;
};

TEST_F(FolderPair, RefusalsComeInOrderWithOneAlertEach) {
    const std::string root = volume.Root().substr(0, 3);
    struct Case {
        std::string source;
        std::string target;
        std::string alert;
    };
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
        ScriptedOperator alerts;
        EXPECT_FALSE(CheckFolderPair(fs, alerts, c.source, c.target))
            << c.source << " / " << c.target;
        EXPECT_EQ(alerts.Events(), std::vector<OperatorEvent>{Alert(c.alert)})
            << c.source << " / " << c.target;
    }
    // Refusals before the target's turn never touch it.
    EXPECT_TRUE(fs.CallsOf(FsCall::MakeDirectory).empty());
}

TEST_F(FolderPair, APairOnOneNtfsDriveIsAccepted) {
    EXPECT_TRUE(CheckFolderPair(fs, op, source, volume.Path("Data2")));
    EXPECT_TRUE(op.Events().empty());
    auto asked = fs.CallsOf(FsCall::GetFileSystemName);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].path, volume.Root().substr(0, 3));
}

TEST_F(FolderPair, AMissingTargetIsMadeAfterYesAndNothingHappensAfterNo) {
    std::string target = volume.Path("new\\copy");
    op.Answer(kIdNo);
    EXPECT_FALSE(CheckFolderPair(fs, op, source, target));
    EXPECT_EQ(op.Events(), std::vector<OperatorEvent>{AskedToCreate(target)});
    EXPECT_FALSE(volume.Exists(volume.Path("new")));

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
    EXPECT_EQ(op.Events(), (std::vector<OperatorEvent>{
                               AskedToCreate(target),
                               Alert("Source and target folders should be on the same volume.")}));
    EXPECT_TRUE(volume.IsFolder(target));
}

TEST_F(FolderPair, AVolumeThatIsNotNtfsIsRefusedAfterTheTargetWasPrepared) {
    std::string folder = volume.NonNtfsFolder();
    if (folder.empty()) GTEST_SKIP() << "no volume other than NTFS on this platform";
    std::string nonNtfsSource = folder + "\\src";
    std::string target = folder + "\\dst";
    volume.MakeFolder(nonNtfsSource);
    op.Answer(kIdYes);
    EXPECT_FALSE(CheckFolderPair(fs, op, nonNtfsSource, target));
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
