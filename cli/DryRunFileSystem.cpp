// A dry run's file system: the changes pretended, the reads passed on.
#include "cli/DryRunFileSystem.h"

#include "core/FolderWalk.h"

namespace tessaline::cli {

namespace {

// ERROR_TOO_MANY_OPEN_FILES, for a handle behind that falls among this layer's own.
constexpr std::uint32_t kErrorTooManyOpenFiles = 4;

// This layer's handles have the top bit set; the layers behind count theirs from 1.
constexpr std::uintptr_t kOwnHandles = std::uintptr_t{1} << (8 * sizeof(std::uintptr_t) - 1);

// A drive root such as "C:\" has three characters and keeps its backslash; "C:\a\" becomes "C:\a",
// the form in which madePaths_ holds its keys.
std::string WithoutClosingBackslash(std::string path) {
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.rfind('\\');
    // A backslash at index 2 belongs to the drive root and stays: "C:\a" gives "C:\", while
    // "C:\a\b" gives "C:\a". For a search pattern "C:\a\*" the result is the folder searched.
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 2 ? 3 : slash);
}

}  // namespace

// Returns false so that a caller can set the error and leave in one statement. The code outranks
// the error of the layer behind until Succeed or Pass clears it.
bool DryRunFileSystem::Fail(std::uint32_t code) {
    ownError_ = code;
    return false;
}

bool DryRunFileSystem::Succeed() {
    ownError_ = 0;
    return true;
}

// Every call passed on through here first drops this layer's own error, so that GetLastError then
// reports what the layer behind met.
FileSystem& DryRunFileSystem::Pass() {
    ownError_ = 0;
    return inner_;
}

bool DryRunFileSystem::IsOwn(std::uintptr_t handle) const {
    // The invalid handle is ruled out first, so it is never taken for one of this layer's,
    // whatever its top bit is.
    return handle != kInvalidFolderHandle && (handle & kOwnHandles) != 0;
}

// A handle from behind with the top bit set could be mixed up with one given out here. It is
// closed again and the open fails; an invalid handle passes through with the error of the layer
// behind.
FileSystem::FolderHandle DryRunFileSystem::Taken(FolderHandle handle) {
    if (!IsOwn(handle)) return handle;
    inner_.CloseFolder(handle);
    Fail(kErrorTooManyOpenFiles);
    return kInvalidFolderHandle;
}

FileSystem::FolderHandle DryRunFileSystem::Hold(Made made) {
    // StartDots draws on the same counter, so a folder handle and a search handle of this layer
    // never have the same number.
    const FolderHandle handle = kOwnHandles | ++lastOwn_;
    heldMade_[handle] = made;
    Succeed();
    return handle;
}

// Names pretended in a made folder are kept under its number, so they outlast its handles and are
// found when it is opened again. Those in a folder of the layer behind are kept under the handle
// and go when CloseFolder is called on it. A folder without names yet gets an empty set.
DryRunFileSystem::Names& DryRunFileSystem::NamesIn(FolderHandle folder) {
    const auto made = heldMade_.find(folder);
    return made != heldMade_.end() ? namesInMade_[made->second] : namesInHeld_[folder];
}

// True when the name can be made in the folder. Names pretended earlier are looked at first, since
// the layer behind does not know them.
bool DryRunFileSystem::Free(FolderHandle folder, const std::string& name) {
    const Names& names = NamesIn(folder);
    if (names.folders.count(name) != 0 || names.files.count(name) != 0)
        return Fail(kErrorAlreadyExists);
    // A folder made here has nothing behind it, and its handle would mean nothing to the layer
    // behind.
    if (heldMade_.count(folder) != 0) return Succeed();
    FileIdentity identity;
    if (inner_.GetEntryIdentity(folder, name, identity)) return Fail(kErrorAlreadyExists);
    const std::uint32_t code = inner_.GetLastError();
    // Only these two codes show that the name is free. Any other failure, such as a denied access,
    // is handed on as the reason the name cannot be made.
    if (code == kErrorFileNotFound || code == kErrorPathNotFound) return Succeed();
    return Fail(code);
}

// A made folder is listed as "." and "..". The value in dots_ is the number of entries given so
// far: 1 here, 2 after the first FindNextFileA, and the call after that ends with
// kErrorNoMoreFiles.
FileSystem::FindHandle DryRunFileSystem::StartDots(FileEntry& entry) {
    const FindHandle handle = kOwnHandles | ++lastOwn_;
    dots_[handle] = 1;
    entry = FileEntry{};
    entry.dwFileAttributes = kFileAttributeDirectory;
    entry.cFileName = ".";
    Succeed();
    return handle;
}

FileSystem::FindHandle DryRunFileSystem::FindFirstFileA(const std::string& pattern,
                                                        FileEntry& entry) {
    if (madePaths_.count(ParentOf(pattern)) != 0) return StartDots(entry);
    const FindHandle handle = Pass().FindFirstFileA(pattern, entry);
    if (!IsOwn(handle)) return handle;
    inner_.FindClose(handle);
    Fail(kErrorTooManyOpenFiles);
    return kInvalidFindHandle;
}

bool DryRunFileSystem::FindNextFileA(FindHandle handle, FileEntry& entry) {
    const auto found = dots_.find(handle);
    if (found == dots_.end()) return Pass().FindNextFileA(handle, entry);
    if (found->second == 2) return Fail(kErrorNoMoreFiles);
    found->second = 2;
    // Just the name changes; the directory attribute is the one StartDots put in the entry, so the
    // caller passes the same entry on.
    entry.cFileName = "..";
    return Succeed();
}

void DryRunFileSystem::FindClose(FindHandle handle) {
    // Erasing tells whose handle it is: nothing erased means that the search belongs to the layer
    // behind.
    if (dots_.erase(handle) == 0) inner_.FindClose(handle);
}

std::uint32_t DryRunFileSystem::GetLastError() {
    return ownError_ != 0 ? ownError_ : inner_.GetLastError();
}

std::uint32_t DryRunFileSystem::GetFileAttributesA(const std::string& path) {
    if (madePaths_.count(WithoutClosingBackslash(path)) != 0) {
        Succeed();
        return kFileAttributeDirectory;
    }
    return Pass().GetFileAttributesA(path);
}

bool DryRunFileSystem::MakeDirectory(const std::string& path) {
    const std::string folder = WithoutClosingBackslash(path);
    if (madePaths_.count(folder) != 0 ||
        inner_.GetFileAttributesA(folder) != kInvalidFileAttributes)
        return Fail(kErrorAlreadyExists);
    const std::string parent = ParentOf(folder);
    if (madePaths_.count(parent) == 0 &&
        (inner_.GetFileAttributesA(parent) & kFileAttributeDirectory) == 0)
        return Fail(kErrorPathNotFound);
    // The number is the folder's key in namesInMade_ once it is opened, and the basis of its
    // identity. MakeSubfolder counts with the same counter, so no two made folders share one.
    madePaths_[folder] = ++lastMade_;
    return Succeed();
}

// Nothing is recorded, so later reads still find the file; the same holds for the other pretended
// removals.
bool DryRunFileSystem::DeleteFileA(const std::string&) { return Succeed(); }

bool DryRunFileSystem::RemoveDirectoryA(const std::string&) { return Succeed(); }

bool DryRunFileSystem::GetFileSystemName(const std::string& driveRoot, std::string& name) {
    return Pass().GetFileSystemName(driveRoot, name);
}

bool DryRunFileSystem::FindCreateHardLinkA() { return Pass().FindCreateHardLinkA(); }

bool DryRunFileSystem::CreateHardLinkA(const std::string& newLink, const std::string& existing) {
    // The source is checked before the new name, so when both are at fault the error is the
    // source's.
    if (inner_.GetFileAttributesA(existing) == kInvalidFileAttributes)
        return Fail(inner_.GetLastError());
    if (inner_.GetFileAttributesA(newLink) != kInvalidFileAttributes)
        return Fail(kErrorAlreadyExists);
    return Succeed();
}

bool DryRunFileSystem::FormatSystemMessage(std::uint32_t code, std::string& text) {
    // Called without Pass, so that putting an error into words does not clear the one GetLastError
    // still holds.
    return inner_.FormatSystemMessage(code, text);
}

bool DryRunFileSystem::ResolvePath(const std::string& path, std::string& resolved) {
    return Pass().ResolvePath(path, resolved);
}

bool DryRunFileSystem::GetFileIdentity(const std::string& path, FileIdentity& identity) {
    const auto made = madePaths_.find(WithoutClosingBackslash(path));
    if (made == madePaths_.end()) return Pass().GetFileIdentity(path, identity);
    // Built from the folder's number just as in GetFolderIdentity, so that a made folder has one
    // identity whether asked by path or by handle, and two made folders differ.
    identity = FileIdentity{0, kOwnHandles | made->second, 0};
    return Succeed();
}

FileSystem::FolderHandle DryRunFileSystem::OpenFolder(const std::string& path, bool followLink) {
    const auto made = madePaths_.find(WithoutClosingBackslash(path));
    // Each opening gets a handle of its own, but all of them lead to the same number and so to the
    // same names.
    if (made != madePaths_.end()) return Hold(made->second);
    return Taken(Pass().OpenFolder(path, followLink));
}

FileSystem::FolderHandle DryRunFileSystem::OpenSubfolder(FolderHandle folder,
                                                         const std::string& name, bool followLink) {
    // Made folders come first, then pretended links, which are no folders and fail with
    // kErrorDirectory. A name unknown in a made folder is not found; only in a folder of the layer
    // behind is the question passed on.
    const Names& names = NamesIn(folder);
    const auto made = names.folders.find(name);
    if (made != names.folders.end()) return Hold(made->second);
    if (names.files.count(name) != 0) {
        Fail(kErrorDirectory);
        return kInvalidFolderHandle;
    }
    if (heldMade_.count(folder) != 0) {
        Fail(kErrorFileNotFound);
        return kInvalidFolderHandle;
    }
    return Taken(Pass().OpenSubfolder(folder, name, followLink));
}

void DryRunFileSystem::CloseFolder(FolderHandle folder) {
    // Only the handle is forgotten; the names stay in namesInMade_ for the next opening.
    if (heldMade_.erase(folder) != 0) return;
    // The handle's number may come back for another folder.
    namesInHeld_.erase(folder);
    inner_.CloseFolder(folder);
}

FileSystem::FindHandle DryRunFileSystem::FindFirstInFolder(FolderHandle folder, bool withSizes,
                                                           FileEntry& entry) {
    if (heldMade_.count(folder) != 0) return StartDots(entry);
    const FindHandle handle = Pass().FindFirstInFolder(folder, withSizes, entry);
    if (!IsOwn(handle)) return handle;
    inner_.FindClose(handle);
    Fail(kErrorTooManyOpenFiles);
    return kInvalidFindHandle;
}

bool DryRunFileSystem::MakeSubfolder(FolderHandle folder, const std::string& name,
                                     FolderHandle like) {
    (void)like;
    if (!Free(folder, name)) return false;
    // Recorded under the parent, not in madePaths_, so the new folder is reached through
    // OpenSubfolder.
    NamesIn(folder).folders[name] = ++lastMade_;
    return Succeed();
}

bool DryRunFileSystem::FinishFolder(FolderHandle, FolderHandle) { return Succeed(); }

bool DryRunFileSystem::CreateHardLinkIn(FolderHandle folder, const std::string& name,
                                        FolderHandle existingFolder,
                                        const std::string& existingName) {
    // The source file as the real link finds it, or why it would not.
    FileIdentity source;
    // Asked of the layer behind directly, so existingFolder must be one of its handles, not a
    // folder made here.
    if (!inner_.GetEntryIdentity(existingFolder, existingName, source))
        return Fail(inner_.GetLastError());
    if (!Free(folder, name)) return false;
    // Remembered so that a second link of the same name in this folder fails with
    // kErrorAlreadyExists, as it would on the disk.
    NamesIn(folder).files.insert(name);
    return Succeed();
}

bool DryRunFileSystem::DeleteFileIn(FolderHandle, const std::string&) { return Succeed(); }

bool DryRunFileSystem::RemoveSubfolder(FolderHandle, const std::string&) { return Succeed(); }

bool DryRunFileSystem::GetFolderIdentity(FolderHandle folder, FileIdentity& identity) {
    const auto made = heldMade_.find(folder);
    if (made == heldMade_.end()) return Pass().GetFolderIdentity(folder, identity);
    identity = FileIdentity{0, kOwnHandles | made->second, 0};
    return Succeed();
}

bool DryRunFileSystem::GetEntryIdentity(FolderHandle folder, const std::string& name,
                                        FileIdentity& identity) {
    // The question goes on only for a folder of the layer behind and a name not pretended in it.
    if (heldMade_.count(folder) == 0 && NamesIn(folder).folders.count(name) == 0 &&
        NamesIn(folder).files.count(name) == 0)
        return Pass().GetEntryIdentity(folder, name, identity);
    // Nothing made here is any file of the volume.
    return Fail(kErrorFileNotFound);
}

HostVolume DryRunFileSystem::CheckHostVolume(FolderHandle source, FolderHandle target) {
    // A folder made here is none behind: the other of the pair stands in for it, so that the
    // layer behind still answers whether it keeps its rules.
    if (heldMade_.count(target) != 0) target = source;
    // With only the target made here, both arguments are now the source's handle; with only the
    // source made here, both are the target's.
    if (heldMade_.count(source) != 0) source = target;
    return Pass().CheckHostVolume(source, target);
}

}  // namespace tessaline::cli
