// The progress line, and the file system in front of the jobs' that counts for it.
#include "cli/Progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <utility>
#include <vector>

#include "core/FolderWalk.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TestVolume.h"

namespace tessaline::cli {
namespace {

// Checks how a count becomes a progress line, when that line is drawn, and what feeds the count.
// The table rows go straight through ProgressLine, which is handed its figures and width and so
// needs no clock or terminal. The display tests share a temporary file and a clock moved by hand:
// a test waits, advances, then reads back the whole output so far. The last two tests put a
// CountingFileSystem in front of a test volume and count its callbacks, one for finished steps and
// one for listed files.
struct ProgressCase {
    std::uint64_t done;
    std::uint64_t total;
    std::uint64_t perSecond;
    std::size_t columns;
    std::string line;
};

// GoogleTest finds this by argument-dependent lookup and prints the row with it when a case fails.
void PrintTo(const ProgressCase& row, std::ostream* os) {
    *os << row.done << " of " << row.total << " at " << row.perSecond << " in " << row.columns;
}

class ProgressLineTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressLineTest, ShowsCountRateAndBarWithinTheTerminal) {
    const ProgressCase& row = GetParam();
    const std::string line = ProgressLine(row.done, row.total, row.perSecond, row.columns);
    EXPECT_EQ(line, row.line);
    // Strictly less, so the last column stays free and the line cannot wrap, where a carriage
    // return would no longer reach its start. A width of 0 is held to 80 columns.
    EXPECT_LT(line.size(), row.columns == 0 ? 80u : row.columns);
}

// A bar of width columns inside its brackets, filled of them marked.
std::string Bar(std::size_t filled, std::size_t width) {
    return "[" + std::string(filled, '#') + std::string(width - filled, '.') + "]";
}

// The bar takes what the words leave, the words as wide as they grow by the end: at 80 columns
// and 10 files 79 - 4 - 27 ("10 of 10 files  999 files/s").
INSTANTIATE_TEST_SUITE_P(
    Lines, ProgressLineTest,
    ::testing::Values(ProgressCase{0, 10, 0, 80, Bar(0, 48) + "  0 of 10 files  0 files/s"},
                      ProgressCase{5, 10, 50, 80, Bar(24, 48) + "  5 of 10 files  50 files/s"},
                      ProgressCase{1, 3, 7, 0, Bar(17, 51) + "  1 of 3 files  7 files/s"},
                      ProgressCase{10, 10, 9, 80, Bar(48, 48) + "  10 of 10 files  9 files/s"},
                      // More than counted fills the bar and no more.
                      ProgressCase{12, 10, 9, 80, Bar(48, 48) + "  12 of 10 files  9 files/s"},
                      // A wide terminal, a wide bar.
                      ProgressCase{5, 10, 50, 200, Bar(84, 168) + "  5 of 10 files  50 files/s"},
                      // No total known: the count and the rate.
                      ProgressCase{7, 0, 3, 80, "7 files  3 files/s"},
                      ProgressCase{7, 0, 3, 200, "7 files  3 files/s"},
                      // Narrow terminals: the bar narrows, then goes, then the rate; the count
                      // is cut last.
                      ProgressCase{5, 10, 50, 40, Bar(4, 8) + "  5 of 10 files  50 files/s"},
                      ProgressCase{5, 10, 50, 37, Bar(2, 5) + "  5 of 10 files  50 files/s"},
                      ProgressCase{5, 10, 50, 36, "5 of 10 files  50 files/s"},
                      ProgressCase{5, 10, 50, 20, "5 of 10 files"},
                      ProgressCase{5, 10, 50, 10, "5 of 10 f"},
                      ProgressCase{7, 0, 3, 12, "7 files"}));

// A bar that changed its width as the digits grew would jump on the screen.
TEST(ProgressLine, TheBarKeepsItsWidthAsTheNumbersGrow) {
    const std::size_t width = ProgressLine(0, 1000, 0, 80).find(']');
    for (const auto& [done, perSecond] :
         std::vector<std::pair<std::uint64_t, std::uint64_t>>{{9, 36}, {120, 4000}, {1000, 999}})
        EXPECT_EQ(ProgressLine(done, 1000, perSecond, 80).find(']'), width) << done;
}

// The display on a file and a clock of the test's own.
class ProgressDisplayTest : public ::testing::Test {
  protected:
    ~ProgressDisplayTest() override {
        // tmpfile gives null when it fails, and fclose must not be called on null.
        if (out_ != nullptr) std::fclose(out_);
    }
    // Reading on to EOF leaves the stream at its end, so the display's next write follows the
    // earlier output and a later call returns everything since the start.
    std::string Written() {
        std::fflush(out_);
        std::rewind(out_);
        std::string text;
        for (int c = std::fgetc(out_); c != EOF; c = std::fgetc(out_))
            text.push_back(static_cast<char>(c));
        return text;
    }
    void Wait(int milliseconds) { now_ += std::chrono::milliseconds(milliseconds); }

    std::FILE* out_ = std::tmpfile();
    ProgressDisplay::Clock::time_point now_{};
};

TEST_F(ProgressDisplayTest, DrawsLateAndSeldomAndWipesItsLine) {
    ASSERT_NE(out_, nullptr);
    ProgressDisplay display(true, out_, [this] { return now_; });
    display.Start(4);
    display.Advance();
    EXPECT_EQ(Written(), "") << "a run's first quarter second shows nothing";
    Wait(300);
    display.Advance();
    const std::string first = "\r" + Bar(25, 51) + "  2 of 4 files  6 files/s";
    EXPECT_EQ(Written(), first);
    Wait(50);
    display.Advance();
    EXPECT_EQ(Written(), first) << "redrawn within a tenth of a second";
    Wait(100);
    display.Advance();
    const std::string second = "\r" + Bar(51, 51) + "  4 of 4 files  8 files/s";
    EXPECT_EQ(Written(), first + second);
    display.Hide();
    const std::string wiped = "\r" + std::string(second.size() - 1, ' ') + "\r";
    EXPECT_EQ(Written(), first + second + wiped);
    display.Hide();
    EXPECT_EQ(Written(), first + second + wiped) << "nothing left to wipe";
}

TEST_F(ProgressDisplayTest, DisabledWritesNothing) {
    ASSERT_NE(out_, nullptr);
    {
        // The inner block destroys the display before the file is read, so anything written on
        // destruction would show up too.
        ProgressDisplay display(false, out_, [this] { return now_; });
        display.Start(2);
        for (int i = 0; i < 3; ++i) {
            // A second per step is past both delays an enabled display keeps, so the silence comes
            // from the flag. The third step also passes the total of 2.
            Wait(1000);
            display.Advance();
        }
        display.Hide();
    }
    EXPECT_EQ(Written(), "");
}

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
    // One link and one deletion succeeded; the two refused calls add nothing.
    EXPECT_EQ(steps, 2);
}

// The total comes from the job's own listings: each file entry counts, folders and the dot
// entries do not, whichever call lists them.
TEST(CountingFileSystem, CountsTheFilesThatListingsShow) {
    testing::TestVolume volume;
    volume.MakeFolder(volume.Path("t"));
    volume.MakeFolder(volume.Path("t\\sub"));
    volume.WriteFile(volume.Path("t\\a"), "");
    volume.WriteFile(volume.Path("t\\b"), "");
    int listed = 0;
    CountingFileSystem counting(
        volume.fs(), [] {}, [&listed] { ++listed; });
    testing::ScriptedOperator op;
    FolderListing listing;
    ASSERT_TRUE(ListFolder(counting, op, volume.Path("t"), listing));
    EXPECT_EQ(listed, 2);
    HeldFolder top;
    ASSERT_TRUE(OpenTopFolder(counting, op, volume.Path("t"), top));
    ASSERT_TRUE(ListHeldFolder(counting, op, top, false, listing));
    // The second listing shows a and b again, 2 + 2; opening the top folder adds nothing.
    EXPECT_EQ(listed, 4);
}

}  // namespace
}  // namespace tessaline::cli
