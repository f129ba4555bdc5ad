// Shared pieces of the clean tests: a file system that watches the purge's deletions, and a
// picture of what is left in a folder.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/JobTestSupport.h"

namespace tessaline::testing {

// The probe, also noting every deletion made while an enumeration was open.
class PurgeProbe : public ProbeFileSystem {
  public:
    using ProbeFileSystem::ProbeFileSystem;

    bool DeleteFileA(const std::string& path) override {
        if (OpenEnumerations() != 0) deletedWhileListing_.push_back(path);
        return ProbeFileSystem::DeleteFileA(path);
    }
    bool RemoveDirectoryA(const std::string& path) override {
        if (OpenEnumerations() != 0) deletedWhileListing_.push_back(path);
        return ProbeFileSystem::RemoveDirectoryA(path);
    }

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
    std::vector<std::string> deletedWhileListing_;
};

// The question before a folder's contents are deleted.
inline OperatorEvent AskedToClean(const std::string& folder) {
    return Question("Do you want to delete contents of folder " + folder + " ?",
                    kAskCleanFolderFlags);
}

// Every entry below a folder by its relative path, sorted; folders end in a backslash. A folder
// link shows with "->" after it and is not entered. Read through the real file system.
inline std::vector<std::string> Remaining(TestVolume& vol, const std::string& folder) {
    std::vector<std::string> found;
    VisitTree(vol, folder, [&](const VisitedEntry& at) {
        if (at.entry == nullptr) {
            found.push_back(at.relative + "unreadable");
            return false;
        }
        if (!at.folder) {
            found.push_back(at.relative);
            return false;
        }
        if ((at.entry->dwFileAttributes & kFileAttributeReparsePoint) != 0) {
            found.push_back(at.relative + "->");
            return false;
        }
        found.push_back(at.relative + "\\");
        return true;
    });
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
