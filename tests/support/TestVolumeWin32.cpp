// The temporary volume on Win32: a fresh folder in the system's temporary folder, reached
// through the real Win32 file system.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/PathRules.h"
#include "core/Win32FileSystem.h"
#include "core/WindowsSupport.h"
// After the door to <windows.h>, which leaves it out.
#include <winioctl.h>

#include "tests/support/TestVolume.h"
#include "tests/support/Win32FolderLink.h"

namespace tessaline::testing {

namespace {

// A folder name no other test process of this run uses.
std::string MakeFreshFolder(const std::string& parent) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = parent + "\\tessaline-" + std::to_string(::GetCurrentProcessId()) + "-" +
                           std::to_string(++counter);
        if (::CreateDirectoryA(path.c_str(), nullptr)) return path;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return {};
}

// A path for the wide calls from a narrow one in the program's code page; past MAX_PATH with
// the prefix that lifts the limit, which takes only full paths.
std::wstring Wide(const std::string& text, UINT codePage = CP_ACP) {
    int length =
        ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          length);
    if (wide.size() >= MAX_PATH && wide.size() > 2 && wide[1] == L':') wide = L"\\\\?\\" + wide;
    return wide;
}

bool IsFolderLink(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    const DWORD link = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & link) == link;
}

// A junction, which Windows makes without any privilege.
bool MakeJunction(const std::string& link, const std::string& target) {
    if (!::CreateDirectoryA(link.c_str(), nullptr)) return false;
    const std::wstring print = Wide(target);
    const std::wstring substitute = L"\\??\\" + print;
    const std::size_t substituteBytes = substitute.size() * sizeof(wchar_t);
    const std::size_t printBytes = print.size() * sizeof(wchar_t);
    // The mount-point reparse record: tag, data length, reserved, then four offsets and lengths
    // into the path buffer, which holds both names, each ending in a zero.
    const std::size_t dataBytes = 8 + substituteBytes + 2 + printBytes + 2;
    std::vector<BYTE> record(8 + dataBytes, 0);
    auto put16 = [&](std::size_t at, std::size_t value) {
        const WORD word = static_cast<WORD>(value);
        std::memcpy(&record[at], &word, sizeof word);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(&record[0], &tag, sizeof tag);
    put16(4, dataBytes);
    put16(8, 0);
    put16(10, substituteBytes);
    put16(12, substituteBytes + 2);
    put16(14, printBytes);
    std::memcpy(&record[16], substitute.data(), substituteBytes);
    std::memcpy(&record[16 + substituteBytes + 2], print.data(), printBytes);

    HANDLE folder =
        ::CreateFileA(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    bool made = false;
    if (folder != INVALID_HANDLE_VALUE) {
        DWORD returned = 0;
        made = ::DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, record.data(),
                                 static_cast<DWORD>(record.size()), nullptr, 0, &returned,
                                 nullptr) != 0;
        ::CloseHandle(folder);
    }
    // Wine may answer yes and make nothing: only the attributes tell.
    if (made && IsFolderLink(link)) return true;
    ::RemoveDirectoryA(link.c_str());
    return false;
}

// Removes a folder link that Win32 cannot remove (a host symbolic link under Wine); true too
// when it is gone already.
bool RemoveLinkOnHost(const std::wstring& link) { return RemoveHostLink(link, true); }

bool UnderWine() { return folder_link_detail::WineUnixFileName() != nullptr; }

// Removes a tree at any depth, read-only files included; links go, never what they lead to.
bool RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE handle = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (handle != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring path = folder + L"\\" + name;
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
                RemoveTree(path);
            // Under Wine, RemoveDirectoryW on a host link removes the folder it leads to when
            // that is empty: the host removes the link first.
            else if (!::DeleteFileW(path.c_str()) && !RemoveLinkOnHost(path))
                ::RemoveDirectoryW(path.c_str());
        } while (::FindNextFileW(handle, &data));
        ::FindClose(handle);
    }
    return ::RemoveDirectoryW(folder.c_str()) != 0;
}

void RemoveTree(const std::string& folder) {
    if (!RemoveTree(Wide(folder)))
        ADD_FAILURE() << "cannot remove " << folder << ": error " << ::GetLastError();
}

bool GetInformation(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE file =
        ::CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    return ok;
}

}  // namespace

struct TestVolume::Impl {
    Win32FileSystem fs;
    std::string root;
    std::vector<std::string> made;  // every fresh folder, removed at the end
    // Removed first: Wine lists no link whose folder is gone, so it could not be found later.
    std::vector<std::string> links;
};

TestVolume::TestVolume() : impl_(std::make_unique<Impl>()) {
    char temp[MAX_PATH + 1] = {};
    DWORD length = ::GetTempPathA(sizeof temp, temp);
    if (length == 0 || length > MAX_PATH) {
        ADD_FAILURE() << "GetTempPathA failed: error " << ::GetLastError();
        return;
    }
    std::string parent = temp;
    NormalizeFolderPath(parent);
    impl_->root = MakeFreshFolder(parent);
    if (impl_->root.empty()) {
        ADD_FAILURE() << "cannot make a folder in " << parent;
        return;
    }
    impl_->made.push_back(impl_->root);
}

TestVolume::~TestVolume() {
    // Under Wine, RemoveDirectoryA on a host link would remove the folder it leads to, if empty.
    for (auto link = impl_->links.rbegin(); link != impl_->links.rend(); ++link)
        if (!RemoveLinkOnHost(Wide(*link)) && !::RemoveDirectoryA(link->c_str()))
            ADD_FAILURE() << "cannot remove the folder link " << *link;
    for (const std::string& folder : impl_->made) RemoveTree(folder);
}

FileSystem& TestVolume::fs() { return impl_->fs; }

const std::string& TestVolume::Root() const { return impl_->root; }

std::string TestVolume::Path(const std::string& relative) const {
    return relative.empty() ? impl_->root : impl_->root + "\\" + relative;
}

std::string TestVolume::HostPath(const std::string& path) { return path; }

namespace {

void WriteWide(const std::wstring& path, const std::string& content, const std::string& shown) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE ||
        !::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) ||
        written != content.size())
        ADD_FAILURE() << "cannot write " << shown << ": error " << ::GetLastError();
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
}

}  // namespace

void TestVolume::WriteFile(const std::string& path, const std::string& content) {
    WriteWide(Wide(path), content, path);
}

std::string TestVolume::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void TestVolume::MakeFolder(const std::string& path) {
    for (std::size_t i = 3; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '\\') continue;
        std::string prefix = path.substr(0, i);
        if (!::CreateDirectoryW(Wide(prefix).c_str(), nullptr) &&
            ::GetLastError() != ERROR_ALREADY_EXISTS) {
            ADD_FAILURE() << "cannot make folder " << prefix << ": error " << ::GetLastError();
            return;
        }
    }
}

bool TestVolume::Exists(const std::string& path) {
    return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool TestVolume::IsFolder(const std::string& path) {
    DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool TestVolume::SameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION ia;
    BY_HANDLE_FILE_INFORMATION ib;
    if (!GetInformation(a, ia) || !GetInformation(b, ib)) return false;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

std::uint32_t TestVolume::LinkCount(const std::string& path) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetInformation(path, info)) {
        ADD_FAILURE() << "cannot read the file information of " << path;
        return 0;
    }
    return info.nNumberOfLinks;
}

void TestVolume::MakeSparseFile(const std::string& path, std::uint64_t size) {
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot make " << path << ": error " << ::GetLastError();
        return;
    }
    DWORD unused = 0;
    ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file))
        ADD_FAILURE() << "cannot size " << path << ": error " << ::GetLastError();
    ::CloseHandle(file);
}

void TestVolume::SetHidden(const std::string& path) {
    DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        !::SetFileAttributesA(path.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN))
        ADD_FAILURE() << "cannot mark " << path << " hidden: error " << ::GetLastError();
}

void TestVolume::SetSystem(const std::string& path) {
    DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        !::SetFileAttributesA(path.c_str(), attributes | FILE_ATTRIBUTE_SYSTEM))
        ADD_FAILURE() << "cannot mark " << path << " system: error " << ::GetLastError();
}

void TestVolume::SetReadOnly(const std::string& path) {
    DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        !::SetFileAttributesA(path.c_str(), attributes | FILE_ATTRIBUTE_READONLY))
        ADD_FAILURE() << "cannot make " << path << " read-only: error " << ::GetLastError();
}

void TestVolume::MakeFolderLink(const std::string& link, const std::string& target) {
    impl_->links.push_back(link);
    if (MakeJunction(link, target)) return;
    if (!MakeHostLink(Wide(link), Wide(target)) || !IsFolderLink(link))
        ADD_FAILURE() << "cannot link " << link << " to " << target << ": error "
                      << ::GetLastError();
}

std::string TestVolume::ShortName(const std::string& path) {
    char buffer[MAX_PATH + 1] = {};
    DWORD length = ::GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
    if (length == 0 || length > MAX_PATH) return {};
    std::string shortName = buffer;
    // A path that has no short name of its own gives itself back.
    return lstrcmpiA(shortName.c_str(), path.c_str()) == 0 ? std::string() : shortName;
}

bool TestVolume::RemovesFolderLinks() const { return !UnderWine(); }

bool TestVolume::KeepsTrailingDots() const { return false; }

namespace {

bool RemoveEntry(const std::string& path) {
    std::wstring wide = Wide(path);
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    ::SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? ::DeleteFileW(wide.c_str()) != 0
           : (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
               ? RemoveLinkOnHost(wide) || ::RemoveDirectoryW(wide.c_str()) != 0
               : RemoveTree(wide);
}

}  // namespace

void TestVolume::Remove(const std::string& path) {
    if (!RemoveEntry(path))
        ADD_FAILURE() << "cannot remove " << path << ": error " << ::GetLastError();
}

bool TestVolume::RemoveUnlessHeld(const std::string& path) {
    if (RemoveEntry(path)) return true;
    // A folder held open is opened without leave to delete it.
    if (::GetLastError() != ERROR_SHARING_VIOLATION)
        ADD_FAILURE() << "cannot remove " << path << ": error " << ::GetLastError();
    return false;
}

std::size_t TestVolume::LongestPath() const { return MAX_PATH - 1; }

std::string TestVolume::MakeFolderChain(const std::string& folder, const std::string& name,
                                        int depth) {
    std::string path = folder;
    for (int level = 0; level < depth; ++level) {
        path += "\\" + name;
        if (!::CreateDirectoryW(Wide(path).c_str(), nullptr)) {
            ADD_FAILURE() << "cannot make " << path << ": error " << ::GetLastError();
            break;
        }
    }
    return path;
}

bool TestVolume::MakeFileLink(const std::string& path, const std::string& target) {
    // Looked up: the call is newer than the Windows these tests are built for.
    using CreateSymbolicLinkWFunction = BOOLEAN(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);
    auto create = reinterpret_cast<CreateSymbolicLinkWFunction>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "CreateSymbolicLinkW")));
    constexpr DWORD kAllowUnprivilegedCreate = 0x2;
    if (create != nullptr &&
        create(Wide(path).c_str(), Wide(target).c_str(), kAllowUnprivilegedCreate) &&
        IsSymbolicLink(path))
        return true;
    // Wine answers the call and makes nothing: the host makes the link.
    return MakeHostLink(Wide(path), Wide(target));
}

bool TestVolume::IsSymbolicLink(const std::string& path) {
    DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

void TestVolume::RemoveFileLink(const std::string& path) {
    // Wine shows a host link as the file it leads to: only the host can remove the link.
    if (UnderWine() ? !RemoveLinkOnHost(Wide(path)) : !::DeleteFileW(Wide(path).c_str()))
        ADD_FAILURE() << "cannot remove " << path << ": error " << ::GetLastError();
}

bool TestVolume::NarrowName(const std::string& utf8Name, std::string& narrow) {
    std::wstring wide = Wide(utf8Name, CP_UTF8);
    const UINT codePage = ::GetACP();
    if (codePage == CP_UTF8) {
        narrow = utf8Name;
        return true;
    }
    BOOL usedDefault = FALSE;
    int length =
        ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                              static_cast<int>(wide.size()), nullptr, 0, nullptr, &usedDefault);
    narrow.assign(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                          static_cast<int>(wide.size()), narrow.data(), length, nullptr,
                          &usedDefault);
    return !usedDefault;
}

void TestVolume::WriteFileNamedInUtf8(const std::string& folder, const std::string& utf8Name,
                                      const std::string& content) {
    WriteWide(Wide(folder) + L"\\" + Wide(utf8Name, CP_UTF8), content, folder + "\\" + utf8Name);
}

std::string TestVolume::OtherDriveFolder() {
    // Wine's Z: is the host's root; its /tmp is a folder of our own on another drive letter.
    for (const char* parent : {"Z:\\tmp", "Z:\\var\\tmp"}) {
        if (::GetDriveTypeA("Z:\\") == DRIVE_NO_ROOT_DIR) break;
        if (std::toupper(static_cast<unsigned char>(impl_->root[0])) == 'Z') break;
        std::string folder = MakeFreshFolder(parent);
        if (!folder.empty()) {
            impl_->made.push_back(folder);
            return folder;
        }
    }
    ADD_FAILURE() << "no other drive to make a folder on";
    return {};
}

std::string TestVolume::NonNtfsFolder() {
    // Drive V: of the test prefix is a writable folder that reports itself as a CD-ROM.
    char name[100] = {};
    if (!::GetVolumeInformationA("V:\\", nullptr, 0, nullptr, nullptr, nullptr, name,
                                 sizeof name) ||
        lstrcmpiA(name, "NTFS") == 0)
        return {};
    std::string folder = MakeFreshFolder("V:");
    if (folder.empty()) return {};
    impl_->made.push_back(folder);
    return folder;
}

std::string TestVolume::MissingDrive() const {
    DWORD drives = ::GetLogicalDrives();
    for (char letter = 'Q'; letter <= 'Y'; ++letter)
        if ((drives & (1u << (letter - 'A'))) == 0) return std::string(1, letter) + ":";
    return "Q:";
}

}  // namespace tessaline::testing
