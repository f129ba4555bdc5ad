// Folder links for the Win32 tests. Wine cannot make one through Win32 (it answers success and
// makes nothing), so under Wine the host's own symbolic link is made, as a link made on the
// host side would be; elsewhere CreateSymbolicLinkA, which may need a privilege. The host's
// links are made and removed by the host's own calls, at once (the test volume's file links
// too).
#pragma once

#include <string>

#include "core/WindowsSupport.h"

namespace tessaline::testing {

namespace folder_link_detail {

// Wine's own export: the host path of a Win32 path, on the process heap.
using UnixFileName = char*(CDECL*)(LPCWSTR);

inline UnixFileName WineUnixFileName() {
    HMODULE kernel = ::GetModuleHandleA("KERNEL32");
    FARPROC found =
        kernel != nullptr ? ::GetProcAddress(kernel, "wine_get_unix_file_name") : nullptr;
    return reinterpret_cast<UnixFileName>(reinterpret_cast<void (*)()>(found));
}

inline std::wstring Wide(const std::string& text) {
    int length = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
    wide.resize(static_cast<std::size_t>(length - 1));
    return wide;
}

// The host path of a Win32 path. The last name is appended by hand: Wine would follow a link
// there and give the path of what it leads to.
inline std::string HostPath(UnixFileName unixName, const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos) return {};
    char* parent = unixName(path.substr(0, slash + 1).c_str());
    if (parent == nullptr) return {};
    std::string host = parent;
    ::HeapFree(::GetProcessHeap(), 0, parent);
    const std::wstring name = path.substr(slash + 1);
    int length = ::WideCharToMultiByte(CP_UTF8, 0, name.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, name.c_str(), -1, utf8.data(), length, nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(length - 1));
    if (host.empty() || host.back() != '/') host.push_back('/');
    return host + utf8;
}

#if defined(__i386__)
// A Linux system call of the 32-bit interface, which Wine's processes reach directly.
inline long HostCall(long number, const char* first, const char* second) {
    long result;
    asm volatile("int $0x80" : "=a"(result) : "a"(number), "b"(first), "c"(second) : "memory");
    return result;
}
constexpr long kHostUnlink = 10;
constexpr long kHostSymlink = 83;
#endif

}  // namespace folder_link_detail

// Under Wine, a host symbolic link at link that leads to target, which need not exist; false
// elsewhere, or when the host refuses.
inline bool MakeHostLink(const std::wstring& link, const std::wstring& target) {
    using namespace folder_link_detail;
#if defined(__i386__)
    if (UnixFileName unixName = WineUnixFileName()) {
        const std::string hostLink = HostPath(unixName, link);
        const std::string hostTarget = HostPath(unixName, target);
        return !hostLink.empty() && !hostTarget.empty() &&
               HostCall(kHostSymlink, hostTarget.c_str(), hostLink.c_str()) == 0;
    }
#endif
    (void)link;
    (void)target;
    return false;
}

// Under Wine, removes the host's entry at link, never what it leads to; true when it was removed,
// or when missingIsGone and there was none. False elsewhere.
inline bool RemoveHostLink(const std::wstring& link, bool missingIsGone = false) {
    using namespace folder_link_detail;
#if defined(__i386__)
    if (UnixFileName unixName = WineUnixFileName()) {
        constexpr long kHostNoEntry = -2;
        const std::string hostLink = HostPath(unixName, link);
        if (hostLink.empty()) return false;
        const long result = HostCall(kHostUnlink, hostLink.c_str(), nullptr);
        return result == 0 || (missingIsGone && result == kHostNoEntry);
    }
#endif
    (void)link;
    (void)missingIsGone;
    return false;
}

// A folder link at link that leads to target (an existing folder); false when this system
// cannot make one here.
inline bool MakeFolderLink(const std::string& link, const std::string& target) {
    using namespace folder_link_detail;
    if (WineUnixFileName() != nullptr) return MakeHostLink(Wide(link), Wide(target));
    using CreateSymbolicLink = BOOLEAN(WINAPI*)(LPCSTR, LPCSTR, DWORD);
    HMODULE kernel = ::GetModuleHandleA("KERNEL32");
    FARPROC found = kernel != nullptr ? ::GetProcAddress(kernel, "CreateSymbolicLinkA") : nullptr;
    if (found == nullptr) return false;
    auto create = reinterpret_cast<CreateSymbolicLink>(reinterpret_cast<void (*)()>(found));
    constexpr DWORD kDirectory = 0x1;
    constexpr DWORD kUnprivileged = 0x2;
    return create(link.c_str(), target.c_str(), kDirectory | kUnprivileged) != 0 ||
           create(link.c_str(), target.c_str(), kDirectory) != 0;
}

// Removes a folder link, never what it leads to. Under Wine, RemoveDirectoryA on a host link
// removes the folder it leads to when that is empty, and keeps the link.
inline bool RemoveFolderLink(const std::string& link) {
    using namespace folder_link_detail;
    if (WineUnixFileName() != nullptr) return RemoveHostLink(Wide(link));
    return ::RemoveDirectoryA(link.c_str()) != 0;
}

}  // namespace tessaline::testing
