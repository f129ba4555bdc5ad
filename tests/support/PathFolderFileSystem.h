// A test double's calls on open folders, made on the whole paths they stand for: for doubles
// that answer by path alone.
#pragma once

#include <map>
#include <string>

#include "core/FileSystem.h"
#include "core/FolderWalk.h"

namespace tessaline::testing {

// Keeps a table from folder handles to path texts and turns handle-based calls into the path-based
// calls that a derived double answers. Opening records a path under a new handle; later calls look
// it up and join the entry's name to it. A handle must be used before CloseFolder erases it, since
// a lookup after that throws std::out_of_range.
class PathFolderFileSystem : public FileSystem {
  public:
    // Nothing is asked of the volume here, so a missing folder still gets a handle and can show up
    // only in a later path call.
    FolderHandle OpenFolder(const std::string& path, bool followLink) override {
        (void)followLink;
        return Hold(path);
    }
    FolderHandle OpenSubfolder(FolderHandle folder, const std::string& name, bool) override {
        return Hold(PathIn(folder, name));
    }
    void CloseFolder(FolderHandle folder) override { paths_.erase(folder); }
    FindHandle FindFirstInFolder(FolderHandle folder, bool, FileEntry& entry) override {
        return FindFirstFileA(PathIn(folder, "*.*"), entry);
    }
    bool MakeSubfolder(FolderHandle folder, const std::string& name, FolderHandle) override {
        return MakeDirectory(PathIn(folder, name));
    }
    // Neither handle is looked up, so this answers true even for closed ones.
    bool FinishFolder(FolderHandle, FolderHandle) override { return true; }
    bool CreateHardLinkIn(FolderHandle folder, const std::string& name, FolderHandle existingFolder,
                          const std::string& existingName) override {
        return CreateHardLinkA(PathIn(folder, name), PathIn(existingFolder, existingName));
    }
    bool DeleteFileIn(FolderHandle folder, const std::string& name) override {
        return DeleteFileA(PathIn(folder, name));
    }
    bool RemoveSubfolder(FolderHandle folder, const std::string& name) override {
        return RemoveDirectoryA(PathIn(folder, name));
    }
    bool GetFolderIdentity(FolderHandle folder, FileIdentity& identity) override {
        return GetFileIdentity(paths_.at(folder), identity);
    }
    bool GetEntryIdentity(FolderHandle folder, const std::string& name,
                          FileIdentity& identity) override {
        return GetFileIdentity(PathIn(folder, name), identity);
    }

  private:
    FolderHandle Hold(const std::string& path) {
        paths_[next_] = path;
        return next_++;
    }
    std::string PathIn(FolderHandle folder, const std::string& name) const {
        return JoinPath(paths_.at(folder), name);
    }

    std::map<FolderHandle, std::string> paths_;
    // Only counts up, so a stale handle never reaches another folder: open 1, close it, and the
    // next is 2.
    FolderHandle next_ = 1;
};

}  // namespace tessaline::testing
