// Start-up: the one application object and the entry point that runs it.
#include "app/Application.h"

#include "core/WindowsSupport.h"
// windows.h first
#include <commctrl.h>
#include <objbase.h>

#include "app/MainDialog.h"
#include "app/ShellText.h"

namespace tessaline {

namespace {

std::string ApplicationTitleOfThisProgram() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return ApplicationTitle(path);
}

}  // namespace

bool Application::InitInstance() {
    InitCommonControls();
    // The folder browser's new-style dialog needs a single-threaded apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (com != S_OK && com != S_FALSE) {
        MessageBoxA(nullptr, "CoInitialize failed", ApplicationTitleOfThisProgram().c_str(), 0);
        return false;
    }
    MainDialog dialog;
    dialog.DoModal();
    // S_FALSE: someone else initialised COM on this thread and uninitialises it.
    if (com == S_OK) {
        CoUninitialize();
    }
    return false;
}

}  // namespace tessaline

namespace {
tessaline::Application theApplication;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    theApplication.InitInstance();
    return 0;
}
