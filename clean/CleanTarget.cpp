// The Clean Target command, from the typed folder text to its last log line.
#include "clean/CleanTarget.h"

#include "clean/FolderPurge.h"
#include "core/FolderPair.h"
#include "core/PathRules.h"
#include "core/TargetPreparation.h"

namespace tessaline {

bool CheckCleanAgainstSource(FileSystem& fs, Operator& op, const std::string& source,
                             const std::string& target) {
    if (!BeginsWithDriveRoot(source) || !FolderExists(fs, source)) return true;
    // The same nesting rule as the jobs' pair check, on the folders as the system resolves them,
    // so that a clean never deletes the files a Copy or Split links from, however they are
    // spelt.
    return CheckFoldersApart(fs, op, source, target);
}

bool RunCleanCommand(FileSystem& fs, Operator& op, const std::string& targetText,
                     const std::string& sourceText, unsigned workers) {
    std::string target = targetText;
    NormalizeFolderPath(target);
    if (!IsValidFolderName(op, target)) return false;
    std::string source = sourceText;
    NormalizeFolderPath(source);
    if (!CheckCleanAgainstSource(fs, op, source, target)) return false;

    if (op.AskUser("Do you want to delete contents of folder " + op.ShownPath(target) + " ?",
                   kAskCleanFolderFlags) != kIdOk)
        return false;
    op.AppendLog("");
    op.AppendLog("Cleaning data from folder " + op.ShownPath(target) + " ...");
    const bool cleaned = PurgeFolderContents(fs, op, target, workers);
    op.AppendLog(cleaned ? "Cleaned data from folder " + op.ShownPath(target) + "."
                         : "Failed to clean data from folder " + op.ShownPath(target) + ".");
    return cleaned;
}

}  // namespace tessaline
