// Shared pieces of the clean tests: a file system that watches the purge's enumerations, and a
// picture of what is left in a folder.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "core/FolderWalk.h"
#include "tests/support/FaultFileSystem.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TestVolume.h"

namespace tessaline::testing {

// The fault-injecting file system, also noting the most enumerations ever open at once and every
// deletion made while one was open.
class PurgeProbe : public FaultFileSystem {
  public:
    using FaultFileSystem::FaultFileSystem;

    FindHandle FindFirstFileA(const std::string& pattern, FileEntry& entry) override {
        FindHandle handle = FaultFileSystem::FindFirstFileA(pattern, entry);
        mostOpen_ = std::max(mostOpen_, OpenEnumerations());
        return handle;
    }
    bool DeleteFileA(const std::string& path) override {
        if (OpenEnumerations() != 0) deletedWhileListing_.push_back(path);
        return FaultFileSystem::DeleteFileA(path);
    }
    bool RemoveDirectoryA(const std::string& path) override {
        if (OpenEnumerations() != 0) deletedWhileListing_.push_back(path);
        return FaultFileSystem::RemoveDirectoryA(path);
    }

    int MostOpenEnumerations() const { return mostOpen_; }
    const std::vector<std::string>& DeletedWhileListing() const { return deletedWhileListing_; }

    // The deletions in the order they were asked for, as "del PATH" and "rmdir PATH".
    std::vector<std::string> Deletions() const {
        std::vector<std::string> deletions;
        for (const CallRecord& record : Calls()) {
            if (record.call == FsCall::DeleteFileA) deletions.push_back("del " + record.path);
            if (record.call == FsCall::RemoveDirectoryA)
                deletions.push_back("rmdir " + record.path);
        }
        return deletions;
    }

  private:
    int mostOpen_ = 0;
    std::vector<std::string> deletedWhileListing_;
};

// Every entry below a folder by its relative path, sorted; folders end in a backslash. A folder
// link shows with "->" after it and is not entered. Read through the real file system.
inline void AddRemaining(TestVolume& vol, const std::string& folder, const std::string& prefix,
                         std::vector<std::string>& found) {
    ScriptedOperator quiet;
    FolderListing listing;
    if (!ListFolder(vol.fs(), quiet, folder, listing)) {
        found.push_back(prefix + "?unreadable");
        return;
    }
    for (const FileEntry& file : listing.files) found.push_back(prefix + file.cFileName);
    for (const FileEntry& sub : listing.folders) {
        if ((sub.dwFileAttributes & kFileAttributeReparsePoint) != 0) {
            found.push_back(prefix + sub.cFileName + "->");
            continue;
        }
        found.push_back(prefix + sub.cFileName + "\\");
        AddRemaining(vol, JoinPath(folder, sub.cFileName), prefix + sub.cFileName + "\\", found);
    }
}

inline std::vector<std::string> Remaining(TestVolume& vol, const std::string& folder) {
    std::vector<std::string> found;
    AddRemaining(vol, folder, "", found);
    std::sort(found.begin(), found.end());
    return found;
}

// Makes the entries below root: a name ending in a backslash is a folder, any other a file that
// holds its own name. Parents come first.
inline void MakeEntries(TestVolume& vol, const std::string& root,
                        const std::vector<std::string>& entries) {
    vol.MakeFolder(root);
    for (const std::string& entry : entries) {
        const std::string path = JoinPath(root, entry);
        if (!entry.empty() && entry.back() == '\\')
            vol.MakeFolder(path.substr(0, path.size() - 1));
        else
            vol.WriteFile(path, entry);
    }
}

}  // namespace tessaline::testing
