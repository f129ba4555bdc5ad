// The alert for a failed platform call: what the program was doing, a blank line, the system's
// words.
#pragma once

#include <cstdint>
#include <string>

#include "core/FileSystem.h"
#include "core/Operator.h"

namespace tessaline {

// The system's text for the code cut at its first carriage return, or
// "Unknown error code 0x%08X (%d)" when the system has none.
std::string SystemErrorText(FileSystem& fs, std::uint32_t code);

void ReportSystemError(Operator& op, FileSystem& fs, const std::string& context,
                       std::uint32_t code);
// ReportSystemError with fs.GetLastError() read at the moment of the call.
void ReportLastError(Operator& op, FileSystem& fs, const std::string& context);

}  // namespace tessaline
