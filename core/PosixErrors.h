// The Win32 codes and words for a POSIX host's failures, as the jobs expect them.
#pragma once

#include <cstdint>
#include <string>

namespace tessaline {

// The Win32 code for a host errno, for a call on hostPath: a missing entry is "file not found"
// when its folder exists and "path not found" when it does not.
std::uint32_t Win32ErrorFromErrno(int error, const std::string& hostPath);

// The platform's English words for a Win32 code the layer gives, or null for one it never does.
const char* Win32MessageText(std::uint32_t code);

}  // namespace tessaline
