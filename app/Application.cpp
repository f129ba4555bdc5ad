// The start-up step: common controls, COM, and the main dialog's modal run.
#include "app/Application.h"

#include "core/WindowsSupport.h"
// windows.h first
#include <commctrl.h>
#include <objbase.h>

#include "app/MainDialog.h"
#include "app/ProgramTitle.h"

namespace tessaline {

bool Application::InitInstance() {
    InitCommonControls();
    // The folder browser's new-style dialog needs a single-threaded apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (com != S_OK && com != S_FALSE) {
        MessageBoxA(nullptr, "CoInitialize failed", ProgramTitle().c_str(), 0);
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
