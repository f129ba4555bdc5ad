// The file-system seam: the only way the jobs reach the volume. One implementation per platform.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace tessaline {

// Win32 values, spelled apart from <windows.h> so that portable code can use them.
inline constexpr std::uint32_t kFileAttributeReadOnly = 0x01;
inline constexpr std::uint32_t kFileAttributeHidden = 0x02;
inline constexpr std::uint32_t kFileAttributeDirectory = 0x10;
inline constexpr std::uint32_t kFileAttributeArchive = 0x20;
// A symbolic link or junction; a folder link carries the directory flag as well.
inline constexpr std::uint32_t kFileAttributeReparsePoint = 0x400;
inline constexpr std::uint32_t kInvalidFileAttributes = 0xFFFFFFFF;

inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorNotSameDevice = 17;
inline constexpr std::uint32_t kErrorNoMoreFiles = 18;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorDirNotEmpty = 145;
inline constexpr std::uint32_t kErrorAlreadyExists = 183;
// A name the platform cannot take, such as a host name holding a backslash.
inline constexpr std::uint32_t kErrorInvalidName = 123;
// A path past the platform's limit.
inline constexpr std::uint32_t kErrorFilenameExcedRange = 206;
// A name that is no folder (any more) where a folder was to be entered.
inline constexpr std::uint32_t kErrorDirectory = 267;
// A name that is a folder link (now) where a folder was to be entered without following one.
inline constexpr std::uint32_t kErrorCantResolveFilename = 1921;

// One folder entry as enumeration returns it.
struct FileEntry {
    std::uint32_t dwFileAttributes = 0;
    std::uint32_t nFileSizeHigh = 0;
    std::uint32_t nFileSizeLow = 0;
    std::string cFileName;  // the bare name, no path
};

// What makes a file or folder itself, whatever path leads to it: the volume and the file's number
// on it (volume serial and file index on Win32, device and inode on a POSIX host).
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    // The mount a folder is reached through, where the platform tells it (else 0); no part of
    // what the folder is, since a folder mounted twice is one folder.
    std::uint64_t mount = 0;
    // How many names the file has, where the call read it (else 0); no part of what it is.
    std::uint32_t links = 0;
    bool operator==(const FileIdentity& other) const {
        return volume == other.volume && index == other.index;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// How a layer that speaks the host's own paths answers for a folder pair's volume, in place of a
// drive letter and a file system name.
enum class HostVolume {
    kNotHostPaths,  // the layer speaks drive paths: the drive-letter rules hold
    kSame,          // one device, on a file system that keeps hard links
    kOtherDevice,
    kNoHardLinks,
    kUnreadable,  // a call failed; the last error says why
};

class FileSystem {
  public:
    using FindHandle = std::uintptr_t;
    static constexpr FindHandle kInvalidFindHandle = ~FindHandle{0};
    // A folder the job holds open: once open, no rename or link swapped in by another program
    // can make a call on it reach another folder.
    using FolderHandle = std::uintptr_t;
    static constexpr FolderHandle kInvalidFolderHandle = ~FolderHandle{0};

    virtual ~FileSystem() = default;

    // The platform calls the jobs rely on, with the platform's results; on failure GetLastError
    // tells the Win32 code of the reason.
    virtual FindHandle FindFirstFileA(const std::string& pattern, FileEntry& entry) = 0;
    virtual bool FindNextFileA(FindHandle handle, FileEntry& entry) = 0;
    virtual void FindClose(FindHandle handle) = 0;
    virtual std::uint32_t GetLastError() = 0;
    virtual std::uint32_t GetFileAttributesA(const std::string& path) = 0;
    // True when one folder was made; its parent must exist.
    virtual bool MakeDirectory(const std::string& path) = 0;
    virtual bool DeleteFileA(const std::string& path) = 0;
    virtual bool RemoveDirectoryA(const std::string& path) = 0;
    // The file system's name ("NTFS", "FAT32", "CDFS", ...) of the volume with this drive root.
    virtual bool GetFileSystemName(const std::string& driveRoot, std::string& name) = 0;
    // Whether the hard-link call is there; Win32 looks it up in KERNEL32 at run time.
    virtual bool FindCreateHardLinkA() = 0;
    // Only after FindCreateHardLinkA returned true.
    virtual bool CreateHardLinkA(const std::string& newLink, const std::string& existing) = 0;
    // The system's words for a Win32 error code, as the system gives them; false when it has none.
    virtual bool FormatSystemMessage(std::uint32_t code, std::string& text) = 0;

    // Two additions beyond the platform calls above, so that no spelling of a path and no folder
    // link can make a job work inside a folder it must stay out of.
    //
    // The folder a drive path names, as the system finds it, in a form made only for comparing
    // with another such form (IsFolderWithin on the two): ".", "..", letter case, short names and
    // folder links are resolved on the part of the path that exists; the missing rest is
    // appended with "." and ".." resolved and each name's trailing dots and blanks dropped, as
    // the folder calls would make it. Never shown, logged or stored. False, with the last error,
    // only when the path cannot be resolved at all.
    virtual bool ResolvePath(const std::string& path, std::string& resolved) = 0;
    // The identity of what path leads to, folder links followed; false with the last error when
    // it cannot be read.
    virtual bool GetFileIdentity(const std::string& path, FileIdentity& identity) = 0;

    // Work inside folders the job holds open. Each call names an entry by its bare name in an
    // open folder; on failure GetLastError tells why, as for the calls above.
    //
    // A job's top folder, by the path the operator named, links on the way followed. Unless
    // followLink, a last name that is a folder link fails with kErrorCantResolveFilename and one
    // that is no folder with kErrorDirectory (a drive's root is no name of its own), so that a
    // link swapped in for the name cannot lead the job elsewhere.
    virtual FolderHandle OpenFolder(const std::string& path, bool followLink) = 0;
    // The subfolder name of an open folder. Unless followLink, a name that is a folder link
    // fails with kErrorCantResolveFilename and one that is no folder with kErrorDirectory:
    // whatever was swapped in since the listing, nothing but a folder is entered.
    virtual FolderHandle OpenSubfolder(FolderHandle folder, const std::string& name,
                                       bool followLink) = 0;
    virtual void CloseFolder(FolderHandle folder) = 0;
    // The first entry of an open folder, as FindFirstFileA gives it for the folder's "*.*";
    // FindNextFileA and FindClose go on from there. Sizes (and the read-only flag) are read
    // only withSizes, where a layer would pay a call per entry for them; else they may be 0.
    virtual FindHandle FindFirstInFolder(FolderHandle folder, bool withSizes, FileEntry& entry) = 0;
    // Makes the subfolder name. With like (an open folder, or kInvalidFolderHandle), a layer that
    // keeps folder modes makes it private to the job until FinishFolder gives it like's.
    virtual bool MakeSubfolder(FolderHandle folder, const std::string& name, FolderHandle like) = 0;
    // After a folder made with like is filled: its permission bits, owner (where the job may set
    // it) and times become like's, where the layer keeps them; true where it keeps none.
    virtual bool FinishFolder(FolderHandle made, FolderHandle like) = 0;
    // Makes name in folder a hard link of existingName in existingFolder, a link never followed.
    // Only after FindCreateHardLinkA returned true.
    virtual bool CreateHardLinkIn(FolderHandle folder, const std::string& name,
                                  FolderHandle existingFolder, const std::string& existingName) = 0;
    virtual bool DeleteFileIn(FolderHandle folder, const std::string& name) = 0;
    // Removes an empty subfolder, or a folder link as itself.
    virtual bool RemoveSubfolder(FolderHandle folder, const std::string& name) = 0;
    virtual bool GetFolderIdentity(FolderHandle folder, FileIdentity& identity) = 0;
    // The identity of an entry of an open folder, as GetFileIdentity reads it of its path.
    virtual bool GetEntryIdentity(FolderHandle folder, const std::string& name,
                                  FileIdentity& identity) = 0;

    // The volume rules of a source and a target folder held open (for a target still to be made,
    // its nearest existing folder) where the layer speaks host paths; kNotHostPaths where it
    // speaks drive paths.
    virtual HostVolume CheckHostVolume(FolderHandle source, FolderHandle target) {
        (void)source;
        (void)target;
        return HostVolume::kNotHostPaths;
    }
};

}  // namespace tessaline
