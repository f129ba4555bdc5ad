// The folders a job holds open on a POSIX host: every call relative to a descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <vector>

#include "core/PosixFileSystem.h"

namespace tessaline {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// A folder the job may pass through but not read is still held: its listing then fails, as
// opening it to list would have.
int OpenFolderAt(int at, const char* name, int flags) {
    const int fd = ::openat(at, name, kFolderFlags | flags);
    if (fd >= 0 || errno != EACCES) return fd;
    return ::openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC | flags);
}

std::string JoinHost(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace

void PosixFileSystem::MakeRoomForDescriptor() {
    if (heldDescriptors_ < kMostHeldDescriptors) return;
    // The top folders are never let go: they could only be taken again by path. Nor one a call
    // is using now, on this thread or another.
    std::vector<Folder*> idle;
    for (auto& [handle, folder] : folders_)
        if (folder->fd >= 0 && folder->parent != kInvalidFolderHandle && folder->pins == 0)
            idle.push_back(folder.get());
    // A quarter of them at once, the shallowest and then the least used first: a tree deeper
    // than the limit then costs one look over every folder held for many openings, not for each.
    const std::size_t over = heldDescriptors_ - kMostHeldDescriptors + 1;
    const std::size_t count = std::min(idle.size(), over + kMostHeldDescriptors / 4);
    const auto sooner = [](const Folder* a, const Folder* b) {
        return a->depth < b->depth || (a->depth == b->depth && a->lastUse < b->lastUse);
    };
    if (count < idle.size())
        std::nth_element(idle.begin(), idle.begin() + static_cast<std::ptrdiff_t>(count),
                         idle.end(), sooner);
    for (std::size_t n = 0; n < count; ++n) {
        ::close(idle[n]->fd);
        idle[n]->fd = -1;
        --heldDescriptors_;
    }
}

namespace {

// Device and inode, and the mount where the kernel tells it: a bind mount keeps the device.
bool IdentityOfDescriptor(int fd, FileIdentity& identity) {
    struct statx sx;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &sx) == 0) {
        identity.volume = static_cast<std::uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor));
        identity.index = sx.stx_ino;
        identity.mount = (sx.stx_mask & STATX_MNT_ID) != 0 ? sx.stx_mnt_id : 0;
        return true;
    }
    // Kernels and sandboxes without statx.
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    identity.volume = static_cast<std::uint64_t>(st.st_dev);
    identity.index = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

}  // namespace

FileSystem::FolderHandle PosixFileSystem::Hold(int fd, FolderHandle parent, const std::string& name,
                                               const std::string& hostPath) {
    FileIdentity identity;
    if (!IdentityOfDescriptor(fd, identity)) {
        FailFromErrno(errno, hostPath);
        ::close(fd);
        return kInvalidFolderHandle;
    }
    auto folder = std::make_unique<Folder>();
    folder->fd = fd;
    folder->parent = parent;
    folder->name = name;
    folder->hostPath = hostPath;
    folder->identity = identity;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (auto above = folders_.find(parent); above != folders_.end())
        folder->depth = above->second->depth + 1;
    folder->lastUse = ++useClock_;
    ++heldDescriptors_;
    const FolderHandle handle = nextFolder_++;
    folders_[handle] = std::move(folder);
    return handle;
}

bool PosixFileSystem::IsDriveRoot(FolderHandle handle) const {
    if (hostPaths_) return false;
    FileIdentity identity;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        auto it = folders_.find(handle);
        if (it == folders_.end()) return false;
        identity = it->second->identity;
    }
    for (const auto& drive : drives_) {
        struct stat st;
        if (::stat(drive.second.c_str(), &st) == 0 &&
            identity == FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                                     static_cast<std::uint64_t>(st.st_ino)})
            return true;
    }
    return false;
}

std::size_t PosixFileSystem::HeldDescriptors() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return heldDescriptors_;
}

PosixFileSystem::Pinned::Pinned(PosixFileSystem& fs, FolderHandle handle) : fs_(fs) {
    const std::lock_guard<std::mutex> lock(fs_.mutex_);
    fd_ = fs_.FolderDescriptor(handle, &folder_);
    if (fd_ >= 0) ++folder_->pins;
}

PosixFileSystem::Pinned::~Pinned() {
    if (fd_ < 0) return;
    --folder_->pins;
}

int PosixFileSystem::FolderDescriptor(FolderHandle handle, Folder** held) {
    *held = nullptr;
    auto it = folders_.find(handle);
    if (it == folders_.end()) {
        Fail(kErrorInvalidParameter);
        return -1;
    }
    Folder& folder = *it->second;
    *held = &folder;
    folder.lastUse = ++useClock_;
    if (folder.fd >= 0) return folder.fd;
    // Taken again by name from its parent, and only if that is still the folder it was.
    Folder* above = nullptr;
    const int parent = FolderDescriptor(folder.parent, &above);
    if (parent < 0) return -1;
    // The parent must stay open while the room is made.
    ++above->pins;
    MakeRoomForDescriptor();
    --above->pins;
    const int fd = OpenFolderAt(parent, folder.name.c_str(), O_NOFOLLOW);
    if (fd < 0) {
        FailFromErrno(errno, folder.hostPath);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_dev) != folder.identity.volume ||
        static_cast<std::uint64_t>(st.st_ino) != folder.identity.index) {
        ::close(fd);
        Fail(kErrorCantResolveFilename);
        return -1;
    }
    folder.fd = fd;
    ++heldDescriptors_;
    return fd;
}

const std::string& PosixFileSystem::HostName(const std::string& name, std::string& spare) const {
    if (!hostPaths_ || name.find('/') == std::string::npos) return name;
    spare = name;
    std::replace(spare.begin(), spare.end(), '/', '\\');
    return spare;
}

std::string PosixFileSystem::HostPathIn(FolderHandle handle, const std::string& name) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    auto it = folders_.find(handle);
    return it == folders_.end() ? name : JoinHost(it->second->hostPath, name);
}

std::string PosixFileSystem::FolderHostPath(FolderHandle handle) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    auto it = folders_.find(handle);
    return it == folders_.end() ? std::string() : it->second->hostPath;
}

bool PosixFileSystem::FailIn(int error) {
    // The folder is held, so a missing entry is a missing file, never a missing path.
    Fail(error == ENOENT ? kErrorFileNotFound : Win32ErrorFromErrno(error, "/"));
    Last().hostError = error;
    return false;
}

FileSystem::FolderHandle PosixFileSystem::OpenFolder(const std::string& path, bool followLink) {
    std::string host;
    if (!HostPath(path, host)) return kInvalidFolderHandle;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        MakeRoomForDescriptor();
    }
    // A drive's root is the drive table's own folder, wherever that leads.
    bool root = false;
    for (const auto& drive : drives_) root = root || (!hostPaths_ && host == drive.second);
    const int fd = OpenFolderAt(AT_FDCWD, host.c_str(), followLink || root ? 0 : O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        struct stat st;
        if ((error == ELOOP || error == ENOTDIR) && ::lstat(host.c_str(), &st) == 0) {
            Fail(S_ISLNK(st.st_mode) && !followLink ? kErrorCantResolveFilename : kErrorDirectory);
        } else {
            // As an enumeration of the path would say it.
            FailOpeningFolder(error, host);
        }
        if (hostPaths_ && Last().hostError == 0) Last().hostError = error;
        return kInvalidFolderHandle;
    }
    return Hold(fd, kInvalidFolderHandle, {}, host);
}

FileSystem::FolderHandle PosixFileSystem::OpenSubfolder(FolderHandle folder,
                                                        const std::string& jobName,
                                                        bool followLink) {
    std::string spare;
    const std::string& name = HostName(jobName, spare);
    const Pinned pinned(*this, folder);
    const int at = pinned.Fd();
    if (at < 0) return kInvalidFolderHandle;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        MakeRoomForDescriptor();
    }
    // On host paths a symbolic link is a file of its own and never followed.
    const bool follow = followLink && !hostPaths_;
    // As on a drive of the platform, nothing is above a drive's root.
    const char* entry = name == ".." && IsDriveRoot(folder) ? "." : name.c_str();
    const int fd = OpenFolderAt(at, entry, follow ? 0 : O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        struct stat st;
        if ((error == ELOOP || error == ENOTDIR) &&
            ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            Fail(S_ISLNK(st.st_mode) ? kErrorCantResolveFilename : kErrorDirectory);
        } else {
            FailIn(error);
        }
        if (hostPaths_ && Last().hostError == 0) Last().hostError = error;
        return kInvalidFolderHandle;
    }
    return Hold(fd, folder, name, HostPathIn(folder, name));
}

void PosixFileSystem::CloseFolder(FolderHandle handle) {
    const std::lock_guard<std::mutex> lock(mutex_);
    auto it = folders_.find(handle);
    if (it == folders_.end()) return;
    if (it->second->fd >= 0) {
        ::close(it->second->fd);
        --heldDescriptors_;
    }
    folders_.erase(it);
}

FileSystem::FindHandle PosixFileSystem::FindFirstInFolder(FolderHandle folder, bool withSizes,
                                                          FileEntry& entry) {
    const Pinned atPin(*this, folder);
    const int at = atPin.Fd();
    if (at < 0) return kInvalidFindHandle;
    // A description of its own: the held descriptor's position stays where it is.
    const int fd = ::openat(at, ".", kFolderFlags);
    if (fd < 0) {
        FailIn(errno);
        return kInvalidFindHandle;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        const int error = errno;
        ::close(fd);
        FailIn(error);
        return kInvalidFindHandle;
    }
    return StartEnumeration(dir, FolderHostPath(folder), withSizes, entry);
}

bool PosixFileSystem::MakeSubfolder(FolderHandle folder, const std::string& jobName,
                                    FolderHandle like) {
    std::string spare;
    const std::string& name = HostName(jobName, spare);
    const Pinned atPin(*this, folder);
    const int at = atPin.Fd();
    if (at < 0) return false;
    const bool keepsMode = hostPaths_ && like != kInvalidFolderHandle;
    if (::mkdirat(at, name.c_str(), keepsMode ? 0700 : 0777) != 0) return FailIn(errno);
    return true;
}

bool PosixFileSystem::FinishFolder(FolderHandle made, FolderHandle like) {
    if (!hostPaths_ || like == kInvalidFolderHandle) return true;
    const Pinned fromPin(*this, like);
    const int from = fromPin.Fd();
    if (from < 0) return false;
    struct stat st;
    if (::fstat(from, &st) != 0) return FailIn(errno);
    const Pinned toPin(*this, made);
    const int to = toPin.Fd();
    if (to < 0) return false;
    // The owner first: changing it clears the set-id bits that the mode then sets.
    if (::geteuid() == 0 && ::fchown(to, st.st_uid, st.st_gid) != 0) return FailIn(errno);
    if (::fchmod(to, st.st_mode & 07777) != 0) return FailIn(errno);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(to, times) != 0) return FailIn(errno);
    return true;
}

bool PosixFileSystem::CreateHardLinkIn(FolderHandle folder, const std::string& jobName,
                                       FolderHandle existingFolder,
                                       const std::string& existingJobName) {
    std::string spare;
    const std::string& name = HostName(jobName, spare);
    std::string existingSpare;
    const std::string& existingName = HostName(existingJobName, existingSpare);
    const Pinned fromPin(*this, existingFolder);
    const int from = fromPin.Fd();
    if (from < 0) return false;
    const Pinned toPin(*this, folder);
    const int to = toPin.Fd();
    if (to < 0) return false;
    // No flag: a symbolic link is linked as itself, never the file it leads to.
    if (::linkat(from, existingName.c_str(), to, name.c_str(), 0) != 0) return FailIn(errno);
    return true;
}

bool PosixFileSystem::DeleteFileIn(FolderHandle folder, const std::string& jobName) {
    std::string spare;
    const std::string& name = HostName(jobName, spare);
    const Pinned atPin(*this, folder);
    const int at = atPin.Fd();
    if (at < 0) return false;
    if (!hostPaths_) {
        // The platform's rules: a folder, a link to one and a read-only file stay.
        struct stat st;
        if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return FailIn(errno);
        struct stat target;
        if (S_ISDIR(st.st_mode) ||
            (S_ISLNK(st.st_mode) && ::fstatat(at, name.c_str(), &target, 0) == 0 &&
             S_ISDIR(target.st_mode)) ||
            (!S_ISLNK(st.st_mode) && (st.st_mode & 0222) == 0))
            return Fail(kErrorAccessDenied);
    }
    // On host paths the host's rule: a name goes whatever the file's write bits, a link as
    // itself, and a folder never (EISDIR).
    if (::unlinkat(at, name.c_str(), 0) != 0) return FailIn(errno);
    return true;
}

bool PosixFileSystem::RemoveSubfolder(FolderHandle folder, const std::string& jobName) {
    std::string spare;
    const std::string& name = HostName(jobName, spare);
    const Pinned atPin(*this, folder);
    const int at = atPin.Fd();
    if (at < 0) return false;
    if (!hostPaths_) {
        struct stat st;
        if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return FailIn(errno);
        if (S_ISLNK(st.st_mode)) {
            // Only the link goes, never what it points to.
            struct stat target;
            if (::fstatat(at, name.c_str(), &target, 0) != 0 || !S_ISDIR(target.st_mode))
                return Fail(kErrorDirectory);
            if (::unlinkat(at, name.c_str(), 0) != 0) return FailIn(errno);
            return true;
        }
        if (!S_ISDIR(st.st_mode)) return Fail(kErrorDirectory);
    }
    if (::unlinkat(at, name.c_str(), AT_REMOVEDIR) != 0) {
        const int error = errno;
        if (error == ENOTDIR) {
            Fail(kErrorDirectory);
            if (hostPaths_) Last().hostError = error;
            return false;
        }
        FailIn(error == EEXIST ? ENOTEMPTY : error);
        return false;
    }
    return true;
}

bool PosixFileSystem::GetFolderIdentity(FolderHandle folder, FileIdentity& identity) {
    const std::lock_guard<std::mutex> lock(mutex_);
    auto it = folders_.find(folder);
    if (it == folders_.end()) return Fail(kErrorInvalidParameter);
    identity = it->second->identity;
    return true;
}

bool PosixFileSystem::GetEntryIdentity(FolderHandle folder, const std::string& jobName,
                                       FileIdentity& identity) {
    std::string spare;
    const std::string& name = HostName(jobName, spare);
    const Pinned atPin(*this, folder);
    const int at = atPin.Fd();
    if (at < 0) return false;
    struct stat st;
    if (::fstatat(at, name.c_str(), &st, hostPaths_ ? AT_SYMLINK_NOFOLLOW : 0) != 0)
        return FailIn(errno);
    identity.volume = static_cast<std::uint64_t>(st.st_dev);
    identity.index = static_cast<std::uint64_t>(st.st_ino);
    identity.links = static_cast<std::uint32_t>(st.st_nlink);
    return true;
}

}  // namespace tessaline
