// Shared pieces of the split tests: an operator that notes how many links each log line follows,
// and the layout of a tree by names only (the files are large and sparse, never read).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "copy/tests/CopyTestSupport.h"
#include "core/FolderWalk.h"

namespace tessaline::testing {

inline constexpr std::uint64_t kMB = 1048576;

// A log line and the number of hard links made before it was written.
using TimedLine = std::pair<std::string, std::size_t>;

class LinkTimingOperator : public ScriptedOperator {
  public:
    explicit LinkTimingOperator(const FaultFileSystem& fs) : fs_(fs) {}

    void AppendLog(const std::string& line) override {
        ScriptedOperator::AppendLog(line);
        timed_.emplace_back(line, fs_.CallsOf(FsCall::CreateHardLinkA).size());
    }
    const std::vector<TimedLine>& TimedLines() const { return timed_; }

  private:
    const FaultFileSystem& fs_;
    std::vector<TimedLine> timed_;
};

inline void AddLayout(TestVolume& vol, const std::string& folder, const std::string& prefix,
                      std::vector<std::string>& layout) {
    ScriptedOperator quiet;
    FolderListing listing;
    if (!ListFolder(vol.fs(), quiet, folder, listing)) {
        layout.push_back(prefix + "?unreadable");
        return;
    }
    for (const FileEntry& file : listing.files) layout.push_back(prefix + file.cFileName);
    for (const FileEntry& sub : listing.folders) {
        layout.push_back(prefix + sub.cFileName + "\\");
        AddLayout(vol, JoinPath(folder, sub.cFileName), prefix + sub.cFileName + "\\", layout);
    }
}

// Every entry below folder by its relative path, a folder with a backslash after it, sorted.
inline std::vector<std::string> Layout(TestVolume& vol, const std::string& folder) {
    std::vector<std::string> layout;
    AddLayout(vol, folder, "", layout);
    std::sort(layout.begin(), layout.end());
    return layout;
}

}  // namespace tessaline::testing
