// Whether a target tree is made of hard links of a source tree, as Copy or Split lays it out.
#pragma once

#include <cstdint>
#include <string>

#include "core/FileSystem.h"
#include "core/FolderPair.h"
#include "core/Operator.h"
#include "core/TreeWalk.h"

namespace tessaline {

enum class Layout {
    kCopy,   // target\path is a link of source\path
    kSplit,  // target\diskN\path is a link of source\path, for one diskN
};

// Both folders held. Split when the target holds at least one folder named "disk" and
// a number that the source does not hold at its top (so that a copy of a tree of disk folders
// still reads as a copy, and a stray entry beside the disks does not make a split one); Copy
// otherwise. False after the alert of a folder that cannot be listed.
bool DetectLayout(FileSystem& fs, Operator& op, const TopFolders& tops, Layout& layout);

// What a verification expects beyond the links.
struct VerifyRules {
    bool layoutGiven = false;  // else the layout is detected
    Layout layout = Layout::kCopy;
    // The bytes a disk of a split may hold, in 2048-byte blocks; 0: any.
    std::uint64_t diskCapacity = 0;
    // With a capacity, each disk's ISO 9660 image (IsoImageSectors) must fit it too ("Image
    // over the disk size: ").
    bool diskImage = false;
    bool emptyFolders = false;  // a split holds the source's folders that hold nothing
    // A file that is no link of its source file (or of any) is no difference: a split grown
    // with --add keeps on its disks what the source no longer holds.
    bool staleKept = false;
    // Threads sharing each walk; the report is one thread's, line for line.
    unsigned workers = 1;
    // Those a layout was made with, for the walks of both trees: what their filter leaves out
    // is compared on neither side, and a mount the source's walk passes by is a folder that
    // holds nothing.
    const WalkChoices* choices = nullptr;
};

// Normalises both texts and checks them as Copy does (valid names, both folders exist, neither
// within the other), then compares the trees by file identity: one log line for each file below
// the target that is not a link of its source (a copy, or a file no source has) or is one a
// second time, and for each source file with no link. A copy's folders count too ("Missing
// folder: ", "Extra folder: "); a split's disk folders must each hold a file ("Empty disk
// folder: ") and, with a capacity, no more than it ("Over the disk size: "), and anything else
// at its top is extra, and with emptyFolders each source folder that holds nothing must be on a
// disk. kMatches when nothing differs; otherwise one alert and kDiffers, or kUnread after the
// alert of a check that refused the folders or of a folder that could not be read.
enum class VerifyOutcome { kMatches, kDiffers, kUnread };
VerifyOutcome RunVerifyCommand(FileSystem& fs, Operator& op, const std::string& sourceText,
                               const std::string& targetText, const VerifyRules& rules = {});

// The comparison of RunVerifyCommand, from its opening line on, in the folders held.
VerifyOutcome VerifyLayout(FileSystem& fs, Operator& op, const TopFolders& tops,
                           const VerifyRules& rules);

}  // namespace tessaline
