// The one folder walk every job uses.
#include "core/FolderWalk.h"

#include "core/Multibyte.h"
#include "core/SystemError.h"

namespace tessaline {

std::string JoinPath(const std::string& folder, const std::string& name) {
    return FolderPrefix(folder).Join(name);
}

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

FolderEnumeration::~FolderEnumeration() { Close(); }

bool FolderEnumeration::Started() const { return handle_ != FileSystem::kInvalidFindHandle; }

const FileEntry& FolderEnumeration::Entry() const { return entry_; }

bool FolderEnumeration::Next() {
    if (handle_ == FileSystem::kInvalidFindHandle) return false;
    if (fs_.FindNextFileA(handle_, entry_)) return true;
    error_ = fs_.GetLastError();
    return false;
}

std::uint32_t FolderEnumeration::Error() const { return error_; }

void FolderEnumeration::Close() {
    if (handle_ == FileSystem::kInvalidFindHandle) return;
    fs_.FindClose(handle_);
    handle_ = FileSystem::kInvalidFindHandle;
}

bool ListFolder(FileSystem& fs, Operator& op, const std::string& folder, FolderListing& listing) {
    listing.files.clear();
    listing.folders.clear();
    FolderEnumeration walk(fs, folder);
    if (!walk.Started()) {
        if (walk.Error() == kErrorNoMoreFiles) return true;
        ReportSystemError(op, fs, "Unable to enumerate folder " + op.ShownPath(folder),
                          walk.Error());
        return false;
    }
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

}  // namespace tessaline
