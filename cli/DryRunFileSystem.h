// A file system that makes nothing, for a dry run: the job runs its own checks and walk on it,
// and meets the refusals a real run would meet wherever they can be known without making
// anything.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "core/FileSystem.h"

namespace tessaline::cli {

// Every call that would make, link, delete or change something succeeds here without reaching
// the file system behind, unless the real call would fail for a name already taken (by an entry
// there or one made here) or a parent missing. A folder made here can be opened, lists as empty
// and takes the names made in it; everything else is read from the file system behind. No call
// that changes anything is ever passed on: a call added to the seam must be decided here too.
class DryRunFileSystem : public FileSystem {
  public:
    explicit DryRunFileSystem(FileSystem& inner) : inner_(inner) {}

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
    HostVolume CheckHostVolume(FolderHandle source, FolderHandle target) override;

  private:
    // A folder made here, by its number.
    using Made = std::uint64_t;
    // The names made in a folder: true for a folder (then made holds its number).
    struct Names {
        std::map<std::string, Made> folders;
        std::set<std::string> files;
    };

    bool Fail(std::uint32_t code);
    bool Succeed();
    // Passes a call on: the last error is then the call's own.
    FileSystem& Pass();
    bool IsOwn(std::uintptr_t handle) const;
    // A handle of the file system behind that this one could take for its own is refused.
    FolderHandle Taken(FolderHandle handle);
    FolderHandle Hold(Made made);
    Names& NamesIn(FolderHandle folder);
    // Whether name is taken in folder, here or behind; fails as the real call would.
    bool Free(FolderHandle folder, const std::string& name);
    FindHandle StartDots(FileEntry& entry);

    FileSystem& inner_;
    std::uint32_t ownError_ = 0;  // the last call's, when it was decided here
    Made lastMade_ = 0;
    std::map<std::string, Made> madePaths_;      // folders made by path
    std::map<FolderHandle, Made> heldMade_;      // open folders made here
    std::map<FolderHandle, Names> namesInHeld_;  // names made in open folders of behind
    std::map<Made, Names> namesInMade_;
    std::uintptr_t lastOwn_ = 0;
    std::map<FindHandle, int> dots_;  // listings of made folders: the dots given so far
};

}  // namespace tessaline::cli
