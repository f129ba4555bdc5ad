// Telling a drive's root folder.
#include "cli/RootFolder.h"

#include "core/PathRules.h"

namespace tessaline::cli {

bool IsDriveRoot(FileSystem& fs, const std::string& folder) {
    if (!BeginsWithDriveRoot(folder)) return false;
    if (folder.size() == 3) return true;
    FileIdentity identity;
    FileIdentity root;
    return fs.GetFileIdentity(folder, identity) && fs.GetFileIdentity(folder.substr(0, 3), root) &&
           identity == root;
}

}  // namespace tessaline::cli
