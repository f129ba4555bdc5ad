// Making sure that a target folder exists, asking the operator first where that is wanted.
#include "core/TargetPreparation.h"

#include "core/Multibyte.h"

namespace tessaline {

bool FolderExists(FileSystem& fs, const std::string& path) {
    std::uint32_t attributes = fs.GetFileAttributesA(path);
    return attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory) != 0;
}

bool PrepareTargetFolder(FileSystem& fs, Operator& op, const std::string& path,
                         bool createWithoutAsking) {
    std::uint32_t attributes = fs.GetFileAttributesA(path);
    if (attributes == kInvalidFileAttributes) {
        if (createWithoutAsking) {
            // Such a folder's parent is nearly always there: made alone it costs one call, where
            // the walk below looks at every folder above it, which on a deep tree is the whole
            // cost. The walk, and its alert for the first prefix it cannot make, follow only
            // where the parent is missing.
            // Named as the walk names its prefixes, without a closing backslash.
            std::string folder = path;
            if (EndsWithCharacter(folder, '\\')) folder.pop_back();
            if (fs.MakeDirectory(folder)) return true;
            if (fs.GetLastError() == kErrorPathNotFound) return CreateFolderPath(fs, op, path);
            op.ShowAlert("Unable to create folder " + op.ShownPath(folder) + ".");
            return false;
        }
        if (op.AskUser(
                "Folder " + op.ShownPath(path) + " does not exist.\r\nDo you want to create it?",
                kAskCreateFolderFlags) != kIdYes)
            return false;
        return CreateFolderPath(fs, op, path);
    }
    if ((attributes & kFileAttributeDirectory) != 0) return true;
    op.ShowAlert("File " + op.ShownPath(path) + " exists and is not a folder.");
    return false;
}

bool CreateFolderPath(FileSystem& fs, Operator& op, const std::string& path) {
    std::string prefix;
    for (const std::string& component : SplitAtCharacter(path, '\\')) {
        if (component.empty()) continue;
        if (!prefix.empty()) prefix.push_back('\\');
        prefix += component;
        if (FolderExists(fs, prefix)) continue;
        if (!fs.MakeDirectory(prefix)) {
            op.ShowAlert("Unable to create folder " + op.ShownPath(prefix) + ".");
            return false;
        }
    }
    return true;
}

bool CreateSubfolder(FileSystem& fs, Operator& op, const std::string& path) {
    if (FolderExists(fs, path)) return true;
    if (fs.MakeDirectory(path)) return true;
    op.ShowAlert("Unable to create folder " + op.ShownPath(path) + ".");
    return false;
}

}  // namespace tessaline
