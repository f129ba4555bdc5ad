// Re-creating a folder tree under an empty target, every file a hard link to its source.
#include "copy/CopyTree.h"

#include <cstdint>
#include <deque>
#include <set>

#include "copy/SharedCopy.h"
#include "core/FolderPair.h"
#include "core/FolderWalk.h"
#include "core/HardLink.h"
#include "core/PathRules.h"
#include "core/SystemError.h"
#include "core/TreeWalk.h"
#include "core/WalkTrail.h"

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
// its source's mode and times once the walk leaves it. A continued run uses the copy that is
// there already, and keeps the links in it that are its own.
class Copier : public TreeVisitor {
  public:
    Copier(FileSystem& fs, Operator& op, WalkTrail& trail, HeldFolder& target, LayoutStart start)
        : fs_(fs), op_(op), trail_(trail), continues_(start == LayoutStart::kContinue) {
        targets_.push_back(std::move(target));
    }

    bool EnterFolder(const WalkLevel& level) override {
        if (level.depth > 0) {
            HeldFolder made;
            if (!MakeOrReach(level, made)) return false;
            targets_.push_back(std::move(made));
        }
        const HeldFolder& target = targets_.back();
        if (continues_) {
            if (!TakeLeftEntries(level, target)) return false;
        } else if (!RequireEmptyHeldFolder(fs_, op_, target)) {
            return false;
        }
        // A source link into the copy would copy the copy into itself.
        trail_.Enter(target);
        return true;
    }

    bool VisitFiles(const WalkLevel& level, const std::vector<FileEntry>& files) override {
        const HeldFolder& target = targets_.back();
        for (const FileEntry& file : files) {
            if (continues_ && IsLinkOf(fs_, left_, target.Handle(), file.cFileName,
                                       level.folder.Handle(), file.cFileName))
                continue;
            if (LinkFileIn(fs_, op_, target.Handle(), file.cFileName, level.folder.Handle(),
                           file.cFileName))
                continue;
            const std::uint32_t code = fs_.GetLastError();
            ReportSystemError(
                op_, fs_,
                "Unable to create hard link " + op_.ShownPath(target.PathOf(file.cFileName)) +
                    " for source file " + op_.ShownPath(level.folder.PathOf(file.cFileName)),
                code);
            return false;
        }
        return true;
    }

    bool LeaveFolder(const WalkLevel& level) override {
        trail_.Leave();
        if (level.depth == 0) return true;
        const HeldFolder& target = targets_.back();
        if (!fs_.FinishFolder(target.Handle(), level.folder.Handle())) {
            ReportLastError(
                op_, fs_,
                "Unable to set the mode and times of folder " + op_.ShownPath(target.Path()));
            return false;
        }
        targets_.pop_back();
        return true;
    }

  private:
    // The copy of the level's folder in its parent's copy: made, or in a continued run the
    // folder there already. False after the alert.
    bool MakeOrReach(const WalkLevel& level, HeldFolder& made) {
        const HeldFolder& parent = targets_.back();
        const std::string path = parent.PathOf(level.name);
        if (continues_) {
            const FileSystem::FolderHandle there =
                fs_.OpenSubfolder(parent.Handle(), level.name, false);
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
        if (!fs_.MakeSubfolder(parent.Handle(), level.name, level.folder.Handle())) {
            op_.ShowAlert("Unable to create folder " + op_.ShownPath(path) + ".");
            return false;
        }
        return OpenHeldSubfolder(fs_, op_, parent, level.name, false, made);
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
            !ListHeldFolder(fs_, op_, level.folder, false, source))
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
    WalkTrail& trail_;
    const bool continues_;
    std::deque<HeldFolder> targets_;  // references stay put as it grows
    LeftFiles left_;                  // of the level whose files come next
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
              LayoutStart start, unsigned workers) {
    if (workers > 1 && start == LayoutStart::kFresh)
        return CopyTreeShared(fs, op, source, target, workers);
    HeldFolder sourceTop;
    HeldFolder targetTop;
    if (!OpenTopFolder(fs, op, target, targetTop) || !OpenTopFolder(fs, op, source, sourceTop))
        return false;
    WalkTrail trail(fs);
    Copier copier(fs, op, trail, targetTop, start);
    return WalkTree(fs, op, sourceTop, trail, WalkRules{}, copier);
}

bool RunCopyCommand(FileSystem& fs, Operator& op, const std::string& sourceText,
                    const std::string& targetText, LayoutStart start, unsigned workers) {
    std::string source = sourceText;
    std::string target = targetText;
    NormalizeFolderPath(source);
    NormalizeFolderPath(target);
    if (!CheckFolderPair(fs, op, source, target)) return false;

    op.AppendLog("");
    op.AppendLog("Copying folder " + op.ShownPath(source) + " to " + op.ShownPath(target) + " ...");
    const bool copied = CopyTree(fs, op, source, target, start, workers);
    op.AppendLog(copied ? "Completed copying." : "Failed to copy.");
    return copied;
}

}  // namespace tessaline
