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
