// The walk of a Split run, and the files it meets kept for a plan or for first-fit.
#include "split/SplitWalk.h"

#include <utility>

#include "core/FolderPair.h"
#include "core/Multibyte.h"
#include "core/SystemError.h"
#include "split/DiskOrder.h"
#include "split/SplitRules.h"

namespace tessaline {

namespace {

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
        for (const FileEntry& file : files) {
            FileIdentity identity;
            if (!fs_.GetEntryIdentity(level.Folder().Handle(), file.cFileName, identity)) {
                ReportLastError(
                    op_, fs_,
                    "Unable to read file " + op_.ShownPath(level.Folder().PathOf(file.cFileName)));
                return false;
            }
            files_.AddIdentity(identity);
        }
        return true;
    }

  private:
    FileSystem& fs_;
    Operator& op_;
    SourceFiles& files_;
};

bool IsMissing(std::uint32_t code) {
    return code == kErrorFileNotFound || code == kErrorPathNotFound;
}

}  // namespace

std::string BelowFolder(const std::string& relativePath, const std::string& name) {
    return relativePath.empty() ? name : relativePath + "\\" + name;
}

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
    if (files.empty()) return;
    const std::uint32_t folder = open_.empty() ? 0 : open_.back();
    for (const FileEntry& file : files) {
        const std::uint64_t size = RoundedSize(file, SplitBlockSize);
        sizes_.push_back(size);
        total_ = AddCapped(total_, size);
        fileFolders_.push_back(folder);
        if (keepNames_) {
            files_.push_back({static_cast<std::uint32_t>(file.cFileName.size()), text_.size()});
            text_ += file.cFileName;
        }
        if (size > capacity_) tooLarge_.push_back(BelowFolder(relativePath, file.cFileName));
    }
}

std::string SourceFiles::FolderPath(std::uint32_t folder) const {
    std::string path;
    for (const Step& step : FolderSteps(folder)) path = BelowFolder(path, step.name);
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

bool CollectSourceFiles(FileSystem& fs, Operator& op, const std::string& sourceFolder,
                        const std::string& targetFolder, SourceFiles& files) {
    HeldFolder source;
    HeldFolder target;
    if (!OpenTopFolder(fs, op, sourceFolder, source)) return false;
    if (!targetFolder.empty() && !OpenTopFolder(fs, op, targetFolder, target)) return false;
    std::vector<const HeldFolder*> outside;
    if (target.IsOpen()) outside.push_back(&target);
    Collector collector(fs, op, files);
    return WalkTree(fs, op, source, nullptr, outside, SplitWalkRules(ListingAlert::kAsScan),
                    collector);
}

}  // namespace tessaline
