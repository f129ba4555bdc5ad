// A run that stops at its next step: once asked to stop, a file system in front of the jobs'
// refuses every call that would go on with the work, so that each job ends on its own failure
// path with nothing more made or deleted.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "core/FileSystem.h"
#include "core/ProxyFileSystem.h"

namespace tessaline::cli {

// ERROR_CANCELLED, the code a refused call leaves.
inline constexpr std::uint32_t kErrorCancelled = 1223;

// Forwards every call until stopRequested says yes; from then on a call that lists, opens,
// reads, makes, links or deletes fails with kErrorCancelled. Closing and finishing a folder the
// job made still pass: they end the step in hand. GetLastError answers kErrorCancelled after a
// refused call.
class StoppingFileSystem : public ProxyFileSystem {
  public:
    StoppingFileSystem(FileSystem& inner, std::function<bool()> stopRequested)
        : ProxyFileSystem(inner), stopRequested_(std::move(stopRequested)) {}

    FindHandle FindFirstFileA(const std::string& pattern, FileEntry& entry) override {
        return Go() ? Inner().FindFirstFileA(pattern, entry) : kInvalidFindHandle;
    }
    bool FindNextFileA(FindHandle handle, FileEntry& entry) override {
        return Go() && Inner().FindNextFileA(handle, entry);
    }
    std::uint32_t GetLastError() override {
        return refusedLast_ ? kErrorCancelled : Inner().GetLastError();
    }
    std::uint32_t GetFileAttributesA(const std::string& path) override {
        return Go() ? Inner().GetFileAttributesA(path) : kInvalidFileAttributes;
    }
    bool MakeDirectory(const std::string& path) override {
        return Go() && Inner().MakeDirectory(path);
    }
    bool DeleteFileA(const std::string& path) override { return Go() && Inner().DeleteFileA(path); }
    bool RemoveDirectoryA(const std::string& path) override {
        return Go() && Inner().RemoveDirectoryA(path);
    }
    bool GetFileSystemName(const std::string& driveRoot, std::string& name) override {
        return Go() && Inner().GetFileSystemName(driveRoot, name);
    }
    bool CreateHardLinkA(const std::string& newLink, const std::string& existing) override {
        return Go() && Inner().CreateHardLinkA(newLink, existing);
    }
    bool ResolvePath(const std::string& path, std::string& resolved) override {
        return Go() && Inner().ResolvePath(path, resolved);
    }
    bool GetFileIdentity(const std::string& path, FileIdentity& identity) override {
        return Go() && Inner().GetFileIdentity(path, identity);
    }
    FolderHandle OpenFolder(const std::string& path, bool followLink) override {
        return Go() ? Inner().OpenFolder(path, followLink) : kInvalidFolderHandle;
    }
    FolderHandle OpenSubfolder(FolderHandle folder, const std::string& name,
                               bool followLink) override {
        return Go() ? Inner().OpenSubfolder(folder, name, followLink) : kInvalidFolderHandle;
    }
    FindHandle FindFirstInFolder(FolderHandle folder, bool withSizes, FileEntry& entry) override {
        return Go() ? Inner().FindFirstInFolder(folder, withSizes, entry) : kInvalidFindHandle;
    }
    bool MakeSubfolder(FolderHandle folder, const std::string& name, FolderHandle like) override {
        return Go() && Inner().MakeSubfolder(folder, name, like);
    }
    bool FinishFolder(FolderHandle made, FolderHandle like) override {
        refusedLast_ = false;
        return Inner().FinishFolder(made, like);
    }
    bool CreateHardLinkIn(FolderHandle folder, const std::string& name, FolderHandle existingFolder,
                          const std::string& existingName) override {
        return Go() && Inner().CreateHardLinkIn(folder, name, existingFolder, existingName);
    }
    bool DeleteFileIn(FolderHandle folder, const std::string& name) override {
        return Go() && Inner().DeleteFileIn(folder, name);
    }
    bool RemoveSubfolder(FolderHandle folder, const std::string& name) override {
        return Go() && Inner().RemoveSubfolder(folder, name);
    }
    bool GetFolderIdentity(FolderHandle folder, FileIdentity& identity) override {
        return Go() && Inner().GetFolderIdentity(folder, identity);
    }
    bool GetEntryIdentity(FolderHandle folder, const std::string& name,
                          FileIdentity& identity) override {
        return Go() && Inner().GetEntryIdentity(folder, name, identity);
    }
    HostVolume CheckHostVolume(FolderHandle source, FolderHandle target) override {
        return Go() ? Inner().CheckHostVolume(source, target) : HostVolume::kUnreadable;
    }

  private:
    // False, and the call refused, once a stop was asked for.
    bool Go() {
        refusedLast_ = stopRequested_();
        return !refusedLast_;
    }

    std::function<bool()> stopRequested_;
    // Each of a job's threads has its own last call; a program has one such layer.
    static inline thread_local bool refusedLast_ = false;
};

}  // namespace tessaline::cli
