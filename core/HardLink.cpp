// Making one hard link through the platform's call, when the platform has one.
#include "core/HardLink.h"

namespace tessaline {

namespace {

bool HardLinksThere(FileSystem& fs, Operator& op) {
    if (fs.FindCreateHardLinkA()) return true;
    op.ShowAlert("This version of Windows does not expose CreateHardlink function in KERNEL32.");
    return false;
}

}  // namespace

bool LinkFile(FileSystem& fs, Operator& op, const std::string& newLink,
              const std::string& existing) {
    return HardLinksThere(fs, op) && fs.CreateHardLinkA(newLink, existing);
}

bool LinkFileIn(FileSystem& fs, Operator& op, FileSystem::FolderHandle folder,
                const std::string& name, FileSystem::FolderHandle existingFolder,
                const std::string& existingName) {
    return HardLinksThere(fs, op) &&
           fs.CreateHardLinkIn(folder, name, existingFolder, existingName);
}

}  // namespace tessaline
