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

void RunCleanCommand(FileSystem& fs, Operator& op, const std::string& targetText,
                     const std::string& sourceText) {
    std::string target = targetText;
    NormalizeFolderPath(target);
    if (!IsValidFolderName(op, target)) return;
    std::string source = sourceText;
    NormalizeFolderPath(source);
    if (!CheckCleanAgainstSource(fs, op, source, target)) return;

    if (op.AskUser("Do you want to delete contents of folder " + target + " ?",
                   kAskCleanFolderFlags) != kIdOk)
        return;
    op.AppendLog("");
    op.AppendLog("Cleaning data from folder " + target + " ...");
    op.AppendLog(PurgeFolderContents(fs, op, target)
                     ? "Cleaned data from folder " + target + "."
                     : "Failed to clean data from folder " + target + ".");
}

}  // namespace tessaline
