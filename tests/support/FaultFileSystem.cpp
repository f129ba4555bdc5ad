// Recording, fault-injecting file system for the tests.
#include "tests/support/FaultFileSystem.h"

#include "core/FolderWalk.h"

namespace tessaline::testing {

// Puts a bookkeeping layer in front of another FileSystem. A typical override takes the lock,
// works out the path a call stands for, and passes it to Enter, which logs it, runs a pending
// action and decides whether the call fails. On a failure the override returns its failure value
// without touching the real layer, and GetLastError then reports the injected code to that thread.
// Otherwise the call is forwarded, and handles that come back are kept in open_ or folders_ until
// closed, which gives the counts of open and wrongly closed handles and lets handle calls be
// logged by path.
const char* FsCallName(FsCall call) {
    switch (call) {
        case FsCall::FindFirstFileA:
            return "FindFirstFileA";
        case FsCall::FindNextFileA:
            return "FindNextFileA";
        case FsCall::FindClose:
            return "FindClose";
        case FsCall::GetFileAttributesA:
            return "GetFileAttributesA";
        case FsCall::MakeDirectory:
            return "MakeDirectory";
        case FsCall::DeleteFileA:
            return "DeleteFileA";
        case FsCall::RemoveDirectoryA:
            return "RemoveDirectoryA";
        case FsCall::GetFileSystemName:
            return "GetFileSystemName";
        case FsCall::FindCreateHardLinkA:
            return "FindCreateHardLinkA";
        case FsCall::CreateHardLinkA:
            return "CreateHardLinkA";
        case FsCall::ResolvePath:
            return "ResolvePath";
        case FsCall::GetFileIdentity:
            return "GetFileIdentity";
        case FsCall::OpenFolder:
            return "OpenFolder";
        case FsCall::OpenSubfolder:
            return "OpenSubfolder";
        case FsCall::CloseFolder:
            return "CloseFolder";
        case FsCall::FinishFolder:
            return "FinishFolder";
        case FsCall::GetFolderIdentity:
            return "GetFolderIdentity";
    }
    // Reached only for a value outside the enumerators above; with no default label, a compiler
    // can warn when a new FsCall has no case here.
    return "?";
}

// The position counts from the construction of this object, not from this call, so a number
// already passed never fires. Arming the same n again replaces its code.
void FaultFileSystem::FailCall(std::size_t n, std::uint32_t code) {
    const std::lock_guard<CallMutex> lock(mutex_);
    failAt_[n] = code;
}

// n is compared with the running count of that kind, which also includes calls made before arming.
// After three DeleteFileA calls, n = 4 hits the next one.
void FaultFileSystem::FailNth(FsCall call, std::size_t n, std::uint32_t code) {
    const std::lock_guard<CallMutex> lock(mutex_);
    failNth_[call][n] = code;
}

// One code is kept per kind, so a later call replaces it. Enter consults it last, which lets a
// code set for a single position win over it.
void FaultFileSystem::FailEvery(FsCall call, std::uint32_t code) {
    const std::lock_guard<CallMutex> lock(mutex_);
    failEvery_[call] = code;
}

// Unlike the failure positions, n counts from arming and only over calls whose kind and path text
// both match. One action is pending per such pair: arming the pair again replaces the earlier
// action and its count.
void FaultFileSystem::BeforeCall(FsCall call, const std::string& path, std::function<void()> action,
                                 std::size_t n) {
    const std::lock_guard<CallMutex> lock(mutex_);
    before_[{call, path}] = {n, std::move(action)};
}

// Returns copies in the order the calls were made, so the result stays valid while further calls
// extend the log.
std::vector<CallRecord> FaultFileSystem::CallsOf(FsCall call) const {
    const std::lock_guard<CallMutex> lock(mutex_);
    std::vector<CallRecord> found;
    for (const auto& record : calls_)
        if (record.call == call) found.push_back(record);
    return found;
}

// Takes no lock itself: the caller must hold mutex_ and keep it through the real call, so that
// log, counters and outcome belong to one call. The entry is logged before the action runs, so
// calls made by the action appear after the call that set it off.
bool FaultFileSystem::Enter(FsCall call, const std::string& path, const std::string& other) {
    calls_.push_back({call, path, other});
    // The count drops only on a match: with n = 2 the first matching call takes it from 2 to 1 and
    // passes, the second takes it to 0 and runs the action. This happens before the failure
    // decision, so the tree changes even if the call is then made to fail.
    if (auto it = before_.find({call, path}); it != before_.end() && --it->second.callsToGo == 0) {
        std::function<void()> action = std::move(it->second.action);
        // Erased before it runs, so the action fires once and may itself make the same call or arm
        // a new one without meeting its own entry.
        before_.erase(it);
        action();
    }
    // The injected error is kept per thread, as a real last error is. It is cleared after the
    // action, whose own calls may have set it, so that a code from an earlier call can't pass for
    // the result of this one.
    Faked& faked = faked_[std::this_thread::get_id()];
    faked.on = false;
    // Closes are logged and can set off an action, but they advance neither counter, so the
    // positions used for injected failures don't shift with the number of closes.
    if (call == FsCall::FindClose || call == FsCall::CloseFolder) return false;
    // Both counters step before the lookup, which makes positions 1-based, and they step for calls
    // that are made to fail too.
    std::size_t overall = ++failable_;
    std::size_t ofKind = ++countOf_[call];
    std::uint32_t code = 0;
    bool fail = false;
    if (auto it = failAt_.find(overall); it != failAt_.end()) {
        fail = true;
        code = it->second;
    } else if (auto kind = failNth_.find(call); kind != failNth_.end()) {
        // A kind may have positions armed without this one being among them; fail then stays false
        // and the rule for the whole kind below still applies.
        if (auto nth = kind->second.find(ofKind); nth != kind->second.end()) {
            fail = true;
            code = nth->second;
        }
    }
    if (!fail) {
        // With code 5 for every OpenFolder and code 32 for its second call, the first call fails
        // with 5, the second with 32 and the third with 5 again.
        if (auto every = failEvery_.find(call); every != failEvery_.end()) {
            fail = true;
            code = every->second;
        }
    }
    if (fail) {
        faked.on = true;
        faked.error = code;
    }
    return fail;
}

FileSystem::FindHandle FaultFileSystem::FindFirstFileA(const std::string& pattern,
                                                       FileEntry& entry) {
    const std::lock_guard<CallMutex> lock(mutex_);
    if (Enter(FsCall::FindFirstFileA, pattern)) return kInvalidFindHandle;
    FindHandle handle = real_.FindFirstFileA(pattern, entry);
    // Only a handle the real layer handed out is tracked; an injected failure returned earlier, so
    // it leaves nothing to close.
    if (handle != kInvalidFindHandle) open_.insert(handle);
    return handle;
}

// Logged with an empty path, and counted by kind across all enumerations together rather than per
// handle.
bool FaultFileSystem::FindNextFileA(FindHandle handle, FileEntry& entry) {
    const std::lock_guard<CallMutex> lock(mutex_);
    if (Enter(FsCall::FindNextFileA, {})) return false;
    return real_.FindNextFileA(handle, entry);
}

void FaultFileSystem::FindClose(FindHandle handle) {
    const std::lock_guard<CallMutex> lock(mutex_);
    Enter(FsCall::FindClose, {});
    // A handle not in the set was closed already or never came from here; it is counted and kept
    // from the real layer.
    if (open_.erase(handle) == 0) {
        ++badCloses_;
        return;
    }
    real_.FindClose(handle);
}

// Neither logged nor counted, so asking for the error doesn't move the failure positions or clear
// the injected code.
std::uint32_t FaultFileSystem::GetLastError() {
    const std::lock_guard<CallMutex> lock(mutex_);
    // Read first: finding this thread's entry may itself clear a platform's last error.
    const std::uint32_t real = real_.GetLastError();
    const Faked& faked = faked_[std::this_thread::get_id()];
    return faked.on ? faked.error : real;
}

std::uint32_t FaultFileSystem::GetFileAttributesA(const std::string& path) {
    const std::lock_guard<CallMutex> lock(mutex_);
    if (Enter(FsCall::GetFileAttributesA, path)) return kInvalidFileAttributes;
    return real_.GetFileAttributesA(path);
}

bool FaultFileSystem::MakeDirectory(const std::string& path) {
    const std::lock_guard<CallMutex> lock(mutex_);
    if (Enter(FsCall::MakeDirectory, path)) return false;
    return real_.MakeDirectory(path);
}

bool FaultFileSystem::DeleteFileA(const std::string& path) {
    const std::lock_guard<CallMutex> lock(mutex_);
    if (Enter(FsCall::DeleteFileA, path)) return false;
    return real_.DeleteFileA(path);
}

bool FaultFileSystem::RemoveDirectoryA(const std::string& path) {
    const std::lock_guard<CallMutex> lock(mutex_);
    if (Enter(FsCall::RemoveDirectoryA, path)) return false;
    return real_.RemoveDirectoryA(path);
}

bool FaultFileSystem::GetFileSystemName(const std::string& driveRoot, std::string& name) {
    const std::lock_guard<CallMutex> lock(mutex_);
    if (Enter(FsCall::GetFileSystemName, driveRoot)) return false;
    return real_.GetFileSystemName(driveRoot, name);
}

bool FaultFileSystem::FindCreateHardLinkA() {
    const std::lock_guard<CallMutex> lock(mutex_);
    if (Enter(FsCall::FindCreateHardLinkA, {})) return false;
    // Tested after Enter, which clears the thread's injected error and would wipe a code set
    // earlier. The lookup is therefore still logged and counted, and a failure armed for it takes
    // precedence with its own code.
    if (hardLinksMissing_) {
        // What the failed lookup leaves behind on Win32.
        Faked& faked = faked_[std::this_thread::get_id()];
        faked.on = true;
        faked.error = kErrorProcNotFound;
        return false;
    }
    return real_.FindCreateHardLinkA();
}

bool FaultFileSystem::CreateHardLinkA(const std::string& newLink, const std::string& existing) {
    const std::lock_guard<CallMutex> lock(mutex_);
    if (Enter(FsCall::CreateHardLinkA, newLink, existing)) return false;
    return real_.CreateHardLinkA(newLink, existing);
}

// Goes straight to the real layer without Enter, so the text for an injected code can be fetched
// without shifting any count.
bool FaultFileSystem::FormatSystemMessage(std::uint32_t code, std::string& text) {
    const std::lock_guard<CallMutex> lock(mutex_);
    return real_.FormatSystemMessage(code, text);
}

bool FaultFileSystem::ResolvePath(const std::string& path, std::string& resolved) {
    const std::lock_guard<CallMutex> lock(mutex_);
    if (Enter(FsCall::ResolvePath, path)) return false;
    return real_.ResolvePath(path, resolved);
}

bool FaultFileSystem::GetFileIdentity(const std::string& path, FileIdentity& identity) {
    const std::lock_guard<CallMutex> lock(mutex_);
    if (Enter(FsCall::GetFileIdentity, path)) return false;
    return real_.GetFileIdentity(path, identity);
}

// A folder not in folders_ yields the bare name, so the call is still logged. Reads folders_
// without locking, so callers hold mutex_.
std::string FaultFileSystem::PathIn(FolderHandle folder, const std::string& name) const {
    auto it = folders_.find(folder);
    return it == folders_.end() ? name : JoinPath(it->second, name);
}

// Remembers the path under which a folder was opened, for naming later calls on its handle. An
// invalid handle passes through unrecorded, which keeps OpenFolders to folders really open.
FileSystem::FolderHandle FaultFileSystem::Held(FolderHandle handle, const std::string& path) {
    if (handle != kInvalidFolderHandle) folders_[handle] = path;
    return handle;
}

FileSystem::FolderHandle FaultFileSystem::OpenFolder(const std::string& path, bool followLink) {
    const std::lock_guard<CallMutex> lock(mutex_);
    if (Enter(FsCall::OpenFolder, path)) return kInvalidFolderHandle;
    return Held(real_.OpenFolder(path, followLink), path);
}

FileSystem::FolderHandle FaultFileSystem::OpenSubfolder(FolderHandle folder,
                                                        const std::string& name, bool followLink) {
    const std::lock_guard<CallMutex> lock(mutex_);
    // Built from the parent's remembered path, then stored for the new handle, so nested folders
    // carry whole paths however deep they go.
    const std::string path = PathIn(folder, name);
    if (Enter(FsCall::OpenSubfolder, path)) return kInvalidFolderHandle;
    return Held(real_.OpenSubfolder(folder, name, followLink), path);
}

void FaultFileSystem::CloseFolder(FolderHandle folder) {
    const std::lock_guard<CallMutex> lock(mutex_);
    auto it = folders_.find(folder);
    Enter(FsCall::CloseFolder, it == folders_.end() ? std::string() : it->second);
    // An unknown folder is logged with an empty path and counted as a bad close, without reaching
    // the real layer.
    if (it == folders_.end()) {
        ++badCloses_;
        return;
    }
    folders_.erase(it);
    real_.CloseFolder(folder);
}

// Shares the FindFirstFileA count and the set of open enumerations with the call that takes a
// pattern, so FindNextFileA and FindClose serve both kinds of handle.
FileSystem::FindHandle FaultFileSystem::FindFirstInFolder(FolderHandle folder, bool withSizes,
                                                          FileEntry& entry) {
    const std::lock_guard<CallMutex> lock(mutex_);
    if (Enter(FsCall::FindFirstFileA, PathIn(folder, "*.*"))) return kInvalidFindHandle;
    FindHandle handle = real_.FindFirstInFolder(folder, withSizes, entry);
    if (handle != kInvalidFindHandle) open_.insert(handle);
    return handle;
}

// Only the new folder's path is logged; like is handed on as it came. Counts together with
// MakeDirectory.
bool FaultFileSystem::MakeSubfolder(FolderHandle folder, const std::string& name,
                                    FolderHandle like) {
    const std::lock_guard<CallMutex> lock(mutex_);
    if (Enter(FsCall::MakeDirectory, PathIn(folder, name))) return false;
    return real_.MakeSubfolder(folder, name, like);
}

bool FaultFileSystem::FinishFolder(FolderHandle made, FolderHandle like) {
    const std::lock_guard<CallMutex> lock(mutex_);
    auto it = folders_.find(made);
    // Named by the folder being finished, not by the one it is modelled on; a handle not held here
    // gives an empty path.
    if (Enter(FsCall::FinishFolder, it == folders_.end() ? std::string() : it->second))
        return false;
    return real_.FinishFolder(made, like);
}

bool FaultFileSystem::CreateHardLinkIn(FolderHandle folder, const std::string& name,
                                       FolderHandle existingFolder,
                                       const std::string& existingName) {
    const std::lock_guard<CallMutex> lock(mutex_);
    // The new link goes first and the existing file second, as in CreateHardLinkA. A pending
    // action is therefore matched by the new link's path.
    if (Enter(FsCall::CreateHardLinkA, PathIn(folder, name), PathIn(existingFolder, existingName)))
        return false;
    return real_.CreateHardLinkIn(folder, name, existingFolder, existingName);
}

bool FaultFileSystem::DeleteFileIn(FolderHandle folder, const std::string& name) {
    const std::lock_guard<CallMutex> lock(mutex_);
    if (Enter(FsCall::DeleteFileA, PathIn(folder, name))) return false;
    return real_.DeleteFileIn(folder, name);
}

bool FaultFileSystem::RemoveSubfolder(FolderHandle folder, const std::string& name) {
    const std::lock_guard<CallMutex> lock(mutex_);
    if (Enter(FsCall::RemoveDirectoryA, PathIn(folder, name))) return false;
    return real_.RemoveSubfolder(folder, name);
}

// Has a kind of its own, so failing it leaves GetFileIdentity calls alone, including those
// GetEntryIdentity makes under that kind.
bool FaultFileSystem::GetFolderIdentity(FolderHandle folder, FileIdentity& identity) {
    const std::lock_guard<CallMutex> lock(mutex_);
    auto it = folders_.find(folder);
    if (Enter(FsCall::GetFolderIdentity, it == folders_.end() ? std::string() : it->second))
        return false;
    return real_.GetFolderIdentity(folder, identity);
}

bool FaultFileSystem::GetEntryIdentity(FolderHandle folder, const std::string& name,
                                       FileIdentity& identity) {
    const std::lock_guard<CallMutex> lock(mutex_);
    if (Enter(FsCall::GetFileIdentity, PathIn(folder, name))) return false;
    return real_.GetEntryIdentity(folder, name, identity);
}

}  // namespace tessaline::testing
