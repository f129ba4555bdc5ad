// The file system on a POSIX host: drive paths (C:\...) reach host folders through a drive
// table, and the host's failures come back as the Win32 codes the jobs expect.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/FileSystem.h"

namespace tessaline {

// An enumeration that meets a host name that cannot be a Windows name (it holds a backslash)
// fails with kErrorInvalidName: such an entry would be walked as some other path.
// GetFileSystemName on a drive letter that the table does not map (as Wine reports it).
inline constexpr std::uint32_t kErrorNoSuchDevice = 433;

// The drive that the host's root stands behind when the layer speaks host paths.
inline constexpr char kHostDrive = 'Z';

// "/srv/media" -> "Z:\srv\media", "/" -> "Z:\": every slash a backslash, nothing resolved.
std::string DriveTextFromHostPath(const std::string& absoluteHostPath);
// The inverse: "Z:" and "Z:\" -> "/". Exact, since a listed host name holding a backslash ends
// the walk (kErrorInvalidName). A text on no other drive is returned as it stands.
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
    HostVolume CheckHostVolume(const std::string& source, const std::string& target) override;

  private:
    struct Enumeration;

    // Fills entry from the next host entry of the enumeration; false at the end or on error.
    bool ReadEntry(Enumeration& enumeration, FileEntry& entry);
    bool Fail(std::uint32_t code);
    // The last error for a failed host call on path, from errno.
    bool FailFromErrno(int error, const std::string& hostPath);

    std::map<char, std::string> drives_;
    std::map<char, std::string> fileSystemNames_;
    std::map<FindHandle, std::unique_ptr<Enumeration>> open_;
    FindHandle nextHandle_ = 1;
    std::uint32_t lastError_ = 0;
    bool hostPaths_ = false;
};

// The Win32 code for a host errno, for a call on hostPath: a missing entry is "file not found"
// when its folder exists and "path not found" when it does not.
std::uint32_t Win32ErrorFromErrno(int error, const std::string& hostPath);

}  // namespace tessaline
