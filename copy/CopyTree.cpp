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
            op.ShowAlert("Folder " + op.ShownPath(folder) + " is not empty.");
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
            if (!MakeOrReach(level, made)) return level.PassFolderBy();
            // Paired, so that a source link into the copy cannot copy the copy into itself.
            level.Pair(std::move(made));
        }
        const HeldFolder& target = *level.Paired();
        if (continues_ ? TakeLeftEntries(level, target) : RequireEmptyHeldFolder(fs_, op_, target))
            return true;
        return level.PassFolderBy();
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
            if (!level.PassBy()) return false;
        }
        return true;
    }

    bool LeaveFolder(WalkLevel& level) override {
        if (level.Depth() == 0) return true;
        const HeldFolder& target = *level.Paired();
        if (fs_.FinishFolder(target.Handle(), level.Folder().Handle())) return true;
        ReportLastError(
            op_, fs_, "Unable to set the mode and times of folder " + op_.ShownPath(target.Path()));
        return level.PassBy();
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

}  // namespace

bool RequireEmptyFolder(FileSystem& fs, Operator& op, const std::string& folder) {
    FolderEnumeration walk(fs, folder);
    return RequireEmpty(fs, op, walk, folder);
}

bool RequireEmptyHeldFolder(FileSystem& fs, Operator& op, const HeldFolder& folder) {
    FolderEnumeration walk(fs, folder.Handle(), false);
    return RequireEmpty(fs, op, walk, folder.Path());
}

bool CopyTree(FileSystem& fs, Operator& op, const std::string& source, const std::string& target,
              LayoutStart start, unsigned workers, const WalkChoices* choices) {
    HeldFolder sourceTop;
    HeldFolder targetTop;
    if (!OpenTopFolder(fs, op, target, targetTop) || !OpenTopFolder(fs, op, source, sourceTop))
        return false;
    WalkRules rules;
    rules.workers = start == LayoutStart::kFresh ? workers : 1;
    rules.choices = choices;
    return WithSharedOperator(op, rules.workers, [&](Operator& jobOp) {
        Copier copier(fs, jobOp, start);
        return WalkTree(fs, jobOp, sourceTop, &targetTop, {}, rules, copier);
    });
}

bool RunCopyCommand(FileSystem& fs, Operator& op, const std::string& sourceText,
                    const std::string& targetText, LayoutStart start, unsigned workers,
                    const WalkChoices* choices) {
    std::string source = sourceText;
    std::string target = targetText;
    NormalizeFolderPath(source);
    NormalizeFolderPath(target);
    if (!CheckFolderPair(fs, op, source, target)) return false;

    op.AppendLog("");
    op.AppendLog("Copying folder " + op.ShownPath(source) + " to " + op.ShownPath(target) + " ...");
    const bool copied = CopyTree(fs, op, source, target, start, workers, choices);
    op.AppendLog(copied ? "Completed copying." : "Failed to copy.");
    return copied;
}

}  // namespace tessaline
