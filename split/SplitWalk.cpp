// The walk of a Split run, and the files it meets kept for a plan or for first-fit.
#include "split/SplitWalk.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "core/FolderPair.h"
#include "core/Multibyte.h"
#include "core/SharedOperator.h"
#include "core/SystemError.h"
#include "split/DiskOrder.h"
#include "split/SplitRules.h"

namespace tessaline {

namespace {

// Each file's identity, read in the level's folder in the files' order and given to keep. False
// after the alert.
template <typename Keep>
bool ReadIdentities(FileSystem& fs, Operator& op, const WalkLevel& level,
                    const std::vector<FileEntry>& files, const Keep& keep) {
    for (const FileEntry& file : files) {
        FileIdentity identity;
        if (!fs.GetEntryIdentity(level.Folder().Handle(), file.cFileName, identity)) {
            ReportLastError(
                op, fs,
                "Unable to read file " + op.ShownPath(level.Folder().PathOf(file.cFileName)));
            return false;
        }
        keep(identity);
    }
    return true;
}

class Collector : public TreeVisitor {
  public:
    Collector(FileSystem& fs, Operator& op, SourceFiles& files) : fs_(fs), op_(op), files_(files) {}
    bool EnterFolder(WalkLevel& level) override {
        files_.EnterFolder(level.Name(), level.Identity());
        return true;
    }
    bool LeaveFolder(WalkLevel&) override {
        files_.LeaveFolder();
        return true;
    }
    bool VisitFiles(WalkLevel& level, const std::vector<FileEntry>& files) override {
        files_.AddFolder(level.Relative(), files);
        if (!files_.KeepsIdentities()) return true;
        return ReadIdentities(fs_, op_, level, files, [this](const FileIdentity& identity) {
            files_.AddIdentity(identity);
        });
    }

  private:
    FileSystem& fs_;
    Operator& op_;
    SourceFiles& files_;
};

// A folder's listing as a shared walk meets it, kept until the walk is done and its files can
// go into SourceFiles in the order one thread meets them.
struct ListedFolder {
    std::string name;
    FileIdentity identity;
    std::size_t index = 0;  // among its parent's subfolders, in walk order
    std::string names;      // its files' names end to end
    std::vector<std::uint32_t> nameLengths;
    std::vector<std::uint64_t> sizes;  // rounded
    std::vector<FileIdentity> identities;
    std::vector<ListedFolder*> subfolders;  // as the threads entered them
};

// The collecting on several threads: each folder's files are read by the thread that listed it,
// into the folder's own listing.
class SharedCollector : public TreeVisitor {
  public:
    SharedCollector(FileSystem& fs, Operator& op, bool keepIdentities)
        : fs_(fs), op_(op), keepIdentities_(keepIdentities) {}

    bool EnterFolder(WalkLevel& level) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        ListedFolder& folder = folders_.emplace_back();
        folder.name = level.Name();
        folder.identity = level.Identity();
        folder.index = level.Index();
        // The parent stays open, and in open_, until everything below it is done.
        if (level.Parent() != nullptr) open_.at(level.Parent())->subfolders.push_back(&folder);
        open_.emplace(&level, &folder);
        return true;
    }

    bool VisitFiles(WalkLevel& level, const std::vector<FileEntry>& files) override {
        ListedFolder* folder = nullptr;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            folder = open_.at(&level);
        }
        folder->nameLengths.reserve(files.size());
        folder->sizes.reserve(files.size());
        for (const FileEntry& file : files) {
            folder->names += file.cFileName;
            folder->nameLengths.push_back(static_cast<std::uint32_t>(file.cFileName.size()));
            folder->sizes.push_back(RoundedSize(file, SplitBlockSize));
        }
        if (!keepIdentities_) return true;
        folder->identities.reserve(files.size());
        return ReadIdentities(fs_, op_, level, files, [folder](const FileIdentity& identity) {
            folder->identities.push_back(identity);
        });
    }

    bool LeaveFolder(WalkLevel& level) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        open_.erase(&level);
        return true;
    }

    // Once the walk is done: every listing into files, folders depth first and each folder's
    // subfolders in walk order, each listing let go of once it is in.
    void Feed(SourceFiles& files) {
        if (folders_.empty()) return;
        std::size_t count = 0;
        std::size_t nameBytes = 0;
        for (const ListedFolder& folder : folders_) {
            count += folder.sizes.size();
            nameBytes += folder.names.size();
        }
        files.Reserve(count, nameBytes);
        // Each folder on the way down, and the next of its subfolders to go in.
        std::vector<std::pair<ListedFolder*, std::size_t>> path;
        const auto enter = [&](ListedFolder& folder) {
            files.EnterFolder(folder.name, folder.identity);
            std::size_t offset = 0;
            for (std::size_t file = 0; file < folder.sizes.size(); ++file) {
                const std::uint32_t length = folder.nameLengths[file];
                files.AddFile(std::string_view(folder.names).substr(offset, length),
                              folder.sizes[file]);
                offset += length;
            }
            for (const FileIdentity& identity : folder.identities) files.AddIdentity(identity);
            std::string().swap(folder.names);
            std::vector<std::uint32_t>().swap(folder.nameLengths);
            std::vector<std::uint64_t>().swap(folder.sizes);
            std::vector<FileIdentity>().swap(folder.identities);
            std::sort(
                folder.subfolders.begin(), folder.subfolders.end(),
                [](const ListedFolder* a, const ListedFolder* b) { return a->index < b->index; });
            path.emplace_back(&folder, 0);
        };
        enter(folders_.front());
        while (!path.empty()) {
            ListedFolder& folder = *path.back().first;
            const std::size_t next = path.back().second++;
            if (next < folder.subfolders.size()) {
                enter(*folder.subfolders[next]);
                continue;
            }
            files.LeaveFolder();
            path.pop_back();
        }
    }

  private:
    FileSystem& fs_;
    Operator& op_;
    const bool keepIdentities_;
    std::mutex mutex_;                  // folders_ and open_, and each folder's subfolders
    std::deque<ListedFolder> folders_;  // the top first; entries stay put as it grows
    std::unordered_map<const WalkLevel*, ListedFolder*> open_;
};

bool IsMissing(std::uint32_t code) {
    return code == kErrorFileNotFound || code == kErrorPathNotFound;
}

}  // namespace

std::string LevelFolderPath(const std::string& sourceFolder, const std::string& relativePath) {
    return JoinPath(sourceFolder, BelowFolder(relativePath, ""));
}

void SortInSplitOrder(FolderListing& listing) {
    SortFileEntries(listing.files);
    SortFolderNames(listing.folders);
}

WalkRules SplitWalkRules(ListingAlert alert) {
    WalkRules rules;
    rules.order = SortInSplitOrder;
    rules.withSizes = true;
    rules.namesFolderWithBackslash = alert == ListingAlert::kAsPlacing;
    return rules;
}

FolderChain::FolderChain(FileSystem& fs, Operator& op, const HeldFolder& top, LayoutStart start)
    : fs_(fs), op_(op), top_(top), finishesExisting_(start == LayoutStart::kContinue) {}

const HeldFolder& FolderChain::At(std::size_t depth) const {
    return depth == 0 ? top_ : held_[depth - 1].folder;
}

bool FolderChain::TrimTo(std::size_t depth) {
    while (held_.size() > depth) {
        Held& last = held_.back();
        if (last.like != nullptr && !fs_.FinishFolder(last.folder.Handle(), last.like->Handle())) {
            ReportLastError(
                op_, fs_,
                "Unable to set the mode and times of folder " + op_.ShownPath(last.folder.Path()));
            held_.pop_back();
            return false;
        }
        held_.pop_back();
    }
    return true;
}

FolderChain::Step FolderChain::Enter(const std::string& name, const FileIdentity& expected) {
    const HeldFolder& parent = Deepest();
    FileSystem::FolderHandle handle = fs_.OpenSubfolder(parent.Handle(), name, false);
    // A folder link that the walk went through when it listed the tree.
    if (handle == FileSystem::kInvalidFolderHandle &&
        fs_.GetLastError() == kErrorCantResolveFilename)
        handle = fs_.OpenSubfolder(parent.Handle(), name, true);
    if (handle == FileSystem::kInvalidFolderHandle) {
        ReportLastError(op_, fs_,
                        "Unable to enumerate folder " + op_.ShownPath(parent.PathOf(name)));
        return Step::kRefused;
    }
    HeldFolder held(fs_, handle, parent.PathOf(name));
    FileIdentity identity;
    if (!fs_.GetFolderIdentity(handle, identity)) {
        ReportLastError(op_, fs_, "Unable to enumerate folder " + op_.ShownPath(held.Path()));
        return Step::kRefused;
    }
    // Its files were listed in the folder the walk found here: another one's are not those.
    if (identity != expected) {
        op_.ShowAlert("Folder " + op_.ShownPath(held.Path()) + " changed while it was split.");
        return Step::kRefused;
    }
    held_.push_back({name, std::move(held), nullptr});
    return Step::kEntered;
}

FolderChain::Step FolderChain::EnterOrMake(const std::string& name, const HeldFolder* like,
                                           const FileIdentity& target, const std::string& shownAs) {
    const HeldFolder& parent = Deepest();
    const std::string path = parent.PathOf(name);
    FileSystem::FolderHandle handle = fs_.OpenSubfolder(parent.Handle(), name, false);
    // A stopped run may have left it before giving it its like's mode and times.
    const HeldFolder* made = finishesExisting_ ? like : nullptr;
    if (handle == FileSystem::kInvalidFolderHandle) {
        made = nullptr;
        const std::uint32_t code = fs_.GetLastError();
        if (code == kErrorCantResolveFilename) {
            // A link may lead anywhere: it is used only where the folder it holds open lies
            // within the target.
            // A layer that never follows one (host paths) keeps it out of the run alike.
            handle = fs_.OpenSubfolder(parent.Handle(), name, true);
            if (handle == FileSystem::kInvalidFolderHandle || !LiesWithin(fs_, handle, target)) {
                if (handle != FileSystem::kInvalidFolderHandle) fs_.CloseFolder(handle);
                op_.ShowAlert("Folder " + op_.ShownPath(shownAs) +
                              " leads out of the target folder.");
                return Step::kRefused;
            }
        } else if (code == kErrorDirectory) {
            op_.ShowAlert("File " + op_.ShownPath(path) + " exists and is not a folder.");
            return Step::kNotMade;
        } else if (IsMissing(code) &&
                   fs_.MakeSubfolder(
                       parent.Handle(), name,
                       like != nullptr ? like->Handle() : FileSystem::kInvalidFolderHandle)) {
            made = like;
            handle = fs_.OpenSubfolder(parent.Handle(), name, false);
        }
    }
    if (handle == FileSystem::kInvalidFolderHandle) {
        op_.ShowAlert("Unable to create folder " + op_.ShownPath(path) + ".");
        return Step::kNotMade;
    }
    held_.push_back({name, HeldFolder(fs_, handle, path), made});
    return Step::kEntered;
}

void SourceFiles::EnterFolder(const std::string& name, const FileIdentity& identity) {
    folderParents_.push_back(open_.empty() ? 0 : open_.back());
    open_.push_back(static_cast<std::uint32_t>(folders_.size()));
    folders_.push_back({{text_.size(), name.size()}, identity});
    text_ += name;
}

void SourceFiles::LeaveFolder() {
    if (!open_.empty()) open_.pop_back();
}

void SourceFiles::AddFolder(const std::string& relativePath, const std::vector<FileEntry>& files) {
    for (const FileEntry& file : files)
        Add(file.cFileName, RoundedSize(file, SplitBlockSize), &relativePath);
}

void SourceFiles::AddFile(std::string_view name, std::uint64_t roundedSize) {
    Add(name, roundedSize, nullptr);
}

void SourceFiles::Reserve(std::size_t count, std::size_t nameBytes) {
    sizes_.reserve(sizes_.size() + count);
    fileFolders_.reserve(fileFolders_.size() + count);
    if (keepIdentities_) identities_.reserve(identities_.size() + count);
    if (!keepNames_) return;
    files_.reserve(files_.size() + count);
    text_.reserve(text_.size() + nameBytes);
}

void SourceFiles::Add(std::string_view name, std::uint64_t size, const std::string* relativePath) {
    const std::uint32_t folder = open_.empty() ? 0 : open_.back();
    sizes_.push_back(size);
    total_ = AddCapped(total_, size);
    fileFolders_.push_back(folder);
    if (keepNames_) {
        files_.push_back({static_cast<std::uint32_t>(name.size()), text_.size()});
        text_ += name;
    }
    if (size > capacity_)
        tooLarge_.push_back(BelowFolder(
            relativePath != nullptr ? *relativePath : FolderPath(folder), std::string(name)));
}

std::string SourceFiles::FolderPath(std::uint32_t folder) const {
    // Appended in place: a path thousands of folders deep costs its length, not its square.
    std::string path;
    for (const Step& step : FolderSteps(folder)) {
        if (!path.empty()) path += '\\';
        path += step.name;
    }
    return path;
}

std::vector<SourceFiles::Step> SourceFiles::FolderSteps(std::uint32_t folder) const {
    std::vector<Step> steps;
    // The top is its own parent.
    for (std::uint32_t at = folder; at != 0; at = folderParents_[at])
        steps.push_back(
            {Text(folders_[at].name.offset, folders_[at].name.length), folders_[at].identity});
    return {steps.rbegin(), steps.rend()};
}

std::string SourceFiles::Name(std::size_t file) const {
    return Text(files_[file].nameOffset, files_[file].nameLength);
}

std::string SourceFiles::RelativePath(std::size_t file) const {
    return BelowFolder(FolderPath(fileFolders_[file]), Name(file));
}

bool CollectSourceFiles(FileSystem& fs, Operator& op, const HeldFolder& source,
                        const HeldFolder* target, SourceFiles& files, unsigned workers) {
    std::vector<const HeldFolder*> outside;
    if (target != nullptr && target->IsOpen()) outside.push_back(target);
    WalkRules rules = SplitWalkRules(ListingAlert::kAsScan);
    if (workers <= 1) {
        Collector collector(fs, op, files);
        return WalkTree(fs, op, source, nullptr, outside, rules, collector);
    }
    rules.workers = workers;
    return WithSharedOperator(op, workers, [&](Operator& shared) {
        // The collector's own alerts come from any thread too.
        SharedCollector collector(fs, shared, files.KeepsIdentities());
        if (!WalkTree(fs, shared, source, nullptr, outside, rules, collector)) return false;
        collector.Feed(files);
        return true;
    });
}

}  // namespace tessaline
