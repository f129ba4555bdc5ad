// Spreading a folder tree's files over numbered disk folders as hard links.
#include "split/SplitTree.h"

#include <algorithm>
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
#include "core/TreeWalk.h"
#include "core/WalkTrail.h"
#include "split/DiskOrder.h"
#include "split/DiskPacking.h"
#include "split/SharedPlacement.h"
#include "split/SplitRules.h"
#include "split/SplitWalk.h"

namespace tessaline {

namespace {

void AnnounceDisk(Operator& op, std::int32_t diskNumber) {
    op.AppendLog("Creating disk " + std::to_string(diskNumber) + " ...");
}

// A capacity no file passes.
constexpr std::uint64_t kNoCapacity = std::numeric_limits<std::uint64_t>::max();

class SizeScan : public TreeVisitor {
  public:
    SizeScan(std::uint64_t& total, std::uint32_t unit, std::uint64_t capacity)
        : total_(total), unit_(unit), capacity_(capacity) {}
    bool VisitFiles(const WalkLevel& level, const std::vector<FileEntry>& files) override {
        for (const FileEntry& file : files) {
            const std::uint64_t size = RoundedSize(file, unit_);
            total_ = AddCapped(total_, size);
            if (size > capacity_ && firstTooLarge_.empty())
                firstTooLarge_ = level.folder.PathOf(file.cFileName);
        }
        return true;
    }
    // The path of the first file larger than the capacity, in walk order; empty when none is.
    const std::string& FirstTooLarge() const { return firstTooLarge_; }

  private:
    std::uint64_t& total_;
    std::uint32_t unit_;
    std::uint64_t capacity_;
    std::string firstTooLarge_;
};

bool ScanSizes(FileSystem& fs, Operator& op, const std::string& folder, SizeScan& scan) {
    HeldFolder top;
    if (!OpenTopFolder(fs, op, folder, top)) return false;
    WalkTrail trail(fs);
    WalkRules rules;
    rules.withSizes = true;
    return WalkTree(fs, op, top, trail, rules, scan);
}

// Refuses a target where a folder named as a disk holds anything; other entries are left be.
bool RequireEmptyDiskFolders(FileSystem& fs, Operator& op, const std::string& target) {
    HeldFolder top;
    FolderListing listing;
    if (!OpenTopFolder(fs, op, target, top) || !ListHeldFolder(fs, op, top, false, listing))
        return false;
    for (const FileEntry& folder : listing.folders) {
        if (!IsDiskFolderName(folder.cFileName)) continue;
        HeldFolder disk;
        FolderListing held;
        if (!OpenHeldSubfolder(fs, op, top, folder.cFileName, false, disk) ||
            !ListHeldFolder(fs, op, disk, false, held))
            return false;
        if (!held.files.empty() || !held.folders.empty()) {
            op.ShowAlert("Folder " + op.ShownPath(disk.Path()) + " is not empty.");
            return false;
        }
    }
    return true;
}

// What one placing run holds besides its state: the target open, and its identity, for a folder
// link met there.
struct Placement {
    HeldFolder target;
    FileIdentity identity;
};

bool OpenPlacement(FileSystem& fs, Operator& op, const SplitState& state, Placement& placement) {
    if (!OpenTopFolder(fs, op, state.targetFolder, placement.target)) return false;
    if (fs.GetFolderIdentity(placement.target.Handle(), placement.identity)) return true;
    ReportLastError(op, fs, "Unable to enumerate folder " + op.ShownPath(state.targetFolder));
    return false;
}

// The folder of a level on the open disk, as its alerts name it.
std::string DiskPathOf(const SplitState& state, const std::string& relativePath) {
    return JoinPath(JoinPath(state.targetFolder, state.diskFolder), relativePath);
}

void RefuseTooLarge(Operator& op, const std::string& sourcePath) {
    op.ShowAlert("File " + op.ShownPath(sourcePath) +
                 " exceeds specified disk size and cannot fit on a disk.");
}

bool ReportLinkFailure(FileSystem& fs, Operator& op, const std::string& linkPath,
                       const std::string& sourcePath, std::uint32_t code) {
    ReportSystemError(op, fs,
                      "Unable to create hard link " + op.ShownPath(linkPath) + " for source file " +
                          op.ShownPath(sourcePath),
                      code);
    return false;
}

// The open disk's folders, from the disk folder down to the one a level's files go into; each
// folder made is made like the source folder it stands for.
class DiskFolders {
  public:
    DiskFolders(FileSystem& fs, Operator& op, const SplitState& state, const Placement& placement)
        : state_(state), placement_(placement), chain_(fs, op, placement.target) {}

    // The disk's folder for the source folders sources (the source itself first), named names
    // below the source; null after the alerts, with linkFails set when the link to be made
    // there fails too.
    const HeldFolder* Reach(const std::vector<const HeldFolder*>& sources,
                            const std::vector<std::string>& names, const std::string& relative,
                            bool& linkFails) {
        linkFails = false;
        std::size_t keep = 0;
        if (chain_.Depth() > 0 && chain_.NameAt(1) == state_.diskFolder) {
            keep = 1;
            while (keep < chain_.Depth() && keep < names.size() &&
                   chain_.NameAt(keep + 1) == names[keep])
                ++keep;
        }
        if (!chain_.TrimTo(keep)) return nullptr;
        const std::string shownAs = DiskPathOf(state_, relative);
        // The disk folder, then one folder for each name below the source.
        while (chain_.Depth() < names.size()) {
            const std::size_t depth = chain_.Depth();
            const bool disk = depth == 0;
            const FolderChain::Step step =
                chain_.EnterOrMake(disk ? state_.diskFolder : names[depth],
                                   disk ? nullptr : sources[depth], placement_.identity, shownAs);
            if (step == FolderChain::Step::kEntered) continue;
            linkFails = step == FolderChain::Step::kNotMade;
            return nullptr;
        }
        return &chain_.Deepest();
    }

    // Done with the source folder at depth (below the source) and everything below it; 0 lets
    // go of the whole disk.
    bool Leave(std::size_t depth) { return chain_.TrimTo(std::min(chain_.Depth(), depth)); }

  private:
    const SplitState& state_;
    const Placement& placement_;
    FolderChain chain_;
};

void OpenDisk(Operator& op, SplitState& state, std::int32_t diskNumber) {
    state.diskNumber = diskNumber;
    state.diskFolder = DiskFolderName(state.diskNumber, state.numberDigits);
    state.diskBytesUsed = 0;
    AnnounceDisk(op, state.diskNumber);
}

// Links one file onto the disk folder reached for it; false after the alerts.
bool LinkOntoDisk(FileSystem& fs, Operator& op, const HeldFolder* diskFolder, bool linkFails,
                  const std::string& linkPath, const HeldFolder& sourceFolder,
                  const std::string& name) {
    if (diskFolder == nullptr) {
        // The folder that could not be made has shown its alert; the link there fails as well.
        return linkFails &&
               ReportLinkFailure(fs, op, linkPath, sourceFolder.PathOf(name), kErrorPathNotFound);
    }
    if (LinkFileIn(fs, op, diskFolder->Handle(), name, sourceFolder.Handle(), name)) return true;
    const std::uint32_t code = fs.GetLastError();
    return ReportLinkFailure(fs, op, linkPath, sourceFolder.PathOf(name), code);
}

// Next-fit, level by level as the walk meets the files.
class NextFitPlacer : public TreeVisitor {
  public:
    NextFitPlacer(FileSystem& fs, Operator& op, SplitState& state, const Placement& placement,
                  bool& announceFirstDisk)
        : fs_(fs),
          op_(op),
          state_(state),
          disks_(fs, op, state, placement),
          announceFirstDisk_(announceFirstDisk) {}

    bool EnterFolder(const WalkLevel& level) override {
        sources_.resize(level.depth);
        names_.resize(level.depth);
        sources_.push_back(&level.folder);
        names_.push_back(level.name);
        return true;
    }

    bool VisitFiles(const WalkLevel& level, const std::vector<FileEntry>& files) override {
        const HeldFolder* diskFolder = nullptr;
        bool linkFails = false;
        bool folderEnsured = false;
        for (const FileEntry& file : files) {
            if (announceFirstDisk_) {
                AnnounceDisk(op_, state_.diskNumber);
                announceFirstDisk_ = false;
            }
            const std::uint64_t size = RoundedSize(file, SplitBlockSize);
            switch (DecideDiskFit(state_.diskBytesUsed, size, state_.diskCapacity)) {
                case DiskFit::TooLarge:
                    RefuseTooLarge(op_, level.folder.PathOf(file.cFileName));
                    return false;
                case DiskFit::OpensNewDisk:
                    if (!disks_.Leave(0)) return false;
                    OpenDisk(op_, state_, state_.diskNumber + 1);
                    folderEnsured = false;
                    break;
                case DiskFit::FitsOpenDisk:
                    break;
            }
            if (!folderEnsured) {
                diskFolder = disks_.Reach(sources_, names_, level.relative, linkFails);
                if (diskFolder == nullptr && !linkFails) return false;
                folderEnsured = true;
            }
            const std::string linkPath =
                FolderPrefix(DiskPathOf(state_, level.relative)).Join(file.cFileName);
            if (!LinkOntoDisk(fs_, op_, diskFolder, linkFails, linkPath, level.folder,
                              file.cFileName))
                return false;
            state_.diskBytesUsed += size;
        }
        return true;
    }

    bool LeaveFolder(const WalkLevel& level) override { return disks_.Leave(level.depth); }

  private:
    FileSystem& fs_;
    Operator& op_;
    SplitState& state_;
    DiskFolders disks_;
    bool& announceFirstDisk_;
    std::vector<const HeldFolder*> sources_;  // from the source down to the level
    std::vector<std::string> names_;          // their names; the source's is empty
};

// Places the collected files disk by disk as the packing chose, each disk's files in walk
// order; a file's folder on a disk is made sure of before its first link there. Every file
// fits a disk.
bool PlaceOnChosenDisks(FileSystem& fs, Operator& op, SplitState& state, const Placement& placement,
                        const HeldFolder& sourceTop, const SourceFiles& files,
                        const std::vector<std::int32_t>& disks) {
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

    FolderChain source(fs, op, sourceTop);
    DiskFolders diskFolders(fs, op, state, placement);
    for (std::int32_t disk = 0; disk < diskCount; ++disk) {
        if (!diskFolders.Leave(0)) return false;
        OpenDisk(op, state, disk + 1);
        bool anyFolder = false;
        std::uint32_t folder = 0;
        std::string relativePath;
        const HeldFolder* diskFolder = nullptr;
        bool linkFails = false;
        for (std::size_t at = starts[static_cast<std::size_t>(disk)];
             at < starts[static_cast<std::size_t>(disk) + 1]; ++at) {
            const std::size_t file = byDisk[at];
            if (!anyFolder || files.FolderOf(file) != folder) {
                anyFolder = true;
                folder = files.FolderOf(file);
                relativePath = files.FolderPath(folder);
                const std::vector<SourceFiles::Step> steps = files.FolderSteps(folder);
                std::vector<std::string> names{""};
                for (const SourceFiles::Step& step : steps) names.push_back(step.name);
                // The disk's folders go before the source's they are made like.
                std::size_t keep = 0;
                while (keep < source.Depth() && keep + 1 < names.size() &&
                       source.NameAt(keep + 1) == names[keep + 1])
                    ++keep;
                if (!diskFolders.Leave(keep + 1) || !source.TrimTo(keep)) return false;
                std::vector<const HeldFolder*> sources{&sourceTop};
                while (source.Depth() + 1 < names.size())
                    if (source.Enter(steps[source.Depth()].name, steps[source.Depth()].identity) !=
                        FolderChain::Step::kEntered)
                        return false;
                for (std::size_t depth = 1; depth < names.size(); ++depth)
                    sources.push_back(&source.At(depth));
                diskFolder = diskFolders.Reach(sources, names, relativePath, linkFails);
                if (diskFolder == nullptr && !linkFails) return false;
            }
            const std::string name = files.Name(file);
            const std::string linkPath = FolderPrefix(DiskPathOf(state, relativePath)).Join(name);
            if (!LinkOntoDisk(fs, op, diskFolder, linkFails, linkPath, source.Deepest(), name))
                return false;
            state.diskBytesUsed += files.Sizes()[file];
        }
    }
    return diskFolders.Leave(0);
}

bool PlaceFewest(FileSystem& fs, Operator& op, SplitState& state, const SourceFiles& files) {
    if (!files.TooLarge().empty()) {
        // All sizes are known: refused before anything is made.
        RefuseTooLarge(op, JoinPath(state.sourceFolder, files.TooLarge().front()));
        return false;
    }
    Placement placement;
    HeldFolder source;
    if (!OpenPlacement(fs, op, state, placement) ||
        !OpenTopFolder(fs, op, state.sourceFolder, source))
        return false;
    return PlaceOnChosenDisks(fs, op, state, placement, source, files,
                              PackDisks(SplitOrder::kFewest, files.Sizes(), state.diskCapacity));
}

// tooLarge: the path of the first file larger than a disk, or empty.
bool CheckBeforeMaking(FileSystem& fs, Operator& op, const std::string& tooLarge,
                       const std::string& target) {
    if (!tooLarge.empty()) {
        RefuseTooLarge(op, tooLarge);
        return false;
    }
    return RequireEmptyDiskFolders(fs, op, target);
}

}  // namespace

bool ScanSourceSize(FileSystem& fs, Operator& op, const std::string& folder, std::uint64_t& total,
                    std::uint32_t unit) {
    SizeScan scan(total, unit, kNoCapacity);
    return ScanSizes(fs, op, folder, scan);
}

bool PlaceFolderFiles(FileSystem& fs, Operator& op, SplitState& state, bool& announceFirstDisk) {
    Placement placement;
    HeldFolder sourceTop;
    if (!OpenPlacement(fs, op, state, placement) ||
        !OpenTopFolder(fs, op, state.sourceFolder, sourceTop))
        return false;
    // A source link must not lead back into the target either.
    WalkTrail trail(fs);
    WalkTrail::Step targetStep(trail, placement.target);
    NextFitPlacer placer(fs, op, state, placement, announceFirstDisk);
    return WalkTree(fs, op, sourceTop, trail, SplitWalkRules(ListingAlert::kAsPlacing), placer);
}

bool RunSplitCommand(FileSystem& fs, Operator& op, const std::string& sourceText,
                     const std::string& targetText, const SplitSize& size, SplitState& state,
                     SplitOrder order, SplitChecks checks, unsigned workers) {
    std::string source = sourceText;
    std::string target = targetText;
    NormalizeFolderPath(source);
    NormalizeFolderPath(target);
    if (!CheckFolderPair(fs, op, source, target)) return false;
    std::uint64_t capacity = 0;
    if (!SplitCapacity(op, size, capacity)) return false;

    op.AppendLog("");
    op.AppendLog("Scanning source folder " + op.ShownPath(source) + " ...");
    std::uint64_t total = 0;
    // Placing the fewest disks needs every size before the first link: the scan keeps them.
    SourceFiles files(true, capacity);
    SizeScan scan(total, SplitBlockSize, checks == SplitChecks::kFirst ? capacity : kNoCapacity);
    // Threads link only what is settled: every file's disk, chosen first.
    const bool shared = workers > 1 && checks == SplitChecks::kFirst;
    if (order == SplitOrder::kKeep && !shared) {
        if (!ScanSizes(fs, op, source, scan)) return false;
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
    const std::string tooLarge = order == SplitOrder::kKeep && !shared ? scan.FirstTooLarge()
                                 : files.TooLarge().empty()
                                     ? std::string()
                                     : JoinPath(source, files.TooLarge().front());
    bool placed = checks == SplitChecks::kAsItGoes || CheckBeforeMaking(fs, op, tooLarge, target);
    if (placed && shared) {
        placed = PlaceOnDisksShared(fs, op, state, files, PackDisks(order, files.Sizes(), capacity),
                                    workers);
    } else if (placed && order == SplitOrder::kKeep) {
        bool announceFirstDisk = true;
        placed = PlaceFolderFiles(fs, op, state, announceFirstDisk);
    } else if (placed) {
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
