// How many 2048-byte sectors the ISO 9660 image of a disk folder takes, as genisoimage and
// xorriso -as mkisofs master it with -J -R -joliet-long: Rock Ridge names in the ISO 9660 tree,
// Joliet long names in a second tree, level 3 where a file is 4 GiB or more.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tessaline {

inline constexpr std::uint64_t kIsoSectorSize = 2048;

// A disk folder as its image sees it. Folders from 0 (the disk folder itself, its own parent),
// each numbered after the folder it lies in.
struct DiskTree {
    std::vector<std::uint32_t> folderParents = {0};
    std::vector<std::string> folderNames = {""};
    struct File {
        std::uint32_t folder = 0;
        std::string name;
        std::uint64_t size = 0;  // bytes; a link's are its target's length
        bool link = false;       // a symbolic link, to linkTarget
        std::string linkTarget;
    };
    std::vector<File> files;
};

// The two programs whose images the count covers.
enum class IsoMaster { kGenisoimage, kXorriso };

// The sectors of the image one program makes of the tree, counted from the structures it
// writes; never below what it writes, up to a sector per large folder above.
std::uint64_t IsoImageSectors(const DiskTree& tree, IsoMaster master);

// The larger of the two: an image that fits, whichever program masters it.
std::uint64_t IsoImageSectors(const DiskTree& tree);

// The same count as files are added to a disk one by one, each addition in time independent of
// what the disk holds already. It never comes out below IsoImageSectors of the disk's tree: a
// folder's records are counted as if each of its sectors lost a record's room at its end, and
// every short ISO 9660 name as if it had to be made unique.
class IsoImageCount {
  public:
    // The source's folders, numbered as the walk enters them (the top 0, its own parent), shared
    // by every disk counted from them.
    IsoImageCount(const std::vector<std::uint32_t>& folderParents,
                  const std::vector<std::string>& folderNames);

    // The image with a file of that many bytes added in folder, or with folder alone (made
    // empty) where name is null. Tries add up until Keep keeps them or Undo takes them back.
    std::uint64_t Try(std::uint32_t folder, const std::string* name, std::uint64_t size);
    void Keep();
    void Undo();

    // The image as the disk stands.
    std::uint64_t Sectors() const;
    // Whether the disk holds anything.
    bool Empty() const { return folders_.empty(); }

  private:
    // Records packed into sectors, none crossing one.
    struct Pool {
        std::uint64_t bytes = 0;
        std::uint32_t largest = 0;
    };
    // The images the count keeps: genisoimage's and xorriso's with level 1 names, and xorriso's
    // with level 3 names (genisoimage cannot master a file of 4 GiB).
    static constexpr int kVariants = 3;
    struct Folder {
        Pool iso[kVariants];
        Pool continuation[kVariants];
        Pool joliet;
    };
    struct Totals {
        std::uint64_t isoSectors[kVariants] = {};
        std::uint64_t continuationSectors[kVariants] = {};
        std::uint64_t isoPathTable[kVariants] = {};
        std::uint64_t jolietSectors = 0;
        std::uint64_t jolietPathTable = 0;
        std::uint64_t dataSectors = 0;
        bool levelThree = false;
        bool relocates = false;  // genisoimage's rr_moved is there
    };

    static constexpr std::uint32_t kRelocation = 0xFFFFFFFF;  // genisoimage's rr_moved

    void Reach(std::uint32_t folder);
    void Open(std::uint32_t folder);
    Folder& Touch(std::uint32_t folder);
    // Where a record goes: a folder's entry in another, the place a relocated folder was (CL),
    // the folder in rr_moved (RE), rr_moved itself in the top.
    enum class Place { kInFolder, kPlaceholder, kMoved, kRelocation };
    void AddRecords(std::uint32_t folder, const std::string& name, bool isFolder,
                    std::uint64_t extents, Place place);

    const std::vector<std::uint32_t>& parents_;
    const std::vector<std::string>& names_;
    std::vector<bool> relocated_;                        // moved into rr_moved by genisoimage
    std::unordered_map<std::uint32_t, Folder> folders_;  // the disk's, by source folder
    Totals totals_;
    // What Try changed, for Undo.
    Totals savedTotals_;
    std::vector<std::pair<std::uint32_t, Folder>> saved_;
    std::vector<std::uint32_t> added_;
    bool pending_ = false;
};

}  // namespace tessaline
