// The browse-for-folder dialog and its callback.
#include "app/FolderBrowser.h"

#include "app/ShellText.h"

namespace tessaline {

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
        if (SHGetPathFromIDListA(item, pathBuffer)) {
            selectedFolder = pathBuffer;
            result = IDOK;
        }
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
    // A virtual folder has no file-system path; the buffer is not to be trusted after a failure.
    if (!SHGetPathFromIDListA(item, pathBuffer)) {
        pathBuffer[0] = '\0';
    }
    selectedFolder = pathBuffer;
    SetStatusText(StatusTextFor(selectedFolder));
}

void FolderBrowser::SelectFolder(const std::string& path) {
    SendMessageA(browseWindow, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
}

void FolderBrowser::SetStatusText(const std::string& text) {
    SendMessageA(browseWindow, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace tessaline
