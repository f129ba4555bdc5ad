// A count as the program's texts say it: "1 file", "3 files".
#pragma once

#include <cstdint>
#include <string>

namespace tessaline {

inline std::string Counted(std::uint64_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace tessaline
