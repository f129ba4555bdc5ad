// The file system on a POSIX host, speaking drive paths and Win32 error codes.
#include "core/PosixFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/PathRules.h"
#include "core/PosixErrors.h"

namespace tessaline {

namespace {

// Either slash separates the names of a drive path, as on the platform; on host paths only a
// backslash does: a slash there stands for a backslash in a host name (see HostName).
bool SeparatesNames(char c, bool hostPaths) { return c == '\\' || (!hostPaths && c == '/'); }

// Drive letters are taken in either case.
char DriveKey(char letter) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
}

bool IsHostFolder(const std::string& hostPath) {
    struct stat st;
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Hidden and system flags live where Wine and Samba keep them: a hex number in an extended
// attribute.
std::uint32_t DosAttributes(const std::string& hostPath) {
    char value[32] = {};
    ssize_t length = ::lgetxattr(hostPath.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
    if (length <= 0) return 0;
    unsigned flags = 0;
    if (std::sscanf(value, "0x%x", &flags) != 1) return 0;
    return flags & 0x06;
}

// The flags that the entry's own status gives; target is what a symbolic link points to (its
// status when it has one, else null).
std::uint32_t AttributesOf(const struct stat& st, const struct stat* target) {
    if (S_ISLNK(st.st_mode)) {
        std::uint32_t attributes = kFileAttributeReparsePoint;
        if (target != nullptr && S_ISDIR(target->st_mode)) attributes |= kFileAttributeDirectory;
        return attributes;
    }
    if (S_ISDIR(st.st_mode)) return kFileAttributeDirectory;
    std::uint32_t attributes = kFileAttributeArchive;
    if ((st.st_mode & 0222) == 0) attributes |= kFileAttributeReadOnly;
    return attributes;
}

// The drive text's components after the drive, "." and ".." resolved as the platform does; on
// host paths each as the host names it.
std::vector<std::string> DriveComponents(const std::string& path, bool hostPaths = false) {
    std::vector<std::string> components;
    std::size_t start = 2;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !SeparatesNames(path[end], hostPaths)) ++end;
        std::string component = path.substr(start, end - start);
        if (hostPaths) std::replace(component.begin(), component.end(), '/', '\\');
        if (component == "..") {
            if (!components.empty()) components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.push_back(std::move(component));
        }
        start = end + 1;
    }
    return components;
}

// A resolved form whose names compare exactly when compared ignoring letter case: each name in
// hexadecimal digits, the backslashes kept.
std::string CaseExactForm(const std::string& form) {
    static const char kDigits[] = "0123456789abcdef";
    std::string exact;
    exact.reserve(form.size() * 2);
    for (char c : form) {
        if (c == '\\') {
            exact.push_back(c);
            continue;
        }
        const unsigned char byte = static_cast<unsigned char>(c);
        exact.push_back(kDigits[byte >> 4]);
        exact.push_back(kDigits[byte & 0xF]);
    }
    return exact;
}

// What realpath gives for an existing host path, every link followed: read back from the one
// descriptor the kernel opens it by, in one walk, where realpath asks for each component in
// turn (a walk down a deep tree would pay for every folder above it, at every folder).
bool RealHostPath(const std::string& hostPath, std::string& real) {
    const int fd = ::open(hostPath.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
    ::close(fd);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof buffer && buffer[0] == '/') {
        real.assign(buffer, static_cast<std::size_t>(length));
        return true;
    }
    // No /proc to read it from.
    if (::realpath(hostPath.c_str(), buffer) == nullptr) return false;
    real = buffer;
    return true;
}

bool IsPlainPattern(const std::string& name) { return name == "*.*" || name == "*"; }

std::uint32_t FileSystemType(const struct statfs& info) {
    // The magic numbers are 32 bits wide; f_type is a signed word that may carry them negative.
    return static_cast<std::uint32_t>(info.f_type);
}

std::string FileSystemNameOf(const struct statfs& info) {
    // File systems that keep hard links as NTFS does.
    if (KeepsHardLinks(FileSystemType(info))) return "NTFS";
    switch (FileSystemType(info)) {
        case 0x4D44:  // msdos, vfat
            return "FAT32";
        case 0x2011BAB0:
            return "exFAT";
        case 0x9660:
            return "CDFS";
        case 0x15013346:
            return "UDF";
        default: {
            // Anything else is not known to keep hard links: name it so that it is refused.
            char name[32];
            std::snprintf(name, sizeof name, "0x%lX",
                          static_cast<unsigned long>(FileSystemType(info)));
            return name;
        }
    }
}

}  // namespace

bool KeepsHardLinks(std::uint32_t fileSystemType) {
    switch (fileSystemType) {
        case 0xEF53:      // ext2, ext3, ext4
        case 0x58465342:  // xfs
        case 0x9123683E:  // btrfs
        case 0x01021994:  // tmpfs
        case 0x858458F6:  // ramfs
        case 0xF2F52010:  // f2fs
        case 0x52654973:  // reiserfs
        case 0x3153464A:  // jfs
        case 0x3434:      // nilfs2
        case 0x2FC12FC1:  // zfs
        case 0xCA451A4E:  // bcachefs
        case 0x794C7630:  // overlayfs
        case 0x7366746E:  // ntfs3
        case 0x5346544E:  // ntfs
        case 0x6969:      // nfs
        // fuse and fuseblk: ntfs-3g keeps hard links, other FUSE file systems may not; the type
        // cannot tell which, so a run's first link does (its alert names the link).
        case 0x65735546:
            return true;
        default:
            return false;
    }
}

std::string DriveTextFromHostPath(const std::string& absoluteHostPath) {
    std::string text = std::string(1, kHostDrive) + ':';
    for (char c : absoluteHostPath) text.push_back(c == '/' ? '\\' : c);
    return text;
}

std::string HostPathFromDriveText(const std::string& driveText) {
    if (driveText.size() < 2 || driveText[1] != ':' || DriveKey(driveText[0]) != kHostDrive)
        return driveText;
    std::string path = "/";
    std::size_t from = driveText.size() > 2 && driveText[2] == '\\' ? 3 : 2;
    for (std::size_t i = from; i < driveText.size(); ++i)
        path.push_back(driveText[i] == '\\' ? '/' : driveText[i] == '/' ? '\\' : driveText[i]);
    return path;
}

struct PosixFileSystem::Enumeration {
    Enumeration(DIR* d, std::string folder, bool sizes)
        : dir(d), hostFolder(std::move(folder)), withSizes(sizes) {}
    ~Enumeration() { ::closedir(dir); }
    Enumeration(const Enumeration&) = delete;
    Enumeration& operator=(const Enumeration&) = delete;

    DIR* dir;
    std::string hostFolder;
    bool withSizes;
};

PosixFileSystem::PosixFileSystem(std::map<char, std::string> drives,
                                 std::map<char, std::string> fileSystemNames) {
    for (auto& [letter, folder] : drives) drives_[DriveKey(letter)] = std::move(folder);
    for (auto& [letter, name] : fileSystemNames)
        fileSystemNames_[DriveKey(letter)] = std::move(name);
}

PosixFileSystem::~PosixFileSystem() = default;

std::unique_ptr<PosixFileSystem> PosixFileSystem::ForHostPaths() {
    auto fs = std::make_unique<PosixFileSystem>(std::map<char, std::string>{{kHostDrive, "/"}});
    fs->hostPaths_ = true;
    return fs;
}

PosixFileSystem::LastFailure& PosixFileSystem::Last() {
    thread_local LastFailure last;
    return last;
}

bool PosixFileSystem::Fail(std::uint32_t code) {
    Last().code = code;
    Last().hostError = 0;
    return false;
}

void PosixFileSystem::FailOpeningFolder(int error, const std::string& hostPath) {
    struct stat st;
    if (error == ENOTDIR && ::lstat(hostPath.c_str(), &st) == 0)
        Fail(kErrorInvalidName);
    else if (error == ENOENT || error == ENOTDIR)
        Fail(kErrorPathNotFound);
    else
        FailFromErrno(error, hostPath);
}

bool PosixFileSystem::FailFromErrno(int error, const std::string& hostPath) {
    Fail(Win32ErrorFromErrno(error, hostPath));
    Last().hostError = error;
    return false;
}

bool PosixFileSystem::HostPath(const std::string& path, std::string& host) {
    if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0])))
        return Fail(kErrorPathNotFound);
    auto drive = drives_.find(DriveKey(path[0]));
    if (drive == drives_.end()) return Fail(kErrorPathNotFound);

    host = drive->second;
    const std::size_t rootLength = host.size();
    host.reserve(rootLength + path.size());
    // Every call of the jobs comes here, nearly always with a plain path: one separator before
    // each component, none at the end, no component that starts with a dot. That maps byte for
    // byte.
    const auto separates = [this](char c) { return SeparatesNames(c, hostPaths_); };
    bool plain = path.size() > 3 && separates(path[2]) && !separates(path.back());
    for (std::size_t i = 2; plain && i + 1 < path.size(); ++i)
        if (separates(path[i]) && (path[i + 1] == '.' || separates(path[i + 1]))) plain = false;
    if (plain) {
        const std::size_t from = host.empty() || host.back() != '/' ? 2 : 3;
        host.append(path, from, std::string::npos);
        for (std::size_t i = rootLength; i < host.size(); ++i)
            host[i] = host[i] == '\\' ? '/' : host[i] == '/' && hostPaths_ ? '\\' : host[i];
        return true;
    }
    // "." and ".." are resolved on the text, as the platform does, and never climb above the
    // drive's root.
    for (const std::string& component : DriveComponents(path, hostPaths_)) {
        if (host.empty() || host.back() != '/') host.push_back('/');
        host += component;
    }
    return true;
}

FileSystem::FindHandle PosixFileSystem::FindFirstFileA(const std::string& pattern,
                                                       FileEntry& entry) {
    std::size_t last = pattern.find_last_of(hostPaths_ ? "\\" : "\\/");
    std::string folder = last == std::string::npos ? pattern.substr(0, 2) : pattern.substr(0, last);
    std::string name = last == std::string::npos ? pattern.substr(2) : pattern.substr(last + 1);
    // Only the one pattern every walk uses is known here.
    if (!IsPlainPattern(name)) {
        Fail(kErrorInvalidParameter);
        return kInvalidFindHandle;
    }
    std::string host;
    if (!HostPath(folder, host)) return kInvalidFindHandle;
    DIR* dir = ::opendir(host.c_str());
    if (dir == nullptr) {
        FailOpeningFolder(errno, host);
        return kInvalidFindHandle;
    }
    return StartEnumeration(dir, host, true, entry);
}

FileSystem::FindHandle PosixFileSystem::StartEnumeration(DIR* dir, const std::string& hostFolder,
                                                         bool withSizes, FileEntry& entry) {
    auto enumeration = std::make_unique<Enumeration>(dir, hostFolder, withSizes);
    if (!ReadEntry(*enumeration, entry)) return kInvalidFindHandle;
    const std::lock_guard<std::mutex> lock(mutex_);
    FindHandle handle = nextHandle_++;
    open_[handle] = std::move(enumeration);
    return handle;
}

bool PosixFileSystem::ReadEntry(Enumeration& enumeration, FileEntry& entry) {
    for (;;) {
        errno = 0;
        struct dirent* found = ::readdir(enumeration.dir);
        if (found == nullptr) {
            if (errno != 0) return FailFromErrno(errno, enumeration.hostFolder);
            return Fail(kErrorNoMoreFiles);
        }
        const char* name = found->d_name;
        // A drive path cannot hold such a name: it would be walked as some other path. On host
        // paths the name's backslashes are slashes to the jobs, and back again on the host.
        const bool backslash = std::strchr(name, '\\') != nullptr;
        if (!hostPaths_ && backslash) return Fail(kErrorInvalidName);
        entry.cFileName.assign(name);
        if (backslash) std::replace(entry.cFileName.begin(), entry.cFileName.end(), '\\', '/');
        entry.nFileSizeHigh = 0;
        entry.nFileSizeLow = 0;
        // The listing's type spares a status call wherever it says enough: a folder has no size,
        // and without sizes a file or (on host paths) a symbolic link needs nothing more.
        const unsigned char type = found->d_type;
        if (type == DT_DIR) {
            entry.dwFileAttributes = kFileAttributeDirectory;
            return true;
        }
        if (!enumeration.withSizes && (type == DT_REG || (type == DT_LNK && hostPaths_))) {
            entry.dwFileAttributes = kFileAttributeArchive;
            return true;
        }
        const int folder = ::dirfd(enumeration.dir);
        struct stat st;
        if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // An entry removed since the folder was read is no longer there to report.
            if (errno == ENOENT) continue;
            const int error = errno;
            std::string hostPath = enumeration.hostFolder;
            if (hostPath.back() != '/') hostPath.push_back('/');
            return FailFromErrno(error, hostPath + name);
        }
        // No hidden or system flags here: nothing reads them from a listing, and they would
        // cost a call per entry.
        std::uint64_t size = 0;
        if (S_ISLNK(st.st_mode) && hostPaths_) {
            // Never followed: the link is placed, counted and removed as the entry it is.
            entry.dwFileAttributes = kFileAttributeArchive;
            size = static_cast<std::uint64_t>(st.st_size);
        } else if (S_ISLNK(st.st_mode)) {
            struct stat target;
            const bool resolved = ::fstatat(folder, name, &target, 0) == 0;
            entry.dwFileAttributes = AttributesOf(st, resolved ? &target : nullptr);
            if (resolved && S_ISREG(target.st_mode))
                size = static_cast<std::uint64_t>(target.st_size);
        } else {
            entry.dwFileAttributes = AttributesOf(st, nullptr);
            if (S_ISREG(st.st_mode)) size = static_cast<std::uint64_t>(st.st_size);
        }
        if (!enumeration.withSizes) size = 0;
        entry.nFileSizeHigh = static_cast<std::uint32_t>(size >> 32);
        entry.nFileSizeLow = static_cast<std::uint32_t>(size);
        return true;
    }
}

bool PosixFileSystem::FindNextFileA(FindHandle handle, FileEntry& entry) {
    Enumeration* enumeration = nullptr;
    {
        // An enumeration is read by the one thread that started it; only the table is shared.
        const std::lock_guard<std::mutex> lock(mutex_);
        auto it = open_.find(handle);
        if (it != open_.end()) enumeration = it->second.get();
    }
    if (enumeration == nullptr) return Fail(kErrorInvalidParameter);
    return ReadEntry(*enumeration, entry);
}

void PosixFileSystem::FindClose(FindHandle handle) {
    std::unique_ptr<Enumeration> closing;
    const std::lock_guard<std::mutex> lock(mutex_);
    auto it = open_.find(handle);
    if (it == open_.end()) return;
    closing = std::move(it->second);
    open_.erase(it);
}

std::uint32_t PosixFileSystem::GetLastError() { return Last().code; }

std::uint32_t PosixFileSystem::GetFileAttributesA(const std::string& path) {
    std::string host;
    if (!HostPath(path, host)) return kInvalidFileAttributes;
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0) {
        FailFromErrno(errno, host);
        return kInvalidFileAttributes;
    }
    struct stat target;
    const bool resolved = S_ISLNK(st.st_mode) && ::stat(host.c_str(), &target) == 0;
    return AttributesOf(st, resolved ? &target : nullptr) | DosAttributes(host);
}

bool PosixFileSystem::MakeDirectory(const std::string& path) {
    std::string host;
    if (!HostPath(path, host)) return false;
    if (::mkdir(host.c_str(), 0777) != 0) return FailFromErrno(errno, host);
    return true;
}

bool PosixFileSystem::DeleteFileA(const std::string& path) {
    std::string host;
    if (!HostPath(path, host)) return false;
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0) return FailFromErrno(errno, host);
    if (S_ISDIR(st.st_mode)) return Fail(kErrorAccessDenied);
    // On host paths the host's rule holds: a name goes whatever the file's write bits, and a
    // link goes as itself.
    if (!hostPaths_ && S_ISLNK(st.st_mode)) {
        // A link to a folder is removed as a folder, as the platform wants it.
        if (IsHostFolder(host)) return Fail(kErrorAccessDenied);
    } else if (!hostPaths_ && (st.st_mode & 0222) == 0) {
        // The platform keeps read-only files, also for an administrator.
        return Fail(kErrorAccessDenied);
    }
    if (::unlink(host.c_str()) != 0) return FailFromErrno(errno, host);
    return true;
}

bool PosixFileSystem::RemoveDirectoryA(const std::string& path) {
    std::string host;
    if (!HostPath(path, host)) return false;
    std::string root;
    HostPath(path.substr(0, 2), root);
    // A drive's root is never removed.
    if (host == root) return Fail(kErrorAccessDenied);
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0) return FailFromErrno(errno, host);
    if (S_ISLNK(st.st_mode)) {
        // Only the link goes, never what it points to.
        if (!IsHostFolder(host)) return Fail(kErrorDirectory);
        if (::unlink(host.c_str()) != 0) return FailFromErrno(errno, host);
        return true;
    }
    if (!S_ISDIR(st.st_mode)) return Fail(kErrorDirectory);
    if (::rmdir(host.c_str()) != 0) {
        int error = errno;
        return Fail(error == EEXIST ? kErrorDirNotEmpty : Win32ErrorFromErrno(error, host));
    }
    return true;
}

bool PosixFileSystem::GetFileSystemName(const std::string& driveRoot, std::string& name) {
    name.clear();
    if (driveRoot.size() != 3 || driveRoot[1] != ':' || driveRoot[2] != '\\')
        return Fail(kErrorInvalidName);
    std::string host;
    if (!HostPath(driveRoot, host)) return false;
    char letter = DriveKey(driveRoot[0]);
    struct statfs info;
    if (::statfs(host.c_str(), &info) != 0) return FailFromErrno(errno, host);
    auto given = fileSystemNames_.find(letter);
    name = given != fileSystemNames_.end() ? given->second : FileSystemNameOf(info);
    return true;
}

bool PosixFileSystem::FindCreateHardLinkA() { return true; }

bool PosixFileSystem::CreateHardLinkA(const std::string& newLink, const std::string& existing) {
    std::string hostLink;
    std::string hostExisting;
    if (!HostPath(existing, hostExisting)) return Fail(kErrorFileNotFound);
    if (!HostPath(newLink, hostLink)) return false;
    // No flag: a symbolic link is linked as itself, never the file it leads to.
    if (::linkat(AT_FDCWD, hostExisting.c_str(), AT_FDCWD, hostLink.c_str(), 0) != 0) {
        int error = errno;
        struct stat st;
        if (error == ENOENT && ::lstat(hostExisting.c_str(), &st) != 0)
            return FailFromErrno(error, hostExisting);
        return FailFromErrno(error, hostLink);
    }
    return true;
}

bool PosixFileSystem::ResolvePath(const std::string& path, std::string& resolved) {
    if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0])))
        return Fail(kErrorPathNotFound);
    std::string existing;
    std::string root;
    std::vector<std::string> missing;  // the names past the part that exists, last first
    if (!HostPath(path, existing) || !HostPath(path.substr(0, 2), root)) {
        // On no drive at all: nothing of it exists, so its text is all there is.
        resolved = std::string(1, DriveKey(path[0])) + ':';
        for (const std::string& component : DriveComponents(path)) {
            std::string name = WithoutTrailingDotsAndBlanks(component);
            if (!name.empty()) resolved += '\\' + name;
        }
        if (resolved.size() == 2) resolved += '\\';
        if (hostPaths_) resolved = CaseExactForm(resolved);
        return true;
    }
    std::string result;
    for (;;) {
        if (RealHostPath(existing, result)) break;
        std::size_t slash = existing.find_last_of('/');
        if (existing.size() <= root.size() || slash == std::string::npos || slash == 0) {
            // The drive's own folder is gone: its table entry is all that names it.
            result = existing;
            break;
        }
        missing.push_back(existing.substr(slash + 1));
        existing.erase(slash);
    }
    for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
        // The host makes a name with its trailing dots and blanks, where the drives drop them.
        std::string made = hostPaths_ ? *name : WithoutTrailingDotsAndBlanks(*name);
        if (made.empty()) continue;
        if (result.empty() || result.back() != '/') result.push_back('/');
        result += made;
    }
    resolved = ResolvedForm(std::move(result));
    return true;
}

std::string PosixFileSystem::ResolvedForm(std::string hostPath) const {
    for (char& c : hostPath)
        if (c == '/') c = '\\';
    // The host's names differ in letter case where the drive paths' do not.
    return hostPaths_ ? CaseExactForm(hostPath) : hostPath;
}

bool PosixFileSystem::GetFileIdentity(const std::string& path, FileIdentity& identity) {
    std::string host;
    if (!HostPath(path, host)) return false;
    struct stat st;
    const int result = hostPaths_ ? ::lstat(host.c_str(), &st) : ::stat(host.c_str(), &st);
    if (result != 0) return FailFromErrno(errno, host);
    identity.volume = static_cast<std::uint64_t>(st.st_dev);
    identity.index = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

HostVolume PosixFileSystem::CheckHostVolume(FolderHandle source, FolderHandle target) {
    if (!hostPaths_) return HostVolume::kNotHostPaths;
    const Pinned sourcePin(*this, source);
    const Pinned targetPin(*this, target);
    if (sourcePin.Fd() < 0 || targetPin.Fd() < 0) return HostVolume::kUnreadable;
    struct stat sourceStatus;
    struct stat targetStatus;
    struct statfs info;
    if (::fstat(sourcePin.Fd(), &sourceStatus) != 0 ||
        ::fstat(targetPin.Fd(), &targetStatus) != 0 || ::fstatfs(sourcePin.Fd(), &info) != 0) {
        FailIn(errno);
        return HostVolume::kUnreadable;
    }
    if (sourceStatus.st_dev != targetStatus.st_dev) return HostVolume::kOtherDevice;
    return KeepsHardLinks(FileSystemType(info)) ? HostVolume::kSame : HostVolume::kNoHardLinks;
}

bool PosixFileSystem::FormatSystemMessage(std::uint32_t code, std::string& text) {
    // The host's own words on host paths, for the failure just met; a code the layer gave
    // without a host error keeps the platform's.
    if (hostPaths_ && code == Last().code && Last().hostError != 0) {
        text = std::string(std::strerror(Last().hostError)) + ".\r\n";
        return true;
    }
    const char* words = Win32MessageText(code);
    if (words == nullptr) return false;
    text = std::string(words) + "\r\n";
    return true;
}

}  // namespace tessaline
