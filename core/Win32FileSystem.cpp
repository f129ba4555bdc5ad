// The file system on Win32, through the platform's calls as the platform spells them.
#include "core/Win32FileSystem.h"

#include <direct.h>

#include "core/WindowsSupport.h"

namespace tessaline {

namespace {

using CreateHardLinkFunction = BOOL(WINAPI*)(LPCSTR, LPCSTR, LPSECURITY_ATTRIBUTES);

// Older systems have no CreateHardLinkA: it is looked up at run time, not bound at start-up.
CreateHardLinkFunction createHardLinkSlot = nullptr;
unsigned hardLinkLookups = 0;

void CopyEntry(const WIN32_FIND_DATAA& data, FileEntry& entry) {
    entry.dwFileAttributes = data.dwFileAttributes;
    entry.nFileSizeHigh = data.nFileSizeHigh;
    entry.nFileSizeLow = data.nFileSizeLow;
    entry.cFileName = data.cFileName;
}

HANDLE ToHandle(FileSystem::FindHandle handle) { return reinterpret_cast<HANDLE>(handle); }

bool RunsUnderWine() {
    static const bool wine =
        ::GetProcAddress(::GetModuleHandleA("ntdll"), "wine_get_version") != nullptr;
    return wine;
}

// The path the system resolves a name to (links followed), or empty when it cannot tell.
std::string FinalPathOf(const std::string& path) {
    using FinalPathFunction = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
    // Looked up: the call is newer than the oldest Windows the program runs on.
    static const auto finalPath = reinterpret_cast<FinalPathFunction>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleA("KERNEL32"), "GetFinalPathNameByHandleA")));
    if (finalPath == nullptr) return {};
    HANDLE file =
        ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string resolved(MAX_PATH, '\0');
    DWORD length = finalPath(file, &resolved[0], static_cast<DWORD>(resolved.size()), 0);
    if (length >= resolved.size()) {
        resolved.assign(length + 1, '\0');
        length = finalPath(file, &resolved[0], static_cast<DWORD>(resolved.size()), 0);
    }
    ::CloseHandle(file);
    if (length == 0 || length >= resolved.size()) return {};
    resolved.resize(length);
    return resolved;
}

// Wine shows a host link to a file as the file it leads to, without the reparse flag, and its
// DeleteFileA removes that file instead of the link. Such a name resolves elsewhere than its
// folder does; Windows flags its links and removes them as links.
bool IsHiddenLinkToAnotherFile(const std::string& path) {
    if (!RunsUnderWine()) return false;
    const std::size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos) return false;
    const std::string file = FinalPathOf(path);
    std::string folder = FinalPathOf(path.substr(0, slash + (slash == 2 ? 1 : 0)));
    if (file.empty() || folder.empty()) return false;
    if (folder.back() != '\\') folder.push_back('\\');
    return ::lstrcmpiA(file.c_str(), (folder + path.substr(slash + 1)).c_str()) != 0;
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
    if (IsHiddenLinkToAnotherFile(path)) {
        ::SetLastError(ERROR_CANT_RESOLVE_FILENAME);
        return false;
    }
    return ::DeleteFileA(path.c_str()) != 0;
}

bool Win32FileSystem::RemoveDirectoryA(const std::string& path) {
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
    if (createHardLinkSlot == nullptr) {
        ++hardLinkLookups;
        HMODULE kernel = ::GetModuleHandleA("KERNEL32");
        // Without the module there is nothing to look in; a null module would search the
        // program itself.
        FARPROC found = kernel != nullptr ? ::GetProcAddress(kernel, "CreateHardLinkA") : nullptr;
        // The detour through a plain function type is the sanctioned cast between function types.
        createHardLinkSlot =
            reinterpret_cast<CreateHardLinkFunction>(reinterpret_cast<void (*)()>(found));
    }
    return createHardLinkSlot != nullptr;
}

bool Win32FileSystem::CreateHardLinkA(const std::string& newLink, const std::string& existing) {
    if (createHardLinkSlot == nullptr) {
        ::SetLastError(ERROR_PROC_NOT_FOUND);
        return false;
    }
    return createHardLinkSlot(newLink.c_str(), existing.c_str(), nullptr) != 0;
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

unsigned Win32FileSystem::HardLinkLookups() { return hardLinkLookups; }

}  // namespace tessaline
