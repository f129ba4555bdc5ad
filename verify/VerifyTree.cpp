// Comparing a target tree with its source by file identity.
#include "verify/VerifyTree.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/Counted.h"
#include "core/FolderPair.h"
#include "core/FolderWalk.h"
#include "core/PathRules.h"
#include "core/SystemError.h"
#include "core/TreeWalk.h"
#include "split/DiskOrder.h"
#include "split/SplitRules.h"

namespace tessaline {

namespace {

// Names in byte order, so that the report reads the same on every run and platform.
void SortByName(std::vector<FileEntry>& entries) {
    std::sort(entries.begin(), entries.end(),
              [](const FileEntry& a, const FileEntry& b) { return a.cFileName < b.cFileName; });
}

std::string JoinRelative(const std::string& relative, const std::string& name) {
    return relative.empty() ? name : relative + "\\" + name;
}

void SortListingByName(FolderListing& listing) {
    SortByName(listing.files);
    SortByName(listing.folders);
}

class Verification {
  public:
    Verification(FileSystem& fs, Operator& op, const std::string& source, Layout layout,
                 const VerifyRules& rules)
        : fs_(fs),
          op_(op),
          source_(source),
          layout_(layout),
          diskCapacity_(rules.diskCapacity),
          emptyFolders_(rules.emptyFolders) {}

    // The files of the tree below top, which stand for the source's at the same paths: the
    // target of a copy, or one disk folder of a split.
    bool CheckTarget(const HeldFolder& top, const std::vector<const HeldFolder*>& outside);
    // Every source file that no target file was a link of, and for a copy every source folder
    // the target lacks; then the target's folders that no source folder stands for.
    bool FindMissing(const HeldFolder& top, const std::vector<const HeldFolder*>& outside);

    void Differs(const std::string& what, const std::string& path) {
        ++differences_;
        op_.AppendLog(what + op_.ShownPath(path));
    }
    std::uint64_t Differences() const { return differences_; }
    std::uint64_t SourceFiles() const { return sourceFiles_; }

  private:
    // Each file of a tree in name order, then each subfolder.
    class FileVisit : public TreeVisitor {
      public:
        FileVisit(Verification& verification, bool target)
            : verification_(verification), target_(target) {}
        bool EnterFolder(WalkLevel& level) override {
            if (level.Depth() > 0) verification_.MeetFolder(level, target_);
            if (target_) {
                // The source folder at the same place, held beside it: the source's files are
                // read by name in it, never by a path of names joined again.
                sources_.resize(level.Depth());
                HeldFolder source;
                if (!verification_.OpenSourceFolder(level.Depth() == 0 ? nullptr : &sources_.back(),
                                                    level.Name(), source))
                    return false;
                sources_.push_back(std::move(source));
            }
            holds_.resize(level.Depth());
            if (level.Depth() > 0) holds_.back() = true;
            holds_.push_back(false);
            return true;
        }
        bool LeaveFolder(WalkLevel& level) override {
            if (!target_ && level.Depth() > 0 && !holds_[level.Depth()])
                verification_.MeetEmptySource(level);
            return true;
        }
        bool VisitFiles(WalkLevel& level, const std::vector<FileEntry>& files) override {
            if (!files.empty()) holds_.back() = true;
            for (const FileEntry& file : files) {
                const std::string relative = JoinRelative(level.Relative(), file.cFileName);
                if (!target_) {
                    verification_.CountSource(level.Folder().PathOf(file.cFileName), relative);
                } else if (!verification_.CheckFile(level.Folder(), sources_.back(), file,
                                                    relative)) {
                    return false;
                }
            }
            return true;
        }

      private:
        Verification& verification_;
        bool target_;
        std::vector<bool> holds_;          // whether each folder down to the level holds anything
        std::vector<HeldFolder> sources_;  // down to the level; closed where the source has none
    };

    // The source's top (no parent), or the folder name in the source folder parent; closed, and
    // true, where the source has no such folder.
    bool OpenSourceFolder(const HeldFolder* parent, const std::string& name, HeldFolder& folder) {
        if (parent != nullptr && !parent->IsOpen()) return true;
        const std::string path = parent == nullptr ? source_ : parent->PathOf(name);
        const FileSystem::FolderHandle handle =
            parent == nullptr ? fs_.OpenFolder(source_)
                              : fs_.OpenSubfolder(parent->Handle(), name, true);
        if (handle != FileSystem::kInvalidFolderHandle) {
            folder = HeldFolder(fs_, handle, path);
            return true;
        }
        const std::uint32_t code = fs_.GetLastError();
        if (code == kErrorFileNotFound || code == kErrorPathNotFound || code == kErrorDirectory ||
            code == kErrorCantResolveFilename)
            return true;
        ReportSystemError(op_, fs_, "Unable to enumerate folder " + op_.ShownPath(path), code);
        return false;
    }

    // A split leaves out a source folder that holds nothing, unless it was asked to make it.
    void MeetEmptySource(const WalkLevel& level) {
        if (layout_ == Layout::kSplit && emptyFolders_ &&
            targetFolders_.count(level.Relative()) == 0)
            Differs("Missing folder: ", level.Folder().Path());
    }

    void MeetFolder(const WalkLevel& level, bool target) {
        if (target) {
            targetFolders_.emplace(level.Relative(), level.Folder().Path());
        } else {
            sourceFolders_.insert(level.Relative());
            if (layout_ == Layout::kCopy && targetFolders_.count(level.Relative()) == 0)
                Differs("Missing folder: ", level.Folder().Path());
        }
    }
    void CountSource(const std::string& path, const std::string& relative) {
        ++sourceFiles_;
        if (placed_.count(relative) == 0) Differs("Missing: ", path);
    }
    bool CheckFile(const HeldFolder& folder, const HeldFolder& sourceFolder, const FileEntry& file,
                   const std::string& relative);
    bool Walk(const HeldFolder& top, const std::vector<const HeldFolder*>& outside, bool target) {
        WalkRules rules;
        rules.order = SortListingByName;
        rules.withSizes = target && diskCapacity_ != 0;
        FileVisit visit(*this, target);
        return WalkTree(fs_, op_, top, nullptr, outside, rules, visit);
    }

    FileSystem& fs_;
    Operator& op_;
    std::string source_;
    Layout layout_;
    std::uint64_t diskCapacity_;
    bool emptyFolders_;
    // Source-relative paths met below the target: true once a link of the source was met.
    std::unordered_map<std::string, bool> placed_;
    // The folders below the target (below each disk), by relative path, with the first path met.
    std::map<std::string, std::string> targetFolders_;
    std::set<std::string> sourceFolders_;
    std::uint64_t diskFiles_ = 0;  // of the disk being checked
    std::uint64_t diskBytes_ = 0;
    std::uint64_t differences_ = 0;
    std::uint64_t sourceFiles_ = 0;
};

bool Verification::CheckFile(const HeldFolder& folder, const HeldFolder& sourceFolder,
                             const FileEntry& file, const std::string& relative) {
    const std::string& name = file.cFileName;
    ++diskFiles_;
    diskBytes_ += RoundedSize(file, SplitBlockSize);
    const std::string targetPath = folder.PathOf(name);
    FileIdentity linkIdentity;
    FileIdentity sourceIdentity;
    if (!fs_.GetEntryIdentity(folder.Handle(), name, linkIdentity)) {
        ReportLastError(op_, fs_, "Unable to read file " + op_.ShownPath(targetPath));
        return false;
    }
    if (!sourceFolder.IsOpen()) {
        Differs("Extra: ", targetPath);
        return true;
    }
    // By identity alone, never by attributes: those of a symbolic link are its target's.
    const std::string sourcePath = sourceFolder.PathOf(name);
    if (!fs_.GetEntryIdentity(sourceFolder.Handle(), name, sourceIdentity)) {
        const std::uint32_t code = fs_.GetLastError();
        if (code != kErrorFileNotFound && code != kErrorPathNotFound) {
            ReportSystemError(op_, fs_, "Unable to read file " + op_.ShownPath(sourcePath), code);
            return false;
        }
        Differs("Extra: ", targetPath);
        return true;
    }
    // A source with a copy in the target is reported for the copy, not as missing too.
    if (linkIdentity != sourceIdentity) {
        Differs("Not a hard link of its source: ", targetPath);
        placed_.emplace(relative, false);
    } else if (bool& linked = placed_[relative]; linked) {
        Differs("Linked twice: ", targetPath);
    } else {
        linked = true;
    }
    return true;
}

bool Verification::CheckTarget(const HeldFolder& top,
                               const std::vector<const HeldFolder*>& outside) {
    diskFiles_ = 0;
    diskBytes_ = 0;
    if (!Walk(top, outside, true)) return false;
    if (layout_ == Layout::kSplit && diskFiles_ == 0) Differs("Empty disk folder: ", top.Path());
    if (layout_ == Layout::kSplit && diskCapacity_ != 0 && diskBytes_ > diskCapacity_)
        Differs("Over the disk size: ", top.Path());
    return true;
}

bool Verification::FindMissing(const HeldFolder& top,
                               const std::vector<const HeldFolder*>& outside) {
    if (!Walk(top, outside, false)) return false;
    for (const auto& [relative, path] : targetFolders_)
        if (sourceFolders_.count(relative) == 0) Differs("Extra folder: ", path);
    return true;
}

}  // namespace

bool DetectLayout(FileSystem& fs, Operator& op, const std::string& source,
                  const std::string& target, Layout& layout) {
    layout = Layout::kCopy;
    FolderListing top;
    if (!ListFolder(fs, op, target, top)) return false;
    if (std::none_of(top.folders.begin(), top.folders.end(),
                     [](const FileEntry& folder) { return IsDiskFolderName(folder.cFileName); }))
        return true;
    FolderListing sourceTop;
    if (!ListFolder(fs, op, source, sourceTop)) return false;
    std::set<std::string> sourceNames;
    for (const std::vector<FileEntry>* entries : {&sourceTop.files, &sourceTop.folders})
        for (const FileEntry& entry : *entries) sourceNames.insert(entry.cFileName);
    for (const FileEntry& folder : top.folders)
        if (IsDiskFolderName(folder.cFileName) && sourceNames.count(folder.cFileName) == 0)
            layout = Layout::kSplit;
    return true;
}

bool RunVerifyCommand(FileSystem& fs, Operator& op, const std::string& sourceText,
                      const std::string& targetText, const VerifyRules& rules) {
    std::string source = sourceText;
    std::string target = targetText;
    NormalizeFolderPath(source);
    NormalizeFolderPath(target);
    if (!CheckExistingFolders(fs, op, source, target)) return false;

    op.AppendLog("");
    op.AppendLog("Verifying folder " + op.ShownPath(target) + " against source folder " +
                 op.ShownPath(source) + " ...");
    Layout layout = rules.layout;
    if (!rules.layoutGiven && !DetectLayout(fs, op, source, target, layout)) return false;
    op.AppendLog(layout == Layout::kCopy ? "Laid out as a copy."
                                         : "Laid out as a split into disk folders.");

    Verification verification(fs, op, source, layout, rules);
    {
        HeldFolder top;
        if (!OpenTopFolder(fs, op, target, top)) return false;
        if (layout == Layout::kCopy) {
            if (!verification.CheckTarget(top, {})) return false;
        } else {
            FolderListing disks;
            if (!ListHeldFolder(fs, op, top, false, disks)) return false;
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
                if (!OpenHeldSubfolder(fs, op, top, disk.cFileName, false, held)) return false;
                if (!verification.CheckTarget(held, {&top})) return false;
            }
        }
    }
    {
        HeldFolder top;
        if (!OpenTopFolder(fs, op, source, top)) return false;
        if (!verification.FindMissing(top, {})) return false;
    }

    const std::string files = Counted(verification.SourceFiles(), "source file");
    if (verification.Differences() == 0) {
        op.AppendLog("Verified " + files + ": every one is linked once, and nothing else.");
        return true;
    }
    const std::string differences = Counted(verification.Differences(), "difference");
    op.AppendLog("Verified " + files + ": " + differences + ".");
    op.ShowAlert("Folder " + op.ShownPath(target) + " does not match source folder " +
                 op.ShownPath(source) + ": " + differences + ".");
    return false;
}

}  // namespace tessaline
