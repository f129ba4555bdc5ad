// The walk of a Split run, and the files it meets kept for a plan or for first-fit.
#include "split/SplitWalk.h"

#include <utility>

#include "core/Multibyte.h"
#include "split/DiskOrder.h"
#include "split/SplitRules.h"

namespace tessaline {

namespace {

class Collector : public SplitLevelVisitor {
  public:
    explicit Collector(SourceFiles& files) : files_(files) {}
    bool VisitFiles(const std::string& relativePath, const FolderPrefix&,
                    const std::vector<FileEntry>& files) override {
        files_.AddFolder(relativePath, files);
        return true;
    }

  private:
    SourceFiles& files_;
};

}  // namespace

std::string BelowFolder(const std::string& relativePath, const std::string& name) {
    return relativePath.empty() ? name : relativePath + "\\" + name;
}

std::string LevelFolderPath(const std::string& sourceFolder, const std::string& relativePath) {
    return JoinPath(sourceFolder, BelowFolder(relativePath, ""));
}

bool WalkInSplitOrder(FileSystem& fs, Operator& op, WalkTrail& trail,
                      const std::string& sourceFolder, const std::string& relativePath,
                      ListingAlert alert, SplitLevelVisitor& visitor) {
    const std::string folderPath = LevelFolderPath(sourceFolder, relativePath);
    const std::string listed = alert == ListingAlert::kAsPlacing ? folderPath
                               : relativePath.empty()            ? sourceFolder
                                                      : JoinPath(sourceFolder, relativePath);
    FolderListing listing;
    if (!ListFolder(fs, op, listed, listing)) return false;
    SortFileEntries(listing.files);
    SortFolderNames(listing.folders);
    const FolderPrefix sourcePrefix(folderPath);
    if (!visitor.VisitFiles(relativePath, sourcePrefix, listing.files)) return false;

    // Only the subfolders are needed from here on; the file entries go before the walk descends.
    std::vector<FileEntry>().swap(listing.files);
    const std::vector<FileEntry> folders = std::move(listing.folders);
    for (const FileEntry& subfolder : folders) {
        const std::string& name = subfolder.cFileName;
        const std::string childPath = BelowFolder(relativePath, name);
        const std::string sourcePath = sourcePrefix.Join(name);
        if (!trail.MayEnter(op, sourcePath, subfolder)) return false;
        WalkTrail::Step step(trail, sourcePath);
        if (!WalkInSplitOrder(fs, op, trail, sourceFolder, childPath, alert, visitor)) return false;
    }
    return true;
}

void EnterSplitTrail(WalkTrail& trail, const std::string& sourceFolder,
                     const std::string& targetFolder, const std::string& relativePath) {
    if (!targetFolder.empty()) trail.Enter(targetFolder);
    std::string folder = sourceFolder;
    trail.Enter(folder);
    if (relativePath.empty()) return;
    for (const std::string& name : SplitAtCharacter(relativePath, '\\')) {
        folder = JoinPath(folder, name);
        trail.Enter(folder);
    }
}

void SourceFiles::AddFolder(const std::string& relativePath, const std::vector<FileEntry>& files) {
    if (files.empty()) return;
    const auto folder = static_cast<std::uint32_t>(folders_.size());
    if (keepNames_) {
        folders_.push_back({text_.size(), relativePath.size()});
        text_ += relativePath;
    }
    for (const FileEntry& file : files) {
        const std::uint64_t size = RoundedSize(file, SplitBlockSize);
        sizes_.push_back(size);
        total_ = AddCapped(total_, size);
        if (keepNames_) {
            files_.push_back(
                {folder, static_cast<std::uint32_t>(file.cFileName.size()), text_.size()});
            text_ += file.cFileName;
        }
        if (size > capacity_) tooLarge_.push_back(BelowFolder(relativePath, file.cFileName));
    }
}

std::uint32_t SourceFiles::FolderOf(std::size_t file) const { return files_[file].folder; }

std::string SourceFiles::FolderPath(std::uint32_t folder) const {
    return Text(folders_[folder].offset, folders_[folder].length);
}

std::string SourceFiles::Name(std::size_t file) const {
    return Text(files_[file].nameOffset, files_[file].nameLength);
}

std::string SourceFiles::RelativePath(std::size_t file) const {
    return BelowFolder(FolderPath(files_[file].folder), Name(file));
}

bool CollectSourceFiles(FileSystem& fs, Operator& op, const std::string& sourceFolder,
                        const std::string& targetFolder, SourceFiles& files) {
    WalkTrail trail(fs);
    EnterSplitTrail(trail, sourceFolder, targetFolder, "");
    Collector collector(files);
    return WalkInSplitOrder(fs, op, trail, sourceFolder, "", ListingAlert::kAsScan, collector);
}

}  // namespace tessaline
