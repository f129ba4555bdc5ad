// The modal dialog's window procedure: one thunk from the system to the dialog object.
#include "app/ModalDialog.h"

#include <exception>

namespace tessaline {

namespace {

// These messages return their result from the dialog procedure itself; all others through
// DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT message) {
    return message == WM_INITDIALOG || message == WM_QUERYDRAGICON || message == WM_COMPAREITEM ||
           message == WM_VKEYTOITEM || message == WM_CHARTOITEM ||
           (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
}

}  // namespace

ModalDialog::ModalDialog(int templateId, HWND parent) : templateId(templateId), parent(parent) {}

INT_PTR ModalDialog::DoModal() {
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId), parent,
                           &ModalDialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

void ModalDialog::EndDialog(INT_PTR result) { ::EndDialog(window, result); }

bool ModalDialog::OnCommand(int, int) { return false; }

bool ModalDialog::OnMessage(UINT, WPARAM, LPARAM, INT_PTR&) { return false; }

INT_PTR CALLBACK ModalDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<ModalDialog*>(lParam);
        dialog->window = window;
        SetWindowLongPtrA(window, DWLP_USER, lParam);
    }
    // Messages before WM_INITDIALOG (WM_SETFONT and the like) have no object yet.
    auto* dialog = reinterpret_cast<ModalDialog*>(GetWindowLongPtrA(window, DWLP_USER));
    if (dialog == nullptr) {
        return FALSE;
    }
    INT_PTR result = TRUE;
    try {
        result = dialog->HandleMessage(message, wParam, lParam);
    } catch (const std::exception&) {
        // No exception can pass through the system's frames above this one: running out of
        // memory ends the command that was running, whose scope objects have put their state back
        // on the way here, and the dialog goes on.
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(window, DWLP_USER, 0);
        dialog->window = nullptr;
    }
    return result;
}

INT_PTR ModalDialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog();
        case WM_COMMAND: {
            const int controlId = LOWORD(wParam);
            const int notification = HIWORD(wParam);
            if (OnCommand(controlId, notification)) {
                return TRUE;
            }
            if (notification == BN_CLICKED && controlId == IDOK) {
                OnOK();
                return TRUE;
            }
            if (notification == BN_CLICKED && controlId == IDCANCEL) {
                OnCancel();
                return TRUE;
            }
            return FALSE;
        }
        default: {
            INT_PTR result = 0;
            if (!OnMessage(message, wParam, lParam, result)) {
                return FALSE;
            }
            if (ReturnsResultDirectly(message)) {
                return result;
            }
            SetWindowLongPtrA(window, DWLP_MSGRESULT, result);
            return TRUE;
        }
    }
}

}  // namespace tessaline
