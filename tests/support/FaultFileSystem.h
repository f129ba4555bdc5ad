// A file system over the real one that records every call, counts open enumerations and folders,
// and fails a chosen call with a chosen code: faults that cannot be made for real on this
// machine. A call on a name in an open folder is recorded as the call on its whole path that it
// stands for (an enumeration as FindFirstFileA of the folder's pattern, a link as
// CreateHardLinkA of the two paths, an entry's identity as GetFileIdentity), so that a test
// names the moment and the entry by their paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/FileSystem.h"

namespace tessaline::testing {

inline constexpr std::uint32_t kErrorProcNotFound = 127;

#ifdef _WIN32
// Its tests under Win32 keep one thread, and a real lock's calls could clear the last error.
struct CallMutex {
    void lock() {}
    void unlock() {}
};
#else
using CallMutex = std::recursive_mutex;
#endif

enum class FsCall {
    FindFirstFileA,
    FindNextFileA,
    FindClose,
    GetFileAttributesA,
    MakeDirectory,
    DeleteFileA,
    RemoveDirectoryA,
    GetFileSystemName,
    FindCreateHardLinkA,
    CreateHardLinkA,
    ResolvePath,
    GetFileIdentity,
    OpenFolder,
    OpenSubfolder,
    CloseFolder,
    FinishFolder,
    GetFolderIdentity,
};

const char* FsCallName(FsCall call);

struct CallRecord {
    FsCall call;
    std::string path;   // pattern, path or new link; empty for handle calls
    std::string other;  // the existing file of CreateHardLinkA
};

class FaultFileSystem : public FileSystem {
  public:
    explicit FaultFileSystem(FileSystem& real) : real_(real) {}

    // Fails the n-th call (1-based) among all calls that can fail, in the order they are made.
    void FailCall(std::size_t n, std::uint32_t code);
    // Fails the n-th call (1-based) of one kind.
    void FailNth(FsCall call, std::size_t n, std::uint32_t code);
    // Fails every call of one kind from now on.
    void FailEvery(FsCall call, std::uint32_t code);
    // As on a system without a hard-link call: FindCreateHardLinkA answers false, the last error
    // ERROR_PROC_NOT_FOUND.
    void MakeHardLinksMissing() { hardLinksMissing_ = true; }
    // Runs the action once, just before the n-th call of that kind on that path (the pattern of
    // an enumeration, the new link of CreateHardLinkA) reaches the real file system: the tree
    // changes under the job at a chosen moment.
    void BeforeCall(FsCall call, const std::string& path, std::function<void()> action,
                    std::size_t n = 1);

    const std::vector<CallRecord>& Calls() const { return calls_; }
    std::vector<CallRecord> CallsOf(FsCall call) const;
    // Calls that can fail (all but FindClose) made so far.
    std::size_t FailableCalls() const { return failable_; }
    int OpenEnumerations() const { return static_cast<int>(open_.size()); }
    int OpenFolders() const { return static_cast<int>(folders_.size()); }
    // Handles (of enumerations or folders) closed twice or never opened; always 0 in a sound walk.
    int BadCloses() const { return badCloses_; }

    FindHandle FindFirstFileA(const std::string& pattern, FileEntry& entry) override;
    bool FindNextFileA(FindHandle handle, FileEntry& entry) override;
    void FindClose(FindHandle handle) override;
    std::uint32_t GetLastError() override;
    std::uint32_t GetFileAttributesA(const std::string& path) override;
    bool MakeDirectory(const std::string& path) override;
    bool DeleteFileA(const std::string& path) override;
    bool RemoveDirectoryA(const std::string& path) override;
    bool GetFileSystemName(const std::string& driveRoot, std::string& name) override;
    bool FindCreateHardLinkA() override;
    bool CreateHardLinkA(const std::string& newLink, const std::string& existing) override;
    bool FormatSystemMessage(std::uint32_t code, std::string& text) override;
    bool ResolvePath(const std::string& path, std::string& resolved) override;
    bool GetFileIdentity(const std::string& path, FileIdentity& identity) override;
    FolderHandle OpenFolder(const std::string& path, bool followLink) override;
    FolderHandle OpenSubfolder(FolderHandle folder, const std::string& name,
                               bool followLink) override;
    void CloseFolder(FolderHandle folder) override;
    FindHandle FindFirstInFolder(FolderHandle folder, bool withSizes, FileEntry& entry) override;
    bool MakeSubfolder(FolderHandle folder, const std::string& name, FolderHandle like) override;
    bool FinishFolder(FolderHandle made, FolderHandle like) override;
    bool CreateHardLinkIn(FolderHandle folder, const std::string& name, FolderHandle existingFolder,
                          const std::string& existingName) override;
    bool DeleteFileIn(FolderHandle folder, const std::string& name) override;
    bool RemoveSubfolder(FolderHandle folder, const std::string& name) override;
    bool GetFolderIdentity(FolderHandle folder, FileIdentity& identity) override;
    bool GetEntryIdentity(FolderHandle folder, const std::string& name,
                          FileIdentity& identity) override;
    // Passed on, never failed: a layer's own answer, not one of the calls a fault sweep counts.
    HostVolume CheckHostVolume(FolderHandle source, FolderHandle target) override {
        return real_.CheckHostVolume(source, target);
    }

  protected:
    // Held by each call for its whole length: the threads of a job take turns, each with its
    // own last error, and the calls are recorded in the one order they were made.
    CallMutex& CallLock() const { return mutex_; }

  private:
    // Records the call; true when it is to fail, with the code set as the last error.
    bool Enter(FsCall call, const std::string& path, const std::string& other = {});
    // The path of an entry of an open folder, as the job names it.
    std::string PathIn(FolderHandle folder, const std::string& name) const;
    FolderHandle Held(FolderHandle handle, const std::string& path);

    FileSystem& real_;
    std::vector<CallRecord> calls_;
    std::size_t failable_ = 0;
    std::map<std::size_t, std::uint32_t> failAt_;
    std::map<FsCall, std::map<std::size_t, std::uint32_t>> failNth_;
    std::map<FsCall, std::size_t> countOf_;
    std::map<FsCall, std::uint32_t> failEvery_;
    struct PendingAction {
        std::size_t callsToGo;
        std::function<void()> action;
    };
    std::map<std::pair<FsCall, std::string>, PendingAction> before_;
    bool hardLinksMissing_ = false;
    struct Faked {
        bool on = false;
        std::uint32_t error = 0;
    };
    std::map<std::thread::id, Faked> faked_;
    mutable CallMutex mutex_;
    std::set<FindHandle> open_;
    std::map<FolderHandle, std::string> folders_;
    int badCloses_ = 0;
};

}  // namespace tessaline::testing
