// The orders of DiskPacking with each disk's room counted as its image.
#include "split/ImagePacking.h"

#include <algorithm>
#include <cstddef>
#include <unordered_set>

#include "split/IsoImage.h"
#include "split/SplitWalk.h"

namespace tessaline {

namespace {

std::uint64_t DataSectors(std::uint64_t size) {
    return (size + kIsoSectorSize - 1) / kIsoSectorSize;
}

// The room left on each disk, as a tree of maxima, for the first disk from a given one that may
// take a file: one with less room than the file's data cannot.
class RoomTree {
  public:
    void Set(std::size_t disk, std::uint64_t room) {
        while (disk >= leaves_) Grow();
        std::size_t node = leaves_ + disk;
        room_[node] = room;
        for (node /= 2; node >= 1; node /= 2)
            room_[node] = std::max(room_[2 * node], room_[2 * node + 1]);
    }
    // The first disk from `from` on with at least need, or count when there is none.
    std::size_t First(std::size_t from, std::uint64_t need, std::size_t count) const {
        const std::size_t found = Find(1, 0, leaves_, from, need);
        return std::min(found, count);
    }

  private:
    void Grow() {
        std::vector<std::uint64_t> leaves(room_.begin() + static_cast<std::ptrdiff_t>(leaves_),
                                          room_.end());
        leaves_ *= 2;
        room_.assign(2 * leaves_, 0);
        for (std::size_t i = 0; i < leaves.size(); ++i) room_[leaves_ + i] = leaves[i];
        for (std::size_t node = leaves_ - 1; node >= 1; --node)
            room_[node] = std::max(room_[2 * node], room_[2 * node + 1]);
    }
    std::size_t Find(std::size_t node, std::size_t low, std::size_t high, std::size_t from,
                     std::uint64_t need) const {
        if (high <= from || room_[node] < need) return kNone;
        if (node >= leaves_) return low;
        const std::size_t middle = (low + high) / 2;
        const std::size_t left = Find(2 * node, low, middle, from, need);
        return left != kNone ? left : Find(2 * node + 1, middle, high, from, need);
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t leaves_ = 1;
    std::vector<std::uint64_t> room_ = std::vector<std::uint64_t>(2, 0);
};

// The disks opened so far, each with its count.
class ImageDisks {
  public:
    ImageDisks(const ImageSource& source, std::uint64_t capacity, bool emptyFolders,
               std::uint64_t firstSectors)
        : source_(source), capacity_(capacity), firstSectors_(firstSectors) {
        if (!emptyFolders) return;
        // Where EmptyFolderDisks puts each folder that holds nothing: with the first files of
        // the folder it lies in, else on the first disk.
        const std::size_t folders = source.folderParents.size();
        std::vector<bool> holds(folders, false);
        std::vector<bool> hasFiles(folders, false);
        for (std::uint32_t folder : source.fileFolders) holds[folder] = hasFiles[folder] = true;
        for (std::size_t f = 1; f < folders; ++f) holds[source.folderParents[f]] = true;
        emptyChildren_.resize(folders);
        for (std::size_t f = 1; f < folders; ++f) {
            if (holds[f]) continue;
            if (hasFiles[source.folderParents[f]])
                emptyChildren_[source.folderParents[f]].push_back(static_cast<std::uint32_t>(f));
            else
                onFirst_.push_back(static_cast<std::uint32_t>(f));
        }
    }

    std::size_t Count() const { return counts_.size(); }

    std::int32_t Open() {
        counts_.emplace_back(source_.folderParents, source_.folderNames);
        withFiles_.emplace_back();
        held_.push_back(0);
        const std::size_t disk = counts_.size() - 1;
        if (disk == 0 && !onFirst_.empty()) {
            // They are made whatever else goes there.
            for (std::uint32_t folder : onFirst_) counts_[0].Try(folder, nullptr, 0);
            counts_[0].Keep();
        }
        rooms_.Set(disk, Limit(disk) - std::min(Limit(disk), counts_[disk].Sectors()));
        return static_cast<std::int32_t>(disk);
    }

    // Whether a disk holds nothing it was given (a disk filled on holds what it held).
    bool Fresh(std::int32_t disk) const {
        const auto d = static_cast<std::size_t>(disk);
        return (d != 0 || firstSectors_ == 0) && held_[d] == 0;
    }

    // The files go onto the disk together where its image stays within the capacity.
    bool Take(std::int32_t disk, const std::uint32_t* files, std::size_t count) {
        const auto d = static_cast<std::size_t>(disk);
        IsoImageCount& image = counts_[d];
        std::vector<std::uint32_t> firsts;
        std::uint64_t sectors = image.Sectors();
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint32_t file = files[k];
            const std::uint32_t folder = source_.fileFolders[file];
            sectors = image.Try(folder, &source_.fileNames[file], source_.sizes[file]);
            if (!emptyChildren_.empty() && withFiles_[d].count(folder) == 0 &&
                std::find(firsts.begin(), firsts.end(), folder) == firsts.end()) {
                firsts.push_back(folder);
                for (std::uint32_t child : emptyChildren_[folder])
                    sectors = image.Try(child, nullptr, 0);
            }
        }
        if (sectors > Limit(d)) {
            image.Undo();
            return false;
        }
        image.Keep();
        held_[d] += count;
        for (std::uint32_t folder : firsts) withFiles_[d].insert(folder);
        rooms_.Set(d, Limit(d) - sectors);
        return true;
    }

    // Whether the file alone goes onto an empty disk.
    bool FitsAlone(std::uint32_t file) const {
        IsoImageCount alone(source_.folderParents, source_.folderNames);
        return alone.Try(source_.fileFolders[file], &source_.fileNames[file],
                         source_.sizes[file]) <= capacity_;
    }

    // The first disk from `from` on that may take need sectors of data.
    std::size_t FirstWithRoom(std::size_t from, std::uint64_t need) const {
        return rooms_.First(from, need, counts_.size());
    }

  private:
    // The most a disk's count may reach: on a disk filled on, what it holds counts apart.
    std::uint64_t Limit(std::size_t disk) const {
        if (disk != 0 || firstSectors_ == 0) return capacity_;
        const std::uint64_t most = capacity_ + kSharedImageSectors;
        return most > firstSectors_ ? most - firstSectors_ : 0;
    }

    const ImageSource& source_;
    std::uint64_t capacity_;
    std::uint64_t firstSectors_;
    std::vector<IsoImageCount> counts_;
    std::vector<std::unordered_set<std::uint32_t>> withFiles_;
    std::vector<std::size_t> held_;  // files on each disk
    std::vector<std::vector<std::uint32_t>> emptyChildren_;
    std::vector<std::uint32_t> onFirst_;
    RoomTree rooms_;
};

// Next-fit over the files: onto the open disk, else onto a new one, else onto none.
void NextFit(ImageDisks& disks, const std::vector<std::uint32_t>& files,
             std::vector<std::int32_t>& chosen, std::int32_t& open) {
    for (std::uint32_t file : files) {
        if (open < 0) open = disks.Open();
        if (disks.Take(open, &file, 1)) {
            chosen[file] = open;
            continue;
        }
        if (disks.Fresh(open) || !disks.FitsAlone(file)) continue;  // too large for any disk
        open = disks.Open();
        if (disks.Take(open, &file, 1)) chosen[file] = open;
    }
}

// First-fit: each group onto the first disk that takes it, else onto a new one; a group no
// empty disk takes goes next-fit, file by file, onto new disks.
void FirstFit(ImageDisks& disks, const std::vector<std::vector<std::uint32_t>>& groups,
              const std::vector<std::uint64_t>& groupSizes, std::vector<std::int32_t>& chosen) {
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::vector<std::uint32_t>& group = groups[g];
        if (group.empty()) continue;
        // A disk without a sector to spare is passed over: its records have little room left,
        // and trying every full disk for each small file would cost the disks' number each.
        const std::uint64_t need = DataSectors(groupSizes[g]) + 1;
        std::int32_t placed = -1;
        for (std::size_t d = disks.FirstWithRoom(0, need); d < disks.Count();
             d = disks.FirstWithRoom(d + 1, need)) {
            if (disks.Take(static_cast<std::int32_t>(d), group.data(), group.size())) {
                placed = static_cast<std::int32_t>(d);
                break;
            }
        }
        if (placed < 0) {
            const std::int32_t fresh = disks.Open();
            if (disks.Take(fresh, group.data(), group.size())) {
                placed = fresh;
            } else {
                std::int32_t open = fresh;
                NextFit(disks, group, chosen, open);
                continue;
            }
        }
        for (std::uint32_t file : group) chosen[file] = placed;
    }
}

}  // namespace

ImagePacking PackImages(SplitOrder order, const ImageSource& source, std::uint64_t capacity,
                        bool emptyFolders, std::uint64_t firstSectors) {
    ImagePacking packing;
    const std::size_t count = source.sizes.size();
    const std::uint64_t capacityBytes = capacity * kIsoSectorSize;
    const auto fits = [&](std::size_t file) { return source.sizes[file] <= capacityBytes; };

    const auto keep = [&] {
        std::vector<std::int32_t> chosen(count, kNoDisk);
        ImageDisks disks(source, capacity, emptyFolders, firstSectors);
        std::vector<std::uint32_t> files;
        for (std::size_t i = 0; i < count; ++i)
            if (fits(i)) files.push_back(static_cast<std::uint32_t>(i));
        std::int32_t open = -1;
        NextFit(disks, files, chosen, open);
        return chosen;
    };
    if (order == SplitOrder::kKeep) {
        packing.disks = keep();
        return packing;
    }

    std::vector<std::vector<std::uint32_t>> groups;
    std::vector<std::uint64_t> groupSizes;
    if (order == SplitOrder::kFewest) {
        for (std::size_t i = 0; i < count; ++i)
            if (fits(i)) {
                groups.push_back({static_cast<std::uint32_t>(i)});
                groupSizes.push_back(source.sizes[i]);
            }
    } else {
        const std::vector<FolderUnit> units = FolderUnits(
            source.sizes, source.fileFolders, source.folderParents, capacityBytes, packing.spread);
        for (const FolderUnit& unit : units) {
            std::vector<std::uint32_t> group;
            for (std::size_t i = unit.first; i < unit.end; ++i)
                if (fits(i)) group.push_back(static_cast<std::uint32_t>(i));
            groups.push_back(std::move(group));
            groupSizes.push_back(unit.size);
        }
    }
    std::vector<std::size_t> bySize(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) bySize[g] = g;
    std::stable_sort(bySize.begin(), bySize.end(),
                     [&](std::size_t a, std::size_t b) { return groupSizes[a] > groupSizes[b]; });
    std::vector<std::vector<std::uint32_t>> sortedGroups;
    std::vector<std::uint64_t> sortedSizes;
    for (std::size_t g : bySize) {
        sortedGroups.push_back(std::move(groups[g]));
        sortedSizes.push_back(groupSizes[g]);
    }
    packing.disks.assign(count, kNoDisk);
    ImageDisks disks(source, capacity, emptyFolders, firstSectors);
    FirstFit(disks, sortedGroups, sortedSizes, packing.disks);
    if (order == SplitOrder::kFewest) {
        // As PackDisks: the order that promises the fewest keeps next-fit's where it needs fewer.
        std::vector<std::int32_t> kept = keep();
        if (CountDisks(kept) < CountDisks(packing.disks)) packing.disks = std::move(kept);
    }
    return packing;
}

std::vector<std::uint64_t> PackedImageSectors(const ImageSource& source,
                                              const std::vector<std::int32_t>& disks,
                                              const std::vector<std::int32_t>& emptyFolderDisks,
                                              std::uint64_t firstSectors) {
    std::int32_t diskCount = CountDisks(disks);
    for (std::int32_t disk : emptyFolderDisks) diskCount = std::max(diskCount, disk + 1);
    std::vector<DiskTree> trees(static_cast<std::size_t>(diskCount));
    // Each disk's number for a source folder, 0 where the disk does not hold it yet.
    std::vector<std::vector<std::uint32_t>> local(
        trees.size(), std::vector<std::uint32_t>(source.folderParents.size(), 0));
    const auto reach = [&](std::size_t disk, std::uint32_t folder) {
        std::vector<std::uint32_t> chain;
        for (std::uint32_t f = folder; f != 0 && local[disk][f] == 0; f = source.folderParents[f])
            chain.push_back(f);
        DiskTree& tree = trees[disk];
        for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
            tree.folderParents.push_back(local[disk][source.folderParents[*at]]);
            tree.folderNames.push_back(source.folderNames[*at]);
            local[disk][*at] = static_cast<std::uint32_t>(tree.folderParents.size() - 1);
        }
        return local[disk][folder];
    };
    for (std::size_t file = 0; file < disks.size(); ++file) {
        if (disks[file] == kNoDisk) continue;
        const auto disk = static_cast<std::size_t>(disks[file]);
        const std::uint32_t folder = reach(disk, source.fileFolders[file]);
        trees[disk].files.push_back(
            {folder, source.fileNames[file], source.sizes[file], false, ""});
    }
    for (std::size_t folder = 0; folder < emptyFolderDisks.size(); ++folder)
        if (emptyFolderDisks[folder] != kNoDisk)
            reach(static_cast<std::size_t>(emptyFolderDisks[folder]),
                  static_cast<std::uint32_t>(folder));
    std::vector<std::uint64_t> sectors;
    for (std::size_t d = 0; d < trees.size(); ++d) {
        std::uint64_t image = IsoImageSectors(trees[d]);
        if (d == 0 && firstSectors > 0) {
            // Nothing added: the disk stays as it is.
            const bool added = !trees[d].files.empty() || trees[d].folderParents.size() > 1;
            image =
                added ? image + firstSectors - std::min(image, kSharedImageSectors) : firstSectors;
        }
        sectors.push_back(image);
    }
    return sectors;
}

SourceNames NamesOf(const SourceFiles& files) {
    SourceNames names;
    names.files.reserve(files.Count());
    for (std::size_t file = 0; file < files.Count(); ++file)
        names.files.push_back(files.Name(file));
    for (std::size_t folder = 0; folder < files.FolderParents().size(); ++folder)
        names.folders.push_back(files.FolderName(static_cast<std::uint32_t>(folder)));
    return names;
}

ImagePacking PackSourceImages(SplitOrder order, const SourceFiles& files, std::uint64_t capacity,
                              bool emptyFolders, const SourceNames* names) {
    const SourceNames own = names == nullptr ? NamesOf(files) : SourceNames{};
    const SourceNames& taken = names == nullptr ? own : *names;
    return PackImages(
        order,
        {files.Sizes(), files.FileFolders(), taken.files, files.FolderParents(), taken.folders},
        capacity / kIsoSectorSize, emptyFolders);
}

}  // namespace tessaline
