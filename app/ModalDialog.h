// A modal dialog built from a template: the little of a dialog framework that this program needs.
#pragma once

#include "core/WindowsSupport.h"

namespace tessaline {

// Derived dialogs override the handlers they need. OK and Cancel end the dialog with IDOK and
// IDCANCEL unless a derived dialog routes them elsewhere.
class ModalDialog {
  public:
    ModalDialog(int templateId, HWND parent);
    virtual ~ModalDialog() = default;
    ModalDialog(const ModalDialog&) = delete;
    ModalDialog& operator=(const ModalDialog&) = delete;

    // Runs the dialog until it ends; its result, or -1 when it could not be created.
    INT_PTR DoModal();
    HWND Window() const { return window; }

  protected:
    // TRUE lets the system put the focus on the first tab stop.
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // A WM_COMMAND notification; false when this dialog does not route it.
    virtual bool OnCommand(int controlId, int notification);
    // Any other message; false leaves it to the system's dialog handling.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);

    void EndDialog(INT_PTR result);

  private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    int templateId;
    HWND parent;
    HWND window = nullptr;
};

}  // namespace tessaline
