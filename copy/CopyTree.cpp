// Re-creating a folder tree under an empty target, every file a hard link to its source.
#include "copy/CopyTree.h"

#include <cstdint>
#include <set>

#include "core/FolderPair.h"
#include "core/FolderWalk.h"
#include "core/HardLink.h"
#include "core/PathRules.h"
#include "core/SharedOperator.h"
#include "core/SystemError.h"
#include "core/TreeWalk.h"

namespace tessaline {

namespace {

// Any entry counts here, whatever its attributes: only the two dot names are no content.
bool IsDotName(const std::string& name) { return name == "." || name == ".."; }

void ReportEnumerationFailure(Operator& op, FileSystem& fs, const std::string& folder,
                              std::uint32_t code) {
    ReportSystemError(op, fs, "Unable to enumerate folder " + op.ShownPath(folder), code);
}

// True when the enumeration finds nothing but "." and ".."; otherwise one alert naming folder.
bool RequireEmpty(FileSystem& fs, Operator& op, FolderEnumeration& walk,
                  const std::string& folder) {
    // Every folder but a drive root lists "." and "..", so an enumeration that finds nothing at
    // all is not taken as proof of emptiness.
    if (!walk.Started()) {
        ReportEnumerationFailure(op, fs, folder, walk.Error());
        return false;
    }
    do {
        if (!IsDotName(walk.Entry().cFileName)) {
            walk.Close();
            AlertDetail detail;
            detail.nextStep = "give --continue to finish a copy that stopped, or clean it first";
            op.ShowDetailedAlert("Folder " + op.ShownPath(folder) + " is not empty.", detail);
            return false;
        }
    } while (walk.Next());
    if (walk.Error() != kErrorNoMoreFiles) {
        std::uint32_t code = walk.Error();
        walk.Close();
        ReportEnumerationFailure(op, fs, folder, code);
        return false;
    }
    return true;
}

// Each source folder's copy is made, opened and checked empty as the walk enters it, and given
// its source's mode and times once everything below it is done. A continued run uses the copy
// that is there already, and keeps the links in it that are its own; it takes one thread.
class Copier : public TreeVisitor {
  public:
    Copier(FileSystem& fs, Operator& op, LayoutStart start)
        : fs_(fs), op_(op), continues_(start == LayoutStart::kContinue) {}

    bool EnterFolder(WalkLevel& level) override {
        if (level.Depth() > 0) {
            HeldFolder made;
            if (!MakeOrReach(level, made)) return false;
            // Paired, so that a source link into the copy cannot copy the copy into itself.
            level.Pair(std::move(made));
        }
        const HeldFolder& target = *level.Paired();
        if (continues_) return TakeLeftEntries(level, target);
        return RequireEmptyHeldFolder(fs_, op_, target);
    }

    bool VisitFiles(WalkLevel& level, const std::vector<FileEntry>& files) override {
        const HeldFolder& target = *level.Paired();
        const HeldFolder& source = level.Folder();
        for (const FileEntry& file : files) {
            if (level.Stopped()) return false;
            if (continues_ && IsLinkOf(fs_, left_, target.Handle(), file.cFileName, source.Handle(),
                                       file.cFileName))
                continue;
            if (LinkFileIn(fs_, op_, target.Handle(), file.cFileName, source.Handle(),
                           file.cFileName))
                continue;
            const std::uint32_t code = fs_.GetLastError();
            ReportSystemError(
                op_, fs_,
                "Unable to create hard link " + op_.ShownPath(target.PathOf(file.cFileName)) +
                    " for source file " + op_.ShownPath(source.PathOf(file.cFileName)),
                code);
            return false;
        }
        return true;
    }

    bool LeaveFolder(WalkLevel& level) override {
        if (level.Depth() == 0) return true;
        const HeldFolder& target = *level.Paired();
        if (fs_.FinishFolder(target.Handle(), level.Folder().Handle())) return true;
        ReportLastError(
            op_, fs_, "Unable to set the mode and times of folder " + op_.ShownPath(target.Path()));
        return false;
    }

  private:
    // The copy of the level's folder in its parent's copy: made, or in a continued run the
    // folder there already. False after the alert.
    bool MakeOrReach(const WalkLevel& level, HeldFolder& made) {
        const HeldFolder& parent = *level.Parent()->Paired();
        const std::string path = parent.PathOf(level.Name());
        if (continues_) {
            const FileSystem::FolderHandle there =
                fs_.OpenSubfolder(parent.Handle(), level.Name(), false);
            if (there != FileSystem::kInvalidFolderHandle) {
                made = HeldFolder(fs_, there, path);
                return OnParentsFileSystem(parent, made);
            }
            const std::uint32_t code = fs_.GetLastError();
            if (code != kErrorFileNotFound && code != kErrorPathNotFound) {
                // A file or a link in the folder's place: the name is taken, as for a fresh run.
                op_.ShowAlert("Unable to create folder " + op_.ShownPath(path) + ".");
                return false;
            }
        }
        if (!fs_.MakeSubfolder(parent.Handle(), level.Name(), level.Folder().Handle())) {
            op_.ShowAlert("Unable to create folder " + op_.ShownPath(path) + ".");
            return false;
        }
        return OpenHeldSubfolder(fs_, op_, parent, level.Name(), false, made);
    }

    // A folder that was there already, as the walk takes one of its source: a mount in its
    // place is not the job's to fill.
    bool OnParentsFileSystem(const HeldFolder& parent, const HeldFolder& folder) {
        FileIdentity above;
        FileIdentity identity;
        if (!fs_.GetFolderIdentity(parent.Handle(), above) ||
            !fs_.GetFolderIdentity(folder.Handle(), identity)) {
            ReportLastError(op_, fs_, "Unable to enumerate folder " + op_.ShownPath(folder.Path()));
            return false;
        }
        if (identity.volume == above.volume && identity.mount == above.mount) return true;
        op_.ShowAlert("Folder " + op_.ShownPath(folder.Path()) + " is on another file system.");
        return false;
    }

    // What a stopped run left in the level's copy: only names the source folder has; any
    // other entry makes the folder as not empty as a fresh run finds it.
    bool TakeLeftEntries(const WalkLevel& level, const HeldFolder& target) {
        FolderListing source;
        FolderListing there;
        if (!ListHeldFolder(fs_, op_, target, false, there) ||
            !ListHeldFolder(fs_, op_, level.Folder(), false, source))
            return false;
        std::set<std::string> names;
        for (const std::vector<FileEntry>* entries : {&source.files, &source.folders})
            for (const FileEntry& entry : *entries) names.insert(entry.cFileName);
        for (const std::vector<FileEntry>* entries : {&there.files, &there.folders}) {
            for (const FileEntry& entry : *entries) {
                if (names.count(entry.cFileName) != 0) continue;
                op_.ShowAlert("Folder " + op_.ShownPath(target.Path()) + " is not empty.");
                return false;
            }
        }
        left_.clear();
        for (FileEntry& entry : there.files) left_.emplace(entry.cFileName, std::move(entry));
        return true;
    }

    FileSystem& fs_;
    Operator& op_;
    const bool continues_;
    LeftFiles left_;  // of the level whose files come next
};

// Before a continued run makes anything: every entry of the target is one the copy makes, a
// folder for each source folder and the link of each source file, so that what the run finishes
// is the layout a copy makes. Target folders still missing are passed by.
class ContinueCheck : public TreeVisitor {
  public:
    ContinueCheck(FileSystem& fs, Operator& op) : fs_(fs), op_(op) {}

    bool EnterFolder(WalkLevel& level) override {
        if (level.Depth() > 0) {
            const HeldFolder* parent = level.Parent()->Paired();
            if (parent == nullptr) return true;
            const FileSystem::FolderHandle there =
                fs_.OpenSubfolder(parent->Handle(), level.Name(), false);
            if (there == FileSystem::kInvalidFolderHandle) {
                const std::uint32_t code = fs_.GetLastError();
                if (code == kErrorFileNotFound || code == kErrorPathNotFound) return true;
                return Refuse("Folder", parent->PathOf(level.Name()));
            }
            level.Pair(HeldFolder(fs_, there, parent->PathOf(level.Name())));
        }
        const HeldFolder* target = level.Paired();
        FolderListing source;
        FolderListing made;
        if (!ListHeldFolder(fs_, op_, level.Folder(), false, source) ||
            !ListHeldFolder(fs_, op_, *target, false, made))
            return false;
        std::set<std::string> folders;
        for (const FileEntry& folder : source.folders) folders.insert(folder.cFileName);
        for (const FileEntry& folder : made.folders)
            if (folders.count(folder.cFileName) == 0)
                return Refuse("Folder", target->PathOf(folder.cFileName));
        LeftFiles left;
        for (FileEntry& file : made.files) left.emplace(file.cFileName, std::move(file));
        std::set<std::string> files;
        for (const FileEntry& file : source.files) files.insert(file.cFileName);
        for (const auto& [name, entry] : left)
            if (files.count(name) == 0 ||
                !IsLinkOf(fs_, left, target->Handle(), name, level.Folder().Handle(), name))
                return Refuse("File", target->PathOf(name));
        return true;
    }

    bool VisitFiles(WalkLevel&, const std::vector<FileEntry>&) override { return true; }

  private:
    bool Refuse(const std::string& what, const std::string& path) {
        op_.ShowAlert(what + " " + op_.ShownPath(path) +
                      " is not what the copy being continued made there: verify it, or clean "
                      "and copy again.");
        return false;
    }

    FileSystem& fs_;
    Operator& op_;
};

}  // namespace

bool RequireEmptyFolder(FileSystem& fs, Operator& op, const std::string& folder) {
    FolderEnumeration walk(fs, folder);
    return RequireEmpty(fs, op, walk, folder);
}

bool RequireEmptyHeldFolder(FileSystem& fs, Operator& op, const HeldFolder& folder) {
    FolderEnumeration walk(fs, folder.Handle(), false);
    return RequireEmpty(fs, op, walk, folder.Path());
}

bool CopyTree(FileSystem& fs, Operator& op, const TopFolders& tops, LayoutStart start,
              unsigned workers) {
    const HeldFolder& sourceTop = tops.source;
    const HeldFolder& targetTop = tops.target;
    if (start == LayoutStart::kContinue) {
        ContinueCheck check(fs, op);
        if (!WalkTree(fs, op, sourceTop, &targetTop, {}, WalkRules{}, check)) return false;
    }
    WalkRules rules;
    rules.workers = start == LayoutStart::kFresh ? workers : 1;
    return WithSharedOperator(op, rules.workers, [&](Operator& jobOp) {
        Copier copier(fs, jobOp, start);
        return WalkTree(fs, jobOp, sourceTop, &targetTop, {}, rules, copier);
    });
}

bool RunCopyCommand(FileSystem& fs, Operator& op, const std::string& sourceText,
                    const std::string& targetText, LayoutStart start, unsigned workers,
                    const ClosingCheck& closingCheck) {
    std::string source = sourceText;
    std::string target = targetText;
    NormalizeFolderPath(source);
    NormalizeFolderPath(target);
    TopFolders tops;
    if (!CheckFolderPair(fs, op, source, target, tops)) return false;

    op.AppendLog("");
    op.AppendLog("Copying folder " + op.ShownPath(source) + " to " + op.ShownPath(target) + " ...");
    const bool copied =
        CopyTree(fs, op, tops, start, workers) && (!closingCheck || closingCheck(tops));
    op.AppendLog(copied ? "Completed copying." : "Failed to copy.");
    return copied;
}

}  // namespace tessaline
