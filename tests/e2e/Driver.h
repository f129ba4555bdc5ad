// Drives a running Tessaline.exe from another process: its dialogs, controls, boxes and keys.
#pragma once

#include "core/WindowsSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace tessaline::e2e {

// No step of the driver waits longer than this, so a test fails instead of hanging.
constexpr DWORD kStepTimeoutMs = 5000;

// Polls `condition` every 25 ms until it holds; false when `timeoutMs` passed first.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = kStepTimeoutMs);

// Sends a message and waits a bounded time for the answer; 0 when none came.
LRESULT SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Every text crosses the process boundary as UTF-16 (the narrow messages lose texts on the way)
// and comes back as UTF-8.
std::string TextOf(HWND window);
bool SetTextOf(HWND window, const std::string& text);
std::string ClassOf(HWND window);
DWORD StyleOf(HWND window);
DWORD ExStyleOf(HWND window);

// The direct children of a dialog in window order, which is the order of its template.
std::vector<HWND> ChildrenOf(HWND dialog);
HWND ChildWithId(HWND dialog, int id);
// The first descendant of `window` with the class `className`, or nullptr.
HWND FindDescendant(HWND window, const char* className);

// The entries of a combo box's list, in list order.
std::vector<std::string> ComboItems(HWND combo);

// A control's rectangle relative to its dialog's client area, in pixels.
RECT RectInClient(HWND dialog, HWND control);

// The dialog's base units, found from its client size in dialog units: the platform converts
// every template coordinate with them (x * baseX / 4, y * baseY / 8, rounded).
struct BaseUnits {
    int x = 0;
    int y = 0;
};
bool FindBaseUnits(HWND dialog, int widthInUnits, int heightInUnits, BaseUnits* units);
RECT DialogUnitsToPixels(const BaseUnits& units, int x, int y, int width, int height);

// Input that the target's own dialog manager handles, as it would a real key or click. All of
// it is posted: a click that opens a modal box must not block the test.
void PostClick(HWND button);
void PostKey(HWND control, UINT virtualKey);
void PostAltKey(HWND control, UINT virtualKey);
void PostSystemCommand(HWND window, WPARAM command);
void PostClose(HWND window);

struct MessageBoxView {
    std::string caption;
    std::string text;
    std::vector<int> buttons;  // identifiers of its push buttons, in window order
};
// The parts of a message box (its text is the static control 0xFFFF).
MessageBoxView ReadMessageBox(HWND box);

// The shell's folder picker keeps the folders in a tree view. Moves its selection from the
// current folder to the folder above, as a click on that item would; false when there is none.
bool SelectParentInTree(HWND tree);

// One Tessaline.exe started by the test. The destructor ends the process if it is still
// running, and only that process.
class Program {
  public:
    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program();

    // Starts the program and waits for its main dialog (class #32770, caption "Tessaline").
    // False with `error()` set when either fails.
    bool Start(const std::string& exePath);
    const std::string& error() const { return error_; }

    HWND dialog() const { return dialog_; }
    HWND control(int id) const { return ChildWithId(dialog_, id); }
    std::string Text(int id) const { return TextOf(control(id)); }
    bool SetText(int id, const std::string& text) const { return SetTextOf(control(id), text); }
    void Click(int id) const { PostClick(control(id)); }

    // The window that has the keyboard focus in the program's thread.
    HWND FocusWindow() const;

    // Visible top-level dialogs of the process other than the main dialog.
    std::vector<HWND> OtherDialogs() const;
    // Waits for exactly one other dialog (a message box, the About box, the folder picker) and
    // for the main dialog to be disabled by it; nullptr on timeout.
    HWND WaitForBox(DWORD timeoutMs = kStepTimeoutMs) const;
    // Waits until no other dialog is left and the main dialog takes input again.
    bool WaitForNoBox(DWORD timeoutMs = kStepTimeoutMs) const;

    bool Running() const;
    // Waits for the process to end; its exit code goes to `exitCode`.
    bool WaitForExit(DWORD timeoutMs, DWORD* exitCode) const;
    // Ends the process at once; for tests that failed half-way.
    void Kill();

  private:
    PROCESS_INFORMATION process_{};
    HWND dialog_ = nullptr;
    std::string error_;
};

}  // namespace tessaline::e2e
