// Spreading a folder tree's files over numbered disk folders as hard links.
#include "split/SplitTree.h"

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
#include "split/DiskPacking.h"
#include "split/SplitRules.h"
#include "split/SplitWalk.h"

namespace tessaline {

namespace {

void AnnounceDisk(Operator& op, std::int32_t diskNumber) {
    op.AppendLog("Creating disk " + std::to_string(diskNumber) + " ...");
}

bool ScanLevel(FileSystem& fs, Operator& op, WalkTrail& trail, const std::string& folder,
               std::uint64_t& total, std::uint32_t unit) {
    FolderListing listing;
    if (!ListFolder(fs, op, folder, listing)) return false;
    for (const FileEntry& file : listing.files) total = AddCapped(total, RoundedSize(file, unit));
    // Only the subfolders are needed from here on.
    std::vector<FileEntry>().swap(listing.files);
    const std::vector<FileEntry> folders = std::move(listing.folders);
    const FolderPrefix prefix(folder);
    for (const FileEntry& subfolder : folders) {
        const std::string path = prefix.Join(subfolder.cFileName);
        if (!trail.MayEnter(op, path, subfolder)) return false;
        WalkTrail::Step step(trail, path);
        if (!ScanLevel(fs, op, trail, path, total, unit)) return false;
    }
    return true;
}

// What one placing run carries besides its state.
struct Placement {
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

// The folder of a level on the open disk, made sure of before its first link there.
std::string DiskPathOf(const SplitState& state, const std::string& relativePath) {
    return JoinPath(JoinPath(state.targetFolder, state.diskFolder), relativePath);
}

bool EnsureDiskFolder(FileSystem& fs, Operator& op, const Placement& placement,
                      const std::string& diskPath) {
    if (!StaysInTarget(fs, op, placement, diskPath)) return false;
    // A folder that cannot be made has shown its alert; the link then fails too and ends the
    // run with its own.
    PrepareTargetFolder(fs, op, diskPath, true);
    return true;
}

void RefuseTooLarge(Operator& op, const std::string& sourcePath) {
    op.ShowAlert("File " + op.ShownPath(sourcePath) +
                 " exceeds specified disk size and cannot fit on a disk.");
}

bool LinkOntoDisk(FileSystem& fs, Operator& op, const std::string& linkPath,
                  const std::string& sourcePath) {
    if (LinkFile(fs, op, linkPath, sourcePath)) return true;
    const std::uint32_t code = fs.GetLastError();
    ReportSystemError(op, fs,
                      "Unable to create hard link " + op.ShownPath(linkPath) + " for source file " +
                          op.ShownPath(sourcePath),
                      code);
    return false;
}

void OpenDisk(Operator& op, SplitState& state, std::int32_t diskNumber) {
    state.diskNumber = diskNumber;
    state.diskFolder = DiskFolderName(state.diskNumber, state.numberDigits);
    state.diskBytesUsed = 0;
    AnnounceDisk(op, state.diskNumber);
}

// Next-fit, level by level as the walk meets the files.
class NextFitPlacer : public SplitLevelVisitor {
  public:
    NextFitPlacer(FileSystem& fs, Operator& op, SplitState& state, const Placement& placement,
                  bool& announceFirstDisk)
        : fs_(fs),
          op_(op),
          state_(state),
          placement_(placement),
          announceFirstDisk_(announceFirstDisk) {}

    bool VisitFiles(const std::string& relativePath, const FolderPrefix& sourceFolder,
                    const std::vector<FileEntry>& files) override {
        std::string diskPath = DiskPathOf(state_, relativePath);
        FolderPrefix diskFolder(diskPath);
        bool folderEnsured = false;
        for (const FileEntry& file : files) {
            if (announceFirstDisk_) {
                AnnounceDisk(op_, state_.diskNumber);
                announceFirstDisk_ = false;
            }
            const std::uint64_t size = RoundedSize(file, SplitBlockSize);
            const std::string sourcePath = sourceFolder.Join(file.cFileName);
            switch (DecideDiskFit(state_.diskBytesUsed, size, state_.diskCapacity)) {
                case DiskFit::TooLarge:
                    RefuseTooLarge(op_, sourcePath);
                    return false;
                case DiskFit::OpensNewDisk:
                    OpenDisk(op_, state_, state_.diskNumber + 1);
                    diskPath = DiskPathOf(state_, relativePath);
                    diskFolder = FolderPrefix(diskPath);
                    folderEnsured = false;
                    break;
                case DiskFit::FitsOpenDisk:
                    break;
            }
            if (!folderEnsured) {
                if (!EnsureDiskFolder(fs_, op_, placement_, diskPath)) return false;
                folderEnsured = true;
            }
            if (!LinkOntoDisk(fs_, op_, diskFolder.Join(file.cFileName), sourcePath)) return false;
            state_.diskBytesUsed += size;
        }
        return true;
    }

  private:
    FileSystem& fs_;
    Operator& op_;
    SplitState& state_;
    const Placement& placement_;
    bool& announceFirstDisk_;
};

// Places the collected files disk by disk as the packing chose, each disk's files in walk
// order; a file's folder on a disk is made sure of before its first link there. Every file
// fits a disk.
bool PlaceOnChosenDisks(FileSystem& fs, Operator& op, SplitState& state, const Placement& placement,
                        const SourceFiles& files, const std::vector<std::int32_t>& disks) {
    // The files of each disk, in walk order: a counting sort on the disk numbers.
    const std::int32_t diskCount = CountDisks(disks);
    std::vector<std::size_t> starts(static_cast<std::size_t>(diskCount) + 1, 0);
    for (std::int32_t disk : disks) ++starts[static_cast<std::size_t>(disk) + 1];
    for (std::size_t d = 1; d < starts.size(); ++d) starts[d] += starts[d - 1];
    std::vector<std::uint32_t> byDisk(disks.size());
    {
        std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
        for (std::size_t file = 0; file < disks.size(); ++file)
            byDisk[next[static_cast<std::size_t>(disks[file])]++] =
                static_cast<std::uint32_t>(file);
    }

    for (std::int32_t disk = 0; disk < diskCount; ++disk) {
        OpenDisk(op, state, disk + 1);
        bool anyFolder = false;
        std::uint32_t folder = 0;
        std::string sourceFolder;
        std::string diskFolder;
        for (std::size_t at = starts[static_cast<std::size_t>(disk)];
             at < starts[static_cast<std::size_t>(disk) + 1]; ++at) {
            const std::size_t file = byDisk[at];
            if (!anyFolder || files.FolderOf(file) != folder) {
                anyFolder = true;
                folder = files.FolderOf(file);
                const std::string relativePath = files.FolderPath(folder);
                const std::string diskPath = DiskPathOf(state, relativePath);
                if (!EnsureDiskFolder(fs, op, placement, diskPath)) return false;
                diskFolder = FolderPrefix(diskPath).Join("");
                sourceFolder = LevelFolderPath(state.sourceFolder, relativePath);
            }
            const std::string name = files.Name(file);
            if (!LinkOntoDisk(fs, op, diskFolder + name, sourceFolder + name)) return false;
            state.diskBytesUsed += files.Sizes()[file];
        }
    }
    return true;
}

bool PlaceFewest(FileSystem& fs, Operator& op, SplitState& state, const SourceFiles& files) {
    if (!files.TooLarge().empty()) {
        // All sizes are known: refused before anything is made.
        RefuseTooLarge(op, JoinPath(state.sourceFolder, files.TooLarge().front()));
        return false;
    }
    Placement placement;
    if (!ResolveFolder(fs, op, state.targetFolder, placement.resolvedTarget)) return false;
    return PlaceOnChosenDisks(fs, op, state, placement, files,
                              PackDisks(SplitOrder::kFewest, files.Sizes(), state.diskCapacity));
}

}  // namespace

bool ScanSourceSize(FileSystem& fs, Operator& op, const std::string& folder, std::uint64_t& total,
                    std::uint32_t unit) {
    WalkTrail trail(fs);
    WalkTrail::Step top(trail, folder);
    return ScanLevel(fs, op, trail, folder, total, unit);
}

bool PlaceFolderFiles(FileSystem& fs, Operator& op, SplitState& state,
                      const std::string& relativePath, bool& announceFirstDisk) {
    Placement placement;
    if (!ResolveFolder(fs, op, state.targetFolder, placement.resolvedTarget)) return false;
    // The source's folders down to this level, and the target, which a source link must not
    // lead back into either.
    WalkTrail trail(fs);
    EnterSplitTrail(trail, state.sourceFolder, state.targetFolder, relativePath);
    NextFitPlacer placer(fs, op, state, placement, announceFirstDisk);
    return WalkInSplitOrder(fs, op, trail, state.sourceFolder, relativePath,
                            ListingAlert::kAsPlacing, placer);
}

bool RunSplitCommand(FileSystem& fs, Operator& op, const std::string& sourceText,
                     const std::string& targetText, const std::string& sizeText, SplitState& state,
                     SplitOrder order) {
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
    // Placing the fewest disks needs every size before the first link: the scan keeps them.
    SourceFiles files(true, capacity);
    if (order == SplitOrder::kKeep) {
        if (!ScanSourceSize(fs, op, source, total, SplitBlockSize)) return false;
    } else {
        if (!CollectSourceFiles(fs, op, source, target, files)) return false;
        total = files.Total();
    }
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
    bool placed = false;
    if (order == SplitOrder::kKeep) {
        bool announceFirstDisk = true;
        placed = PlaceFolderFiles(fs, op, state, "", announceFirstDisk);
    } else {
        placed = PlaceFewest(fs, op, state, files);
    }
    if (!placed) {
        op.AppendLog("FAILED TO SPLIT.");
        return false;
    }
    op.AppendLog(
        "Completed splitting into " + std::to_string(state.diskNumber) + " disks, last disk is " +
        std::to_string(LastDiskPercent(state.diskBytesUsed, state.diskCapacity)) + "% full.");
    return true;
}

}  // namespace tessaline
