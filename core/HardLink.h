// A file's second name: every file a job places is a hard link to its source.
#pragma once

#include <string>

#include "core/FileSystem.h"
#include "core/Operator.h"

namespace tessaline {

// True when newLink now names the existing file. On false fs.GetLastError() tells why, except
// after the alert that the platform offers no hard-link call at all.
bool LinkFile(FileSystem& fs, Operator& op, const std::string& newLink,
              const std::string& existing);

// LinkFile for names in folders the job holds open.
bool LinkFileIn(FileSystem& fs, Operator& op, FileSystem::FolderHandle folder,
                const std::string& name, FileSystem::FolderHandle existingFolder,
                const std::string& existingName);

}  // namespace tessaline
