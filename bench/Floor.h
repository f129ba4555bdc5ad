// The least work a tool must do, as a yardstick for the jobs: a loop that only enumerates and
// links, or only enumerates and deletes, straight on the platform's calls, checking nothing.
#pragma once

#include <cstdint>
#include <string>

namespace tessaline::bench {

struct FloorCounts {
    std::uint64_t files = 0;
    std::uint64_t folders = 0;
};

// Re-creates the tree below source under the existing folder target, every file a hard link.
// Paths are drive paths ("Z:\..."). False, with a line on stderr, at the first failure.
bool FloorLink(const std::string& source, const std::string& target, FloorCounts& counts);

// Deletes everything below folder, keeping folder itself.
bool FloorDelete(const std::string& folder, FloorCounts& counts);

}  // namespace tessaline::bench
