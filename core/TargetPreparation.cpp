// Whether a path names a folder.
#include "core/TargetPreparation.h"

namespace tessaline {

bool FolderExists(FileSystem& fs, const std::string& path) {
    std::uint32_t attributes = fs.GetFileAttributesA(path);
    return attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory) != 0;
}

}  // namespace tessaline
