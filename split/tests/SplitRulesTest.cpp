// The arithmetic of a Split run, apart from any file system.
#include "split/SplitRules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "tests/support/ScriptedOperator.h"

namespace tessaline::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks the pure functions behind a Split run against tables of input and expected result, with
// no file system involved. The parser turns the selector's text into megabytes or one alert, and
// sizes are rounded to blocks, added, compared with a disk and turned into an estimate, a digit
// count and a percentage. Tables keep to the edges, such as exactly full, one block over, and sums
// that would wrap 64 bits. The three alert texts are compared word for word.
constexpr char kTooSmall[] = "Invalid selected split size: too small.";
constexpr char kTooLarge[] = "Invalid selected split size: too large.";
constexpr char kNotANumber[] = "Invalid character in size selector: not a number.";

struct SizeCase {
    // A std::string rather than a char pointer, so that a row can hold a zero byte inside its text
    // and still carry the characters after it.
    std::string text;
    std::uint32_t megabytes;  // 0: refused
    // Null marks an accepted text; the test chooses its branch by this field, not by megabytes.
    const char* alert;        // the refusal, when refused
};

// Text without digits counts as 0 and is refused as too small, even when a blank and a parenthesis
// follow, as in " (740)". A remark after the number is accepted only when a blank separates them,
// so "4400(DVD5)" is not a number while "4400 (DVD5)" is.
TEST(ParseSplitSize, AcceptsOrRefusesEachTextWithItsOneAlert) {
    const SizeCase cases[] = {
        {"740 (CD)", 740, nullptr},
        {"4400 (DVD5)", 4400, nullptr},
        {"8800 (DVD9)", 8800, nullptr},
        {" \t4400\t ", 4400, nullptr},
        {"0740", 740, nullptr},
        {"80", 80, nullptr},
        {"500000", 500000, nullptr},
        {"1000 (a (b)", 1000, nullptr},
        {"1000  (x", 1000, nullptr},
        {"79", 0, kTooSmall},
        {"0", 0, kTooSmall},
        {"500001", 0, kTooLarge},
        {"", 0, kTooSmall},
        {"   ", 0, kTooSmall},
        {"\t \t", 0, kTooSmall},
        {" (740)", 0, kTooSmall},
        {"4400(DVD5)", 0, kNotANumber},
        {"12 34", 0, kNotANumber},
        {"+740", 0, kNotANumber},
        {"-5", 0, kNotANumber},
        {"1e3", 0, kNotANumber},
        {"740 MB", 0, kNotANumber},
        {"740.5", 0, kNotANumber},
        {"740\r\n", 0, kNotANumber},
        {"\n740", 0, kNotANumber},
        {"740\v", 0, kNotANumber},
        {"(740)", 0, kNotANumber},
        // The guard is tested only when a further digit follows.
        {"1234567x", 0, kNotANumber},
        {"12345678x", 0, kTooLarge},
        {"1000000", 0, kTooLarge},
        {"10000009", 0, kTooLarge},
        {"10000000000", 0, kTooLarge},
        {"99999999999999999999999999", 0, kTooLarge},
        {std::string("74\0"
                     "0",
                     4),
         0, kNotANumber},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE("text '" + c.text + "'");
        ScriptedOperator op;
        // A value that no row expects, so a result left untouched by an accepted text or
        // overwritten by a refused one shows up.
        std::uint32_t megabytes = 12345;
        const bool accepted = ParseSplitSize(op, c.text, megabytes);
        if (c.alert == nullptr) {
            EXPECT_TRUE(accepted);
            EXPECT_EQ(megabytes, c.megabytes);
            EXPECT_THAT(op.Events(), IsEmpty());
        } else {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(megabytes, 12345u) << "a refusal changed the result";
            // Exactly one event: a second alert or a log line would fail the row as well.
            EXPECT_THAT(op.Events(), ElementsAre(Alert(c.alert)));
        }
    }
}

// The product must be formed in 64 bits: 4400 * 1048576 is 4613734400, already past the 4294967295
// that 32 bits can hold.
TEST(ParseSplitSize, ListedSizesGiveTheirDiskSizesInBytes) {
    const struct {
        const char* text;
        std::uint64_t bytes;
    } cases[] = {
        {"740 (CD)", 775946240ull},
        {"4400 (DVD5)", 4613734400ull},
        {"8800 (DVD9)", 9227468800ull},
        {"500000", 524288000000ull},
    };
    for (const auto& c : cases) {
        ScriptedOperator op;
        std::uint32_t megabytes = 0;
        ASSERT_TRUE(ParseSplitSize(op, c.text, megabytes)) << c.text;
        EXPECT_EQ(megabytes * kBytesPerMegabyte, c.bytes) << c.text;
    }
}

// Builds a directory entry of the given size, cut into the two 32-bit halves that a Windows find
// record carries. 5 GiB is 0x140000000, so the high half is 1 and the low half 0x40000000.
FileEntry Sized(std::uint64_t size) {
    FileEntry entry;
    entry.nFileSizeHigh = static_cast<std::uint32_t>(size >> 32);
    entry.nFileSizeLow = static_cast<std::uint32_t>(size);
    return entry;
}

// A file takes up whole blocks, so 2049 bytes count as 4096, while an empty file counts as
// nothing. At the top of the range 2^64 - 2047 would round to 2^64, which wraps to 0 and would
// make a huge file look empty; the largest value is expected instead.
TEST(RoundedSize, RoundsUpToWholeBlocksInSixtyFourBits) {
    constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    const struct {
        std::uint64_t size;
        std::uint64_t rounded;
    } cases[] = {
        {0, 0},
        {1, 2048},
        {2047, 2048},
        {2048, 2048},
        {2049, 4096},
        {5 * kGiB, 5 * kGiB},
        {5 * kGiB + 1, 5 * kGiB + 2048},
        {0xFFFFFFFFull, 0x100000000ull},
        {0x100000000ull + 5, 0x100000800ull},
        {kMost - 2047, kMost - 2047},  // already a multiple of the block
        {kMost - 2046, kMost},         // rounding would wrap: fits no disk
        {kMost, kMost},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundedSize(Sized(c.size), SplitBlockSize), c.rounded) << c.size;
    }
    EXPECT_EQ(RoundedSize(Sized(4097), 4096), 8192u);
    EXPECT_EQ(RoundedSize(Sized(4097), 1), 4097u);
    // A block size of 0 leaves the size as it is, just as a block size of 1 does.
    EXPECT_EQ(RoundedSize(Sized(4097), 0), 4097u);
}

// The largest value less 1, plus 1, reaches the limit exactly; plus 2 would wrap to 0, and a huge
// total would pass for an empty one.
TEST(AddCapped, StopsAtTheLargestValueInsteadOfWrapping) {
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    const struct {
        std::uint64_t total;
        std::uint64_t size;
        std::uint64_t sum;
    } cases[] = {
        {0, 0, 0},         {2048, 4096, 6144},    {kMost - 1, 1, kMost}, {kMost - 1, 2, kMost},
        {1, kMost, kMost}, {kMost, kMost, kMost},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddCapped(c.total, c.size), c.sum) << c.total << " + " << c.size;
}

// A size is first held against a whole disk, so TooLarge does not depend on how much is used. In
// the last row a plain sum of 80 MB and the largest value would wrap to one byte less than 80 MB
// and seem to fit. A size of 0 still fits a full disk.
TEST(DecideDiskFit, NextFitOnTheOpenDiskOnly) {
    constexpr std::uint64_t kMB = kBytesPerMegabyte;
    constexpr std::uint64_t kDisk = 80 * kMB;
    const struct {
        std::uint64_t used;
        std::uint64_t size;
        DiskFit fit;
    } cases[] = {
        {0, 50 * kMB, DiskFit::FitsOpenDisk},
        {50 * kMB, 40 * kMB, DiskFit::OpensNewDisk},
        {40 * kMB, 30 * kMB, DiskFit::FitsOpenDisk},
        {0, kDisk, DiskFit::FitsOpenDisk},
        {2048, kDisk, DiskFit::OpensNewDisk},
        {0, kDisk + 2048, DiskFit::TooLarge},
        {50 * kMB, kDisk + 2048, DiskFit::TooLarge},
        {kDisk - 2048, 2048, DiskFit::FitsOpenDisk},
        {kDisk - 2048, 4096, DiskFit::OpensNewDisk},
        {kDisk, 0, DiskFit::FitsOpenDisk},
        {kDisk, 2048, DiskFit::OpensNewDisk},
        {0, 0, DiskFit::FitsOpenDisk},
        {kDisk, std::numeric_limits<std::uint64_t>::max(), DiskFit::TooLarge},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecideDiskFit(c.used, c.size, kDisk), c.fit)
            << "used " << c.used << ", size " << c.size;
    }
    // Disk sizes beyond 32 bits.
    constexpr std::uint64_t kDvd = 4400 * kMB;
    // 4096 bytes fill the remaining room exactly; 6144 would end 2048 past the disk and so open
    // another.
    EXPECT_EQ(DecideDiskFit(kDvd - 4096, 4096, kDvd), DiskFit::FitsOpenDisk);
    EXPECT_EQ(DecideDiskFit(kDvd - 4096, 6144, kDvd), DiskFit::OpensNewDisk);
    EXPECT_EQ(DecideDiskFit(0, kDvd + 2048, kDvd), DiskFit::TooLarge);
}

// 180 MB on disks of 100 MB gives 2, and an empty total still gives 1. Counts too large for the
// result stop at its maximum: the last check has the quotient 4294967297, which cut to 32 bits
// would read as 1.
TEST(EstimateDiskCount, RoundsTheQuotientUpAndCountsAtLeastOneDisk) {
    constexpr std::uint64_t kDisk = 100 * kBytesPerMegabyte;
    const struct {
        std::uint64_t total;
        std::int32_t disks;
    } cases[] = {
        {0, 1},
        {2048, 1},
        {kDisk, 1},
        {kDisk + 2048, 2},
        {180 * kBytesPerMegabyte, 2},
        {8 * kDisk, 8},
        {8 * kDisk + 2048, 9},
        {std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::int32_t>::max()},
    };
    for (const auto& c : cases) EXPECT_EQ(EstimateDiskCount(c.total, kDisk), c.disks) << c.total;
    // A quotient just past 32 bits is no small or negative count.
    EXPECT_EQ(EstimateDiskCount(0x100000001ull * 2048, 2048),
              std::numeric_limits<std::int32_t>::max());
}

// The change comes at nine, not ten, and the count stays at two from there on, even for an
// estimate of 100.
TEST(DiskNumberDigits, TwoDigitsFromAnEstimateOfNine) {
    const struct {
        std::int32_t estimate;
        std::int32_t digits;
    } cases[] = {{1, 1}, {2, 1}, {8, 1}, {9, 2}, {10, 2}, {99, 2}, {100, 2}};
    for (const auto& c : cases) EXPECT_EQ(DiskNumberDigits(c.estimate), c.digits) << c.estimate;
}

// Multiplying before dividing would give 29 and 57 in the first two rows, and the reported
// percentage would change. 70 of 80 MB is 87.5 and is cut to 87. Below 1 the result is raised to
// 1, so even an empty disk reports 1, and above 100 it is held at 100.
TEST(LastDiskPercent, TruncatesTheQuotientTimesAHundredWithinOneAndAHundred) {
    constexpr std::uint64_t kMB = kBytesPerMegabyte;
    const struct {
        std::uint64_t used;
        std::uint64_t capacity;
        int percent;
    } cases[] = {
        // The quotient comes first: 0.29 * 100 and 0.57 * 100 fall just short of the whole.
        {29 * kMB, 100 * kMB, 28},
        {57 * kMB, 100 * kMB, 56},
        {60 * kMB, 100 * kMB, 60},
        {50 * kMB, 100 * kMB, 50},
        {70 * kMB, 80 * kMB, 87},
        {100 * kMB, 100 * kMB, 100},
        {100 * kMB - 2048, 100 * kMB, 99},
        {0, 100 * kMB, 1},
        {2048, 100 * kMB, 1},
        {kMB, 100 * kMB, 1},
        {2 * kMB, 100 * kMB, 2},
        {200 * kMB, 100 * kMB, 100},
        {std::numeric_limits<std::uint64_t>::max(), 80 * kMB, 100},
        {4400 * kMB, 4400 * kMB, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LastDiskPercent(c.used, c.capacity), c.percent) << c.used << " of " << c.capacity;
    }
}

}  // namespace
}  // namespace tessaline::testing
