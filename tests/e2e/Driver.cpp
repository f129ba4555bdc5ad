// Drives a running Tessaline.exe from another process: its dialogs, controls, boxes and keys.
#include "tests/e2e/Driver.h"

#include <commctrl.h>

#include <cstdio>

namespace tessaline::e2e {
namespace {

// Shared by WaitUntil and the retry loop of SendBounded, so it sets both how quickly a change is
// noticed and how often a failed send is repeated.
constexpr DWORD kPollMs = 25;
constexpr DWORD kStartTimeoutMs = 20000;

// Asks for the size first, then converts. The explicit length leaves the terminator out of the
// count, so a lone U+00E9 gives size 2 and a two-byte string. Empty text returns early because the
// API treats a length of 0 as an error.
std::string ToUtf8(const std::wstring& text) {
    if (text.empty()) return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], size,
                        nullptr, nullptr);
    return result;
}

std::wstring ToUtf16(const std::string& text) {
    if (text.empty()) return {};
    int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], size);
    return result;
}

// Stays 0 when the window has gone, which matches no started process.
DWORD ProcessOf(HWND window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId;
}

// Carries the filter in and the matches out through the LPARAM of EnumWindows. The caption is
// borrowed and compared as UTF-8.
struct DialogSearch {
    DWORD processId;
    HWND exclude;
    const char* caption;  // nullptr: any
    std::vector<HWND> found;
};

// The order of the tests matters: TextOf sends a message and may wait for the answer, so it comes
// last and reaches just visible dialogs of the wanted process, not every window on the desktop.
BOOL CALLBACK CollectDialog(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<DialogSearch*>(context);
    if (window != search->exclude && ProcessOf(window) == search->processId &&
        IsWindowVisible(window) && ClassOf(window) == "#32770" &&
        (search->caption == nullptr || TextOf(window) == search->caption)) {
        search->found.push_back(window);
    }
    // Goes on after a match, because callers need to know whether there is exactly one.
    return TRUE;
}

std::vector<HWND> FindDialogs(DWORD processId, HWND exclude, const char* caption) {
    DialogSearch search{processId, exclude, caption, {}};
    // EnumWindows returns after the last callback, so passing the address of a local is enough.
    EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct DescendantSearch {
    const char* className;
    HWND found;
};

BOOL CALLBACK MatchDescendant(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<DescendantSearch*>(context);
    if (ClassOf(window) == search->className) {
        search->found = window;
        // Ends the enumeration, so a later window of the same class cannot replace the first.
        return FALSE;
    }
    return TRUE;
}

// Builds the lParam of a key message: repeat count 1 in the low word, the scan code from bit 16,
// and for a release bits 30 and 31 (was down, goes up). Tab with scan code 0x0F gives 0x000F0001
// for the press and 0xC00F0001 for the release.
LPARAM KeyData(UINT virtualKey, bool release) {
    LPARAM data = 1 | static_cast<LPARAM>(MapVirtualKeyW(virtualKey, 0) << 16);
    if (release) data |= static_cast<LPARAM>(0xC0000000u);
    return data;
}

}  // namespace

// Repeats a send that fails early until the window is gone or kStepTimeoutMs has passed. The 0
// returned on failure looks like a real answer of 0, so callers must be able to treat both alike;
// the line on stderr tells them apart.
LRESULT SendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Not SMTO_ABORTIFHUNG: Wine takes a thread that has just left a nested modal loop for hung
    // and fails the call at once.
    const DWORD start = GetTickCount();
    for (;;) {
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kStepTimeoutMs,
                                &result)) {
            return static_cast<LRESULT>(result);
        }
        // The unsigned difference stays right when the tick count wraps around to 0.
        if (!IsWindow(window) || GetTickCount() - start >= kStepTimeoutMs) {
            std::fprintf(
                stderr, "window %p gave no answer to message 0x%04X in %lu ms (error %lu)\n",
                static_cast<void*>(window), message, GetTickCount() - start, GetLastError());
            return 0;
        }
        Sleep(kPollMs);
    }
}

// Tests the condition before the clock, so it runs at least once even with a timeout of 0, and
// once more after the last sleep.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (GetTickCount() - start >= timeoutMs) return false;
        Sleep(kPollMs);
    }
}

std::string TextOf(HWND window) {
    if (window == nullptr) return {};
    const auto length = static_cast<size_t>(SendBounded(window, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(length + 1, L'\0');
    const auto copied = static_cast<size_t>(
        SendBounded(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(&text[0])));
    // WM_GETTEXT returns the count without the terminator. Taking the smaller number drops the
    // extra character and copes with a text that became shorter between the two messages.
    text.resize(copied < length ? copied : length);
    return ToUtf8(text);
}

bool SetTextOf(HWND window, const std::string& text) {
    if (window == nullptr) return false;
    const std::wstring wide = ToUtf16(text);
    return SendBounded(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str())) != 0;
}

std::string ClassOf(HWND window) {
    wchar_t name[256] = {};
    int length = GetClassNameW(window, name, 256);
    return ToUtf8(std::wstring(name, length > 0 ? static_cast<size_t>(length) : 0));
}

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)); }

DWORD ExStyleOf(HWND window) { return static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)); }

std::vector<HWND> ChildrenOf(HWND dialog) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    return children;
}

// With duplicate identifiers the first child in window order wins; grandchildren are not searched.
HWND ChildWithId(HWND dialog, int id) {
    for (HWND child : ChildrenOf(dialog)) {
        if (GetDlgCtrlID(child) == id) return child;
    }
    return nullptr;
}

HWND FindDescendant(HWND window, const char* className) {
    DescendantSearch search{className, nullptr};
    EnumChildWindows(window, MatchDescendant, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<std::string> ComboItems(HWND combo) {
    std::vector<std::string> items;
    const LRESULT count = SendBounded(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendBounded(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // CB_GETLBTEXTLEN gives a negative value for an index that no longer exists, as when the
        // list shrinks during the loop; the entries read so far are kept.
        if (length < 0) break;
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        const LRESULT copied = SendBounded(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                           reinterpret_cast<LPARAM>(&text[0]));
        text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
        items.push_back(ToUtf8(text));
    }
    return items;
}

RECT RectInClient(HWND dialog, HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    // The count of 2 makes the call convert the rectangle as two points, its top left and bottom
    // right corners.
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Tries each base from 1 to 64 and keeps the first that reproduces the client size, separately for
// each axis. A width of 200 units shown as 300 pixels gives x = 6, since 200 * 6 / 4 = 300. False
// when either axis has no match, though the other may then be filled in.
bool FindBaseUnits(HWND dialog, int widthInUnits, int heightInUnits, BaseUnits* units) {
    RECT client{};
    if (!GetClientRect(dialog, &client)) return false;
    *units = BaseUnits{};
    for (int base = 1; base <= 64; ++base) {
        if (units->x == 0 && MulDiv(widthInUnits, base, 4) == client.right) units->x = base;
        if (units->y == 0 && MulDiv(heightInUnits, base, 8) == client.bottom) units->y = base;
    }
    return units->x != 0 && units->y != 0;
}

RECT DialogUnitsToPixels(const BaseUnits& units, int x, int y, int width, int height) {
    RECT rect;
    rect.left = MulDiv(x, units.x, 4);
    rect.top = MulDiv(y, units.y, 8);
    // The width is rounded by itself and then added. With base 6, x = 1 and width = 1 both round
    // from 1.5 to 2, so right is 4, while converting the edge 2 directly would give 3.
    rect.right = rect.left + MulDiv(width, units.x, 4);
    rect.bottom = rect.top + MulDiv(height, units.y, 8);
    return rect;
}

void PostClick(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

// Posted keys pass through the target's message loop, where dialog keys such as Tab are handled; a
// sent message would go straight to the control. The call returns before the key has taken effect,
// so wait for the result with WaitUntil.
void PostKey(HWND control, UINT virtualKey) {
    PostMessageW(control, WM_KEYDOWN, virtualKey, KeyData(virtualKey, false));
    PostMessageW(control, WM_KEYUP, virtualKey, KeyData(virtualKey, true));
}

void PostAltKey(HWND control, UINT virtualKey) {
    // Bit 29 says that Alt is held. F4 with scan code 0x3E gives 0x203E0001 for the press.
    constexpr LPARAM kAltDown = LPARAM{1} << 29;
    PostMessageW(control, WM_SYSKEYDOWN, virtualKey, KeyData(virtualKey, false) | kAltDown);
    PostMessageW(control, WM_SYSKEYUP, virtualKey, KeyData(virtualKey, true) | kAltDown);
}

void PostSystemCommand(HWND window, WPARAM command) {
    PostMessageW(window, WM_SYSCOMMAND, command, 0);
}

void PostClose(HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); }

MessageBoxView ReadMessageBox(HWND box) {
    MessageBoxView view;
    view.caption = TextOf(box);
    view.text = TextOf(GetDlgItem(box, 0xFFFF));
    for (HWND child : ChildrenOf(box)) {
        const DWORD type = StyleOf(child) & BS_TYPEMASK;
        // The class test is needed because the low style bits mean something else for other
        // classes: a left-aligned static has type 0, the same as BS_PUSHBUTTON.
        if (ClassOf(child) == "Button" && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)) {
            view.buttons.push_back(GetDlgCtrlID(child));
        }
    }
    return view;
}

// These tree messages carry flags and item handles, not pointers, so they work across processes.
// An item handle has meaning just inside the target and is passed back unchanged.
bool SelectParentInTree(HWND tree) {
    const LRESULT current = SendBounded(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
    if (current == 0) return false;
    const LRESULT parent = SendBounded(tree, TVM_GETNEXTITEM, TVGN_PARENT, current);
    if (parent == 0) return false;
    return SendBounded(tree, TVM_SELECTITEM, TVGN_CARET, parent) != 0;
}

Program::~Program() {
    if (process_.hProcess != nullptr) {
        // Must come before the handles are closed, since Kill waits on the process handle.
        if (Running()) Kill();
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
}

bool Program::Start(const std::string& exePath) {
    // The quotes keep a path with spaces together as the program name. CreateProcessW may write
    // into the command line, so it gets a mutable string.
    std::wstring commandLine = L"\"" + ToUtf16(exePath) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process_)) {
        error_ = "cannot start " + exePath + ", error " + std::to_string(GetLastError());
        // A null hProcess is how the other methods and the destructor recognise that nothing was
        // started.
        process_ = PROCESS_INFORMATION{};
        return false;
    }
    const bool shown = WaitUntil(
        [this] {
            const auto found = FindDialogs(process_.dwProcessId, nullptr, "Tessaline");
            if (found.size() == 1) dialog_ = found.front();
            // Also stops when the process has ended, so a crash at startup does not use up the
            // whole timeout. After the wait, true without a dialog therefore means an early exit,
            // and false means time ran out.
            return dialog_ != nullptr || !Running();
        },
        kStartTimeoutMs);
    if (dialog_ == nullptr) {
        error_ = shown ? "the program ended before its dialog showed"
                       : "no dialog \"Tessaline\" showed within the time";
        return false;
    }
    return true;
}

// GetFocus would report just the calling thread's focus, so this asks for the state of the
// program's first thread. Null also when nothing there has the focus.
HWND Program::FocusWindow() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(process_.dwThreadId, &info)) return nullptr;
    return info.hwndFocus;
}

std::vector<HWND> Program::OtherDialogs() const {
    return FindDialogs(process_.dwProcessId, dialog_, nullptr);
}

HWND Program::WaitForBox(DWORD timeoutMs) const {
    HWND box = nullptr;
    WaitUntil(
        [&] {
            const auto boxes = OtherDialogs();
            // Set anew at every poll, so after a timeout it is null and not a box seen earlier.
            // Two dialogs at once count as not ready.
            box = boxes.size() == 1 ? boxes.front() : nullptr;
            return box != nullptr;
        },
        timeoutMs);
    return box;
}

bool Program::WaitForNoBox(DWORD timeoutMs) const {
    // Both conditions are needed: the box vanishing and its owner being enabled are separate
    // steps, and a poll can fall between them.
    return WaitUntil([this] { return OtherDialogs().empty() && IsWindowEnabled(dialog_); },
                     timeoutMs);
}

// A process handle is signalled once the process ends, so a zero wait that times out means it
// still runs. Unlike a look at the exit code, this cannot mistake a real code of 259 for a live
// process.
bool Program::Running() const {
    return process_.hProcess != nullptr &&
           WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

// `exitCode` is left untouched when nothing was started or the wait fails.
bool Program::WaitForExit(DWORD timeoutMs, DWORD* exitCode) const {
    if (process_.hProcess == nullptr) return false;
    if (WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0) return false;
    return GetExitCodeProcess(process_.hProcess, exitCode) != 0;
}

void Program::Kill() {
    if (process_.hProcess == nullptr) return;
    TerminateProcess(process_.hProcess, 1);
    // TerminateProcess returns before the process is gone, hence the wait. The handles stay open
    // for the destructor, and WaitForExit can still read the exit code.
    WaitForSingleObject(process_.hProcess, kStepTimeoutMs);
}

}  // namespace tessaline::e2e
