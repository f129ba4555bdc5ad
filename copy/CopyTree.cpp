// Re-creating a folder tree under an empty target, every file a hard link to its source.
#include "copy/CopyTree.h"

#include <cstdint>

#include "core/FolderPair.h"
#include "core/FolderWalk.h"
#include "core/HardLink.h"
#include "core/PathRules.h"
#include "core/SystemError.h"
#include "core/TargetPreparation.h"
#include "core/WalkTrail.h"

namespace tessaline {

namespace {

// Any entry counts here, whatever its attributes: only the two dot names are no content.
bool IsDotName(const std::string& name) { return name == "." || name == ".."; }

void ReportEnumerationFailure(Operator& op, FileSystem& fs, const std::string& folder,
                              std::uint32_t code) {
    ReportSystemError(op, fs, "Unable to enumerate folder " + op.ShownPath(folder), code);
}

bool CopyLevel(FileSystem& fs, Operator& op, WalkTrail& trail, const std::string& source,
               const std::string& target);

}  // namespace

bool RequireEmptyFolder(FileSystem& fs, Operator& op, const std::string& folder) {
    FolderEnumeration walk(fs, folder);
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

bool CopyTree(FileSystem& fs, Operator& op, const std::string& source, const std::string& target) {
    // The target's folders are on the trail too: a source link into the target would copy the
    // copy into itself.
    WalkTrail trail(fs);
    WalkTrail::Step sourceTop(trail, source);
    WalkTrail::Step targetTop(trail, target);
    return CopyLevel(fs, op, trail, source, target);
}

namespace {

bool CopyLevel(FileSystem& fs, Operator& op, WalkTrail& trail, const std::string& source,
               const std::string& target) {
    if (!RequireEmptyFolder(fs, op, target)) return false;

    // The listing is complete and its handle closed before anything is made, so the recursion
    // below never holds an enumeration open.
    FolderListing listing;
    if (!ListFolder(fs, op, source, listing)) return false;

    const FolderPrefix sourceFolder(source);
    const FolderPrefix targetFolder(target);
    for (const FileEntry& file : listing.files) {
        const std::string sourcePath = sourceFolder.Join(file.cFileName);
        const std::string targetPath = targetFolder.Join(file.cFileName);
        if (!LinkFile(fs, op, targetPath, sourcePath)) {
            const std::uint32_t code = fs.GetLastError();
            ReportSystemError(op, fs,
                              "Unable to create hard link " + op.ShownPath(targetPath) +
                                  " for source file " + op.ShownPath(sourcePath),
                              code);
            return false;
        }
    }

    for (const FileEntry& folder : listing.folders) {
        const std::string sourcePath = sourceFolder.Join(folder.cFileName);
        const std::string targetPath = targetFolder.Join(folder.cFileName);
        if (!trail.MayEnter(op, sourcePath, folder)) return false;
        if (!CreateSubfolder(fs, op, targetPath)) return false;
        WalkTrail::Step sourceStep(trail, sourcePath);
        WalkTrail::Step targetStep(trail, targetPath);
        if (!CopyLevel(fs, op, trail, sourcePath, targetPath)) return false;
    }
    return true;
}

}  // namespace

bool RunCopyCommand(FileSystem& fs, Operator& op, const std::string& sourceText,
                    const std::string& targetText) {
    std::string source = sourceText;
    std::string target = targetText;
    NormalizeFolderPath(source);
    NormalizeFolderPath(target);
    if (!CheckFolderPair(fs, op, source, target)) return false;

    op.AppendLog("");
    op.AppendLog("Copying folder " + op.ShownPath(source) + " to " + op.ShownPath(target) + " ...");
    const bool copied = CopyTree(fs, op, source, target);
    op.AppendLog(copied ? "Completed copying." : "Failed to copy.");
    return copied;
}

}  // namespace tessaline
