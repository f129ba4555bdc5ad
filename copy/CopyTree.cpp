// Re-creating a folder tree under an empty target, every file a hard link to its source.
#include "copy/CopyTree.h"

#include <cstdint>
#include <deque>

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
// its source's mode and times once the walk leaves it.
class Copier : public TreeVisitor {
  public:
    Copier(FileSystem& fs, Operator& op, WalkTrail& trail, HeldFolder& target)
        : fs_(fs), op_(op), trail_(trail) {
        targets_.push_back(std::move(target));
    }

    bool EnterFolder(const WalkLevel& level) override {
        if (level.depth > 0) {
            const HeldFolder& parent = targets_.back();
            if (!fs_.MakeSubfolder(parent.Handle(), level.name, level.folder.Handle())) {
                op_.ShowAlert("Unable to create folder " +
                              op_.ShownPath(parent.PathOf(level.name)) + ".");
                return false;
            }
            HeldFolder made;
            if (!OpenHeldSubfolder(fs_, op_, parent, level.name, false, made)) return false;
            targets_.push_back(std::move(made));
        }
        const HeldFolder& target = targets_.back();
        if (!RequireEmptyHeldFolder(fs_, op_, target)) return false;
        // A source link into the copy would copy the copy into itself.
        trail_.Enter(target);
        return true;
    }

    bool VisitFiles(const WalkLevel& level, const std::vector<FileEntry>& files) override {
        const HeldFolder& target = targets_.back();
        for (const FileEntry& file : files) {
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
    FileSystem& fs_;
    Operator& op_;
    WalkTrail& trail_;
    std::deque<HeldFolder> targets_;  // references stay put as it grows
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
              unsigned workers) {
    if (workers > 1) return CopyTreeShared(fs, op, source, target, workers);
    HeldFolder sourceTop;
    HeldFolder targetTop;
    if (!OpenTopFolder(fs, op, target, targetTop) || !OpenTopFolder(fs, op, source, sourceTop))
        return false;
    WalkTrail trail(fs);
    Copier copier(fs, op, trail, targetTop);
    return WalkTree(fs, op, sourceTop, trail, WalkRules{}, copier);
}

bool RunCopyCommand(FileSystem& fs, Operator& op, const std::string& sourceText,
                    const std::string& targetText, unsigned workers) {
    std::string source = sourceText;
    std::string target = targetText;
    NormalizeFolderPath(source);
    NormalizeFolderPath(target);
    if (!CheckFolderPair(fs, op, source, target)) return false;

    op.AppendLog("");
    op.AppendLog("Copying folder " + op.ShownPath(source) + " to " + op.ShownPath(target) + " ...");
    const bool copied = CopyTree(fs, op, source, target, workers);
    op.AppendLog(copied ? "Completed copying." : "Failed to copy.");
    return copied;
}

}  // namespace tessaline
