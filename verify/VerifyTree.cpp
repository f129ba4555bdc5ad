// Comparing a target tree with its source by file identity.
#include "verify/VerifyTree.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Counted.h"
#include "core/FolderPair.h"
#include "core/FolderWalk.h"
#include "core/PathRules.h"
#include "core/SharedOperator.h"
#include "core/SystemError.h"
#include "core/TreeWalk.h"
#include "split/DiskOrder.h"
#include "split/IsoImage.h"
#include "split/SplitRules.h"

namespace tessaline {

namespace {

// Names in byte order, so that the report reads the same on every run and platform.
void SortByName(std::vector<FileEntry>& entries) {
    std::sort(entries.begin(), entries.end(),
              [](const FileEntry& a, const FileEntry& b) { return a.cFileName < b.cFileName; });
}

void SortListingByName(FolderListing& listing) {
    SortByName(listing.files);
    SortByName(listing.folders);
}

// Where an entry comes in one thread's walk, as text that sorts in that order: its folder's key,
// then a mark (a file's before a subfolder's) and its name, ended by a byte no name holds, so
// that a name sorts before every longer one it begins, as in the listing.
constexpr char kFileMark = '\x01';
constexpr char kFolderMark = '\x02';

std::string OrderKey(const std::string& folder, char mark, const std::string& name) {
    std::string key;
    key.reserve(folder.size() + name.size() + 2);
    key += folder;
    key += mark;
    key += name;
    key += '\0';
    return key;
}

// Source-relative paths met below the target: true once a link of the source was met. Shared
// out by hash, so that the threads of a walk seldom wait for one another.
class PlacedFiles {
  public:
    // Whether a link of the source was met at relative before this one.
    bool Link(const std::string& relative) {
        Shard& shard = ShardOf(relative);
        const std::lock_guard<std::mutex> lock(shard.mutex);
        bool& linked = shard.placed[relative];
        const bool before = linked;
        linked = true;
        return before;
    }
    // A file at relative that is not a link of its source.
    void Other(const std::string& relative) {
        Shard& shard = ShardOf(relative);
        const std::lock_guard<std::mutex> lock(shard.mutex);
        shard.placed.emplace(relative, false);
    }
    bool Has(const std::string& relative) {
        Shard& shard = ShardOf(relative);
        const std::lock_guard<std::mutex> lock(shard.mutex);
        return shard.placed.count(relative) != 0;
    }

  private:
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, bool> placed;
    };
    Shard& ShardOf(const std::string& relative) {
        return shards_[std::hash<std::string>{}(relative) % shards_.size()];
    }
    std::array<Shard, 64> shards_;
};

class Verification {
  public:
    Verification(FileSystem& fs, Operator& op, const HeldFolder& source, Layout layout,
                 const VerifyRules& rules)
        : fs_(fs),
          op_(op),
          sourceTop_(source),
          source_(source.Path()),
          layout_(layout),
          diskCapacity_(rules.diskCapacity),
          diskImage_(rules.diskImage && rules.diskCapacity != 0),
          emptyFolders_(rules.emptyFolders),
          staleKept_(rules.staleKept),
          workers_(std::max(rules.workers, 1u)),
          choices_(rules.choices) {}

    // The files of the tree below top, which stand for the source's at the same paths: the
    // target of a copy, or one disk folder of a split.
    bool CheckTarget(const HeldFolder& top, const std::vector<const HeldFolder*>& outside);
    // Every source file that no target file was a link of, and for a copy every source folder
    // the target lacks; then the target's folders that no source folder stands for.
    bool FindMissing(const HeldFolder& top, const std::vector<const HeldFolder*>& outside);

    // On the thread that runs the command, between walks.
    void Differs(const std::string& what, const std::string& path) {
        ++differences_;
        op_.AppendLog(what + op_.ShownPath(path));
    }
    std::uint64_t Differences() const { return differences_; }
    std::uint64_t SourceFiles() const { return sourceFiles_; }

  private:
    // What a walk keeps of a folder from its entry until it is left.
    struct Place {
        // Target walk: the source folder at the same place, held beside it, so that the
        // source's files are read by name in it, never by a path of names joined again; closed
        // where the source has none.
        HeldFolder source;
        // With several workers: the folder's key in one thread's order.
        std::string order;
        // Source walk: whether it holds a file or a folder.
        std::atomic<bool> holds{false};
    };

    // Each file of a tree in name order, then each subfolder.
    class FileVisit : public TreeVisitor {
      public:
        FileVisit(Verification& verification, Operator& op, bool target)
            : verification_(verification), op_(op), target_(target) {}
        bool EnterFolder(WalkLevel& level) override {
            Place* parent = level.Depth() == 0 ? nullptr : PlaceOf(*level.Parent());
            auto place = std::make_unique<Place>();
            if (parent != nullptr) {
                parent->holds = true;
                if (verification_.workers_ > 1)
                    place->order = OrderKey(parent->order, kFolderMark, level.Name());
                verification_.MeetFolder(op_, level, *place, target_);
                if (target_ && verification_.diskImage_) {
                    const std::lock_guard<std::mutex> lock(verification_.imageMutex_);
                    verification_.imageFolders_.push_back(level.Relative());
                }
            }
            if (target_ &&
                !verification_.OpenSourceFolder(op_, parent == nullptr ? nullptr : &parent->source,
                                                level.Name(), place->source))
                return false;
            const std::lock_guard<std::mutex> lock(mutex_);
            places_.emplace(&level, std::move(place));
            return true;
        }
        bool LeaveFolder(WalkLevel& level) override {
            std::unique_ptr<Place> place;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                const auto found = places_.find(&level);
                place = std::move(found->second);
                places_.erase(found);
            }
            if (!target_ && level.Depth() > 0 && !place->holds)
                verification_.MeetEmptySource(op_, level, *place);
            return true;
        }
        bool VisitFiles(WalkLevel& level, const std::vector<FileEntry>& files) override {
            Place& place = *PlaceOf(level);
            if (!files.empty()) place.holds = true;
            if (!target_) verification_.sourceFiles_ += files.size();
            std::uint64_t bytes = 0;
            for (const FileEntry& file : files) {
                if (level.Stopped()) return false;
                const std::string relative = BelowFolder(level.Relative(), file.cFileName);
                if (!target_) {
                    verification_.CountSource(op_, place, level.Folder(), file, relative);
                    continue;
                }
                bytes += RoundedSize(file, SplitBlockSize);
                if (!verification_.CheckFile(op_, place, level.Folder(), file, relative))
                    return false;
            }
            if (target_) {
                verification_.diskFiles_ += files.size();
                verification_.diskBytes_ += bytes;
            }
            if (target_ && verification_.diskImage_) {
                const std::lock_guard<std::mutex> lock(verification_.imageMutex_);
                for (const FileEntry& file : files)
                    verification_.imageFiles_.push_back(
                        {level.Relative(), file.cFileName,
                         (std::uint64_t{file.nFileSizeHigh} << 32) | file.nFileSizeLow});
            }
            return true;
        }

      private:
        Place* PlaceOf(const WalkLevel& level) {
            const std::lock_guard<std::mutex> lock(mutex_);
            return places_.at(&level).get();
        }

        Verification& verification_;
        Operator& op_;  // the walk's, which its threads share
        bool target_;
        std::mutex mutex_;  // places_; a place itself is touched by its folder and its subfolders
        std::unordered_map<const WalkLevel*, std::unique_ptr<Place>> places_;
    };

    // The source's top (no parent), or the folder name in the source folder parent; closed, and
    // true, where the source has no such folder.
    bool OpenSourceFolder(Operator& op, const HeldFolder* parent, const std::string& name,
                          HeldFolder& folder) {
        if (parent != nullptr && !parent->IsOpen()) return true;
        const std::string path = parent == nullptr ? source_ : parent->PathOf(name);
        const FileSystem::FolderHandle handle =
            // The top again, as the folder held: "." of it is no name a link can take.
            parent == nullptr ? fs_.OpenSubfolder(sourceTop_.Handle(), ".", true)
                              : fs_.OpenSubfolder(parent->Handle(), name, true);
        if (handle != FileSystem::kInvalidFolderHandle) {
            folder = HeldFolder(fs_, handle, path);
            return true;
        }
        const std::uint32_t code = fs_.GetLastError();
        if (code == kErrorFileNotFound || code == kErrorPathNotFound || code == kErrorDirectory ||
            code == kErrorCantResolveFilename)
            return true;
        ReportSystemError(op, fs_, "Unable to enumerate folder " + op.ShownPath(path), code);
        return false;
    }

    // A difference met in a walk: on one thread logged at once, as the walk meets it; on
    // several kept with its key (the folder's own, or one of its files') for ReportFound.
    void Found(Operator& op, const Place& place, const std::string& file, const std::string& what,
               const std::string& path) {
        if (workers_ <= 1) {
            ++differences_;
            op.AppendLog(what + op.ShownPath(path));
            return;
        }
        Difference found{file.empty() ? place.order : OrderKey(place.order, kFileMark, file),
                         what + op.ShownPath(path)};
        const std::lock_guard<std::mutex> lock(foundMutex_);
        found_.push_back(std::move(found));
    }
    // After a walk on several workers: what it found, in one thread's order.
    void ReportFound() {
        std::sort(found_.begin(), found_.end(),
                  [](const Difference& a, const Difference& b) { return a.order < b.order; });
        for (const Difference& found : found_) op_.AppendLog(found.line);
        differences_ += found_.size();
        std::vector<Difference>().swap(found_);
    }

    // A split leaves out a source folder that holds nothing, unless it was asked to make it.
    void MeetEmptySource(Operator& op, const WalkLevel& level, const Place& place) {
        if (layout_ != Layout::kSplit || !emptyFolders_) return;
        bool placed = false;
        {
            const std::lock_guard<std::mutex> lock(foldersMutex_);
            placed = targetFolders_.count(level.Relative()) != 0;
        }
        if (!placed) Found(op, place, {}, "Missing folder: ", level.Folder().Path());
    }

    void MeetFolder(Operator& op, const WalkLevel& level, const Place& place, bool target) {
        bool missing = false;
        {
            const std::lock_guard<std::mutex> lock(foldersMutex_);
            if (target) {
                targetFolders_.emplace(level.Relative(), level.Folder().Path());
            } else {
                sourceFolders_.insert(level.Relative());
                missing = layout_ == Layout::kCopy && targetFolders_.count(level.Relative()) == 0;
            }
        }
        if (missing) Found(op, place, {}, "Missing folder: ", level.Folder().Path());
    }
    void CountSource(Operator& op, const Place& place, const HeldFolder& folder,
                     const FileEntry& file, const std::string& relative) {
        if (!placed_.Has(relative))
            Found(op, place, file.cFileName, "Missing: ", folder.PathOf(file.cFileName));
    }
    bool CheckFile(Operator& op, const Place& place, const HeldFolder& folder,
                   const FileEntry& file, const std::string& relative);
    bool Walk(const HeldFolder& top, const std::vector<const HeldFolder*>& outside, bool target) {
        WalkRules rules;
        rules.order = SortListingByName;
        rules.withSizes = target && diskCapacity_ != 0;
        rules.workers = workers_;
        rules.choices = choices_;
        return WithSharedOperator(op_, workers_, [&](Operator& jobOp) {
            bool walked = false;
            {
                FileVisit visit(*this, jobOp, target);
                walked = WalkTree(fs_, jobOp, top, nullptr, outside, rules, visit);
            }
            // Before the alert of a failure, as one thread would have logged them.
            ReportFound();
            return walked;
        });
    }

    struct Difference {
        std::string order;
        std::string line;
    };

    FileSystem& fs_;
    Operator& op_;
    const HeldFolder& sourceTop_;
    std::string source_;
    Layout layout_;
    std::uint64_t diskCapacity_;
    bool diskImage_;
    // The disk being checked as its image sees it: folders and files by the folder they lie in.
    struct ImageFile {
        std::string folder;
        std::string name;
        std::uint64_t size;
    };
    std::mutex imageMutex_;
    std::vector<std::string> imageFolders_;
    std::vector<ImageFile> imageFiles_;
    std::uint64_t DiskImage();
    bool emptyFolders_;
    bool staleKept_;
    unsigned workers_;
    const WalkChoices* choices_;
    PlacedFiles placed_;
    std::mutex foldersMutex_;  // targetFolders_ and sourceFolders_
    // The folders below the target (below each disk), by relative path, with the first path met.
    std::map<std::string, std::string> targetFolders_;
    std::set<std::string> sourceFolders_;
    std::mutex foundMutex_;
    std::vector<Difference> found_;            // by the walk in hand, on several workers
    std::atomic<std::uint64_t> diskFiles_{0};  // of the disk being checked
    std::atomic<std::uint64_t> diskBytes_{0};
    std::uint64_t differences_ = 0;
    std::atomic<std::uint64_t> sourceFiles_{0};
};

bool Verification::CheckFile(Operator& op, const Place& place, const HeldFolder& folder,
                             const FileEntry& file, const std::string& relative) {
    const std::string& name = file.cFileName;
    const HeldFolder& sourceFolder = place.source;
    // The paths are joined only for a line: most files give none.
    FileIdentity linkIdentity;
    FileIdentity sourceIdentity;
    if (!fs_.GetEntryIdentity(folder.Handle(), name, linkIdentity)) {
        ReportLastError(op, fs_, "Unable to read file " + op.ShownPath(folder.PathOf(name)));
        return false;
    }
    if (!sourceFolder.IsOpen()) {
        if (!staleKept_) Found(op, place, name, "Extra: ", folder.PathOf(name));
        return true;
    }
    // By identity alone, never by attributes: those of a symbolic link are its target's.
    if (!fs_.GetEntryIdentity(sourceFolder.Handle(), name, sourceIdentity)) {
        const std::uint32_t code = fs_.GetLastError();
        if (code != kErrorFileNotFound && code != kErrorPathNotFound) {
            ReportSystemError(
                op, fs_, "Unable to read file " + op.ShownPath(sourceFolder.PathOf(name)), code);
            return false;
        }
        if (!staleKept_) Found(op, place, name, "Extra: ", folder.PathOf(name));
        return true;
    }
    // A source with a copy in the target is reported for the copy, not as missing too. A path
    // is met once in each disk and the disks are walked one after another, so that the link
    // reported twice is the later one in one thread's walk.
    if (linkIdentity != sourceIdentity) {
        if (staleKept_) return true;
        Found(op, place, name, "Not a hard link of its source: ", folder.PathOf(name));
        placed_.Other(relative);
    } else if (placed_.Link(relative)) {
        Found(op, place, name, "Linked twice: ", folder.PathOf(name));
    }
    return true;
}

bool Verification::CheckTarget(const HeldFolder& top,
                               const std::vector<const HeldFolder*>& outside) {
    diskFiles_ = 0;
    diskBytes_ = 0;
    imageFolders_.clear();
    imageFiles_.clear();
    if (!Walk(top, outside, true)) return false;
    if (layout_ == Layout::kSplit && diskFiles_ == 0) Differs("Empty disk folder: ", top.Path());
    if (layout_ == Layout::kSplit && diskCapacity_ != 0 && diskBytes_ > diskCapacity_)
        Differs("Over the disk size: ", top.Path());
    if (layout_ == Layout::kSplit && diskImage_ && DiskImage() > diskCapacity_ / kIsoSectorSize)
        Differs("Image over the disk size: ", top.Path());
    return true;
}

std::uint64_t Verification::DiskImage() {
    // Threads meet the folders in any order: by path, each comes after the one it lies in.
    std::sort(imageFolders_.begin(), imageFolders_.end());
    DiskTree tree;
    std::map<std::string, std::uint32_t> numbers = {{"", 0}};
    for (const std::string& folder : imageFolders_) {
        const std::size_t slash = folder.rfind('\\');
        const auto parent = numbers.find(slash == std::string::npos ? "" : folder.substr(0, slash));
        tree.folderParents.push_back(parent == numbers.end() ? 0 : parent->second);
        tree.folderNames.push_back(slash == std::string::npos ? folder : folder.substr(slash + 1));
        numbers.emplace(folder, static_cast<std::uint32_t>(tree.folderParents.size() - 1));
    }
    for (const ImageFile& file : imageFiles_) {
        const auto folder = numbers.find(file.folder);
        tree.files.push_back(
            {folder == numbers.end() ? 0 : folder->second, file.name, file.size, false, ""});
    }
    return IsoImageSectors(tree);
}

bool Verification::FindMissing(const HeldFolder& top,
                               const std::vector<const HeldFolder*>& outside) {
    if (!Walk(top, outside, false)) return false;
    for (const auto& [relative, path] : targetFolders_)
        if (sourceFolders_.count(relative) == 0) Differs("Extra folder: ", path);
    return true;
}

}  // namespace

bool DetectLayout(FileSystem& fs, Operator& op, const TopFolders& tops, Layout& layout) {
    layout = Layout::kCopy;
    FolderListing top;
    if (!ListHeldFolder(fs, op, tops.target, false, top)) return false;
    if (std::none_of(top.folders.begin(), top.folders.end(),
                     [](const FileEntry& folder) { return IsDiskFolderName(folder.cFileName); }))
        return true;
    FolderListing sourceTop;
    if (!ListHeldFolder(fs, op, tops.source, false, sourceTop)) return false;
    std::set<std::string> sourceNames;
    for (const std::vector<FileEntry>* entries : {&sourceTop.files, &sourceTop.folders})
        for (const FileEntry& entry : *entries) sourceNames.insert(entry.cFileName);
    for (const FileEntry& folder : top.folders)
        if (IsDiskFolderName(folder.cFileName) && sourceNames.count(folder.cFileName) == 0)
            layout = Layout::kSplit;
    return true;
}

VerifyOutcome RunVerifyCommand(FileSystem& fs, Operator& op, const std::string& sourceText,
                               const std::string& targetText, const VerifyRules& rules) {
    std::string source = sourceText;
    std::string target = targetText;
    NormalizeFolderPath(source);
    NormalizeFolderPath(target);
    TopFolders tops;
    if (!CheckExistingFolders(fs, op, source, target, tops)) return VerifyOutcome::kUnread;
    op.AppendLog("");
    return VerifyLayout(fs, op, tops, rules);
}

VerifyOutcome VerifyLayout(FileSystem& fs, Operator& op, const TopFolders& tops,
                           const VerifyRules& rules) {
    const std::string& source = tops.source.Path();
    const std::string& target = tops.target.Path();
    op.AppendLog("Verifying folder " + op.ShownPath(target) + " against source folder " +
                 op.ShownPath(source) + " ...");
    Layout layout = rules.layout;
    if (!rules.layoutGiven && !DetectLayout(fs, op, tops, layout)) return VerifyOutcome::kUnread;
    op.AppendLog(layout == Layout::kCopy ? "Laid out as a copy."
                                         : "Laid out as a split into disk folders.");

    Verification verification(fs, op, tops.source, layout, rules);
    const HeldFolder& top = tops.target;
    if (layout == Layout::kCopy) {
        if (!verification.CheckTarget(top, {})) return VerifyOutcome::kUnread;
    } else {
        FolderListing disks;
        if (!ListHeldFolder(fs, op, top, false, disks)) return VerifyOutcome::kUnread;
        SortListingByName(disks);
        // Nothing but disk folders belongs at the top of a split.
        for (const FileEntry& file : disks.files)
            verification.Differs("Extra: ", top.PathOf(file.cFileName));
        for (const FileEntry& disk : disks.folders) {
            if (!IsDiskFolderName(disk.cFileName)) {
                verification.Differs("Extra folder: ", top.PathOf(disk.cFileName));
                continue;
            }
            HeldFolder held;
            if (!OpenHeldSubfolder(fs, op, top, disk.cFileName, false, held))
                return VerifyOutcome::kUnread;
            if (!verification.CheckTarget(held, {&top})) return VerifyOutcome::kUnread;
        }
    }
    if (!verification.FindMissing(tops.source, {})) return VerifyOutcome::kUnread;

    const std::string files = Counted(verification.SourceFiles(), "source file");
    if (verification.Differences() == 0) {
        op.AppendLog("Verified " + files + ": every one is linked once, and nothing else.");
        return VerifyOutcome::kMatches;
    }
    const std::string differences = Counted(verification.Differences(), "difference");
    op.AppendLog("Verified " + files + ": " + differences + ".");
    op.ShowAlert("Folder " + op.ShownPath(target) + " does not match source folder " +
                 op.ShownPath(source) + ": " + differences + ".");
    return VerifyOutcome::kDiffers;
}

}  // namespace tessaline
