// The changes of a run as they happen, with their paths.
#include "cli/ReportingFileSystem.h"

#include "core/FolderWalk.h"

namespace tessaline::cli {

// Each change goes to the inner file system first, and the listener hears of it only if it
// succeeded. Calls with a full path come straight here; calls relative to a folder handle pass
// through ToldIn, which builds the path from a table that OpenFolder and OpenSubfolder fill and
// CloseFolder trims. One mutex guards that table and the listener, but is not held during inner
// calls. It is not recursive, so a listener must not make changes through this same object.
bool ReportingFileSystem::Told(bool done, Change change, const std::string& path) {
    if (!done) return done;
    const std::lock_guard<std::mutex> lock(mutex_);
    listener_(change, path);
    return done;
}

bool ReportingFileSystem::ToldIn(bool done, Change change, FolderHandle folder,
                                 const std::string& name) {
    // A failed call skips the path lookup. PathIn has released the mutex by the time Told takes
    // it; holding it across both would deadlock.
    return done && Told(done, change, PathIn(folder, name));
}

std::string ReportingFileSystem::PathIn(FolderHandle folder, const std::string& name) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = paths_.find(folder);
    // A handle missing from the table yields the bare name instead of an error. The result is a
    // new string, so it stays valid when another thread changes the table.
    return found != paths_.end() ? JoinPath(found->second, name) : name;
}

FileSystem::FolderHandle ReportingFileSystem::Held(FolderHandle handle, std::string path) {
    if (handle == kInvalidFolderHandle) return handle;
    const std::lock_guard<std::mutex> lock(mutex_);
    // Assignment rather than insertion: a handle value that comes round again takes its new path.
    paths_[handle] = std::move(path);
    return handle;
}

bool ReportingFileSystem::MakeDirectory(const std::string& path) {
    return Told(Inner().MakeDirectory(path), Change::kFolderMade, path);
}

bool ReportingFileSystem::DeleteFileA(const std::string& path) {
    return Told(Inner().DeleteFileA(path), Change::kFileDeleted, path);
}

bool ReportingFileSystem::RemoveDirectoryA(const std::string& path) {
    return Told(Inner().RemoveDirectoryA(path), Change::kFolderDeleted, path);
}

bool ReportingFileSystem::CreateHardLinkA(const std::string& newLink, const std::string& existing) {
    // The path told is that of the new link, not of the file it points to.
    return Told(Inner().CreateHardLinkA(newLink, existing), Change::kLinked, newLink);
}

FileSystem::FolderHandle ReportingFileSystem::OpenFolder(const std::string& path, bool followLink) {
    return Held(Inner().OpenFolder(path, followLink), path);
}

FileSystem::FolderHandle ReportingFileSystem::OpenSubfolder(FolderHandle folder,
                                                            const std::string& name,
                                                            bool followLink) {
    const FolderHandle handle = Inner().OpenSubfolder(folder, name, followLink);
    // The path builds on the parent's entry, so the parent must still be open here for the full
    // path to be known.
    return handle == kInvalidFolderHandle ? handle : Held(handle, PathIn(folder, name));
}

void ReportingFileSystem::CloseFolder(FolderHandle folder) {
    {
        // The entry goes before the handle is closed: once closed, its value may be given to
        // another thread's folder, and a later erase would drop that folder's path.
        const std::lock_guard<std::mutex> lock(mutex_);
        paths_.erase(folder);
    }
    Inner().CloseFolder(folder);
}

bool ReportingFileSystem::MakeSubfolder(FolderHandle folder, const std::string& name,
                                        FolderHandle like) {
    return ToldIn(Inner().MakeSubfolder(folder, name, like), Change::kFolderMade, folder, name);
}

bool ReportingFileSystem::CreateHardLinkIn(FolderHandle folder, const std::string& name,
                                           FolderHandle existingFolder,
                                           const std::string& existingName) {
    return ToldIn(Inner().CreateHardLinkIn(folder, name, existingFolder, existingName),
                  Change::kLinked, folder, name);
}

bool ReportingFileSystem::DeleteFileIn(FolderHandle folder, const std::string& name) {
    return ToldIn(Inner().DeleteFileIn(folder, name), Change::kFileDeleted, folder, name);
}

bool ReportingFileSystem::RemoveSubfolder(FolderHandle folder, const std::string& name) {
    return ToldIn(Inner().RemoveSubfolder(folder, name), Change::kFolderDeleted, folder, name);
}

}  // namespace tessaline::cli
