// The Clean Target command, from the typed folder text to its last log line.
#include "clean/CleanTarget.h"

#include "clean/FolderPurge.h"
#include "core/FolderPair.h"
#include "core/PathRules.h"
#include "core/SystemError.h"
#include "core/TargetPreparation.h"

namespace tessaline {

bool CheckCleanAgainstSource(FileSystem& fs, Operator& op, const std::string& source,
                             const HeldFolder& target) {
    if (!BeginsWithDriveRoot(source) || !FolderExists(fs, source)) return true;
    // The same nesting rule as the jobs' pair check, on the folders as the system resolves them,
    // so that a clean never deletes the files a Copy or Split links from, however they are
    // spelt. The source is only looked at: as the operator's path leads to it.
    const HeldFolder held(fs, fs.OpenFolder(source, true), source);
    return CheckHeldApart(fs, op, source, target.Path(), held, target, target.IsOpen());
}

bool IsDriveRoot(FileSystem& fs, const HeldFolder& folder) {
    const std::string& path = folder.Path();
    if (!BeginsWithDriveRoot(path)) return false;
    const std::string root = path.substr(0, 3);
    if (path.size() == 3) return true;
    std::string resolved;
    std::string resolvedRoot;
    if (fs.ResolvePath(path, resolved) && fs.ResolvePath(root, resolvedRoot) &&
        IsFolderWithin(resolved, resolvedRoot) && IsFolderWithin(resolvedRoot, resolved))
        return true;
    FileIdentity identity;
    const HeldFolder rootFolder(fs, fs.OpenFolder(root, true), root);
    FileIdentity rootIdentity;
    return rootFolder.IsOpen() && fs.GetFolderIdentity(folder.Handle(), identity) &&
           fs.GetFolderIdentity(rootFolder.Handle(), rootIdentity) && identity == rootIdentity;
}

bool HoldCleanTarget(FileSystem& fs, Operator& op, const std::string& target,
                     const CleanOptions& options, HeldFolder& held, std::uint32_t& openError) {
    if (!IsValidFolderName(op, target)) return false;
    held = HeldFolder(fs, fs.OpenFolder(target, false), target);
    openError = held.IsOpen() ? 0 : fs.GetLastError();
    if (openError == kErrorCantResolveFilename) {
        RefuseFolderLink(op, target);
        return false;
    }
    if (!held.IsOpen() && options.checksFirst) {
        ReportSystemError(op, fs, "Unable to enumerate folder " + op.ShownPath(target), openError);
        return false;
    }
    if (held.IsOpen() && options.refusesRoot && IsDriveRoot(fs, held)) {
        op.ShowAlert("Cannot clean the root folder " + op.ShownPath(target) +
                     ": name a folder inside it.");
        return false;
    }
    return true;
}

bool RunCleanCommand(FileSystem& fs, Operator& op, const std::string& targetText,
                     const std::string& sourceText, const CleanOptions& options) {
    std::string target = targetText;
    NormalizeFolderPath(target);
    // Held before anything is asked: the question is about this folder, and the purge works in it.
    HeldFolder held;
    std::uint32_t openError = 0;
    if (!HoldCleanTarget(fs, op, target, options, held, openError)) return false;
    const auto refuseUnopened = [&] {
        ReportSystemError(op, fs, "Unable to enumerate folder " + op.ShownPath(target), openError);
    };
    std::string source = sourceText;
    NormalizeFolderPath(source);
    if (!CheckCleanAgainstSource(fs, op, source, held)) return false;

    if (op.AskUser("Do you want to delete contents of folder " + op.ShownPath(target) + " ?",
                   kAskCleanFolderFlags) != kIdOk)
        return false;
    op.AppendLog("");
    op.AppendLog("Cleaning data from folder " + op.ShownPath(target) + " ...");
    bool cleaned = held.IsOpen();
    if (!cleaned)
        refuseUnopened();
    else
        cleaned = StillNamedBy(fs, op, held, false) &&
                  PurgeFolderContents(fs, op, held, options.purge, options.lastLinks);
    op.AppendLog(cleaned ? "Cleaned data from folder " + op.ShownPath(target) + "."
                         : "Failed to clean data from folder " + op.ShownPath(target) + ".");
    return cleaned;
}

}  // namespace tessaline
