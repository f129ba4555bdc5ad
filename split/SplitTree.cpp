// Spreading a folder tree's files over numbered disk folders as hard links.
#include "split/SplitTree.h"

#include <limits>
#include <utility>
#include <vector>

#include "core/FolderPair.h"
#include "core/FolderWalk.h"
#include "core/HardLink.h"
#include "core/Multibyte.h"
#include "core/PathRules.h"
#include "core/SystemError.h"
#include "core/TargetPreparation.h"
#include "core/WalkTrail.h"
#include "split/DiskOrder.h"
#include "split/SplitRules.h"

namespace tessaline {

namespace {

void AnnounceDisk(Operator& op, std::int32_t diskNumber) {
    op.AppendLog("Creating disk " + std::to_string(diskNumber) + " ...");
}

// Only the subfolders are needed once a level's files are dealt with; the file entries go before
// the walk descends.
std::vector<FileEntry> TakeFolders(FolderListing& listing) {
    std::vector<FileEntry> folders = std::move(listing.folders);
    std::vector<FileEntry>().swap(listing.files);
    return folders;
}

// What one placing run carries from level to level besides its state.
struct Placement {
    WalkTrail trail;
    std::string resolvedTarget;
};

// A target that need not be empty may hold folder links: a disk folder reached through one
// would put the links somewhere else, even into the source.
bool StaysInTarget(FileSystem& fs, Operator& op, const Placement& placement,
                   const std::string& diskPath) {
    std::string resolved;
    if (!ResolveFolder(fs, op, diskPath, resolved)) return false;
    if (IsFolderWithin(placement.resolvedTarget, resolved)) return true;
    op.ShowAlert("Folder " + op.ShownPath(diskPath) + " leads out of the target folder.");
    return false;
}

bool ScanLevel(FileSystem& fs, Operator& op, WalkTrail& trail, const std::string& folder,
               std::uint64_t& total, std::uint32_t unit);
bool PlaceLevel(FileSystem& fs, Operator& op, SplitState& state, Placement& placement,
                const std::string& relativePath, bool& announceFirstDisk);

}  // namespace

bool ScanSourceSize(FileSystem& fs, Operator& op, const std::string& folder, std::uint64_t& total,
                    std::uint32_t unit) {
    WalkTrail trail(fs);
    WalkTrail::Step top(trail, folder);
    return ScanLevel(fs, op, trail, folder, total, unit);
}

bool PlaceFolderFiles(FileSystem& fs, Operator& op, SplitState& state,
                      const std::string& relativePath, bool& announceFirstDisk) {
    Placement placement{WalkTrail(fs), {}};
    if (!ResolveFolder(fs, op, state.targetFolder, placement.resolvedTarget)) return false;
    // The source's folders down to this level, and the target, which a source link must not
    // lead back into either.
    placement.trail.Enter(state.targetFolder);
    std::string folder = state.sourceFolder;
    placement.trail.Enter(folder);
    if (!relativePath.empty()) {
        for (const std::string& name : SplitAtCharacter(relativePath, '\\')) {
            folder = JoinPath(folder, name);
            placement.trail.Enter(folder);
        }
    }
    return PlaceLevel(fs, op, state, placement, relativePath, announceFirstDisk);
}

namespace {

bool ScanLevel(FileSystem& fs, Operator& op, WalkTrail& trail, const std::string& folder,
               std::uint64_t& total, std::uint32_t unit) {
    FolderListing listing;
    if (!ListFolder(fs, op, folder, listing)) return false;
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    for (const FileEntry& file : listing.files) {
        const std::uint64_t size = RoundedSize(file, unit);
        total = size > kMost - total ? kMost : total + size;
    }
    const FolderPrefix prefix(folder);
    for (const FileEntry& subfolder : TakeFolders(listing)) {
        const std::string path = prefix.Join(subfolder.cFileName);
        if (!trail.MayEnter(op, path, subfolder)) return false;
        WalkTrail::Step step(trail, path);
        if (!ScanLevel(fs, op, trail, path, total, unit)) return false;
    }
    return true;
}

bool PlaceLevel(FileSystem& fs, Operator& op, SplitState& state, Placement& placement,
                const std::string& relativePath, bool& announceFirstDisk) {
    // Ends in a backslash, which the enumeration alert shows as well.
    const std::string folderPath =
        JoinPath(state.sourceFolder, relativePath.empty() ? relativePath : relativePath + "\\");
    FolderListing listing;
    if (!ListFolder(fs, op, folderPath, listing)) return false;
    SortFileEntries(listing.files);
    SortFolderNames(listing.folders);

    // This level's folder on the open disk; made sure of before the first link there.
    std::string diskPath = JoinPath(JoinPath(state.targetFolder, state.diskFolder), relativePath);
    FolderPrefix diskFolder(diskPath);
    const FolderPrefix sourceFolder(folderPath);
    bool folderEnsured = false;
    for (const FileEntry& file : listing.files) {
        if (announceFirstDisk) {
            AnnounceDisk(op, state.diskNumber);
            announceFirstDisk = false;
        }
        const std::uint64_t size = RoundedSize(file, SplitBlockSize);
        const std::string sourcePath = sourceFolder.Join(file.cFileName);
        switch (DecideDiskFit(state.diskBytesUsed, size, state.diskCapacity)) {
            case DiskFit::TooLarge:
                op.ShowAlert("File " + op.ShownPath(sourcePath) +
                             " exceeds specified disk size and cannot fit on a disk.");
                return false;
            case DiskFit::OpensNewDisk:
                ++state.diskNumber;
                state.diskFolder = DiskFolderName(state.diskNumber, state.numberDigits);
                state.diskBytesUsed = 0;
                AnnounceDisk(op, state.diskNumber);
                diskPath = JoinPath(JoinPath(state.targetFolder, state.diskFolder), relativePath);
                diskFolder = FolderPrefix(diskPath);
                folderEnsured = false;
                break;
            case DiskFit::FitsOpenDisk:
                break;
        }
        if (!folderEnsured) {
            if (!StaysInTarget(fs, op, placement, diskPath)) return false;
            // A folder that cannot be made has shown its alert; the link below then fails too
            // and ends the run with its own.
            PrepareTargetFolder(fs, op, diskPath, true);
            folderEnsured = true;
        }
        const std::string linkPath = diskFolder.Join(file.cFileName);
        if (!LinkFile(fs, op, linkPath, sourcePath)) {
            const std::uint32_t code = fs.GetLastError();
            ReportSystemError(op, fs,
                              "Unable to create hard link " + op.ShownPath(linkPath) +
                                  " for source file " + op.ShownPath(sourcePath),
                              code);
            return false;
        }
        state.diskBytesUsed += size;
    }

    for (const FileEntry& subfolder : TakeFolders(listing)) {
        const std::string& name = subfolder.cFileName;
        const std::string childPath = relativePath.empty() ? name : relativePath + "\\" + name;
        const std::string sourcePath = sourceFolder.Join(name);
        if (!placement.trail.MayEnter(op, sourcePath, subfolder)) return false;
        WalkTrail::Step step(placement.trail, sourcePath);
        if (!PlaceLevel(fs, op, state, placement, childPath, announceFirstDisk)) return false;
    }
    return true;
}

}  // namespace

bool RunSplitCommand(FileSystem& fs, Operator& op, const std::string& sourceText,
                     const std::string& targetText, const std::string& sizeText,
                     SplitState& state) {
    std::string source = sourceText;
    std::string target = targetText;
    NormalizeFolderPath(source);
    NormalizeFolderPath(target);
    if (!CheckFolderPair(fs, op, source, target)) return false;
    std::uint32_t megabytes = 0;
    if (!ParseSplitSize(op, sizeText, megabytes)) return false;
    const std::uint64_t capacity = megabytes * kBytesPerMegabyte;

    op.AppendLog("");
    op.AppendLog("Scanning source folder " + op.ShownPath(source) + " ...");
    std::uint64_t total = 0;
    if (!ScanSourceSize(fs, op, source, total, SplitBlockSize)) return false;
    const std::int32_t estimate = EstimateDiskCount(total, capacity);
    op.AppendLog("Estimated approximate number of disks required is " + std::to_string(estimate));
    op.AppendLog("Splitting folder " + op.ShownPath(source) + " to " + op.ShownPath(target) +
                 " ...");

    // Set only now: a run stopped before placing leaves the previous run's state.
    state.sourceFolder = source;
    state.targetFolder = target;
    state.diskNumber = 1;
    state.numberDigits = DiskNumberDigits(estimate);
    state.diskFolder = DiskFolderName(state.diskNumber, state.numberDigits);
    state.diskBytesUsed = 0;
    state.diskCapacity = capacity;
    bool announceFirstDisk = true;
    if (!PlaceFolderFiles(fs, op, state, "", announceFirstDisk)) {
        op.AppendLog("FAILED TO SPLIT.");
        return false;
    }
    op.AppendLog(
        "Completed splitting into " + std::to_string(state.diskNumber) + " disks, last disk is " +
        std::to_string(LastDiskPercent(state.diskBytesUsed, state.diskCapacity)) + "% full.");
    return true;
}

}  // namespace tessaline
