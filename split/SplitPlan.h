// The layout a Split run would make, worked out without making anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/Operator.h"
#include "core/TreeWalk.h"
#include "split/DiskPacking.h"
#include "split/SplitRules.h"

namespace tessaline {

struct PlannedDisk {
    std::string folderName;  // such as disk1 or disk01, as the run names it
    std::uint64_t fileCount = 0;
    std::uint64_t bytesUsed = 0;  // the files' rounded sizes
    int percentFull = 0;          // as the run reports its last disk: 1 to 100
    // The files' paths below the source, backslashes between the names, in the order they are
    // linked; only when asked for.
    std::vector<std::string> files;
    std::uint64_t imageSectors = 0;  // by image: the disk's ISO 9660 image (IsoImageSectors)
};

struct SplitPlan {
    SplitOrder order = SplitOrder::kKeep;
    std::uint64_t capacity = 0;    // bytes
    bool image = false;            // each disk counted by its image, capacity / 2048 sectors
    std::string medium;            // the medium the size names (cd, dvd, ...), else empty
    std::uint64_t fileCount = 0;   // every file below the source, too large ones included
    std::uint64_t totalBytes = 0;  // their rounded sizes
    std::int32_t estimate = 0;     // as the run logs it; it decides the digits of the names
    // The disk folders the run makes, in order. A source without files makes none.
    std::vector<PlannedDisk> disks;
    // The paths below the source of the files larger than a disk, in walk order. When there is
    // one, the run refuses it and fails; the disks above are those of the other files.
    std::vector<std::string> tooLarge;
    // How many disk folders each order makes.
    std::int32_t keepDiskCount = 0;
    std::int32_t fewestDiskCount = 0;
    std::int32_t foldersDiskCount = 0;
    // The folders order's folders larger than a disk, spread over more than one (paths below the
    // source, in walk order).
    std::vector<std::string> spreadFolders;
    // Adding to an existing layout: the source files whose path is on a disk with another file,
    // and the files on the disks that are no longer in the source (paths as shown, below the
    // source and the target).
    bool adds = false;
    std::vector<std::string> changedSincePlaced;
    std::vector<std::string> noLongerInSource;
};

// The Split command's checks that make nothing (both folder texts valid, the source exists, the
// two folders apart, no file in the target's place, the volume rules, the size text), then the plan
// for the given order, the files of each disk listed when listFiles is set. It makes nothing and
// asks nothing: a target that does not exist is planned as the run would find it once made. False
// after one alert (a refused check, a folder that cannot be listed, a folder link leading back); a
// file too large is no failure here but shows in plan.tooLarge. By image (size.image), with
// emptyFolders the folders that hold nothing count on the disks the run makes them on. The digits
// of the names are those of the number of disks, known before the first is made.
bool RunSplitPlanCommand(FileSystem& fs, Operator& op, const std::string& sourceText,
                         const std::string& targetText, const SplitSize& size, SplitOrder order,
                         bool listFiles, SplitPlan& plan, bool emptyFolders = false,
                         const WalkChoices* choices = nullptr);

}  // namespace tessaline
