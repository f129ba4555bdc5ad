// The one way every job walks a folder: "*.*", "." and ".." skipped, no more files as the end.
#pragma once

#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/Operator.h"

namespace tessaline {

// The folder, a backslash unless it already ends in one, and the name.
std::string JoinPath(const std::string& folder, const std::string& name);

// The path of name in the folder at relativePath below a walk's top (empty for the top itself),
// backslashes between the names.
std::string BelowFolder(const std::string& relativePath, const std::string& name);

// A folder's path ready to take names, as JoinPath joins them. Whether the folder ends in a
// backslash takes a walk over its whole text (a trail byte can look like one): this settles it
// once per folder rather than once per name.
class FolderPrefix {
  public:
    explicit FolderPrefix(const std::string& folder);
    std::string Join(const std::string& name) const { return prefix_ + name; }

  private:
    std::string prefix_;
};

// True for a folder entry named "." or ".." (ignoring case).
bool IsDotEntry(const FileEntry& entry);

// One enumeration of folder\*.*; the handle is closed when the object goes, on every path.
class FolderEnumeration {
  public:
    FolderEnumeration(FileSystem& fs, const std::string& folder);
    // The enumeration of a folder the job holds open.
    FolderEnumeration(FileSystem& fs, FileSystem::FolderHandle folder, bool withSizes);
    ~FolderEnumeration();
    FolderEnumeration(const FolderEnumeration&) = delete;
    FolderEnumeration& operator=(const FolderEnumeration&) = delete;

    // False when FindFirstFileA failed; Error() then holds the code, read at once.
    bool Started() const;
    const FileEntry& Entry() const;
    // Moves to the next entry; false at the end or on error, with Error() holding the code
    // (kErrorNoMoreFiles at the normal end).
    bool Next();
    std::uint32_t Error() const;
    // Closes the handle early; harmless when already closed.
    void Close();

  private:
    FileSystem& fs_;
    FileSystem::FindHandle handle_;
    FileEntry entry_;
    std::uint32_t error_ = 0;
};

// A folder's entries in the order the platform returned them, "." and ".." left out.
struct FolderListing {
    std::vector<FileEntry> files;
    std::vector<FileEntry> folders;  // whole entries: their attributes tell links from folders
};

// Lists the folder whole, then closes the handle. An empty folder (no entry at all) is a success.
// On failure shows "Unable to enumerate folder <folder>" with the system's words and returns false.
bool ListFolder(FileSystem& fs, Operator& op, const std::string& folder, FolderListing& listing);

// A folder the job holds open, with the path it is shown by; closed when the object goes.
class HeldFolder {
  public:
    HeldFolder() = default;
    HeldFolder(FileSystem& fs, FileSystem::FolderHandle handle, std::string path);
    ~HeldFolder() { Close(); }
    HeldFolder(HeldFolder&& other) noexcept;
    HeldFolder& operator=(HeldFolder&& other) noexcept;
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    bool IsOpen() const { return handle_ != FileSystem::kInvalidFolderHandle; }
    FileSystem::FolderHandle Handle() const { return handle_; }
    const std::string& Path() const { return path_; }
    // The path of an entry, as JoinPath joins it.
    std::string PathOf(const std::string& name) const { return prefix_ + name; }
    void Close();

  private:
    FileSystem* fs_ = nullptr;
    FileSystem::FolderHandle handle_ = FileSystem::kInvalidFolderHandle;
    std::string path_;
    std::string prefix_;
};

// Opens a job's top folder by its path, a link at its last name refused. False after
// "Unable to enumerate folder <path>" with the system's words, or RefuseFolderLink's alert.
bool OpenTopFolder(FileSystem& fs, Operator& op, const std::string& path, HeldFolder& folder);

// "Folder <path> is a link: name the folder it leads to."
void RefuseFolderLink(Operator& op, const std::string& path);

// Opens the subfolder name of parent; a folder link only when followLink. False after
// "Unable to enumerate folder <its path>" with the system's words.
bool OpenHeldSubfolder(FileSystem& fs, Operator& op, const HeldFolder& parent,
                       const std::string& name, bool followLink, HeldFolder& child);

// Whether the open folder, or a folder above it, is the folder of identity outer. Decided by
// identities, going up through each folder's parent entry, so that no spelling (a second mount
// of a folder, a link on the way) hides it; a folder above that cannot be opened ends the climb.
bool LiesWithin(FileSystem& fs, FileSystem::FolderHandle folder, const FileIdentity& outer);

// ListFolder on an open folder; shownAs names it in the alert (its path when empty).
bool ListHeldFolder(FileSystem& fs, Operator& op, const HeldFolder& folder, bool withSizes,
                    FolderListing& listing, const std::string& shownAs = {});

}  // namespace tessaline
