// What the jobs make and delete, each with its path, told as it happens: the lines of
// --verbose and the counts of a dry run. The jobs know nothing of it.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "core/FileSystem.h"
#include "core/ProxyFileSystem.h"

namespace tessaline::cli {

enum class Change { kFolderMade, kLinked, kFileDeleted, kFolderDeleted };

// Forwards every call; after each one that made a folder or a link, or deleted a file or a
// folder, tells listener the change and its path as the jobs name it (a folder held open by the
// path it was opened by, joined with the names below it).
class ReportingFileSystem : public ProxyFileSystem {
  public:
    using Listener = std::function<void(Change, const std::string& path)>;

    ReportingFileSystem(FileSystem& inner, Listener listener)
        : ProxyFileSystem(inner), listener_(std::move(listener)) {}

    bool MakeDirectory(const std::string& path) override;
    bool DeleteFileA(const std::string& path) override;
    bool RemoveDirectoryA(const std::string& path) override;
    bool CreateHardLinkA(const std::string& newLink, const std::string& existing) override;
    FolderHandle OpenFolder(const std::string& path, bool followLink) override;
    FolderHandle OpenSubfolder(FolderHandle folder, const std::string& name,
                               bool followLink) override;
    void CloseFolder(FolderHandle folder) override;
    bool MakeSubfolder(FolderHandle folder, const std::string& name, FolderHandle like) override;
    bool CreateHardLinkIn(FolderHandle folder, const std::string& name, FolderHandle existingFolder,
                          const std::string& existingName) override;
    bool DeleteFileIn(FolderHandle folder, const std::string& name) override;
    bool RemoveSubfolder(FolderHandle folder, const std::string& name) override;

  private:
    // Only after a success, so that the last error of a failed call is the call's own.
    bool Told(bool done, Change change, const std::string& path);
    bool ToldIn(bool done, Change change, FolderHandle folder, const std::string& name);
    FolderHandle Held(FolderHandle handle, std::string path);
    std::string PathIn(FolderHandle folder, const std::string& name);

    Listener listener_;
    // A job's threads share it: the paths, and the listener's calls one at a time.
    std::mutex mutex_;
    std::map<FolderHandle, std::string> paths_;  // of the folders held open
};

}  // namespace tessaline::cli
