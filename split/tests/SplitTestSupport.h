// Shared pieces of the split tests: an operator that notes how many links each log line follows,
// and the layout of a tree by names only (the files are large and sparse, never read).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/JobTestSupport.h"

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

// Every entry below folder by its relative path, a folder with a backslash after it, sorted.
inline std::vector<std::string> Layout(TestVolume& vol, const std::string& folder) {
    std::vector<std::string> layout;
    VisitTree(vol, folder, [&](const VisitedEntry& found) {
        if (found.entry == nullptr)
            layout.push_back(found.relative + "unreadable");
        else
            layout.push_back(found.folder ? found.relative + "\\" : found.relative);
        return true;
    });
    std::sort(layout.begin(), layout.end());
    return layout;
}

// Makes a source tree below src: a path relative to it ending in a backslash is an empty folder,
// any other a sparse file of that many bytes. Parents are made as needed.
using TreeEntries = std::vector<std::pair<std::string, std::uint64_t>>;
inline void MakeSourceTree(TestVolume& vol, const std::string& src, const TreeEntries& entries) {
    for (const auto& [relative, size] : entries) {
        const std::string path = src + "\\" + relative;
        if (relative.back() == '\\') {
            vol.MakeFolder(path.substr(0, path.size() - 1));
            continue;
        }
        const std::size_t slash = path.rfind('\\');
        vol.MakeFolder(path.substr(0, slash));
        vol.MakeSparseFile(path, size);
    }
}

}  // namespace tessaline::testing
