// The shell's browse-for-folder dialog, preselecting a folder and following the selection.
#pragma once

#include <string>

#include "core/WindowsSupport.h"
// windows.h first
#include <shlobj.h>

namespace tessaline {

// Only file-system folders can be confirmed, a status line is asked for, an edit box lets the
// operator type a name, and the resizable new-style dialog is used.
inline constexpr UINT kFolderFieldBrowseFlags =
    BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
static_assert(kFolderFieldBrowseFlags == 0x55);

class FolderBrowser {
  public:
    // BIF_STATUSTEXT is always added to the flags. An absent initial folder counts as empty.
    FolderBrowser(const char* initialFolder, UINT flags, HWND owner);
    virtual ~FolderBrowser() = default;
    FolderBrowser(const FolderBrowser&) = delete;
    FolderBrowser& operator=(const FolderBrowser&) = delete;

    // IDOK when a folder with a file-system path was confirmed, IDCANCEL otherwise.
    virtual INT_PTR Run();
    // After IDOK, the chosen folder as the shell spells it.
    std::string GetSelectedFolder() const { return selectedFolder; }

  protected:
    virtual void OnInitialized();
    virtual void OnSelectionChanged(LPCITEMIDLIST item);
    virtual void OnBrowseEvent(HWND window, UINT event, LPARAM parameter);

    void SelectFolder(const std::string& path);
    void SetStatusText(const std::string& text);

  private:
    static int CALLBACK BrowseCallback(HWND window, UINT event, LPARAM parameter, LPARAM data);

    BROWSEINFOA browseInfo{};
    std::string initialFolder;
    std::string selectedFolder;
    char displayName[MAX_PATH] = {};
    HWND browseWindow = nullptr;
};

}  // namespace tessaline
