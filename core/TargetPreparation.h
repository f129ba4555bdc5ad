// Whether a path names a folder, as the checks of a pair ask it.
#pragma once

#include <string>

#include "core/FileSystem.h"
#include "core/Operator.h"

namespace tessaline {

// True when the path is a folder (GetFileAttributesA succeeds with the directory flag).
bool FolderExists(FileSystem& fs, const std::string& path);

}  // namespace tessaline
