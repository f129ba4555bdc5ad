// Emptying a folder depth first, one enumeration open at a time.
#include "clean/FolderPurge.h"

#include "core/FolderWalk.h"
#include "core/SystemError.h"

namespace tessaline {

namespace {

bool IsFolderLink(const FileEntry& entry) {
    return (entry.dwFileAttributes & kFileAttributeReparsePoint) != 0;
}

}  // namespace

bool PurgeFolderContents(FileSystem& fs, Operator& op, const std::string& folder) {
    // The listing is whole and its handle closed before the first deletion, so nothing is ever
    // deleted under an open enumeration and the recursion holds none open.
    FolderListing listing;
    if (!ListFolder(fs, op, folder, listing)) return false;

    const FolderPrefix prefix(folder);
    for (const FileEntry& file : listing.files) {
        const std::string path = prefix.Join(file.cFileName);
        if (!fs.DeleteFileA(path)) {
            ReportLastError(op, fs, "Unable to remove file " + op.ShownPath(path));
            return false;
        }
    }

    for (const FileEntry& sub : listing.folders) {
        const std::string path = prefix.Join(sub.cFileName);
        // A junction or folder symbolic link leads out of the tree: emptying it would delete
        // what it leads to. Only the link itself goes.
        if (!IsFolderLink(sub) && !PurgeFolderContents(fs, op, path)) return false;
        if (!fs.RemoveDirectoryA(path)) {
            ReportLastError(op, fs, "Unable to remove folder " + op.ShownPath(path));
            return false;
        }
    }
    return true;
}

}  // namespace tessaline
