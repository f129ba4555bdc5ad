// A fresh temporary folder reached by a drive path (X:\...) through this platform's real file
// system, with host-side helpers to set up and inspect files behind the seam's back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/FileSystem.h"

namespace tessaline::testing {

class TestVolume {
  public:
    TestVolume();   // makes the folder; fails the test when it cannot
    ~TestVolume();  // removes it with everything in it
    TestVolume(const TestVolume&) = delete;
    TestVolume& operator=(const TestVolume&) = delete;

    FileSystem& fs();
    // The drive path of the temporary folder, in normal form, without a trailing backslash.
    const std::string& Root() const;
    // Root joined with a relative path written with backslashes.
    std::string Path(const std::string& relative) const;

    // A drive path as the host's own programs name it: the host folder behind the drive on a
    // POSIX host, the drive path itself on Windows.
    std::string HostPath(const std::string& path);

    // Host-side helpers on drive paths; they fail the test when the host refuses.
    void WriteFile(const std::string& path, const std::string& content);
    std::string ReadFile(const std::string& path);
    void MakeFolder(const std::string& path);
    bool Exists(const std::string& path);
    bool IsFolder(const std::string& path);
    // True when both names refer to one file (same volume and file index, or inode).
    bool SameFile(const std::string& a, const std::string& b);
    // How many names the file has.
    std::uint32_t LinkCount(const std::string& path);
    // A file of the given size that takes (almost) no space: its content reads as zeros.
    void MakeSparseFile(const std::string& path, std::uint64_t size);
    void SetHidden(const std::string& path);
    void SetSystem(const std::string& path);
    void SetReadOnly(const std::string& path);
    // A folder link at `link` (which must not exist) leading to the folder `target`: a junction
    // on Windows, a host symbolic link under Wine (which cannot make junctions) and on POSIX.
    void MakeFolderLink(const std::string& link, const std::string& target);
    // Whether RemoveDirectoryA removes such a link; Wine refuses a host link as a full folder.
    bool RemovesFolderLinks() const;
    // Whether a name may end in dots: Win32 drops them from every path (a folder "..." cannot be
    // made or reached there), the host keeps them.
    bool KeepsTrailingDots() const;
    // The 8.3 short name of an existing path, or empty when this platform keeps none.
    std::string ShortName(const std::string& path);

    // Removes a file, a link (never what it leads to) or a folder with everything in it, at any
    // depth.
    void Remove(const std::string& path);
    // Removes as another program would while a job runs: as Remove does, except that Windows
    // keeps a folder that a job holds open (emptied of what it could remove). False then.
    bool RemoveUnlessHeld(const std::string& path);
    // The longest drive path that this platform's narrow file calls take.
    std::size_t LongestPath() const;
    // Makes folder\name\name\... depth levels below folder, deeper than any path limit if asked;
    // returns the deepest path.
    std::string MakeFolderChain(const std::string& folder, const std::string& name, int depth);
    // A symbolic link to a file (a drive path, which need not exist); false when this platform
    // cannot make one from here (Windows without the privilege).
    bool MakeFileLink(const std::string& path, const std::string& target);
    bool IsSymbolicLink(const std::string& path);
    // Removes a file link, never the file it leads to (which Wine's DeleteFileW removes instead).
    void RemoveFileLink(const std::string& path);
    // How this platform's narrow calls spell a name given in UTF-8; false when its code page
    // cannot spell it.
    bool NarrowName(const std::string& utf8Name, std::string& narrow);
    // Writes folder\name, the name given in UTF-8, whether or not the code page can spell it.
    void WriteFileNamedInUtf8(const std::string& folder, const std::string& utf8Name,
                              const std::string& content);

    // A fresh folder on another drive letter whose file system keeps hard links (made on first
    // use, removed with the volume).
    std::string OtherDriveFolder();
    // A fresh folder on a drive whose file system is not NTFS, or empty when this platform has
    // none at hand (the test then skips).
    std::string NonNtfsFolder();
    // A drive (letter and colon, "Q:") that no volume answers to.
    std::string MissingDrive() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tessaline::testing
