// Disk folder names and the order of files and subfolders, apart from any file system.
#include "split/DiskOrder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/support/CodePageRun.h"

namespace tessaline::testing {
namespace {

using Names = std::vector<std::string>;

TEST(SplitOrder, DiskFolderNamesHaveAtLeastTheDigitCount) {
    const struct {
        std::int32_t number;
        std::int32_t digits;
        const char* name;
    } cases[] = {
        {1, 1, "disk1"},     {1, 2, "disk01"},    {9, 1, "disk9"},   {9, 2, "disk09"},
        {10, 1, "disk10"},   {10, 2, "disk10"},   {11, 1, "disk11"}, {99, 2, "disk99"},
        {100, 2, "disk100"}, {100, 1, "disk100"},
    };
    for (const auto& c : cases) EXPECT_EQ(DiskFolderName(c.number, c.digits), c.name);
}

std::vector<FileEntry> Files(const Names& names) {
    std::vector<FileEntry> files;
    for (const std::string& name : names) {
        FileEntry entry;
        entry.cFileName = name;
        entry.nFileSizeLow = static_cast<std::uint32_t>(files.size());  // tells equal names apart
        files.push_back(entry);
    }
    return files;
}

Names NamesOf(const std::vector<FileEntry>& files) {
    Names names;
    for (const FileEntry& file : files) names.push_back(file.cFileName);
    return names;
}

Names SortedFiles(const Names& names) {
    std::vector<FileEntry> files = Files(names);
    SortFileEntries(files);
    return NamesOf(files);
}

Names SortedFolders(Names names) {
    SortFolderNames(names);
    return names;
}

TEST(SplitOrder, FilesSortByCharacterCodes) {
    const struct {
        Names given;
        Names sorted;
    } cases[] = {
        {{"b.txt", "B.txt", "a.txt", "_x"}, {"B.txt", "_x", "a.txt", "b.txt"}},
        {{"file2", "file10", "file1"}, {"file1", "file10", "file2"}},
        {{"a", "A", "ab", ""}, {"", "A", "a", "ab"}},
        {{"CD10", "CD9"}, {"CD10", "CD9"}},  // files keep no numeric order
        {{"only"}, {"only"}},
        {{}, {}},
        // Bytes above 0x7F come after every ASCII character, not before it as signed chars would.
        {{"\xE9t\xE9", "zz", "Z"}, {"Z", "zz", "\xE9t\xE9"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SortedFiles(c.given), c.sorted);
    EXPECT_EQ(CompareFileNames("a", "b"), -1);
    EXPECT_EQ(CompareFileNames("b", "a"), 1);
    EXPECT_EQ(CompareFileNames("same", "same"), 0);
    EXPECT_EQ(CompareFileNames("abc", "ab"), 1);
}

TEST(SplitOrder, EqualFileNamesKeepTheirEntries) {
    std::vector<FileEntry> files = Files({"b", "a", "b", "a"});
    SortFileEntries(files);
    ASSERT_EQ(NamesOf(files), (Names{"a", "a", "b", "b"}));
    // Each entry moved whole, with its size.
    EXPECT_EQ(files[0].nFileSizeLow, 1u);
    EXPECT_EQ(files[1].nFileSizeLow, 3u);
    EXPECT_EQ(files[2].nFileSizeLow, 0u);
    EXPECT_EQ(files[3].nFileSizeLow, 2u);
}

TEST(SplitOrder, NumericSuffixesUpToTheGuard) {
    const struct {
        const char* name;
        const char* stem;
        std::int32_t number;
    } cases[] = {
        {"CD007", "CD", 7},
        {"CD10", "CD", 10},
        {"Disc 9", "Disc ", 9},
        {"42", "", 42},
        {"0", "", 0},
        {"a1x", "a1x", -1},
        {"", "", -1},
        {"abc", "abc", -1},
        {"x2147483639", "x", 2147483639},
        {"x2147483640", "x2147483640", -1},
        {"x2147483647", "x2147483647", -1},
        {"x99999999999", "x99999999999", -1},
        {"x0002147483639", "x", 2147483639},
        {"\xE9"
         "12",
         "\xE9", 12},
    };
    for (const auto& c : cases) {
        const NumericSuffix suffix = SplitNumericSuffix(c.name);
        EXPECT_EQ(suffix.stem, c.stem) << c.name;
        EXPECT_EQ(suffix.number, c.number) << c.name;
    }
}

TEST(SplitOrder, FoldersSortByNumberWhenTheirStemsAgree) {
    const struct {
        Names given;
        Names sorted;
    } cases[] = {
        {{"CD10", "CD9", "CD1"}, {"CD1", "CD9", "CD10"}},
        {{"10", "9", "x"}, {"9", "10", "x"}},
        {{"Disc 10", "Disc 9"}, {"Disc 9", "Disc 10"}},
        {{"100", "2", "10"}, {"2", "10", "100"}},
        {{"Part2b", "Part10b"}, {"Part10b", "Part2b"}},
        {{"a1", "a"}, {"a", "a1"}},
        {{"abc1", "ABC2"}, {"ABC2", "abc1"}},
        {{"cd2", "CD10", "CD9"}, {"CD9", "CD10", "cd2"}},
        // Past the guard a name has no number and sorts by codes.
        {{"x2147483640", "x3"}, {"x2147483640", "x3"}},
        {{"x2147483639", "x3"}, {"x3", "x2147483639"}},
        {{"only"}, {"only"}},
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SortedFolders(c.given), c.sorted);
    // Whole folder entries sort by their names and keep their attributes.
    std::vector<FileEntry> entries = Files({"CD10", "CD9", "CD1"});
    entries[1].dwFileAttributes = kFileAttributeDirectory | kFileAttributeReparsePoint;
    SortFolderNames(entries);
    EXPECT_EQ(NamesOf(entries), (Names{"CD1", "CD9", "CD10"}));
    EXPECT_EQ(entries[1].dwFileAttributes, kFileAttributeDirectory | kFileAttributeReparsePoint);
    EXPECT_EQ(CompareFolderNames("a1", "a01"), 0);
    EXPECT_EQ(CompareFolderNames("CD9", "CD10"), -1);
    EXPECT_EQ(CompareFolderNames("CD10", "CD9"), 1);
}

// a2 < a10 by number, a10 < a1x and a1x < a2 by codes: a cycle that no order satisfies.
TEST(SplitOrder, FolderCycleIsSortedWithoutHarm) {
    ASSERT_EQ(CompareFolderNames("a2", "a10"), -1);
    ASSERT_EQ(CompareFolderNames("a10", "a1x"), -1);
    ASSERT_EQ(CompareFolderNames("a1x", "a2"), -1);

    Names cycle = {"a10", "a1x", "a2"};
    std::sort(cycle.begin(), cycle.end());
    do {
        EXPECT_THAT(SortedFolders(cycle), ::testing::UnorderedElementsAreArray(cycle));
    } while (std::next_permutation(cycle.begin(), cycle.end()));

    // Many names caught in such cycles beside names that order consistently: digit names before
    // CD names before lower-case names, whatever the cycles. The result holds every name once,
    // the groups in that order, and each consistent group sorted.
    const auto group = [](const std::string& name) {
        return name[0] <= '9' ? 0 : name[0] == 'C' ? 1 : 2;
    };
    const auto before = [](const std::string& a, const std::string& b) {
        return CompareFolderNames(a, b) < 0;
    };
    std::mt19937 random(20261222);
    const Names pool = {"a2", "a10", "a1x", "a3", "a20", "a2x", "b", "CD9", "CD10", "9", "10"};
    for (int round = 0; round < 50; ++round) {
        Names names;
        const std::size_t count = 1 + random() % 300;
        for (std::size_t i = 0; i < count; ++i) names.push_back(pool[random() % pool.size()]);
        const Names sorted = SortedFolders(names);
        EXPECT_THAT(sorted, ::testing::UnorderedElementsAreArray(names));
        Names digits;
        Names numbered;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            if (i > 0) {
                EXPECT_LE(group(sorted[i - 1]), group(sorted[i])) << "at " << i;
            }
            if (group(sorted[i]) == 0) digits.push_back(sorted[i]);
            if (group(sorted[i]) == 1) numbered.push_back(sorted[i]);
        }
        EXPECT_TRUE(std::is_sorted(digits.begin(), digits.end(), before));
        EXPECT_TRUE(std::is_sorted(numbered.begin(), numbered.end(), before));
    }
}

// A two-byte character compares as one unit: it follows every single-byte character, the
// half-width katakana (0xA1 to 0xDF) included, which bytes alone would put after it.
TEST(SplitOrder, DoubleByteNamesCompareByWholeCharacters) {
    if (!IsRunForCodePage("932")) GTEST_SKIP() << "this run is not the Shift-JIS one";
    ASSERT_TRUE(CodePageIsShiftJis()) << "this run was meant to use Shift-JIS";
    const std::string hiraganaA = "\x82\xA0";
    const std::string katakanaSo = "\x83\x5C";  // its second byte is a backslash
    const std::string halfWidthA = "\xB1";
    EXPECT_EQ(CompareFileNames(halfWidthA, hiraganaA), -1);
    EXPECT_EQ(CompareFileNames(hiraganaA + "z", hiraganaA + "a"), 1);
    EXPECT_EQ(SortedFiles({katakanaSo, hiraganaA, halfWidthA, "z"}),
              (Names{"z", halfWidthA, hiraganaA, katakanaSo}));
    EXPECT_EQ(SortedFolders({"CD" + katakanaSo + "10", "CD" + katakanaSo + "9", halfWidthA}),
              (Names{"CD" + katakanaSo + "9", "CD" + katakanaSo + "10", halfWidthA}));
}

}  // namespace
}  // namespace tessaline::testing
