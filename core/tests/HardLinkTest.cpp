// Hard links: the same file under a second name, or a refusal that changes nothing.
#include <gtest/gtest.h>

#include "core/HardLink.h"
#include "core/tests/VolumeFixture.h"

namespace tessaline::testing {
namespace {

// Tests LinkFile, which gives an existing file a second name: the new name is passed first and the
// source second. When the link is refused, it returns false and leaves the reason in the last
// error for its caller to report; an alert of its own appears only when the system function cannot
// be found. Each test starts from one source file and an empty target folder, and looks at the
// volume afterwards to see what was really made.
class HardLink : public VolumeTest {
  protected:
    void SetUp() override {
        volume.WriteFile(volume.Path("source.txt"), "data");
        volume.MakeFolder(volume.Path("target"));
    }
};

TEST_F(HardLink, TheLinkSharesTheFileWithItsSource) {
    ASSERT_TRUE(LinkFile(fs, op, volume.Path("target\\a.txt"), volume.Path("source.txt")));
    ASSERT_TRUE(LinkFile(fs, op, volume.Path("target\\b.txt"), volume.Path("source.txt")));
    EXPECT_TRUE(op.Events().empty());
    EXPECT_TRUE(volume.SameFile(volume.Path("target\\a.txt"), volume.Path("source.txt")));
    EXPECT_TRUE(volume.SameFile(volume.Path("target\\b.txt"), volume.Path("source.txt")));
    // The count includes the file's own name: source.txt plus the two links make 3.
    EXPECT_EQ(volume.LinkCount(volume.Path("source.txt")), 3u);
    auto links = fs.CallsOf(FsCall::CreateHardLinkA);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].path, volume.Path("target\\a.txt"));
    EXPECT_EQ(links[0].other, volume.Path("source.txt"));
}

TEST_F(HardLink, ANameThatExistsIsLeftUntouched) {
    volume.WriteFile(volume.Path("target\\a.txt"), "older");
    EXPECT_FALSE(LinkFile(fs, op, volume.Path("target\\a.txt"), volume.Path("source.txt")));
    // The reason lives in the file system's last error, so it is read right after the call and
    // before the volume is examined.
    EXPECT_EQ(fs.GetLastError(), kErrorAlreadyExists);
    // The caller reports it; LinkFile itself says nothing.
    EXPECT_TRUE(op.Events().empty());
    EXPECT_EQ(volume.ReadFile(volume.Path("target\\a.txt")), "older");
    EXPECT_FALSE(volume.SameFile(volume.Path("target\\a.txt"), volume.Path("source.txt")));
    // A count of 1 shows that no further name was made for the source, under this path or
    // elsewhere.
    EXPECT_EQ(volume.LinkCount(volume.Path("source.txt")), 1u);
}

TEST_F(HardLink, ARefusedLinkLeavesTheReasonInTheLastError) {
    // The error is injected, so the case needs no second volume.
    fs.FailNth(FsCall::CreateHardLinkA, 1, kErrorNotSameDevice);
    EXPECT_FALSE(LinkFile(fs, op, volume.Path("target\\a.txt"), volume.Path("source.txt")));
    EXPECT_EQ(fs.GetLastError(), kErrorNotSameDevice);
    EXPECT_TRUE(op.Events().empty());
    EXPECT_FALSE(volume.Exists(volume.Path("target\\a.txt")));
}

TEST_F(HardLink, WithoutTheCallEveryAttemptAlertsAndMakesNothing) {
    // Has to come before the first attempt, because LinkFile looks the function up when it is
    // called.
    fs.MakeHardLinksMissing();
    const std::string missing =
        "This version of Windows does not expose CreateHardlink function in KERNEL32.";
    EXPECT_FALSE(LinkFile(fs, op, volume.Path("target\\a.txt"), volume.Path("source.txt")));
    EXPECT_FALSE(LinkFile(fs, op, volume.Path("target\\b.txt"), volume.Path("source.txt")));
    // The same alert twice: the first failure does not silence the second.
    EXPECT_EQ(op.Alerts(), (std::vector<std::string>{missing, missing}));
    EXPECT_EQ(fs.GetLastError(), kErrorProcNotFound);
    // Looked for again on each attempt; never called.
    EXPECT_EQ(fs.CallsOf(FsCall::FindCreateHardLinkA).size(), 2u);
    EXPECT_TRUE(fs.CallsOf(FsCall::CreateHardLinkA).empty());
    EXPECT_FALSE(volume.Exists(volume.Path("target\\a.txt")));
    EXPECT_FALSE(volume.Exists(volume.Path("target\\b.txt")));
}

}  // namespace
}  // namespace tessaline::testing
