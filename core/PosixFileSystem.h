// The file system on a POSIX host: drive paths (C:\...) reach host folders through a drive
// table, and the host's failures come back as the Win32 codes the jobs expect.
#pragma once

#include <dirent.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/FileSystem.h"
#include "core/PosixErrors.h"

namespace tessaline {

// An enumeration that meets a host name that cannot be a Windows name (it holds a backslash)
// fails with kErrorInvalidName: such an entry would be walked as some other path. On host paths
// (ForHostPaths) such a name is listed with slashes for its backslashes instead, and every call
// takes it back so.
// GetFileSystemName on a drive letter that the table does not map (as Wine reports it).
inline constexpr std::uint32_t kErrorNoSuchDevice = 433;

// The drive that the host's root stands behind when the layer speaks host paths.
inline constexpr char kHostDrive = 'Z';

// "/srv/media" -> "Z:\srv\media", "/" -> "Z:\": every slash a backslash, nothing resolved.
std::string DriveTextFromHostPath(const std::string& absoluteHostPath);
// The inverse: "Z:" and "Z:\" -> "/", and a slash within a name (a host name's backslash, as
// the host paths list it) a backslash again: exact. A text on no other drive is returned as it
// stands.
std::string HostPathFromDriveText(const std::string& driveText);

// Whether a file system of this statfs type keeps hard links; any type not known to is taken
// for one that does not.
bool KeepsHardLinks(std::uint32_t fileSystemType);

// Hidden and system flags come with GetFileAttributesA only, not with a listed entry: no job
// reads them from a listing, and each would cost one more call per entry.
class PosixFileSystem : public FileSystem {
  public:
    // drives: letter -> host folder that is that drive's root. fileSystemNames: letter -> the
    // name to report for that drive instead of the one its host file system gives.
    explicit PosixFileSystem(std::map<char, std::string> drives,
                             std::map<char, std::string> fileSystemNames = {});
    ~PosixFileSystem() override;

    // The host's own paths, behind kHostDrive mapped to "/", and the host's rules: a symbolic
    // link met in a listing (to a file, to a folder, dangling) is a plain file of its own size,
    // linked and removed as itself and never followed; GetFileIdentity of a path whose last name
    // is a link is the link's own; files are removed whatever their write bits; CheckHostVolume
    // answers from the host's devices and file system types.
    static std::unique_ptr<PosixFileSystem> ForHostPaths();

    // The host path of a drive path, its "." and ".." resolved within the drive, as the
    // platform resolves them; false (and the last error set) for a path on no mapped drive.
    bool HostPath(const std::string& path, std::string& host);

    FindHandle FindFirstFileA(const std::string& pattern, FileEntry& entry) override;
    bool FindNextFileA(FindHandle handle, FileEntry& entry) override;
    void FindClose(FindHandle handle) override;
    std::uint32_t GetLastError() override;
    std::uint32_t GetFileAttributesA(const std::string& path) override;
    bool MakeDirectory(const std::string& path) override;
    bool DeleteFileA(const std::string& path) override;
    bool RemoveDirectoryA(const std::string& path) override;
    bool GetFileSystemName(const std::string& driveRoot, std::string& name) override;
    bool FindCreateHardLinkA() override;
    bool CreateHardLinkA(const std::string& newLink, const std::string& existing) override;
    bool FormatSystemMessage(std::uint32_t code, std::string& text) override;
    // The host's real path with backslashes for slashes: drives that share host folders, and
    // host folders outside every drive, still compare as the host sees them. A path on no
    // mapped drive keeps its drive text, "." and ".." resolved. In the host mode every name is
    // spelled in hexadecimal digits, so that forms compared ignoring case compare exactly.
    bool ResolvePath(const std::string& path, std::string& resolved) override;
    bool GetFileIdentity(const std::string& path, FileIdentity& identity) override;
    // kNotHostPaths unless made by ForHostPaths. There, from the devices of the source and of
    // the target (a missing one by its nearest existing parent) and the source's file system.
    HostVolume CheckHostVolume(FolderHandle source, FolderHandle target) override;

    // Folders held by descriptor: every call on one is relative to it, a name is entered with
    // O_NOFOLLOW, and the kind of an entry comes from the listing where the host gives it. On
    // host paths a folder made with like is private (0700) until FinishFolder gives it like's
    // mode, owner (as root) and times. At most kMostHeldDescriptors stay open: beyond that the
    // folder used longest ago lets its descriptor go and takes it again, from its parent by
    // name, only if that is still the same folder.
    FolderHandle OpenFolder(const std::string& path, bool followLink) override;
    FolderHandle OpenSubfolder(FolderHandle folder, const std::string& name,
                               bool followLink) override;
    void CloseFolder(FolderHandle folder) override;
    FindHandle FindFirstInFolder(FolderHandle folder, bool withSizes, FileEntry& entry) override;
    bool MakeSubfolder(FolderHandle folder, const std::string& name, FolderHandle like) override;
    bool FinishFolder(FolderHandle made, FolderHandle like) override;
    bool CreateHardLinkIn(FolderHandle folder, const std::string& name, FolderHandle existingFolder,
                          const std::string& existingName) override;
    bool DeleteFileIn(FolderHandle folder, const std::string& name) override;
    bool RemoveSubfolder(FolderHandle folder, const std::string& name) override;
    bool GetFolderIdentity(FolderHandle folder, FileIdentity& identity) override;
    bool GetEntryIdentity(FolderHandle folder, const std::string& name,
                          FileIdentity& identity) override;

    static constexpr std::size_t kMostHeldDescriptors = 256;
    // How many folder descriptors are open now.
    std::size_t HeldDescriptors() const;

  private:
    struct Enumeration;
    struct Folder {
        int fd = -1;  // -1 while let go
        FolderHandle parent = kInvalidFolderHandle;
        std::string name;      // in the parent
        std::string hostPath;  // for the texts of failures only; never opened again
        FileIdentity identity;
        std::uint64_t lastUse = 0;
        std::size_t depth = 0;  // below its top folder
        // Calls using fd now: it is not let go under them. Taken under the lock, given back
        // without it (seen a moment late, it only keeps fd longer), so that a call waits for
        // the other threads once, not twice.
        std::atomic<int> pins{0};
    };

    // The descriptor of a held folder for one call, taken again if it was let go, and kept
    // open until the call is done; fd is -1 with the last error.
    class Pinned {
      public:
        Pinned(PosixFileSystem& fs, FolderHandle handle);
        ~Pinned();
        Pinned(const Pinned&) = delete;
        Pinned& operator=(const Pinned&) = delete;
        int Fd() const { return fd_; }

      private:
        PosixFileSystem& fs_;
        Folder* folder_ = nullptr;
        int fd_ = -1;
    };

    // The calling thread's last error, as on the platform: the threads of one job share a
    // layer, each with failures of its own.
    struct LastFailure {
        std::uint32_t code = 0;
        int hostError = 0;  // the host error behind code, 0 when the layer set it itself
    };
    static LastFailure& Last();

    // Whether a held folder is the root of a drive (never on host paths).
    bool IsDriveRoot(FolderHandle handle) const;
    // The descriptor of a held folder, taken again if it was let go; -1 with the last error.
    // With the lock held, as for every use of folders_ and the counts beside it.
    int FolderDescriptor(FolderHandle folder, Folder** held);
    // The host path a held folder was opened by, for the texts of failures.
    std::string FolderHostPath(FolderHandle folder) const;
    FolderHandle Hold(int fd, FolderHandle parent, const std::string& name,
                      const std::string& hostPath);
    // Lets descriptors go until one more fits the budget: the folders nearest the top first (a
    // walk needs them last, and takes them again from the top the soonest), the longest unused
    // first among those. Taking one again goes down from the nearest folder still open, and
    // those it passes on the way are the first to go again, so that a walk back up a chain
    // deeper than the budget, in two trees at once, reopens each folder a few times at most.
    void MakeRoomForDescriptor();
    // Starts an enumeration on a descriptor of its own.
    FindHandle StartEnumeration(DIR* dir, const std::string& hostFolder, bool withSizes,
                                FileEntry& entry);
    // The host's own name for a name of the jobs: on host paths a backslash in a host name is a
    // slash to the jobs, whose paths a backslash separates (no host name holds a slash). The
    // name itself when nothing changes, else spare filled.
    const std::string& HostName(const std::string& name, std::string& spare) const;
    // The host path for the texts of a failure on name in a held folder.
    std::string HostPathIn(FolderHandle folder, const std::string& name) const;
    // The last error for a failed call on an entry of a held folder.
    bool FailIn(int error);
    // Turns a host path into the form ResolvePath gives.
    std::string ResolvedForm(std::string hostPath) const;

    // Fills entry from the next host entry of the enumeration; false at the end or on error.
    bool ReadEntry(Enumeration& enumeration, FileEntry& entry);
    bool Fail(std::uint32_t code);
    // The last error for a failed host call on path, from errno.
    bool FailFromErrno(int error, const std::string& hostPath);
    // The last error for a folder path that could not be opened, as the platform says it: a path
    // below a file is a bad name, a missing folder a missing path.
    void FailOpeningFolder(int error, const std::string& hostPath);

    std::map<char, std::string> drives_;
    std::map<char, std::string> fileSystemNames_;
    std::map<FindHandle, std::unique_ptr<Enumeration>> open_;
    FindHandle nextHandle_ = 1;
    bool hostPaths_ = false;
    // Guards the tables of enumerations and folders and the counts beside them; no host call
    // is made under it but those that take a let-go descriptor again.
    mutable std::mutex mutex_;
    std::map<FolderHandle, std::unique_ptr<Folder>> folders_;
    FolderHandle nextFolder_ = 1;
    std::size_t heldDescriptors_ = 0;
    std::uint64_t useClock_ = 0;
};

}  // namespace tessaline
