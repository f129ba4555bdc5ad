// Spreading a folder tree's files over numbered disk folders as hard links.
#include "split/SplitTree.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/FolderPair.h"
#include "core/FolderWalk.h"
#include "core/HardLink.h"
#include "core/Multibyte.h"
#include "core/PathRules.h"
#include "core/SystemError.h"
#include "core/TreeWalk.h"
#include "split/DiskOrder.h"
#include "split/DiskPacking.h"
#include "split/ImagePacking.h"
#include "split/IsoImage.h"
#include "split/SharedPlacement.h"
#include "split/SplitPlan.h"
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
    bool VisitFiles(WalkLevel& level, const std::vector<FileEntry>& files) override {
        for (const FileEntry& file : files) {
            const std::uint64_t size = RoundedSize(file, unit_);
            total_ = AddCapped(total_, size);
            if (size > capacity_ && firstTooLarge_.empty())
                firstTooLarge_ = level.Folder().PathOf(file.cFileName);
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

bool ScanSizes(FileSystem& fs, Operator& op, const HeldFolder& top, SizeScan& scan,
               const WalkChoices* choices = nullptr) {
    WalkRules rules;
    rules.withSizes = true;
    rules.choices = choices;
    return WalkTree(fs, op, top, nullptr, {}, rules, scan);
}

// Refuses a target where a folder named as a disk holds anything; other entries are left be.
bool RequireEmptyDiskFolders(FileSystem& fs, Operator& op, const HeldFolder& top) {
    FolderListing listing;
    if (!ListHeldFolder(fs, op, top, false, listing)) return false;
    for (const FileEntry& folder : listing.folders) {
        if (!IsDiskFolderName(folder.cFileName)) continue;
        HeldFolder disk;
        FolderListing held;
        if (!OpenHeldSubfolder(fs, op, top, folder.cFileName, false, disk) ||
            !ListHeldFolder(fs, op, disk, false, held))
            return false;
        if (!held.files.empty() || !held.folders.empty()) {
            AlertDetail detail;
            detail.nextStep = "give --continue to finish a split that stopped, or clean it first";
            op.ShowDetailedAlert("Folder " + op.ShownPath(disk.Path()) + " is not empty.", detail);
            return false;
        }
    }
    return true;
}

// What one placing run holds besides its state: the target open, and its identity, for a folder
// link met there.
struct Placement {
    const HeldFolder& target;
    FileIdentity identity;
};

bool IdentifyPlacement(FileSystem& fs, Operator& op, Placement& placement) {
    if (fs.GetFolderIdentity(placement.target.Handle(), placement.identity)) return true;
    ReportLastError(op, fs, "Unable to enumerate folder " + op.ShownPath(placement.target.Path()));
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
    DiskFolders(FileSystem& fs, Operator& op, const SplitState& state, const Placement& placement,
                LayoutStart start)
        : state_(state), placement_(placement), chain_(fs, op, placement.target, start) {}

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

// Where the disks of a chosen packing go: its first disk is the disk numbered first, an existing
// one holding used bytes already where it exists.
struct DiskStart {
    std::int32_t first = 1;
    bool exists = false;
    std::uint64_t used = 0;
};

// What a stopped run left in a disk's folder just reached, for a run that continues its layout;
// false after the alert.
bool TakeLeftFiles(FileSystem& fs, Operator& op, LayoutStart start, const HeldFolder* diskFolder,
                   LeftFiles& left) {
    left.clear();
    return start == LayoutStart::kFresh || diskFolder == nullptr ||
           ListLeftFiles(fs, op, *diskFolder, left);
}

// Whether a continued run finds the file on its disk already.
bool AlreadyOnDisk(FileSystem& fs, const LeftFiles& left, const HeldFolder* diskFolder,
                   const HeldFolder& sourceFolder, const std::string& name) {
    return !left.empty() && diskFolder != nullptr &&
           IsLinkOf(fs, left, diskFolder->Handle(), name, sourceFolder.Handle(), name);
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
                  bool& announceFirstDisk, const SplitOptions& options)
        : fs_(fs),
          op_(op),
          state_(state),
          start_(options.start),
          disks_(fs, op, state, placement, options.start),
          announceFirstDisk_(announceFirstDisk),
          emptyFolders_(options.emptyFolders) {}

    bool EnterFolder(WalkLevel& level) override {
        sources_.resize(level.Depth());
        names_.resize(level.Depth());
        holds_.resize(level.Depth());
        if (level.Depth() > 0) holds_.back() = true;
        sources_.push_back(&level.Folder());
        names_.push_back(level.Name());
        holds_.push_back(false);
        return true;
    }

    bool VisitFiles(WalkLevel& level, const std::vector<FileEntry>& files) override {
        const HeldFolder* diskFolder = nullptr;
        bool linkFails = false;
        bool folderEnsured = false;
        if (!files.empty()) holds_.back() = true;
        for (const FileEntry& file : files) {
            if (announceFirstDisk_) {
                AnnounceDisk(op_, state_.diskNumber);
                announceFirstDisk_ = false;
            }
            const std::uint64_t size = RoundedSize(file, SplitBlockSize);
            switch (DecideDiskFit(state_.diskBytesUsed, size, state_.diskCapacity)) {
                case DiskFit::TooLarge:
                    RefuseTooLarge(op_, level.Folder().PathOf(file.cFileName));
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
                diskFolder = disks_.Reach(sources_, names_, level.Relative(), linkFails);
                if (diskFolder == nullptr && !linkFails) return false;
                folderEnsured = true;
                if (!TakeLeftFiles(fs_, op_, start_, diskFolder, left_)) return false;
            }
            const std::string linkPath =
                FolderPrefix(DiskPathOf(state_, level.Relative())).Join(file.cFileName);
            if (!AlreadyOnDisk(fs_, left_, diskFolder, level.Folder(), file.cFileName) &&
                !LinkOntoDisk(fs_, op_, diskFolder, linkFails, linkPath, level.Folder(),
                              file.cFileName))
                return false;
            state_.diskBytesUsed += size;
        }
        return true;
    }

    bool LeaveFolder(WalkLevel& level) override {
        if (emptyFolders_ == EmptyFolders::kMade && level.Depth() > 0 && !holds_[level.Depth()]) {
            // A folder that holds nothing goes onto the disk open now.
            if (announceFirstDisk_) {
                AnnounceDisk(op_, state_.diskNumber);
                announceFirstDisk_ = false;
            }
            bool linkFails = false;
            if (disks_.Reach(sources_, names_, level.Relative(), linkFails) == nullptr)
                return false;
        }
        return disks_.Leave(level.Depth());
    }

  private:
    FileSystem& fs_;
    Operator& op_;
    SplitState& state_;
    const LayoutStart start_;
    DiskFolders disks_;
    bool& announceFirstDisk_;
    EmptyFolders emptyFolders_;
    std::vector<bool> holds_;  // whether each folder down to the level holds anything
    LeftFiles left_;           // of the disk folder reached last
    std::vector<const HeldFolder*> sources_;  // from the source down to the level
    std::vector<std::string> names_;          // their names; the source's is empty
};

// Places the collected files disk by disk as the packing chose, each disk's files in walk
// order; a file's folder on a disk is made sure of before its first link there. Every file
// fits a disk.
bool PlaceOnChosenDisks(FileSystem& fs, Operator& op, SplitState& state, const Placement& placement,
                        const HeldFolder& sourceTop, const SourceFiles& files,
                        const std::vector<std::int32_t>& disks,
                        const std::vector<std::int32_t>& emptyFolderDisks, LayoutStart start,
                        const DiskStart& diskStart = {}) {
    // The files of each disk, in walk order: a counting sort on the disk numbers. A file on no
    // disk stays where it is.
    std::int32_t diskCount = CountDisks(disks);
    for (std::int32_t disk : emptyFolderDisks) diskCount = std::max(diskCount, disk + 1);
    std::vector<std::size_t> starts(static_cast<std::size_t>(diskCount) + 1, 0);
    for (std::int32_t disk : disks)
        if (disk != kNoDisk) ++starts[static_cast<std::size_t>(disk) + 1];
    for (std::size_t d = 1; d < starts.size(); ++d) starts[d] += starts[d - 1];
    std::vector<std::uint32_t> byDisk(starts.back());
    {
        std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
        for (std::size_t file = 0; file < disks.size(); ++file)
            if (disks[file] != kNoDisk)
                byDisk[next[static_cast<std::size_t>(disks[file])]++] =
                    static_cast<std::uint32_t>(file);
    }
    std::vector<std::vector<std::uint32_t>> emptyByDisk(static_cast<std::size_t>(diskCount));
    for (std::size_t folder = 0; folder < emptyFolderDisks.size(); ++folder)
        if (emptyFolderDisks[folder] != kNoDisk)
            emptyByDisk[static_cast<std::size_t>(emptyFolderDisks[folder])].push_back(
                static_cast<std::uint32_t>(folder));

    FolderChain source(fs, op, sourceTop);
    DiskFolders diskFolders(fs, op, state, placement, start);
    LeftFiles left;
    std::string relativePath;
    const HeldFolder* diskFolder = nullptr;
    bool linkFails = false;
    // The folder on the open disk that stands for a source folder, made where missing.
    const auto reach = [&](std::uint32_t folder) {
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
        return TakeLeftFiles(fs, op, start, diskFolder, left);
    };
    for (std::int32_t disk = 0; disk < diskCount; ++disk) {
        if (!diskFolders.Leave(0)) return false;
        const bool nothing =
            starts[static_cast<std::size_t>(disk) + 1] == starts[static_cast<std::size_t>(disk)] &&
            emptyByDisk[static_cast<std::size_t>(disk)].empty();
        if (disk == 0 && diskStart.exists && nothing) continue;
        if (disk == 0 && diskStart.exists) {
            state.diskNumber = diskStart.first;
            state.diskFolder = DiskFolderName(state.diskNumber, state.numberDigits);
            state.diskBytesUsed = diskStart.used;
            op.AppendLog("Filling disk " + std::to_string(state.diskNumber) + " ...");
        } else {
            OpenDisk(op, state, diskStart.first + disk);
        }
        bool anyFolder = false;
        std::uint32_t folder = 0;
        const std::vector<std::uint32_t>& empty = emptyByDisk[static_cast<std::size_t>(disk)];
        std::size_t nextEmpty = 0;
        // An empty folder goes where the walk would meet it among the disk's files.
        const auto makeEmptyBefore = [&](std::uint32_t bound) {
            for (; nextEmpty < empty.size() && empty[nextEmpty] < bound; ++nextEmpty) {
                anyFolder = false;
                // A folder that could not be made has no link to fail after it.
                if (!reach(empty[nextEmpty]) || diskFolder == nullptr) return false;
            }
            return true;
        };
        for (std::size_t at = starts[static_cast<std::size_t>(disk)];
             at < starts[static_cast<std::size_t>(disk) + 1]; ++at) {
            const std::size_t file = byDisk[at];
            if (!makeEmptyBefore(files.FolderOf(file))) return false;
            if (!anyFolder || files.FolderOf(file) != folder) {
                anyFolder = true;
                folder = files.FolderOf(file);
                if (!reach(folder)) return false;
            }
            const std::string name = files.Name(file);
            const std::string linkPath = FolderPrefix(DiskPathOf(state, relativePath)).Join(name);
            if (!AlreadyOnDisk(fs, left, diskFolder, source.Deepest(), name) &&
                !LinkOntoDisk(fs, op, diskFolder, linkFails, linkPath, source.Deepest(), name))
                return false;
            state.diskBytesUsed += files.Sizes()[file];
        }
        if (!makeEmptyBefore(std::numeric_limits<std::uint32_t>::max())) return false;
    }
    return diskFolders.Leave(0);
}

// The disks of the collected files in an order that chooses them all first; by image, the room
// of each disk is what its image leaves.
std::vector<std::int32_t> ChooseDisks(SplitOrder order, const SourceFiles& files,
                                      std::uint64_t capacity, bool image = false,
                                      bool emptyFolders = false) {
    if (image) return PackSourceImages(order, files, capacity, emptyFolders).disks;
    if (order == SplitOrder::kFolders)
        return PackFolders(files.Sizes(), files.FileFolders(), files.FolderParents(), capacity)
            .disks;
    return PackDisks(order, files.Sizes(), capacity);
}

// A file that fits a disk by its size but whose image does not, refused before anything is made.
bool RefuseUnplaced(Operator& op, const std::string& source, const SourceFiles& files,
                    const std::vector<std::int32_t>& disks) {
    const auto unplaced = std::find(disks.begin(), disks.end(), kNoDisk);
    if (unplaced == disks.end()) return true;
    RefuseTooLarge(
        op,
        JoinPath(source, files.RelativePath(static_cast<std::size_t>(unplaced - disks.begin()))));
    return false;
}

bool PlaceChosen(FileSystem& fs, Operator& op, SplitState& state, const TopFolders& tops,
                 const SourceFiles& files, const std::vector<std::int32_t>& disks,
                 const SplitOptions& options) {
    Placement placement{tops.target, {}};
    if (!IdentifyPlacement(fs, op, placement)) return false;
    return PlaceOnChosenDisks(
        fs, op, state, placement, tops.source, files, disks,
        options.emptyFolders == EmptyFolders::kMade
            ? EmptyFolderDisks(disks, files.FileFolders(), files.FolderParents())
            : std::vector<std::int32_t>(),
        options.start);
}

// The run's last line, as it placed all or failed; returns placed.
bool EndRun(Operator& op, const SplitState& state, bool placed) {
    if (!placed) {
        op.AppendLog("FAILED TO SPLIT.");
        return false;
    }
    op.AppendLog(
        "Completed splitting into " + std::to_string(state.diskNumber) + " disks, last disk is " +
        std::to_string(LastDiskPercent(state.diskBytesUsed, state.diskCapacity)) + "% full.");
    return true;
}

bool CheckBeforeMaking(FileSystem& fs, Operator& op, const HeldFolder& target, LayoutStart start) {
    // A run that goes on from a stopped one finds its own links there, and counts them.
    return start == LayoutStart::kContinue || RequireEmptyDiskFolders(fs, op, target);
}

// A file already on a disk folder of the target.
struct PlacedFile {
    std::string path;      // as the alerts name it
    std::string relative;  // below its disk folder, as SourceFiles names paths
    std::string inTarget;  // the same below the target
    std::string disk;      // the name of its disk folder
    FileIdentity identity;
    bool onLastDisk = false;
};

// The disk folders a target holds, in the order of their numbers, and their files.
struct DiskLayout {
    std::vector<std::pair<std::int32_t, std::string>> disks;  // number and name
    std::int32_t digits = 1;                                  // of the first disk's number
    std::uint64_t lastUsed = 0;                               // on the last disk
    std::vector<PlacedFile> files;
    std::vector<std::string> lastFolders;  // below the last disk folder, walk order
    std::vector<std::uint64_t> sizes;      // of files, rounded
};

void RefuseUnplainFolder(Operator& op, const std::string& path) {
    op.ShowAlert("Folder " + op.ShownPath(path) + " is not a plain folder.");
}

class LayoutReader : public TreeVisitor {
  public:
    LayoutReader(FileSystem& fs, Operator& op, const std::string& disk, DiskLayout& layout,
                 std::uint64_t& used)
        : fs_(fs), op_(op), disk_(disk), layout_(layout), used_(used) {}
    bool EnterFolder(WalkLevel& level) override {
        if (level.Depth() > 0 && disk_ == layout_.disks.back().second)
            layout_.lastFolders.push_back(level.Relative());
        return true;
    }
    bool VisitFiles(WalkLevel& level, const std::vector<FileEntry>& files) override {
        for (const FileEntry& file : files) {
            PlacedFile placed;
            placed.path = level.Folder().PathOf(file.cFileName);
            placed.relative = BelowFolder(level.Relative(), file.cFileName);
            placed.inTarget = disk_ + "\\" + placed.relative;
            placed.disk = disk_;
            if (!fs_.GetEntryIdentity(level.Folder().Handle(), file.cFileName, placed.identity)) {
                ReportLastError(op_, fs_, "Unable to read file " + op_.ShownPath(placed.path));
                return false;
            }
            used_ += RoundedSize(file, SplitBlockSize);
            layout_.sizes.push_back(RoundedSize(file, SplitBlockSize));
            placed.onLastDisk = disk_ == layout_.disks.back().second;
            layout_.files.push_back(std::move(placed));
        }
        return true;
    }

    // A link in a disk's place of a folder would hide what the folder holds: the layout is read
    // only through plain folders.
    bool AfterFolder(WalkLevel& parent, const FileEntry& subfolder) override {
        if ((subfolder.dwFileAttributes & kFileAttributeReparsePoint) == 0) return true;
        RefuseUnplainFolder(op_, parent.Folder().PathOf(subfolder.cFileName));
        return false;
    }

  private:
    FileSystem& fs_;
    Operator& op_;
    const std::string& disk_;
    DiskLayout& layout_;
    std::uint64_t& used_;
};

std::int32_t DiskNumberOf(const std::string& name) {
    std::int64_t number = 0;
    for (std::size_t i = 4; i < name.size() && number < 1000000000; ++i)
        number = number * 10 + (name[i] - '0');
    return static_cast<std::int32_t>(std::min<std::int64_t>(number, 1000000000));
}

// With onlyDisks, anything at the target's top but disk folders is refused; else it is no part
// of the layout.
bool ReadDiskLayout(FileSystem& fs, Operator& op, const HeldFolder& top, DiskLayout& layout,
                    bool onlyDisks) {
    FolderListing listing;
    if (!ListHeldFolder(fs, op, top, false, listing)) return false;
    // Anything else there would be left out of the layout or taken for a disk.
    if (onlyDisks && !listing.files.empty()) {
        op.ShowAlert("File " + op.ShownPath(top.PathOf(listing.files.front().cFileName)) +
                     " is not a disk folder.");
        return false;
    }
    for (const FileEntry& folder : listing.folders) {
        if (!IsDiskFolderName(folder.cFileName)) {
            if (!onlyDisks) continue;
            op.ShowAlert("Folder " + op.ShownPath(top.PathOf(folder.cFileName)) +
                         " is not a disk folder.");
            return false;
        }
        layout.disks.emplace_back(DiskNumberOf(folder.cFileName), folder.cFileName);
    }
    std::sort(layout.disks.begin(), layout.disks.end());
    if (layout.disks.empty()) return true;
    layout.digits = static_cast<std::int32_t>(layout.disks.front().second.size() - 4);
    for (const auto& disk : layout.disks) {
        HeldFolder held;
        if (!OpenHeldSubfolder(fs, op, top, disk.second, false, held)) return false;
        std::uint64_t used = 0;
        LayoutReader reader(fs, op, disk.second, layout, used);
        WalkRules rules;
        rules.withSizes = true;
        rules.links = FolderLinks::kNever;
        if (!WalkTree(fs, op, held, nullptr, {&top}, rules, reader)) return false;
        layout.lastUsed = used;
    }
    return true;
}

// The image of what the last disk holds: its folders, and its files by their rounded sizes.
std::uint64_t LastDiskImage(const DiskLayout& layout) {
    DiskTree tree;
    std::map<std::string, std::uint32_t> numbers = {{"", 0}};
    const auto reach = [&](const std::string& path) {
        std::uint32_t parent = 0;
        std::size_t at = 0;
        while (at < path.size()) {
            std::size_t end = path.find('\\', at);
            if (end == std::string::npos) end = path.size();
            const std::string prefix = path.substr(0, end);
            auto found = numbers.find(prefix);
            if (found == numbers.end()) {
                tree.folderParents.push_back(parent);
                tree.folderNames.push_back(path.substr(at, end - at));
                found =
                    numbers
                        .emplace(prefix, static_cast<std::uint32_t>(tree.folderParents.size() - 1))
                        .first;
            }
            parent = found->second;
            at = end + 1;
        }
        return parent;
    };
    for (const std::string& folder : layout.lastFolders) reach(folder);
    for (std::size_t i = 0; i < layout.files.size(); ++i) {
        const PlacedFile& file = layout.files[i];
        if (!file.onLastDisk) continue;
        const std::size_t slash = file.relative.rfind('\\');
        const std::uint32_t folder =
            slash == std::string::npos ? 0 : reach(file.relative.substr(0, slash));
        tree.files.push_back(
            {folder, slash == std::string::npos ? file.relative : file.relative.substr(slash + 1),
             layout.sizes[i], false, ""});
    }
    return IsoImageSectors(tree);
}

using IdentityKey = std::pair<std::uint64_t, std::uint64_t>;
IdentityKey KeyOf(const FileIdentity& identity) { return {identity.volume, identity.index}; }

// Where a host layer lists a link as a file of its own, a source folder's path taken by a file
// on a disk is a link in the folder's place.
bool FoldersArePlain(Operator& op, const SourceFiles& files, const DiskLayout& layout) {
    std::set<std::string> folders;
    for (std::uint32_t folder = 1; folder < files.FolderParents().size(); ++folder)
        folders.insert(files.FolderPath(folder));
    for (const PlacedFile& file : layout.files) {
        if (folders.count(file.relative) == 0) continue;
        RefuseUnplainFolder(op, file.path);
        return false;
    }
    return true;
}

// A run that goes on from a stopped one finishes the layout of its plan: every file on the disks
// must be the source file the plan puts there, on the disk it puts it on, and every disk folder
// one the plan makes. False after one alert naming the first that is not.
bool ContinuesItsPlan(Operator& op, const SourceFiles& files,
                      const std::vector<std::int32_t>& disks, std::int32_t digits,
                      const DiskLayout& layout) {
    const auto refuse = [&](const std::string& what, const std::string& path) {
        op.ShowAlert(what + " " + op.ShownPath(path) +
                     " was laid out with other options, or the source changed: verify it, or "
                     "clean and split again.");
        return false;
    };
    const std::int32_t diskCount = CountDisks(disks);
    for (const auto& [number, name] : layout.disks)
        if (number < 1 || number > diskCount || name != DiskFolderName(number, digits))
            return refuse("Folder", name);
    std::map<std::string, std::size_t> byPath;
    for (std::size_t file = 0; file < files.Count(); ++file)
        byPath.emplace(files.RelativePath(file), file);
    for (const PlacedFile& placed : layout.files) {
        const auto found = byPath.find(placed.relative);
        if (found == byPath.end() || files.Identities()[found->second] != placed.identity ||
            disks[found->second] == kNoDisk ||
            DiskFolderName(disks[found->second] + 1, digits) != placed.disk)
            return refuse("File", placed.path);
    }
    return true;
}

}  // namespace

bool ScanSourceSize(FileSystem& fs, Operator& op, const HeldFolder& folder, std::uint64_t& total,
                    std::uint32_t unit) {
    SizeScan scan(total, unit, kNoCapacity);
    return ScanSizes(fs, op, folder, scan);
}

bool PlaceFolderFiles(FileSystem& fs, Operator& op, SplitState& state, const TopFolders& tops,
                      bool& announceFirstDisk, const SplitOptions& options) {
    Placement placement{tops.target, {}};
    if (!IdentifyPlacement(fs, op, placement)) return false;
    // A source link must not lead back into the target either.
    NextFitPlacer placer(fs, op, state, placement, announceFirstDisk, options);
    return WalkTree(fs, op, tops.source, nullptr, {&placement.target},
                    SplitWalkRules(ListingAlert::kAsPlacing, options.choices), placer);
}

bool RunSplitCommand(FileSystem& fs, Operator& op, const std::string& sourceText,
                     const std::string& targetText, const SplitSize& size, SplitState& state,
                     SplitOrder order, const SplitOptions& options) {
    std::string source = sourceText;
    std::string target = targetText;
    NormalizeFolderPath(source);
    NormalizeFolderPath(target);
    TopFolders tops;
    // Checked first, the target is asked about and made only once the scan found nothing to
    // refuse.
    const bool checksFirst = options.checks == SplitChecks::kFirst;
    if (checksFirst) {
        if (!CheckFolderTexts(fs, op, source, target, tops)) return false;
        if (tops.targetError == kErrorDirectory) {
            op.ShowAlert("File " + op.ShownPath(target) + " exists and is not a folder.");
            return false;
        }
        if (!CheckFolderVolumes(fs, op, source, target, tops)) return false;
    } else if (!CheckFolderPair(fs, op, source, target, tops)) {
        return false;
    }
    std::uint64_t capacity = 0;
    if (!SplitCapacity(op, size, capacity)) return false;

    op.AppendLog("");
    op.AppendLog("Scanning source folder " + op.ShownPath(source) + " ...");
    std::uint64_t total = 0;
    // Placing the fewest disks needs every size before the first link: the scan keeps them.
    SourceFiles files(true, capacity);
    SizeScan scan(total, SplitBlockSize,
                  options.checks == SplitChecks::kFirst ? capacity : kNoCapacity);
    // Threads link only what is settled: every file's disk, chosen first. A run that goes on
    // from a stopped one, or makes empty folders, stays on one.
    const bool shared = options.workers > 1 && options.checks == SplitChecks::kFirst &&
                        options.start == LayoutStart::kFresh &&
                        options.emptyFolders == EmptyFolders::kLeft;
    // A run that goes on from a stopped one checks what it finds against its plan: every size
    // and identity first.
    const bool continues =
        options.start == LayoutStart::kContinue && options.checks == SplitChecks::kFirst;
    if (continues) files.KeepIdentities();
    // Next-fit as the walk goes needs no list of the files; by image every order chooses first.
    const bool asItGoes = order == SplitOrder::kKeep && !shared && !size.image;
    // Checked first, the files are listed so that their number of disks is known too.
    const bool scans = asItGoes && !continues && !checksFirst;
    if (scans) {
        if (!ScanSizes(fs, op, tops.source, scan, options.choices)) return false;
    } else {
        // The listing is shared out whatever the placing does: it ends as one thread's.
        if (!CollectSourceFiles(fs, op, tops.source, tops.TargetExists() ? &tops.target : nullptr,
                                files, options.workers, options.choices))
            return false;
        total = files.Total();
    }
    const std::string tooLarge = scans ? scan.FirstTooLarge()
                                 : files.TooLarge().empty()
                                     ? std::string()
                                     : JoinPath(source, files.TooLarge().front());
    if (checksFirst && !tooLarge.empty()) {
        RefuseTooLarge(op, tooLarge);
        return false;
    }
    // Every file known, the disks are chosen before anything is asked or made; a file whose
    // image passes a disk is refused as one too large.
    std::vector<std::int32_t> disks;
    if (!scans)
        disks = asItGoes ? PackDisks(order, files.Sizes(), capacity)
                         : ChooseDisks(order, files, capacity, size.image,
                                       options.emptyFolders == EmptyFolders::kMade);
    if (checksFirst && !scans && size.image && !RefuseUnplaced(op, source, files, disks))
        return false;
    if (checksFirst && !PrepareTargetFolder(fs, op, target, tops)) return false;
    const std::int32_t estimate = EstimateDiskCount(total, capacity);
    op.AppendLog("Estimated approximate number of disks required is " + std::to_string(estimate));
    op.AppendLog("Splitting folder " + op.ShownPath(source) + " to " + op.ShownPath(target) +
                 " ...");

    // Set only now: a run stopped before placing leaves the previous run's state.
    state.sourceFolder = source;
    state.targetFolder = target;
    state.diskNumber = 1;
    // The number of disks, where known before the first is made, gives the digits.
    state.numberDigits = checksFirst && !scans
                             ? DiskCountDigits(std::max<std::int32_t>(CountDisks(disks), 1))
                             : DiskNumberDigits(estimate);
    state.diskFolder = DiskFolderName(state.diskNumber, state.numberDigits);
    state.diskBytesUsed = 0;
    state.diskCapacity = capacity;
    bool placed = options.checks == SplitChecks::kAsItGoes ||
                  CheckBeforeMaking(fs, op, tops.target, options.start);
    if (placed && continues) {
        DiskLayout layout;
        placed = ReadDiskLayout(fs, op, tops.target, layout, false) &&
                 FoldersArePlain(op, files, layout) &&
                 ContinuesItsPlan(op, files, disks, state.numberDigits, layout);
    }
    if (placed && shared) {
        placed = PlaceOnDisksShared(fs, op, state, tops, files, disks, options.workers);
    } else if (placed && asItGoes) {
        bool announceFirstDisk = true;
        placed = PlaceFolderFiles(fs, op, state, tops, announceFirstDisk, options);
    } else if (placed) {
        // The dialog's run refuses a file too large only now, before anything is made.
        if (!files.TooLarge().empty()) {
            RefuseTooLarge(op, JoinPath(source, files.TooLarge().front()));
            placed = false;
        } else {
            placed = PlaceChosen(fs, op, state, tops, files, disks, options);
        }
    }
    if (placed && options.closingCheck) placed = options.closingCheck(tops);
    return EndRun(op, state, placed);
}

bool RunSplitAddCommand(FileSystem& fs, Operator& op, const std::string& sourceText,
                        const std::string& targetText, const SplitSize& size, SplitState& state,
                        SplitOrder order, bool fillLast, SplitPlan* plan,
                        const ClosingCheck& closingCheck, const WalkChoices* choices) {
    std::string source = sourceText;
    std::string target = targetText;
    NormalizeFolderPath(source);
    NormalizeFolderPath(target);
    TopFolders tops;
    if (!CheckExistingFolders(fs, op, source, target, tops)) return false;
    if (!CheckFolderVolumes(fs, op, source, target, tops)) return false;
    std::uint64_t capacity = 0;
    if (!SplitCapacity(op, size, capacity)) return false;
    DiskLayout layout;
    if (!ReadDiskLayout(fs, op, tops.target, layout, true)) return false;

    if (plan == nullptr) {
        op.AppendLog("");
        op.AppendLog("Scanning source folder " + op.ShownPath(source) + " ...");
    }
    SourceFiles files(true, capacity);
    files.KeepIdentities();
    if (!CollectSourceFiles(fs, op, tops.source, &tops.target, files, 1, choices) ||
        !FoldersArePlain(op, files, layout))
        return false;

    // What the disks hold, by identity and by path below a disk.
    std::set<IdentityKey> placed;
    std::map<std::string, IdentityKey> placedAt;
    std::set<std::string> onLastDisk;
    for (const PlacedFile& file : layout.files) {
        placed.insert(KeyOf(file.identity));
        placedAt.emplace(file.relative, KeyOf(file.identity));
        if (file.onLastDisk) onLastDisk.insert(file.relative);
    }
    std::set<IdentityKey> inSource;
    std::vector<std::string> changed;
    std::vector<std::string> gone;
    std::vector<std::uint64_t> newSizes;
    std::vector<std::uint32_t> newFolders;
    std::vector<std::size_t> newFiles;
    std::uint64_t newTotal = 0;
    for (std::size_t file = 0; file < files.Count(); ++file) {
        const IdentityKey key = KeyOf(files.Identities()[file]);
        inSource.insert(key);
        if (placed.count(key) != 0) continue;
        const auto at = placedAt.find(files.RelativePath(file));
        if (at != placedAt.end()) changed.push_back(files.RelativePath(file));
        newFiles.push_back(file);
        newSizes.push_back(files.Sizes()[file]);
        newFolders.push_back(files.FolderOf(file));
        newTotal = AddCapped(newTotal, files.Sizes()[file]);
    }
    // A replaced file is told once, by its source path.
    const std::set<std::string> changedPaths(changed.begin(), changed.end());
    for (const PlacedFile& file : layout.files)
        if (inSource.count(KeyOf(file.identity)) == 0 && changedPaths.count(file.relative) == 0)
            gone.push_back(file.inTarget);

    // By image, the last disk's room is what its image leaves.
    const std::uint64_t lastImage = size.image && !layout.disks.empty() ? LastDiskImage(layout) : 0;
    const bool filling =
        fillLast && !layout.disks.empty() &&
        (size.image ? lastImage < capacity / kIsoSectorSize : layout.lastUsed < capacity);
    // The last disk holds the old file under that name: the new one cannot go beside it.
    for (const std::string& file : changed) {
        if (!filling || onLastDisk.count(file) == 0) continue;
        op.ShowAlert("File " + op.ShownPath(JoinPath(source, file)) +
                     " changed since it was placed on the last disk, which cannot hold both: add "
                     "without --fill-last.");
        return false;
    }
    const std::uint64_t firstUsed = filling ? layout.lastUsed : 0;
    const std::uint64_t firstImage = filling ? lastImage : 0;
    std::vector<std::string> newNames;
    if (size.image)
        for (std::size_t file : newFiles) newNames.push_back(files.Name(file));
    const SourceNames names = size.image ? NamesOf(files) : SourceNames{};
    const ImageSource imageSource{newSizes, newFolders, newNames, files.FolderParents(),
                                  names.folders};
    const auto pack = [&](SplitOrder each) {
        if (size.image)
            return PackImages(each, imageSource, capacity / kIsoSectorSize, false, firstImage)
                .disks;
        return each == SplitOrder::kFolders
                   ? PackFolders(newSizes, newFolders, files.FolderParents(), capacity, firstUsed)
                         .disks
                   : PackDisks(each, newSizes, capacity, firstUsed);
    };
    const std::vector<std::int32_t> chosen = pack(order);
    std::vector<std::int32_t> disks(files.Count(), kNoDisk);
    std::string tooLarge;
    for (std::size_t k = 0; k < newFiles.size(); ++k) {
        disks[newFiles[k]] = chosen[k];
        if (chosen[k] == kNoDisk && tooLarge.empty())
            tooLarge = JoinPath(source, files.RelativePath(newFiles[k]));
    }
    const std::int32_t lastNumber = layout.disks.empty() ? 0 : layout.disks.back().first;
    DiskStart diskStart;
    diskStart.first = filling ? lastNumber : lastNumber + 1;
    diskStart.exists = filling;
    diskStart.used = firstUsed;
    const std::int32_t estimate = EstimateDiskCount(newTotal, capacity);
    // The number of disks is known before the first is made: it gives the digits.
    const std::int32_t digits = layout.disks.empty()
                                    ? DiskCountDigits(std::max<std::int32_t>(CountDisks(chosen), 1))
                                    : layout.digits;

    if (plan != nullptr) {
        *plan = SplitPlan{};
        plan->adds = true;
        plan->order = order;
        plan->capacity = capacity;
        plan->fileCount = newFiles.size();
        plan->totalBytes = newTotal;
        plan->estimate = estimate;
        plan->changedSincePlaced = changed;
        plan->noLongerInSource = gone;
        plan->keepDiskCount = CountDisks(pack(SplitOrder::kKeep));
        plan->fewestDiskCount = CountDisks(pack(SplitOrder::kFewest));
        plan->foldersDiskCount = CountDisks(pack(SplitOrder::kFolders));
        plan->disks.assign(static_cast<std::size_t>(CountDisks(chosen)), PlannedDisk{});
        for (std::size_t d = 0; d < plan->disks.size(); ++d) {
            PlannedDisk& disk = plan->disks[d];
            disk.folderName =
                DiskFolderName(diskStart.first + static_cast<std::int32_t>(d), digits);
            if (d == 0) disk.bytesUsed = firstUsed;
        }
        for (std::size_t k = 0; k < newFiles.size(); ++k) {
            if (chosen[k] == kNoDisk) {
                plan->tooLarge.push_back(files.RelativePath(newFiles[k]));
                continue;
            }
            PlannedDisk& disk = plan->disks[static_cast<std::size_t>(chosen[k])];
            ++disk.fileCount;
            disk.bytesUsed += newSizes[k];
            disk.files.push_back(files.RelativePath(newFiles[k]));
        }
        for (PlannedDisk& disk : plan->disks)
            disk.percentFull = LastDiskPercent(disk.bytesUsed, capacity);
        if (size.image) {
            plan->image = true;
            const std::vector<std::uint64_t> sectors =
                PackedImageSectors(imageSource, chosen, {}, firstImage);
            for (std::size_t d = 0; d < plan->disks.size(); ++d) {
                plan->disks[d].imageSectors =
                    d < sectors.size() ? sectors[d] : (d == 0 ? firstImage : 0);
                plan->disks[d].percentFull =
                    LastDiskPercent(plan->disks[d].imageSectors * kIsoSectorSize, capacity);
            }
        }
        // A last disk with no room for any new file stays as it is, and out of the plan.
        if (filling && !plan->disks.empty() && plan->disks.front().fileCount == 0)
            plan->disks.erase(plan->disks.begin());
        return true;
    }

    for (const std::string& path : changed)
        op.AppendLog("Changed since it was placed: " + op.ShownPath(JoinPath(source, path)));
    for (const std::string& path : gone)
        op.AppendLog("No longer in the source: " + op.ShownPath(JoinPath(target, path)));
    op.AppendLog("Estimated approximate number of disks required is " + std::to_string(estimate));
    op.AppendLog("Splitting folder " + op.ShownPath(source) + " to " + op.ShownPath(target) +
                 " ...");
    state.sourceFolder = source;
    state.targetFolder = target;
    state.numberDigits = digits;
    state.diskNumber = std::max(lastNumber, 1);
    state.diskFolder = DiskFolderName(state.diskNumber, state.numberDigits);
    state.diskBytesUsed = layout.disks.empty() ? 0 : layout.lastUsed;
    state.diskCapacity = capacity;
    bool placedAll = true;
    if (!tooLarge.empty()) {
        RefuseTooLarge(op, tooLarge);
        placedAll = false;
    } else if (!newFiles.empty()) {
        Placement placement{tops.target, {}};
        placedAll = IdentifyPlacement(fs, op, placement) &&
                    PlaceOnChosenDisks(fs, op, state, placement, tops.source, files, disks, {},
                                       LayoutStart::kFresh, diskStart);
    }
    if (placedAll && closingCheck) placedAll = closingCheck(tops);
    return EndRun(op, state, placedAll);
}

}  // namespace tessaline
