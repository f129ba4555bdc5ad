// Which disk each file goes onto when a disk's room is the ISO 9660 image it becomes, not its
// files' blocks alone: the orders of DiskPacking, each disk counted by IsoImageCount.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "split/DiskPacking.h"

namespace tessaline {

// The source as the packing sees it: per file (walk order) its rounded size, folder and name;
// per folder (numbered as the walk enters them, the top 0) its parent and name.
struct ImageSource {
    const std::vector<std::uint64_t>& sizes;
    const std::vector<std::uint32_t>& fileFolders;
    const std::vector<std::string>& fileNames;
    const std::vector<std::uint32_t>& folderParents;
    const std::vector<std::string>& folderNames;
};

// A disk that goes on holding what it held, counted apart from what is added: the image of
// the whole is at most the sum of the two less the part every image has.
inline constexpr std::uint64_t kSharedImageSectors = 169;

struct ImagePacking {
    std::vector<std::int32_t> disks;    // per file, as PackDisks gives them
    std::vector<std::uint32_t> spread;  // kFolders: as FolderPacking has them
};

// The files onto disks of capacity sectors, each image counted as files go onto it, in the
// order's way (PackDisks, PackFolders). A file whose image alone passes a disk gets kNoDisk.
// With emptyFolders, the folders that hold nothing are counted where EmptyFolderDisks puts
// them. firstSectors: the image of what the first disk holds already (0 for a new one).
ImagePacking PackImages(SplitOrder order, const ImageSource& source, std::uint64_t capacity,
                        bool emptyFolders, std::uint64_t firstSectors = 0);

// The image of each disk as packed (IsoImageSectors of its files and, where made, its empty
// folders), with firstSectors added to the first disk as PackImages counts it.
std::vector<std::uint64_t> PackedImageSectors(const ImageSource& source,
                                              const std::vector<std::int32_t>& disks,
                                              const std::vector<std::int32_t>& emptyFolderDisks,
                                              std::uint64_t firstSectors = 0);

class SourceFiles;

// The names of the collected files and folders, as ImageSource takes them.
struct SourceNames {
    std::vector<std::string> files;
    std::vector<std::string> folders;
};
SourceNames NamesOf(const SourceFiles& files);

// PackImages over the collected files (their names kept), capacity in bytes; names, where given,
// are NamesOf(files) taken once for several packings.
ImagePacking PackSourceImages(SplitOrder order, const SourceFiles& files, std::uint64_t capacity,
                              bool emptyFolders, const SourceNames* names = nullptr);

}  // namespace tessaline
