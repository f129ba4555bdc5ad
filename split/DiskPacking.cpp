// The two ways of spreading rounded sizes over disks.
#include "split/DiskPacking.h"

#include <algorithm>
#include <cstddef>

#include "split/SplitRules.h"

namespace tessaline {

namespace {

std::vector<std::int32_t> NextFit(const std::vector<std::uint64_t>& sizes, std::uint64_t capacity,
                                  std::uint64_t firstUsed) {
    std::vector<std::int32_t> disks(sizes.size(), kNoDisk);
    std::int32_t disk = 0;
    std::uint64_t used = firstUsed;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        switch (DecideDiskFit(used, sizes[i], capacity)) {
            case DiskFit::TooLarge:
                continue;
            case DiskFit::OpensNewDisk:
                ++disk;
                used = 0;
                break;
            case DiskFit::FitsOpenDisk:
                break;
        }
        disks[i] = disk;
        used += sizes[i];
    }
    return disks;
}

// The room left on each disk, as a tree of maxima over the disks in the order they are opened,
// so that the first disk with room for a file is found in one walk from the root. Disks not yet
// opened are there already, empty: the first of them is the disk first-fit opens next.
class FreeRoomTree {
  public:
    // The first disk has firstUsed of its capacity taken already.
    FreeRoomTree(std::size_t disks, std::uint64_t capacity, std::uint64_t firstUsed) {
        while (leaves_ < disks) leaves_ *= 2;
        room_.assign(2 * leaves_, capacity);
        Lessen(0, firstUsed);
    }

    // The first disk with at least size left, which then has size less. The tree must hold one.
    std::size_t Take(std::uint64_t size) {
        std::size_t node = 1;
        while (node < leaves_) node = room_[2 * node] >= size ? 2 * node : 2 * node + 1;
        const std::size_t disk = node - leaves_;
        Lessen(disk, size);
        return disk;
    }

  private:
    void Lessen(std::size_t disk, std::uint64_t size) {
        std::size_t node = leaves_ + disk;
        room_[node] -= size;
        for (node /= 2; node >= 1; node /= 2)
            room_[node] = std::max(room_[2 * node], room_[2 * node + 1]);
    }

  public:
  private:
    std::size_t leaves_ = 1;
    std::vector<std::uint64_t> room_;
};

std::vector<std::int32_t> FirstFitDecreasing(const std::vector<std::uint64_t>& sizes,
                                             std::uint64_t capacity, std::uint64_t firstUsed) {
    std::vector<std::int32_t> disks(sizes.size(), kNoDisk);
    std::vector<std::uint32_t> order;
    order.reserve(sizes.size());
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (sizes[i] > capacity) continue;
        order.push_back(static_cast<std::uint32_t>(i));
        total = AddCapped(total, sizes[i]);
    }
    if (order.empty()) return disks;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return sizes[a] > sizes[b]; });

    // First-fit leaves no two disks whose contents would fit onto one (the later one's files
    // were each tried on the earlier one first), so any two disks hold more than one disk's
    // size: it never needs more than twice the total's disks, and one more (nor more disks than
    // files, which also keeps the sum below from wrapping).
    const std::uint64_t bound =
        std::min<std::uint64_t>(order.size(), 2 * DisksFor(total, capacity) + 1) + 1;
    FreeRoomTree tree(static_cast<std::size_t>(bound), capacity, firstUsed);
    for (std::uint32_t file : order)
        disks[file] = static_cast<std::int32_t>(tree.Take(sizes[file]));
    return disks;
}

}  // namespace

std::vector<FolderUnit> FolderUnits(const std::vector<std::uint64_t>& sizes,
                                    const std::vector<std::uint32_t>& fileFolders,
                                    const std::vector<std::uint32_t>& folderParents,
                                    std::uint64_t capacity, std::vector<std::uint32_t>& spread) {
    std::vector<FolderUnit> units;
    const std::size_t folders = folderParents.size();
    if (sizes.empty() || folders == 0) return units;
    // Files too large count for nothing: they go onto no disk.
    std::vector<std::uint64_t> before(sizes.size() + 1, 0);  // the sizes of the files before
    for (std::size_t i = 0; i < sizes.size(); ++i)
        before[i + 1] = before[i] + (sizes[i] > capacity ? 0 : sizes[i]);
    // A folder's subtree is the folders from it to the end of its subtree, and their files a run.
    std::vector<std::size_t> subtreeEnd(folders);
    for (std::size_t f = 0; f < folders; ++f) subtreeEnd[f] = f + 1;
    for (std::size_t f = folders - 1; f > 0; --f)
        subtreeEnd[folderParents[f]] = std::max(subtreeEnd[folderParents[f]], subtreeEnd[f]);
    std::vector<std::size_t> firstFile(folders + 1);
    for (std::size_t f = 0; f <= folders; ++f)
        firstFile[f] =
            static_cast<std::size_t>(std::lower_bound(fileFolders.begin(), fileFolders.end(),
                                                      static_cast<std::uint32_t>(f)) -
                                     fileFolders.begin());
    const auto sizeOf = [&](std::size_t first, std::size_t end) {
        return before[end] - before[first];
    };

    const auto add = [&](std::size_t first, std::size_t end) {
        if (first < end) units.push_back({first, end, sizeOf(first, end)});
    };
    // Depth first without recursion: a chain of folders may be deeper than the stack allows.
    std::vector<std::size_t> pending = {0};
    while (!pending.empty()) {
        const std::size_t f = pending.back();
        pending.pop_back();
        const std::size_t first = firstFile[f];
        const std::size_t end = firstFile[subtreeEnd[f]];
        if (sizeOf(first, end) <= capacity) {
            add(first, end);
            continue;
        }
        if (f != 0) spread.push_back(static_cast<std::uint32_t>(f));
        const std::size_t ownEnd = firstFile[f + 1];
        if (sizeOf(first, ownEnd) <= capacity) {
            add(first, ownEnd);
        } else {
            // Next-fit over the folder's own files, each run one unit.
            std::size_t from = first;
            std::uint64_t used = 0;
            for (std::size_t i = first; i < ownEnd; ++i) {
                if (sizes[i] > capacity) continue;
                if (used + sizes[i] > capacity) {
                    add(from, i);
                    from = i;
                    used = 0;
                }
                used += sizes[i];
            }
            add(from, ownEnd);
        }
        // The subfolders, first one on top.
        std::vector<std::size_t> children;
        for (std::size_t c = f + 1; c < subtreeEnd[f]; c = subtreeEnd[c]) children.push_back(c);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return units;
}

FolderPacking PackFolders(const std::vector<std::uint64_t>& sizes,
                          const std::vector<std::uint32_t>& fileFolders,
                          const std::vector<std::uint32_t>& folderParents, std::uint64_t capacity,
                          std::uint64_t firstUsed) {
    FolderPacking packing;
    packing.disks.assign(sizes.size(), kNoDisk);
    const std::vector<FolderUnit> units =
        FolderUnits(sizes, fileFolders, folderParents, capacity, packing.spread);
    if (units.empty()) return packing;

    std::vector<std::size_t> order(units.size());
    for (std::size_t u = 0; u < units.size(); ++u) order[u] = u;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return units[a].size > units[b].size; });
    std::uint64_t total = 0;
    for (const FolderUnit& unit : units) total = AddCapped(total, unit.size);
    // As first-fit over files: never more than twice the total's disks and one more.
    const std::uint64_t bound =
        std::min<std::uint64_t>(units.size(), 2 * DisksFor(total, capacity) + 1) + 1;
    FreeRoomTree tree(static_cast<std::size_t>(bound), capacity, firstUsed);
    for (std::size_t u : order) {
        const auto disk = static_cast<std::int32_t>(tree.Take(units[u].size));
        for (std::size_t i = units[u].first; i < units[u].end; ++i)
            if (sizes[i] <= capacity) packing.disks[i] = disk;
    }
    return packing;
}

std::vector<std::int32_t> PackDisks(SplitOrder order, const std::vector<std::uint64_t>& sizes,
                                    std::uint64_t capacity, std::uint64_t firstUsed) {
    std::vector<std::int32_t> keep = NextFit(sizes, capacity, firstUsed);
    if (order == SplitOrder::kKeep) return keep;
    // First-fit decreasing is no sure winner: where the walk meets files in an order that fills
    // disks exactly, next-fit can need fewer (files of 61, 31 and 28, then 32, 32, 28 and 28 on
    // disks of 120: 9 disks against 11). The order that promises the fewest keeps the better one.
    std::vector<std::int32_t> fewest = FirstFitDecreasing(sizes, capacity, firstUsed);
    return CountDisks(keep) < CountDisks(fewest) ? keep : fewest;
}

std::vector<std::int32_t> EmptyFolderDisks(const std::vector<std::int32_t>& disks,
                                           const std::vector<std::uint32_t>& fileFolders,
                                           const std::vector<std::uint32_t>& folderParents) {
    const std::size_t folders = folderParents.size();
    std::vector<bool> holds(folders, false);
    std::vector<std::int32_t> firstDisk(folders, kNoDisk);
    for (std::size_t i = 0; i < fileFolders.size(); ++i) {
        holds[fileFolders[i]] = true;
        std::int32_t& first = firstDisk[fileFolders[i]];
        if (disks[i] != kNoDisk && (first == kNoDisk || disks[i] < first)) first = disks[i];
    }
    for (std::size_t f = 1; f < folders; ++f) holds[folderParents[f]] = true;
    std::vector<std::int32_t> empty(folders, kNoDisk);
    for (std::size_t f = 1; f < folders; ++f)
        if (!holds[f]) empty[f] = std::max<std::int32_t>(firstDisk[folderParents[f]], 0);
    return empty;
}

std::int32_t CountDisks(const std::vector<std::int32_t>& disks) {
    std::int32_t highest = kNoDisk;
    for (std::int32_t disk : disks) highest = std::max(highest, disk);
    return highest + 1;
}

}  // namespace tessaline
