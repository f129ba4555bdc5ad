// Which disk each rounded size goes onto, in either order, apart from any file system.
#include "split/DiskPacking.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace tessaline::testing {
namespace {

using ::testing::ElementsAreArray;

constexpr std::int32_t X = kNoDisk;
constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

struct PackingCase {
    const char* name;
    std::vector<std::uint64_t> sizes;  // in walk order
    std::uint64_t capacity;
    std::vector<std::int32_t> keep;
    std::vector<std::int32_t> fewest;
    std::int32_t keepDisks;
    std::int32_t fewestDisks;
};

TEST(PackDisks, PutsEachFileOnTheDiskItsOrderChooses) {
    const PackingCase cases[] = {
        {"no files", {}, 10, {}, {}, 0, 0},
        // Next-fit never goes back to disk 1; first-fit puts the 5 there.
        {"next-fit leaves room behind", {70, 20, 5}, 80, {0, 1, 1}, {0, 1, 0}, 2, 2},
        {"largest first", {7, 2, 5, 3}, 10, {0, 0, 1, 1}, {0, 1, 1, 0}, 2, 2},
        {"first-fit fills what next-fit leaves",
         {6, 5, 4, 5},
         10,
         {0, 1, 1, 2},
         {0, 1, 0, 1},
         3,
         2},
        // Equal sizes are taken in walk order: the first 2 goes with the first 5.
        {"ties in walk order", {2, 5, 2, 5}, 7, {0, 0, 1, 1}, {0, 0, 1, 1}, 2, 2},
        {"all equal", {3, 3, 3, 3, 3}, 7, {0, 0, 1, 1, 2}, {0, 0, 1, 1, 2}, 3, 3},
        // An empty file fits even a full disk: the open one, or the first one.
        {"empty files", {10, 0, 5, 0}, 10, {0, 0, 1, 1}, {0, 0, 1, 0}, 2, 2},
        {"only empty files", {0, 0}, 10, {0, 0}, {0, 0}, 1, 1},
        {"exactly the capacity", {10, 10, 1}, 10, {0, 1, 2}, {0, 1, 2}, 3, 3},
        {"one over the capacity", {11}, 10, {X}, {X}, 0, 0},
        // A file too large is left out and closes no disk.
        {"too large among others", {6, 11, 4, 12, 1}, 10, {0, X, 0, X, 1}, {0, X, 0, X, 1}, 2, 2},
        // Sizes past 32 bits on a DVD9 disk of 9,227,468,800 bytes.
        {"past 32 bits",
         {5 * kGiB, 4 * kGiB, 3 * kGiB},
         8800ull * 1048576,
         {0, 1, 1},
         {0, 1, 0},
         2,
         2},
    };
    for (const PackingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int32_t> keep = PackDisks(SplitOrder::kKeep, c.sizes, c.capacity);
        const std::vector<std::int32_t> fewest =
            PackDisks(SplitOrder::kFewest, c.sizes, c.capacity);
        EXPECT_THAT(keep, ElementsAreArray(c.keep));
        EXPECT_THAT(fewest, ElementsAreArray(c.fewest));
        EXPECT_EQ(CountDisks(keep), c.keepDisks);
        EXPECT_EQ(CountDisks(fewest), c.fewestDisks);
    }
}

// First-fit decreasing done the slow way: sort by size, then try every disk from the first.
std::vector<std::int32_t> SlowFirstFitDecreasing(const std::vector<std::uint64_t>& sizes,
                                                 std::uint64_t capacity) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < sizes.size(); ++i) order.push_back(i);
    // Insertion sort: stable by construction.
    for (std::size_t i = 1; i < order.size(); ++i)
        for (std::size_t j = i; j > 0 && sizes[order[j]] > sizes[order[j - 1]]; --j)
            std::swap(order[j], order[j - 1]);
    std::vector<std::int32_t> disks(sizes.size(), kNoDisk);
    std::vector<std::uint64_t> used;
    for (std::size_t file : order) {
        if (sizes[file] > capacity) continue;
        std::size_t disk = 0;
        while (disk < used.size() && used[disk] + sizes[file] > capacity) ++disk;
        if (disk == used.size()) used.push_back(0);
        used[disk] += sizes[file];
        disks[file] = static_cast<std::int32_t>(disk);
    }
    return disks;
}

// The tree of free room must pick the same disk as trying them all, over many shapes of input:
// many small files, a few large ones, sizes near the capacity, empty and too large files; and
// next-fit's disks are taken only where they are fewer.
TEST(PackDisks, FewestAgreesWithTryingEveryDisk) {
    std::mt19937_64 random(20261222);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const std::uint64_t capacity = 1 + random() % 1000;
        const std::size_t count = random() % 300;
        std::vector<std::uint64_t> sizes;
        for (std::size_t i = 0; i < count; ++i) {
            switch (random() % 4) {
                case 0:
                    sizes.push_back(random() % (capacity / 10 + 1));
                    break;
                case 1:
                    sizes.push_back(random() % (capacity + 1));
                    break;
                case 2:
                    sizes.push_back(capacity - random() % (capacity / 5 + 1));
                    break;
                default:
                    sizes.push_back(random() % 3 == 0 ? capacity + 1 : 0);
                    break;
            }
        }
        const std::vector<std::int32_t> keep = PackDisks(SplitOrder::kKeep, sizes, capacity);
        const std::vector<std::int32_t> slow = SlowFirstFitDecreasing(sizes, capacity);
        EXPECT_EQ(PackDisks(SplitOrder::kFewest, sizes, capacity),
                  CountDisks(slow) <= CountDisks(keep) ? slow : keep);
    }
}

// Disks of 120 filled exactly in walk order: six of 61, 31 and 28, three of 32, 32, 28 and 28.
// Largest first puts the 61s and the 32s onto eleven disks; next-fit needs nine, and the fewest
// are taken.
TEST(PackDisks, FewestNeverNeedsMoreDisksThanKeep) {
    std::vector<std::uint64_t> sizes;
    for (int disk = 0; disk < 6; ++disk) sizes.insert(sizes.end(), {61, 31, 28});
    for (int disk = 0; disk < 3; ++disk) sizes.insert(sizes.end(), {32, 32, 28, 28});
    EXPECT_EQ(CountDisks(SlowFirstFitDecreasing(sizes, 120)), 11);
    const std::vector<std::int32_t> keep = PackDisks(SplitOrder::kKeep, sizes, 120);
    EXPECT_EQ(CountDisks(keep), 9);
    EXPECT_EQ(PackDisks(SplitOrder::kFewest, sizes, 120), keep);
}

// Trees as the walk numbers them: folders from 0 in walk order, each with its parent; files with
// their folders, never going down.
struct FolderCase {
    const char* name;
    std::vector<std::uint32_t> parents;
    std::vector<std::uint64_t> sizes;
    std::vector<std::uint32_t> folders;
    std::uint64_t capacity;
    std::vector<std::int32_t> disks;
    std::vector<std::uint32_t> spread;
};

TEST(PackFolders, KeepsEachFolderThatFitsOnOneDisk) {
    const FolderCase cases[] = {
        // Albums of 300, 500 and 200 on disks of 700: the largest first, the 200 beside it.
        {"albums", {0, 0, 0, 0}, {300, 500, 200}, {1, 2, 3}, 700, {1, 0, 0}, {}},
        // x is larger than a disk: its own files do not fit together either, so they go next-fit
        // as two units, and its subfolder y is a unit of its own.
        {"a folder larger than a disk",
         {0, 0, 1},
         {400, 400, 100, 100},
         {1, 1, 2, 2},
         500,
         {0, 1, 2, 2},
         {1}},
        // x's own files fit together: one unit beside its subfolders', the smallest, so placed
        // last, where neither 300 leaves room.
        {"its own files as one unit",
         {0, 0, 1, 1},
         {100, 100, 300, 300},
         {1, 1, 2, 3},
         400,
         {2, 2, 0, 1},
         {1}},
        // A file too large for any disk counts for nothing: the rest still fits as one.
        {"a file too large", {0, 0}, {10, 900, 100}, {0, 0, 1}, 500, {0, X, 0}, {}},
        {"empty files and folders", {0, 0, 0}, {0, 0}, {2, 2}, 500, {0, 0}, {}},
        {"no files", {0, 0}, {}, {}, 500, {}, {}},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FolderPacking packing = PackFolders(c.sizes, c.folders, c.parents, c.capacity);
        EXPECT_THAT(packing.disks, ElementsAreArray(c.disks));
        EXPECT_THAT(packing.spread, ElementsAreArray(c.spread));
    }
}

// A folder that holds nothing goes onto the first disk of its parent's files, or the first disk;
// one with subfolders, or files too large for any disk, holds something.
TEST(EmptyFolderDisks, FollowTheirParentsFirstDisk) {
    // 0: files on disks 2 and 1; 1 under 0, empty; 2 under 0, its file too large; 3 under 2,
    // empty; 4 under 0 with a subfolder 5 that is empty.
    const std::vector<std::uint32_t> parents = {0, 0, 0, 2, 0, 4};
    const std::vector<std::uint32_t> folders = {0, 0, 2};
    const std::vector<std::int32_t> disks = {2, 1, X};
    EXPECT_THAT(EmptyFolderDisks(disks, folders, parents), ElementsAreArray({X, 1, X, 0, X, 0}));
}

// Random trees, wide and deep, with files of every size: each disk within its size, every file
// that fits on some disk on exactly one, each folder that fits a disk on one disk, and the
// folders named spread exactly those larger than a disk.
TEST(PackFolders, HoldsItsPromisesOnRandomTrees) {
    std::mt19937_64 random(20261225);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const std::uint64_t capacity = 1 + random() % 1000;
        // Each new folder goes into some folder on the path down to the last one: walk order.
        std::vector<std::uint32_t> parents = {0};
        std::vector<std::uint32_t> path = {0};
        const std::size_t folderCount = 1 + random() % 60;
        std::vector<std::uint64_t> sizes;
        std::vector<std::uint32_t> folders;
        for (std::uint32_t f = 0; f < folderCount; ++f) {
            if (f > 0) {
                path.resize(1 + random() % path.size());
                parents.push_back(path.back());
                path.push_back(f);
            }
            const std::size_t files = random() % 6;
            for (std::size_t i = 0; i < files; ++i) {
                const std::uint64_t kind = random() % 10;
                sizes.push_back(kind == 0   ? capacity + 1 + random() % 10
                                : kind == 1 ? 0
                                            : random() % (capacity / (1 + random() % 4) + 1));
                folders.push_back(f);
            }
        }
        const FolderPacking packing = PackFolders(sizes, folders, parents, capacity);
        ASSERT_EQ(packing.disks.size(), sizes.size());
        std::vector<std::uint64_t> used(static_cast<std::size_t>(CountDisks(packing.disks)), 0);
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            if (sizes[i] > capacity) {
                EXPECT_EQ(packing.disks[i], kNoDisk) << i;
                continue;
            }
            ASSERT_GE(packing.disks[i], 0) << i;
            used[static_cast<std::size_t>(packing.disks[i])] += sizes[i];
        }
        for (std::uint64_t bytes : used) EXPECT_LE(bytes, capacity);
        // A folder's subtree, by climbing from each file's folder.
        const auto inside = [&](std::uint32_t folder, std::uint32_t f) {
            for (;; f = parents[f]) {
                if (f == folder) return true;
                if (f == 0) return false;
            }
        };
        std::vector<std::uint32_t> spread;
        for (std::uint32_t f = 0; f < folderCount; ++f) {
            std::uint64_t total = 0;
            std::vector<std::int32_t> disks;
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                if (sizes[i] > capacity || !inside(f, folders[i])) continue;
                total += sizes[i];
                disks.push_back(packing.disks[i]);
            }
            if (total > capacity) {
                if (f != 0) spread.push_back(f);
                continue;
            }
            for (std::int32_t disk : disks) EXPECT_EQ(disk, disks.front()) << "folder " << f;
        }
        EXPECT_EQ(packing.spread, spread);
    }
}

}  // namespace
}  // namespace tessaline::testing
