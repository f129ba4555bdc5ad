// Shared pieces of the copy tests: a probe for open enumerations and a picture of a folder tree.
#pragma once

#include <algorithm>
#include <map>
#include <string>

#include "core/FolderWalk.h"
#include "tests/support/FaultFileSystem.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TestVolume.h"

namespace tessaline::testing {

// The fault-injecting file system, also noting the most enumerations ever open at once.
class ProbeFileSystem : public FaultFileSystem {
  public:
    using FaultFileSystem::FaultFileSystem;

    FindHandle FindFirstFileA(const std::string& pattern, FileEntry& entry) override {
        FindHandle handle = FaultFileSystem::FindFirstFileA(pattern, entry);
        mostOpen_ = std::max(mostOpen_, OpenEnumerations());
        return handle;
    }
    int MostOpenEnumerations() const { return mostOpen_; }

  private:
    int mostOpen_ = 0;
};

// Every entry below a folder by its relative path: "dir" for a folder, "file:" and the content
// for a file. Read through the real file system, so it sees what the copy left.
inline void AddTreePicture(TestVolume& vol, const std::string& folder, const std::string& prefix,
                           std::map<std::string, std::string>& picture) {
    ScriptedOperator quiet;
    FolderListing listing;
    if (!ListFolder(vol.fs(), quiet, folder, listing)) {
        picture[prefix + "?"] = "unreadable";
        return;
    }
    for (const FileEntry& file : listing.files)
        picture[prefix + file.cFileName] = "file:" + vol.ReadFile(JoinPath(folder, file.cFileName));
    for (const FileEntry& sub : listing.folders) {
        picture[prefix + sub.cFileName] = "dir";
        AddTreePicture(vol, JoinPath(folder, sub.cFileName), prefix + sub.cFileName + "\\",
                       picture);
    }
}

inline std::map<std::string, std::string> TreePicture(TestVolume& vol, const std::string& folder) {
    std::map<std::string, std::string> picture;
    AddTreePicture(vol, folder, "", picture);
    return picture;
}

}  // namespace tessaline::testing
