// Telling a drive's root folder.
#include "cli/RootFolder.h"

#include "core/FolderPair.h"
#include "core/PathRules.h"

namespace tessaline::cli {

bool IsDriveRoot(FileSystem& fs, const std::string& folder) {
    if (!BeginsWithDriveRoot(folder)) return false;
    const std::string root = folder.substr(0, 3);
    if (folder.size() == 3) return true;
    // The folder as the system resolves it, every link followed as the purge would follow the
    // one it is given: a host layer reads a link's own identity, not its folder's.
    std::string resolved;
    std::string resolvedRoot;
    if (fs.ResolvePath(folder, resolved) && fs.ResolvePath(root, resolvedRoot) &&
        IsFolderWithin(resolved, resolvedRoot) && IsFolderWithin(resolvedRoot, resolved))
        return true;
    FileIdentity identity;
    FileIdentity rootIdentity;
    return fs.GetFileIdentity(folder, identity) && fs.GetFileIdentity(root, rootIdentity) &&
           identity == rootIdentity;
}

}  // namespace tessaline::cli
