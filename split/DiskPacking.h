// Which disk each file of a Split run goes onto, decided on the files' rounded sizes alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaline {

enum class SplitOrder {
    kKeep,     // next-fit in walk order: a folder's files stay together as far as the disks allow
    kFewest,   // first-fit decreasing: fewer disks, a folder may be spread over more of them
    kFolders,  // whole folders first-fit decreasing: a folder that fits a disk stays on one
};

// A file larger than a whole disk, which no disk can take.
inline constexpr std::int32_t kNoDisk = -1;

// Per file (sizes in walk order, each already rounded), the disk it goes onto, counted from 0,
// or kNoDisk. A file that fits goes onto the disks as the order has it and the files too large
// are left out, so that the disks of the others can still be shown:
// - kKeep: only the disk opened last is considered; the next one is opened when the file no
//   longer fits it. A file of size 0 always goes onto the open disk.
// - kFewest: the files by size, largest first (equal sizes in walk order), each onto the first
//   disk with room for it; O(n log n). Where that would need more disks than kKeep (a walk
//   order that happens to fill the disks exactly), kKeep's disks instead.
// Disks are numbered in the order they are opened; a disk can be filled to its last byte.
// kFolders needs the tree: PackFolders.
// firstUsed: the bytes the first disk holds already (a disk filled on by a later run).
std::vector<std::int32_t> PackDisks(SplitOrder order, const std::vector<std::uint64_t>& sizes,
                                    std::uint64_t capacity, std::uint64_t firstUsed = 0);

// The disks of kFolders, and the folders it could not keep whole.
struct FolderPacking {
    std::vector<std::int32_t> disks;  // per file, as PackDisks gives them
    // Below the top, the folders larger than a disk, whose files lie on more than one disk
    // (walk order).
    std::vector<std::uint32_t> spread;
};

// Whole folders onto disks. The tree comes as the walk numbers it: folders from 0 (the top) in
// the order the walk enters them, each with the folder it lies in (folderParents, the top its
// own), and the folder of each file (fileFolders, never going down). A folder whose files, its
// subfolders' included, fit a disk is one unit; a folder larger than a disk gives a unit of its
// own files, or where even those do not fit, units of them next-fit in walk order, and its
// subfolders are taken in turn. The units go onto disks first-fit decreasing (equal sizes in walk
// order); files too large for any disk get kNoDisk.
FolderPacking PackFolders(const std::vector<std::uint64_t>& sizes,
                          const std::vector<std::uint32_t>& fileFolders,
                          const std::vector<std::uint32_t>& folderParents, std::uint64_t capacity,
                          std::uint64_t firstUsed = 0);

// A run of files, [first, end) in walk order, that kFolders keeps on one disk, and its size.
struct FolderUnit {
    std::size_t first;
    std::size_t end;
    std::uint64_t size;
};

// The units PackFolders spreads over disks, in the order it forms them; spread gets the folders
// larger than a disk.
std::vector<FolderUnit> FolderUnits(const std::vector<std::uint64_t>& sizes,
                                    const std::vector<std::uint32_t>& fileFolders,
                                    const std::vector<std::uint32_t>& folderParents,
                                    std::uint64_t capacity, std::vector<std::uint32_t>& spread);

// For each folder (as PackFolders takes the tree) that holds nothing at all, neither files nor
// folders, the disk it is made on: the first disk that holds files of the folder it lies in,
// else the first disk; kNoDisk for every other folder and for the top.
std::vector<std::int32_t> EmptyFolderDisks(const std::vector<std::int32_t>& disks,
                                           const std::vector<std::uint32_t>& fileFolders,
                                           const std::vector<std::uint32_t>& folderParents);

// How many disks a packing uses: one more than the highest disk number, 0 when no file has one.
std::int32_t CountDisks(const std::vector<std::int32_t>& disks);

}  // namespace tessaline
