// The file system on Win32, through the platform's calls as the platform spells them.
#include "core/Win32FileSystem.h"

#include <direct.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "core/FolderWalk.h"
#include "core/Multibyte.h"
#include "core/PathRules.h"
#include "core/WindowsSupport.h"

namespace tessaline {

namespace {

using CreateHardLinkFunction = BOOL(WINAPI*)(LPCSTR, LPCSTR, LPSECURITY_ATTRIBUTES);

// Older systems have no CreateHardLinkA: it is looked up at run time, not bound at start-up.
std::atomic<CreateHardLinkFunction> createHardLinkSlot{nullptr};
std::atomic<unsigned> hardLinkLookups{0};

// Under Wine, the folder whose files this thread deleted last and the path it resolves to.
struct ResolvedFolder {
    const void* fileSystem = nullptr;
    std::string folder;
    std::string resolved;
};
thread_local ResolvedFolder resolvedFolder;

void CopyEntry(const WIN32_FIND_DATAA& data, FileEntry& entry) {
    entry.dwFileAttributes = data.dwFileAttributes;
    entry.nFileSizeHigh = data.nFileSizeHigh;
    entry.nFileSizeLow = data.nFileSizeLow;
    entry.cFileName = data.cFileName;
}

HANDLE ToHandle(FileSystem::FindHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// A KERNEL32 call looked up by name at run time, or null where this system lacks it.
template <typename Function>
Function Kernel32Function(const char* name) {
    HMODULE kernel = ::GetModuleHandleA("KERNEL32");
    // Without the module there is nothing to look in; a null module would search the program
    // itself.
    FARPROC found = kernel != nullptr ? ::GetProcAddress(kernel, name) : nullptr;
    // The detour through a plain function type is the sanctioned cast between function types.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

bool RunsUnderWine() {
    static const bool wine =
        ::GetProcAddress(::GetModuleHandleA("ntdll"), "wine_get_version") != nullptr;
    return wine;
}

using GetFinalPathFunction = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
// GetFinalPathNameByHandleA's flags for the normalized name with its drive letter (the build
// targets systems older than the call, so the headers leave them out).
constexpr DWORD kFileNameNormalized = 0x0;
constexpr DWORD kVolumeNameDos = 0x0;

GetFinalPathFunction FinalPathFunction() {
    static const auto function =
        Kernel32Function<GetFinalPathFunction>("GetFinalPathNameByHandleA");
    return function;
}

// Opens a file or folder for nothing but asking about it; folders need the backup flag.
HANDLE OpenForQuery(const std::string& path, DWORD flags = 0) {
    return ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

// Calls a Win32 function that fills a buffer and answers the length it wrote, or the size it
// needs when the buffer is too small; false when it answers 0.
template <typename Call>
bool FillText(Call call, std::string& text) {
    std::vector<char> buffer(MAX_PATH + 1);
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD length = call(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return false;
        if (length < buffer.size()) {
            text.assign(buffer.data(), length);
            return true;
        }
        buffer.resize(length + 1);
    }
    return false;
}

// The name the system keeps for what an open handle reaches, links followed; false when it
// cannot tell.
bool SystemNameOf(HANDLE file, std::string& name) {
    GetFinalPathFunction final = FinalPathFunction();
    std::string found;
    if (final == nullptr || !FillText(
                                [&](char* buffer, DWORD size) {
                                    return final(file, buffer, size,
                                                 kFileNameNormalized | kVolumeNameDos);
                                },
                                found))
        return false;
    if (found.rfind("\\\\?\\UNC\\", 0) == 0)
        name = "\\" + found.substr(7);
    else if (found.rfind("\\\\?\\", 0) == 0)
        name = found.substr(4);
    else
        name = found;
    return true;
}

// The name the system keeps for an existing file or folder; false when there is none.
bool SystemName(const std::string& path, std::string& name) {
    if (FinalPathFunction() != nullptr) {
        HANDLE file = OpenForQuery(path);
        if (file != INVALID_HANDLE_VALUE) {
            const bool ok = SystemNameOf(file, name);
            ::CloseHandle(file);
            if (ok) return true;
        }
    }
    // Short names and letter case at least, where links cannot be followed.
    return FillText(
        [&](char* buffer, DWORD size) { return ::GetLongPathNameA(path.c_str(), buffer, size); },
        name);
}

void CopyIdentity(const BY_HANDLE_FILE_INFORMATION& info, FileIdentity& identity) {
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.links = info.nNumberOfLinks;
}

// The volume serial number and file index of what path opens; false with the last error of the
// failed call.
bool IdentityOf(const std::string& path, DWORD flags, FileIdentity& identity) {
    HANDLE file = OpenForQuery(path, flags);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = ::GetFileInformationByHandle(file, &info) != 0;
    const DWORD error = ok ? 0 : ::GetLastError();
    ::CloseHandle(file);
    if (!ok) {
        ::SetLastError(error);
        return false;
    }
    CopyIdentity(info, identity);
    return true;
}

// Listing access, unlike attribute access alone, takes part in the sharing check: without it the
// missing FILE_SHARE_DELETE would keep nothing out.
constexpr DWORD kPinAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES;

// The folder path opens, pinned; else INVALID_HANDLE_VALUE with the last error: kErrorDirectory
// for no folder, kErrorCantResolveFilename for a link that is not to be followed.
HANDLE OpenPin(const std::string& path, bool followLink) {
    HANDLE pin = ::CreateFileA(
        path.c_str(), kPinAccess, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (pin == INVALID_HANDLE_VALUE) return pin;
    BY_HANDLE_FILE_INFORMATION info;
    DWORD error = 0;
    if (!::GetFileInformationByHandle(pin, &info))
        error = ::GetLastError();
    else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        error = kErrorDirectory;
    else if (!followLink && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        error = kErrorCantResolveFilename;
    if (error == 0) return pin;
    ::CloseHandle(pin);
    ::SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// Whether a pinned subfolder is the folder of that name in its parent. Wine opens a host link as
// the folder it leads to, with no trace of the link on the handle; only the system's name of what
// was opened tells. Lets through what cannot be told.
bool IsEntryOf(HANDLE parent, const std::string& name, HANDLE child) {
    std::string parentName;
    std::string childName;
    if (!SystemNameOf(parent, parentName) || !SystemNameOf(child, childName)) return true;
    return ::lstrcmpiA(JoinPath(parentName, name).c_str(), childName.c_str()) == 0;
}

// Whether a pinned top folder is what its path's last name is in the folder above, as IsEntryOf
// tells it of a subfolder.
bool IsLastNameOf(const std::string& path, HANDLE pin) {
    const std::size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos) return true;
    std::string name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return true;
    // The name as its folder lists it, not a short name or other spelling of it.
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA(path.c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        name = found.cFileName;
        ::FindClose(find);
    }
    const std::string above = path.substr(0, slash == 2 ? 3 : slash);
    HANDLE parent = OpenForQuery(above);
    if (parent == INVALID_HANDLE_VALUE) return true;
    const bool named = IsEntryOf(parent, name, pin);
    ::CloseHandle(parent);
    return named;
}

// True unless the folder link and the folder it leads to open as one and the same: Windows
// opens a junction or folder symbolic link itself when asked to, Wine a host link never.
bool OpensApartFromItsFolder(const std::string& link) {
    FileIdentity itself;
    FileIdentity behind;
    if (!IdentityOf(link, FILE_FLAG_OPEN_REPARSE_POINT, itself) || !IdentityOf(link, 0, behind))
        return true;
    return itself != behind;
}

}  // namespace

FileSystem::FindHandle Win32FileSystem::FindFirstFileA(const std::string& pattern,
                                                       FileEntry& entry) {
    WIN32_FIND_DATAA data;
    HANDLE handle = ::FindFirstFileA(pattern.c_str(), &data);
    if (handle == INVALID_HANDLE_VALUE) return kInvalidFindHandle;
    CopyEntry(data, entry);
    return reinterpret_cast<FindHandle>(handle);
}

bool Win32FileSystem::FindNextFileA(FindHandle handle, FileEntry& entry) {
    WIN32_FIND_DATAA data;
    if (!::FindNextFileA(ToHandle(handle), &data)) return false;
    CopyEntry(data, entry);
    return true;
}

void Win32FileSystem::FindClose(FindHandle handle) { ::FindClose(ToHandle(handle)); }

std::uint32_t Win32FileSystem::GetLastError() { return ::GetLastError(); }

std::uint32_t Win32FileSystem::GetFileAttributesA(const std::string& path) {
    return ::GetFileAttributesA(path.c_str());
}

bool Win32FileSystem::MakeDirectory(const std::string& path) { return _mkdir(path.c_str()) == 0; }

bool Win32FileSystem::DeleteFileA(const std::string& path) {
    if (!RunsUnderWine()) return ::DeleteFileA(path.c_str()) != 0;
    // Wine shows a host link to a file as the file it leads to, without the reparse flag, and
    // its DeleteFileA removes that file instead of the link. Such a name resolves elsewhere than
    // its folder does: it is refused. Any other name goes through the handle that told.
    using SetInformationFunction = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
    static const auto setInformation =
        Kernel32Function<SetInformationFunction>("SetFileInformationByHandle");
    const std::size_t slash = path.find_last_of('\\');
    if (setInformation == nullptr || slash == std::string::npos)
        return ::DeleteFileA(path.c_str()) != 0;
    HANDLE file =
        ::CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // A job deletes a folder's files one after another: its resolved path is looked up once.
    const std::string folder = path.substr(0, slash + (slash == 2 ? 1 : 0));
    ResolvedFolder& last = resolvedFolder;
    if (last.fileSystem != this || folder != last.folder) {
        if (!SystemName(folder, last.resolved)) last.resolved.clear();
        if (!last.resolved.empty() && last.resolved.back() != '\\') last.resolved.push_back('\\');
        last.fileSystem = this;
        last.folder = folder;
    }
    std::string resolved;
    if (!SystemNameOf(file, resolved) || last.resolved.empty() ||
        ::lstrcmpiA(resolved.c_str(), (last.resolved + path.substr(slash + 1)).c_str()) != 0) {
        ::CloseHandle(file);
        ::SetLastError(ERROR_CANT_RESOLVE_FILENAME);
        return false;
    }
    constexpr int kFileDispositionInfo = 4;
    BOOLEAN deleteFile = TRUE;
    const bool deleted = setInformation(file, kFileDispositionInfo, &deleteFile, sizeof deleteFile);
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    ::SetLastError(error);
    return deleted;
}

bool Win32FileSystem::RemoveDirectoryA(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        !OpensApartFromItsFolder(path)) {
        // Wine cannot reach a host link apart from its folder: its RemoveDirectoryA removes that
        // folder, when empty, and keeps the link. It is refused as Wine refuses a full one.
        ::SetLastError(ERROR_DIR_NOT_EMPTY);
        return false;
    }
    return ::RemoveDirectoryA(path.c_str()) != 0;
}

bool Win32FileSystem::GetFileSystemName(const std::string& driveRoot, std::string& name) {
    char buffer[100] = {};
    if (!::GetVolumeInformationA(driveRoot.c_str(), nullptr, 0, nullptr, nullptr, nullptr, buffer,
                                 sizeof buffer))
        return false;
    name = buffer;
    return true;
}

bool Win32FileSystem::FindCreateHardLinkA() {
    if (createHardLinkSlot.load() == nullptr) {
        ++hardLinkLookups;
        createHardLinkSlot = Kernel32Function<CreateHardLinkFunction>("CreateHardLinkA");
    }
    return createHardLinkSlot.load() != nullptr;
}

bool Win32FileSystem::CreateHardLinkA(const std::string& newLink, const std::string& existing) {
    const CreateHardLinkFunction createHardLink = createHardLinkSlot.load();
    if (createHardLink == nullptr) {
        ::SetLastError(ERROR_PROC_NOT_FOUND);
        return false;
    }
    return createHardLink(newLink.c_str(), existing.c_str(), nullptr) != 0;
}

bool Win32FileSystem::FormatSystemMessage(std::uint32_t code, std::string& text) {
    char* buffer = nullptr;
    // Inserts are ignored: no arguments go with the call, and a system text with %1 in it
    // would otherwise read arguments that are not there.
    DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) return false;
    text.assign(buffer, length);
    ::LocalFree(buffer);
    return true;
}

bool Win32FileSystem::ResolvePath(const std::string& path, std::string& resolved) {
    std::string full;
    if (!FillText(
            [&](char* buffer, DWORD size) {
                return ::GetFullPathNameA(path.c_str(), size, buffer, nullptr);
            },
            full))
        return false;
    // The root stays whole: a drive root, or a server and share.
    std::size_t rootLength = 0;
    if (full.size() >= 3 && full[1] == ':' && full[2] == '\\') {
        rootLength = 3;
    } else if (full.rfind("\\\\", 0) == 0) {
        std::size_t share = full.find('\\', 2);
        std::size_t end = share == std::string::npos ? share : full.find('\\', share + 1);
        rootLength = end == std::string::npos ? full.size() : end + 1;
    }
    const std::string root = full.substr(0, rootLength);
    std::vector<std::string> names;
    for (std::string& name : SplitAtCharacter(full.substr(rootLength), '\\'))
        if (!name.empty()) names.push_back(std::move(name));

    // Each shorter part is tried without a backslash after it, as the folder calls see it.
    std::string base = root;
    std::size_t existing = 0;
    for (std::size_t count = names.size() + 1; count-- > 0;) {
        std::string part = root;
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) part += '\\';
            part += names[i];
        }
        std::string name;
        if (SystemName(part, name)) {
            base = name;
            existing = count;
            break;
        }
    }
    resolved = base;
    for (std::size_t i = existing; i < names.size(); ++i) {
        std::string made = WithoutTrailingDotsAndBlanks(names[i]);
        if (made.empty()) continue;
        if (!EndsWithCharacter(resolved, '\\')) resolved += '\\';
        resolved += made;
    }
    return true;
}

bool Win32FileSystem::GetFileIdentity(const std::string& path, FileIdentity& identity) {
    return IdentityOf(path, 0, identity);
}

class Win32FileSystem::TableLock {
  public:
    TableLock() { ::InitializeCriticalSection(&section_); }
    ~TableLock() { ::DeleteCriticalSection(&section_); }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    void lock() { ::EnterCriticalSection(&section_); }
    void unlock() { ::LeaveCriticalSection(&section_); }

  private:
    CRITICAL_SECTION section_;
};

Win32FileSystem::Win32FileSystem() : tableLock_(std::make_unique<TableLock>()) {}

Win32FileSystem::~Win32FileSystem() = default;

void Win32FileSystem::PinCloser::operator()(void* pin) const { ::CloseHandle(pin); }

// A folder's entry stays where it is until its own thread closes it: only the lookup locks.
const Win32FileSystem::PinnedFolder* Win32FileSystem::Find(FolderHandle folder) {
    const std::lock_guard<TableLock> lock(*tableLock_);
    const auto found = folders_.find(folder);
    if (found != folders_.end()) return &found->second;
    ::SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

bool Win32FileSystem::EntryPath(FolderHandle folder, const std::string& name, std::string& path) {
    const PinnedFolder* held = Find(folder);
    if (held == nullptr) return false;
    path = JoinPath(held->path, name);
    return true;
}

FileSystem::FolderHandle Win32FileSystem::Hold(void* pin, std::string path) {
    if (pin == INVALID_HANDLE_VALUE) return kInvalidFolderHandle;
    const std::lock_guard<TableLock> lock(*tableLock_);
    folders_[++lastFolder_] = PinnedFolder{std::unique_ptr<void, PinCloser>(pin), std::move(path)};
    return lastFolder_;
}

FileSystem::FolderHandle Win32FileSystem::OpenFolder(const std::string& path, bool followLink) {
    const bool root = path.size() == 3 && path[1] == ':' && path[2] == '\\';
    // A drive's root is no link of its own, whatever Wine makes of it.
    HANDLE pin = OpenPin(path, followLink || root);
    if (pin != INVALID_HANDLE_VALUE && !followLink && !root && RunsUnderWine() &&
        !IsLastNameOf(path, pin)) {
        ::CloseHandle(pin);
        ::SetLastError(kErrorCantResolveFilename);
        return kInvalidFolderHandle;
    }
    // A missing top folder, as the enumeration of its entries has always named it; a name
    // missing from a folder held open stays a missing file.
    if (pin == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND)
        ::SetLastError(ERROR_PATH_NOT_FOUND);
    return Hold(pin, path);
}

FileSystem::FolderHandle Win32FileSystem::OpenSubfolder(FolderHandle folder,
                                                        const std::string& name, bool followLink) {
    const PinnedFolder* parent = Find(folder);
    if (parent == nullptr) return kInvalidFolderHandle;
    std::string path = JoinPath(parent->path, name);
    // The parent of the folder held, not of its path's text, which may pass through a link.
    std::string real;
    if (name == ".." && SystemNameOf(parent->pin.get(), real)) path = JoinPath(real, name);
    HANDLE pin = OpenPin(path, followLink);
    if (pin != INVALID_HANDLE_VALUE && !followLink && RunsUnderWine() &&
        !IsEntryOf(parent->pin.get(), name, pin)) {
        ::CloseHandle(pin);
        ::SetLastError(kErrorCantResolveFilename);
        return kInvalidFolderHandle;
    }
    return Hold(pin, std::move(path));
}

void Win32FileSystem::CloseFolder(FolderHandle folder) {
    PinnedFolder closed;
    {
        const std::lock_guard<TableLock> lock(*tableLock_);
        const auto found = folders_.find(folder);
        if (found == folders_.end()) return;
        closed = std::move(found->second);
        folders_.erase(found);
    }
}

FileSystem::FindHandle Win32FileSystem::FindFirstInFolder(FolderHandle folder, bool withSizes,
                                                          FileEntry& entry) {
    (void)withSizes;
    std::string pattern;
    if (!EntryPath(folder, "*.*", pattern)) return kInvalidFindHandle;
    return FindFirstFileA(pattern, entry);
}

bool Win32FileSystem::MakeSubfolder(FolderHandle folder, const std::string& name,
                                    FolderHandle like) {
    (void)like;
    std::string path;
    return EntryPath(folder, name, path) && MakeDirectory(path);
}

bool Win32FileSystem::FinishFolder(FolderHandle made, FolderHandle like) {
    (void)made;
    (void)like;
    return true;
}

bool Win32FileSystem::CreateHardLinkIn(FolderHandle folder, const std::string& name,
                                       FolderHandle existingFolder,
                                       const std::string& existingName) {
    std::string newLink;
    std::string existing;
    return EntryPath(folder, name, newLink) && EntryPath(existingFolder, existingName, existing) &&
           CreateHardLinkA(newLink, existing);
}

bool Win32FileSystem::DeleteFileIn(FolderHandle folder, const std::string& name) {
    std::string path;
    return EntryPath(folder, name, path) && DeleteFileA(path);
}

bool Win32FileSystem::RemoveSubfolder(FolderHandle folder, const std::string& name) {
    std::string path;
    return EntryPath(folder, name, path) && RemoveDirectoryA(path);
}

bool Win32FileSystem::GetFolderIdentity(FolderHandle folder, FileIdentity& identity) {
    const PinnedFolder* held = Find(folder);
    BY_HANDLE_FILE_INFORMATION info;
    if (held == nullptr || !::GetFileInformationByHandle(held->pin.get(), &info)) return false;
    CopyIdentity(info, identity);
    return true;
}

bool Win32FileSystem::GetEntryIdentity(FolderHandle folder, const std::string& name,
                                       FileIdentity& identity) {
    std::string path;
    return EntryPath(folder, name, path) && GetFileIdentity(path, identity);
}

unsigned Win32FileSystem::HardLinkLookups() { return hardLinkLookups; }

}  // namespace tessaline
