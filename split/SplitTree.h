// Spreading a folder tree's files over numbered disk folders under a target, every file a hard
// link to its source, next-fit in a depth-first walk.
#pragma once

#include <cstdint>
#include <string>

#include "core/FileSystem.h"
#include "core/FolderPair.h"
#include "core/FolderWalk.h"
#include "core/HardLink.h"
#include "core/Operator.h"
#include "split/DiskPacking.h"
#include "split/SplitRules.h"

namespace tessaline {

// The state of one Split run; it stays as the run left it until the next run has been checked
// and scanned.
struct SplitState {
    std::string sourceFolder;
    std::string targetFolder;
    std::int32_t diskNumber = 0;    // the disk being filled, from 1
    std::int32_t numberDigits = 0;  // least digits of disk numbers in folder names: 1 or 2
    std::string diskFolder;         // the name of that disk's folder, such as disk1
    std::uint64_t diskBytesUsed = 0;
    std::uint64_t diskCapacity = 0;  // bytes
};

// Whether a run makes the folders of the source that hold nothing on the disks too: in kKeep
// order on the disk open when the walk meets one, otherwise as EmptyFolderDisks has it.
enum class EmptyFolders { kLeft, kMade };

// What a run makes sure of before its first link.
enum class SplitChecks {
    kAsItGoes,  // a file larger than a disk is refused where the walk meets it
    // Before anything is made: a file larger than a disk in either order, and, unless it goes on
    // from a stopped run, a target whose disk folders hold anything ("Folder <path> is not
    // empty."), since a disk filled anew over what it holds could end past its size.
    kFirst,
};

// How a run goes about its work beyond its order; the dialog's run is the default.
struct SplitOptions {
    SplitChecks checks = SplitChecks::kAsItGoes;
    EmptyFolders emptyFolders = EmptyFolders::kLeft;
    LayoutStart start = LayoutStart::kFresh;
    // With kFirst, a fresh run and no empty folders, more than one worker chooses every file's
    // disk first, in any order, then shares the links out among that many threads
    // (PlaceOnDisksShared).
    unsigned workers = 1;
    ClosingCheck closingCheck;
};

// Adds the rounded size (RoundedSize with unit) of every file below folder to total, counting a
// folder's own files before entering its subfolders. False after the alert
// "Unable to enumerate folder <folder>" and the system's words; the total is then worthless.
bool ScanSourceSize(FileSystem& fs, Operator& op, const HeldFolder& folder, std::uint64_t& total,
                    std::uint32_t unit);

// Places the files of the source folder held in tops and everything below it onto the disks of
// the state, in the target held there,
// opening a new disk when a file no longer fits the open one. announceFirstDisk is true until
// the line for disk 1 has been logged, just before the first file of the run. False after the
// alert of the failure; what was made stays. Continued, a file that is already the hard link of
// its source where the run places it is kept and counted on its disk as one linked now, and a
// folder there already is given its source's mode and times as one made.
bool PlaceFolderFiles(FileSystem& fs, Operator& op, SplitState& state, const TopFolders& tops,
                      bool& announceFirstDisk, const SplitOptions& options = {});

// The Split command after the settings were saved and under its busy cursor: normalises the two
// folder texts as typed, checks the pair and the size text, scans, logs the estimate, places the
// files and logs the outcome. True when it logged its completion line.
// With kFewest or kFolders the scan keeps every file, the disks are chosen (PackDisks,
// PackFolders) before anything is made (a file larger than a disk is refused then), and the
// disks are filled one after the other, each disk's files in walk order. The state ends as with
// kKeep: the last disk's number and the bytes on it. options.start is as for PlaceFolderFiles,
// in every order.
bool RunSplitCommand(FileSystem& fs, Operator& op, const std::string& sourceText,
                     const std::string& targetText, const SplitSize& size, SplitState& state,
                     SplitOrder order = SplitOrder::kKeep, const SplitOptions& options = {});

// Grows an existing split: the source files that no disk folder of the target holds yet (by
// identity) are placed in the order's way on new disks numbered on after the last one, or with
// fillLast first into the room left on the last one; nothing on the existing disks changes. The
// target must exist and hold nothing but disk folders ("File <path> is not a disk folder.",
// "Folder <path> is not a disk folder."). It logs "Changed since it was placed: <source file>"
// for a source path whose disk holds another file (the new file is placed as new) and "No
// longer in the source: <disk file>" for a placed file the source no longer holds, then runs as
// RunSplitCommand with SplitChecks::kFirst. With plan, it makes nothing and fills plan instead,
// the reports included. False after one alert.
struct SplitPlan;
bool RunSplitAddCommand(FileSystem& fs, Operator& op, const std::string& sourceText,
                        const std::string& targetText, const SplitSize& size, SplitState& state,
                        SplitOrder order, bool fillLast, SplitPlan* plan = nullptr,
                        const ClosingCheck& closingCheck = {});

}  // namespace tessaline
