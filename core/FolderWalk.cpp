// The one folder walk every job uses.
#include "core/FolderWalk.h"

#include "core/Multibyte.h"
#include "core/SystemError.h"

#include <utility>

namespace tessaline {

// Joins names to folder paths, lists folders and opens them for the jobs, mostly turning a failed
// call into an alert and a false result. A listing by path and one by held folder differ only in
// how their FolderEnumeration starts; both then pass through TakeListing, which sorts the entries
// into files and folders. HeldFolder carries an open folder's handle together with its path and
// hands the handle on by move. LiesWithin compares folder identities instead of path texts and
// shows no alert.
std::string JoinPath(const std::string& folder, const std::string& name) {
    return FolderPrefix(folder).Join(name);
}

// An empty relativePath stands for the top folder, so "" and "a" give "a", while "a" and "b" give
// "a\b"; the result never gains a leading backslash from here.
std::string BelowFolder(const std::string& relativePath, const std::string& name) {
    return relativePath.empty() ? name : relativePath + "\\" + name;
}

// The backslash is added only where it is missing: "C:\" stays as it is and "C:\a" becomes
// "C:\a\".
FolderPrefix::FolderPrefix(const std::string& folder) : prefix_(folder) {
    if (!EndsWithCharacter(prefix_, '\\')) prefix_.push_back('\\');
}

bool IsDotEntry(const FileEntry& entry) {
    // Dots have no case, so comparing ignoring case is comparing bytes.
    return (entry.dwFileAttributes & kFileAttributeDirectory) != 0 &&
           (entry.cFileName == "." || entry.cFileName == "..");
}

FolderEnumeration::FolderEnumeration(FileSystem& fs, const std::string& folder)
    : fs_(fs), handle_(FileSystem::kInvalidFindHandle) {
    // In the body: the entry the first result lands in must exist by then.
    handle_ = fs_.FindFirstFileA(JoinPath(folder, "*.*"), entry_);
    if (handle_ == FileSystem::kInvalidFindHandle) error_ = fs_.GetLastError();
}

FolderEnumeration::FolderEnumeration(FileSystem& fs, FileSystem::FolderHandle folder,
                                     bool withSizes)
    : fs_(fs), handle_(FileSystem::kInvalidFindHandle) {
    handle_ = fs_.FindFirstInFolder(folder, withSizes, entry_);
    if (handle_ == FileSystem::kInvalidFindHandle) error_ = fs_.GetLastError();
}

FolderEnumeration::~FolderEnumeration() { Close(); }

bool FolderEnumeration::Started() const { return handle_ != FileSystem::kInvalidFindHandle; }

const FileEntry& FolderEnumeration::Entry() const { return entry_; }

// False means the end or a failure, and Error() tells which: kErrorNoMoreFiles is the normal end.
// After a failed start the error of the start is kept.
bool FolderEnumeration::Next() {
    if (handle_ == FileSystem::kInvalidFindHandle) return false;
    if (fs_.FindNextFileA(handle_, entry_)) return true;
    error_ = fs_.GetLastError();
    return false;
}

std::uint32_t FolderEnumeration::Error() const { return error_; }

// Resetting the handle keeps the destructor from closing it a second time after an explicit Close.
// The error stays readable.
void FolderEnumeration::Close() {
    if (handle_ == FileSystem::kInvalidFindHandle) return;
    fs_.FindClose(handle_);
    handle_ = FileSystem::kInvalidFindHandle;
}

namespace {

// Takes a started (or failed) enumeration whole into listing.
bool TakeListing(FileSystem& fs, Operator& op, const std::string& folder, FolderEnumeration& walk,
                 FolderListing& listing) {
    // Cleared first, so a reused listing keeps nothing of an earlier folder. When the walk fails
    // midway the entries read so far remain, so callers must go by the result.
    listing.files.clear();
    listing.folders.clear();
    if (!walk.Started()) {
        // Nothing found at the very start is an empty folder: success with both lists empty.
        if (walk.Error() == kErrorNoMoreFiles) return true;
        ReportSystemError(op, fs, "Unable to enumerate folder " + op.ShownPath(folder),
                          walk.Error());
        return false;
    }
    // The constructor has already fetched the first entry, so it is taken before Next is asked for
    // another.
    do {
        const FileEntry& entry = walk.Entry();
        if ((entry.dwFileAttributes & kFileAttributeDirectory) == 0)
            listing.files.push_back(entry);
        else if (!IsDotEntry(entry))
            listing.folders.push_back(entry);
    } while (walk.Next());
    std::uint32_t error = walk.Error();
    // No handle stays open while the operator reads the alert.
    walk.Close();
    if (error == kErrorNoMoreFiles) return true;
    ReportSystemError(op, fs, "Unable to enumerate folder " + op.ShownPath(folder), error);
    return false;
}

// On success folder takes over the handle; on failure it keeps what it held before.
bool Opened(FileSystem& fs, Operator& op, FileSystem::FolderHandle handle, std::string path,
            HeldFolder& folder) {
    if (handle == FileSystem::kInvalidFolderHandle) {
        ReportLastError(op, fs, "Unable to enumerate folder " + op.ShownPath(path));
        return false;
    }
    folder = HeldFolder(fs, handle, std::move(path));
    return true;
}

}  // namespace

bool ListFolder(FileSystem& fs, Operator& op, const std::string& folder, FolderListing& listing) {
    FolderEnumeration walk(fs, folder);
    return TakeListing(fs, op, folder, walk, listing);
}

// prefix_ is built from path_, since path has been moved from by then; path_ must therefore stay
// declared before prefix_.
HeldFolder::HeldFolder(FileSystem& fs, FileSystem::FolderHandle handle, std::string path)
    : fs_(&fs), handle_(handle), path_(std::move(path)), prefix_(FolderPrefix(path_).Join("")) {}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : fs_(other.fs_),
      handle_(other.handle_),
      path_(std::move(other.path_)),
      prefix_(std::move(other.prefix_)) {
    // Marked closed, so that only the new holder closes the handle.
    other.handle_ = FileSystem::kInvalidFolderHandle;
}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
    // Without this test, assigning a folder to itself would close the very handle it is to keep.
    if (this != &other) {
        Close();
        fs_ = other.fs_;
        handle_ = other.handle_;
        path_ = std::move(other.path_);
        prefix_ = std::move(other.prefix_);
        other.handle_ = FileSystem::kInvalidFolderHandle;
    }
    return *this;
}

void HeldFolder::Close() {
    if (handle_ == FileSystem::kInvalidFolderHandle) return;
    fs_->CloseFolder(handle_);
    handle_ = FileSystem::kInvalidFolderHandle;
}

void RefuseFolderLink(Operator& op, const std::string& path) {
    op.ShowAlert("Folder " + op.ShownPath(path) + " is a link: name the folder it leads to.");
}

// A link at the last name gets its own alert; any other reason is reported with its code. folder
// changes only on success.
bool OpenTopFolder(FileSystem& fs, Operator& op, const std::string& path, HeldFolder& folder) {
    const FileSystem::FolderHandle handle = fs.OpenFolder(path, false);
    if (handle != FileSystem::kInvalidFolderHandle) {
        folder = HeldFolder(fs, handle, path);
        return true;
    }
    // Read once: a second read may find what a call in between left.
    const std::uint32_t code = fs.GetLastError();
    if (code == kErrorCantResolveFilename)
        RefuseFolderLink(op, path);
    else
        ReportSystemError(op, fs, "Unable to enumerate folder " + op.ShownPath(path), code);
    return false;
}

bool OpenHeldSubfolder(FileSystem& fs, Operator& op, const HeldFolder& parent,
                       const std::string& name, bool followLink, HeldFolder& child) {
    return Opened(fs, op, fs.OpenSubfolder(parent.Handle(), name, followLink), parent.PathOf(name),
                  child);
}

// Climbs by ".." until an identity matches outer: from c in a\b\c with outer a, it compares c, b
// and then a, and returns true. A folder lies within itself. False also covers an identity or
// parent that could not be read.
bool LiesWithin(FileSystem& fs, FileSystem::FolderHandle folder, const FileIdentity& outer) {
    FileIdentity here;
    if (!fs.GetFolderIdentity(folder, here)) return false;
    FileSystem::FolderHandle current = FileSystem::kInvalidFolderHandle;
    FileSystem::FolderHandle from = folder;
    bool within = here == outer;
    while (!within) {
        const FileSystem::FolderHandle up = fs.OpenSubfolder(from, "..", true);
        // current holds only handles opened here, so the caller's folder is never closed. The
        // previous one is closed only after its parent was opened through it.
        if (current != FileSystem::kInvalidFolderHandle) fs.CloseFolder(current);
        current = from = up;
        FileIdentity above;
        // The root is its own parent.
        if (up == FileSystem::kInvalidFolderHandle || !fs.GetFolderIdentity(up, above) ||
            above == here)
            break;
        within = above == outer;
        here = above;
    }
    if (current != FileSystem::kInvalidFolderHandle) fs.CloseFolder(current);
    return within;
}

// shownAs changes only the path in the alert; left empty, the folder's own path is shown.
bool ListHeldFolder(FileSystem& fs, Operator& op, const HeldFolder& folder, bool withSizes,
                    FolderListing& listing, const std::string& shownAs) {
    FolderEnumeration walk(fs, folder.Handle(), withSizes);
    return TakeListing(fs, op, shownAs.empty() ? folder.Path() : shownAs, walk, listing);
}

}  // namespace tessaline
