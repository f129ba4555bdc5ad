// The progress line, and the file system in front of the jobs' that counts for it.
#include "cli/Progress.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/support/TestVolume.h"

namespace tessaline::cli {
namespace {

struct ProgressCase {
    std::uint64_t done;
    std::uint64_t total;
    std::uint64_t perSecond;
    std::string line;
};

void PrintTo(const ProgressCase& row, std::ostream* os) {
    *os << row.done << " of " << row.total << " at " << row.perSecond;
}

class ProgressLineTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressLineTest, ShowsCountRateAndBar) {
    EXPECT_EQ(ProgressLine(GetParam().done, GetParam().total, GetParam().perSecond),
              GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ProgressLineTest,
    ::testing::Values(
        ProgressCase{0, 10, 0, "[........................]  0 of 10 files  0 files/s"},
        ProgressCase{5, 10, 50, "[############............]  5 of 10 files  50 files/s"},
        ProgressCase{1, 3, 7, "[########................]  1 of 3 files  7 files/s"},
        ProgressCase{10, 10, 9, "[########################]  10 of 10 files  9 files/s"},
        // A tree that grew after it was counted fills the bar and no more.
        ProgressCase{12, 10, 9, "[########################]  12 of 10 files  9 files/s"},
        ProgressCase{7, 0, 3, "7 files  3 files/s"}));

TEST(CountingFileSystem, StepsOnEachLinkAndDeletionThatSucceeds) {
    testing::TestVolume volume;
    volume.WriteFile(volume.Path("a"), "a");
    int steps = 0;
    CountingFileSystem counting(volume.fs(), [&steps] { ++steps; });
    ASSERT_TRUE(counting.FindCreateHardLinkA());
    EXPECT_TRUE(counting.CreateHardLinkA(volume.Path("b"), volume.Path("a")));
    EXPECT_FALSE(counting.CreateHardLinkA(volume.Path("b"), volume.Path("a")));
    EXPECT_EQ(counting.GetLastError(), kErrorAlreadyExists);
    EXPECT_TRUE(counting.DeleteFileA(volume.Path("b")));
    EXPECT_FALSE(counting.DeleteFileA(volume.Path("b")));
    EXPECT_EQ(steps, 2);
}

TEST(CountFiles, CountsTheFilesOfTheWholeTree) {
    testing::TestVolume volume;
    volume.MakeFolder(volume.Path("t"));
    volume.MakeFolder(volume.Path("t\\sub"));
    volume.MakeFolder(volume.Path("t\\sub\\empty"));
    volume.WriteFile(volume.Path("t\\a"), "");
    volume.WriteFile(volume.Path("t\\sub\\b"), "");
    volume.WriteFile(volume.Path("t\\sub\\c"), "");
    std::uint64_t count = 99;
    ASSERT_TRUE(CountFiles(volume.fs(), volume.Path("t"), count));
    EXPECT_EQ(count, 3u);
    EXPECT_FALSE(CountFiles(volume.fs(), volume.Path("missing"), count));
}

}  // namespace
}  // namespace tessaline::cli
