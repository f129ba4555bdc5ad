// Making sure a target folder is there before a job writes into it.
#pragma once

#include <string>

#include "core/FileSystem.h"
#include "core/Operator.h"

namespace tessaline {

// True when the path is a folder (GetFileAttributesA succeeds with the directory flag).
bool FolderExists(FileSystem& fs, const std::string& path);

// True when path is an existing folder on return. A missing folder is made (with its parents)
// at once, or after the operator said Yes; a No returns false with nothing more shown. Made at
// once, a folder whose parent exists costs one call however deep it lies.
// A file of that name: "File <path> exists and is not a folder."
bool PrepareTargetFolder(FileSystem& fs, Operator& op, const std::string& path,
                         bool createWithoutAsking);

// True when every component of path exists as a folder on return; otherwise shows
// "Unable to create folder <prefix>." for the first prefix that could not be made.
bool CreateFolderPath(FileSystem& fs, Operator& op, const std::string& path);

// CreateFolderPath for a folder whose parent is known to exist, as a walk knows it of the folder
// it is in: only the last component is looked at and made, so a walk down a deep tree does not
// look at every folder above it again for each folder. The same result and alert as
// CreateFolderPath whenever the parent does exist.
bool CreateSubfolder(FileSystem& fs, Operator& op, const std::string& path);

}  // namespace tessaline
