// The Win32 codes and words for a POSIX host's failures.
#include "core/PosixErrors.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>

#include "core/FileSystem.h"

namespace tessaline {

namespace {

// Turns a POSIX errno into a Win32 error code, and such a code into its English text.
// Win32ErrorFromErrno decides by the errno alone, except for ENOENT, where it also looks at the
// host's folders. Win32MessageText then finds the words in MessageTable. The two have to stay in
// step: a code newly returned by the switch needs a row in the table, or it has no text.
constexpr std::uint32_t kErrorInvalidFunction = 1;
constexpr std::uint32_t kErrorTooManyOpenFiles = 4;
constexpr std::uint32_t kErrorNotEnoughMemory = 8;
constexpr std::uint32_t kErrorWriteProtect = 19;
constexpr std::uint32_t kErrorGenFailure = 31;
constexpr std::uint32_t kErrorDiskFull = 112;
constexpr std::uint32_t kErrorBusy = 170;
constexpr std::uint32_t kErrorIoDevice = 1117;
constexpr std::uint32_t kErrorTooManyLinks = 1142;

// The system's English texts, as the platform words them.
const std::map<std::uint32_t, const char*>& MessageTable() {
    // Built at the first call and kept until the program ends; the texts are literals, so pointers
    // to them stay valid.
    static const std::map<std::uint32_t, const char*> table = {
        {kErrorInvalidFunction, "Invalid function."},
        {kErrorFileNotFound, "File not found."},
        {kErrorPathNotFound, "Path not found."},
        {kErrorTooManyOpenFiles, "Too many open files."},
        {kErrorAccessDenied, "Access denied."},
        {kErrorNotEnoughMemory, "Not enough memory."},
        {kErrorNotSameDevice, "Not same device."},
        {kErrorNoMoreFiles, "No more files."},
        {kErrorWriteProtect, "Write protected."},
        {kErrorGenFailure, "General failure."},
        {kErrorInvalidParameter, "Invalid parameter."},
        {kErrorDiskFull, "Disk full."},
        {kErrorInvalidName, "Invalid name."},
        {kErrorDirNotEmpty, "Directory is not empty."},
        {kErrorBusy, "Resource in use."},
        {kErrorAlreadyExists, "File already exists."},
        {kErrorFilenameExcedRange, "File name is too long."},
        {kErrorDirectory, "Directory name invalid."},
        {kErrorIoDevice, "I/O device error."},
        {kErrorTooManyLinks, "Too many links."},
        {kErrorCantResolveFilename, "The filename cannot be resolved."},
    };
    return table;
}

bool IsHostFolder(const std::string& hostPath) {
    struct stat st;
    // stat follows symbolic links, so a link to a folder counts as one. A stat that fails, for
    // whatever reason, counts as no folder.
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ParentOf(const std::string& hostPath) {
    std::size_t slash = hostPath.find_last_of('/');
    // A bare name lies in the current folder. The next case keeps the root from becoming an empty
    // text: "/x" gives "/", while "/a/b" gives "/a".
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return hostPath.substr(0, slash);
}

}  // namespace

std::uint32_t Win32ErrorFromErrno(int error, const std::string& hostPath) {
    switch (error) {
        case ENOENT:
            // POSIX has one errno where Win32 has two codes. For a missing /a/b/c the result is
            // file not found when /a/b is a folder, and path not found otherwise. The stat made
            // here may change errno, which does no harm because error is a copy.
            return IsHostFolder(ParentOf(hostPath)) ? kErrorFileNotFound : kErrorPathNotFound;
        case ENOTDIR:
            return kErrorPathNotFound;
        case EACCES:
        case EPERM:
        // Win32 likewise answers with access denied when a folder is opened as if it were a file.
        case EISDIR:
            return kErrorAccessDenied;
        case EEXIST:
            return kErrorAlreadyExists;
        case ENOTEMPTY:
            return kErrorDirNotEmpty;
        case EXDEV:
            return kErrorNotSameDevice;
        case EROFS:
            return kErrorWriteProtect;
        case ENOSPC:
        case EDQUOT:
            return kErrorDiskFull;
        case ENAMETOOLONG:
            return kErrorFilenameExcedRange;
        case EMLINK:
            return kErrorTooManyLinks;
        case ELOOP:
            return kErrorCantResolveFilename;
        case EBUSY:
            return kErrorBusy;
        case EINVAL:
            return kErrorInvalidParameter;
        case EMFILE:
        case ENFILE:
            return kErrorTooManyOpenFiles;
        case ENOMEM:
            return kErrorNotEnoughMemory;
        case EIO:
            return kErrorIoDevice;
        // An errno without a case of its own, 0 included, becomes the general failure, so the
        // caller never gets a success code from here.
        default:
            return kErrorGenFailure;
    }
}

const char* Win32MessageText(std::uint32_t code) {
    auto it = MessageTable().find(code);
    // A code without a row gives null, which the caller must test for before using it as text.
    return it == MessageTable().end() ? nullptr : it->second;
}

}  // namespace tessaline
