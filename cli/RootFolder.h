// Whether a folder is the root folder of its drive, under any spelling or through a link.
#pragma once

#include <string>

#include "core/FileSystem.h"

namespace tessaline::cli {

// folder in normal form. True for a drive root (C:\) and for any folder that is its drive's
// root under another spelling or through a link.
bool IsDriveRoot(FileSystem& fs, const std::string& folder);

}  // namespace tessaline::cli
