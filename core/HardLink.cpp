// Making one hard link through the platform's call, when the platform has one.
#include "core/HardLink.h"

namespace tessaline {

bool LinkFile(FileSystem& fs, Operator& op, const std::string& newLink,
              const std::string& existing) {
    if (!fs.FindCreateHardLinkA()) {
        op.ShowAlert(
            "This version of Windows does not expose CreateHardlink function in KERNEL32.");
        return false;
    }
    return fs.CreateHardLinkA(newLink, existing);
}

}  // namespace tessaline
