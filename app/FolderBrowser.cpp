// The browse-for-folder dialog and its callback.
#include "app/FolderBrowser.h"

#include "app/ShellText.h"

namespace tessaline {

namespace {

// The item's file-system path in the ANSI code page; false for a virtual folder. Read through
// the wide call: under UTF-8 a path within MAX_PATH characters can take more than MAX_PATH
// bytes, and the narrow call then fills its buffer without a terminator.
bool PathOfItem(LPCITEMIDLIST item, std::string& path) {
    wchar_t wide[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(item, wide)) return false;
    const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return false;
    std::string narrow(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, wide, -1, &narrow[0], size, nullptr, nullptr) != size) {
        return false;
    }
    narrow.resize(static_cast<std::size_t>(size) - 1);
    path.swap(narrow);
    return true;
}

}  // namespace

FolderBrowser::FolderBrowser(const char* initialFolder, UINT flags, HWND owner)
    : initialFolder(initialFolder != nullptr ? initialFolder : "") {
    browseInfo.hwndOwner = owner;
    browseInfo.pidlRoot = nullptr;
    browseInfo.pszDisplayName = displayName;
    browseInfo.lpszTitle = "Current Selection";
    browseInfo.ulFlags = flags | BIF_STATUSTEXT;
    browseInfo.lpfn = &FolderBrowser::BrowseCallback;
    browseInfo.lParam = reinterpret_cast<LPARAM>(this);
    browseInfo.iImage = 0;
}

INT_PTR FolderBrowser::Run() {
    selectedFolder = initialFolder;
    LPITEMIDLIST item = SHBrowseForFolderA(&browseInfo);
    INT_PTR result = IDCANCEL;
    if (item != nullptr) {
        if (PathOfItem(item, selectedFolder)) result = IDOK;
        // Without the shell's allocator the item stays unfreed; that only costs a few bytes.
        IMalloc* allocator = nullptr;
        if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator != nullptr) {
            allocator->Free(item);
            allocator->Release();
        }
    }
    return result;
}

int CALLBACK FolderBrowser::BrowseCallback(HWND window, UINT event, LPARAM parameter, LPARAM data) {
    reinterpret_cast<FolderBrowser*>(data)->OnBrowseEvent(window, event, parameter);
    return 0;
}

void FolderBrowser::OnBrowseEvent(HWND window, UINT event, LPARAM parameter) {
    browseWindow = window;
    if (event == BFFM_INITIALIZED) {
        OnInitialized();
    } else if (event == BFFM_SELCHANGED) {
        OnSelectionChanged(reinterpret_cast<LPCITEMIDLIST>(parameter));
    }
}

void FolderBrowser::OnInitialized() {
    SelectFolder(initialFolder);
    SetStatusText(StatusTextFor(initialFolder));
}

void FolderBrowser::OnSelectionChanged(LPCITEMIDLIST item) {
    // A virtual folder has no file-system path.
    if (!PathOfItem(item, selectedFolder)) selectedFolder.clear();
    SetStatusText(StatusTextFor(selectedFolder));
}

void FolderBrowser::SelectFolder(const std::string& path) {
    SendMessageA(browseWindow, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
}

void FolderBrowser::SetStatusText(const std::string& text) {
    SendMessageA(browseWindow, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace tessaline
