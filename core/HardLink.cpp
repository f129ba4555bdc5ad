// Making one hard link through the platform's call, when the platform has one.
#include "core/HardLink.h"

namespace tessaline {

namespace {

// Makes hard links by path or between open folders, and tells whether an entry found in a folder
// is already the wanted link. Both link calls ask first whether the platform has the call at all.
// ListLeftFiles fills the map of names that IsLinkOf looks in before it compares identities.
bool HardLinksThere(FileSystem& fs, Operator& op) {
    if (fs.FindCreateHardLinkA()) return true;
    op.ShowAlert("This version of Windows does not expose CreateHardlink function in KERNEL32.");
    return false;
}

}  // namespace

bool LinkFile(FileSystem& fs, Operator& op, const std::string& newLink,
              const std::string& existing) {
    // After the alert no link is tried; when the link itself fails, no alert is added here.
    return HardLinksThere(fs, op) && fs.CreateHardLinkA(newLink, existing);
}

bool LinkFileIn(FileSystem& fs, Operator& op, FileSystem::FolderHandle folder,
                const std::string& name, FileSystem::FolderHandle existingFolder,
                const std::string& existingName) {
    return HardLinksThere(fs, op) &&
           fs.CreateHardLinkIn(folder, name, existingFolder, existingName);
}

bool ListLeftFiles(FileSystem& fs, Operator& op, const HeldFolder& folder, LeftFiles& files,
                   const std::string& shownAs) {
    FolderListing listing;
    if (!ListHeldFolder(fs, op, folder, false, listing, shownAs)) return false;
    // Cleared only once the listing has succeeded, so a failure leaves the caller's map untouched.
    files.clear();
    // The pair builds its key first, so the name is read before the entry is moved from.
    for (FileEntry& entry : listing.files) files.emplace(entry.cFileName, std::move(entry));
    return true;
}

bool IsLinkOf(FileSystem& fs, const LeftFiles& files, FileSystem::FolderHandle folder,
              const std::string& name, FileSystem::FolderHandle existingFolder,
              const std::string& existingName) {
    const auto found = files.find(name);
    // A name that was not listed is refused without reading an identity.
    if (found == files.end()) return false;
    // Where identities follow links (Win32), a link to the source file would pass for it.
    if ((found->second.dwFileAttributes & kFileAttributeReparsePoint) != 0) return false;
    FileIdentity left;
    FileIdentity source;
    return fs.GetEntryIdentity(folder, name, left) &&
           fs.GetEntryIdentity(existingFolder, existingName, source) && left == source;
}

}  // namespace tessaline
