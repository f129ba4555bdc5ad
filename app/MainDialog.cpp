// The main dialog's initialisation, routing, painting and operator feedback.
#include "app/MainDialog.h"

#include <utility>
#include <vector>

#include "app/AboutDialog.h"
#include "app/FolderBrowser.h"
#include "app/ProgramTitle.h"
#include "app/ShellText.h"
#include "clean/CleanTarget.h"
#include "copy/CopyTree.h"

namespace tessaline {

namespace {

std::string WindowText(HWND window) {
    const int length = GetWindowTextLengthA(window);
    if (length <= 0) {
        return {};
    }
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    const int copied = GetWindowTextA(window, buffer.data(), length + 1);
    return std::string(buffer.data(), copied > 0 ? static_cast<std::size_t>(copied) : 0);
}

}  // namespace

// Matched in this order; the first route with the control and notification handles the command.
const MainDialog::CommandRoute MainDialog::routes[] = {
    {IDC_COPY_FROM, EN_CHANGE, &MainDialog::OnFieldEdited},
    {IDC_COPY_BROWSE_TO, BN_CLICKED, &MainDialog::OnBrowseCopyTo},
    {IDC_COPY_TO, EN_CHANGE, &MainDialog::OnFieldEdited},
    {IDC_COPY_BROWSE_FROM, BN_CLICKED, &MainDialog::OnBrowseCopyFrom},
    {IDC_COPY, BN_CLICKED, &MainDialog::OnCopy},
    {IDC_COPY_CLEAN, BN_CLICKED, &MainDialog::OnCleanCopyTarget},
    {IDC_SPLIT_FROM, EN_CHANGE, &MainDialog::OnFieldEdited},
    {IDC_SPLIT_BROWSE_FROM, BN_CLICKED, &MainDialog::OnBrowseSplitFrom},
    {IDC_SPLIT, BN_CLICKED, &MainDialog::OnSplit},
    {IDC_SPLIT_CLEAN, BN_CLICKED, &MainDialog::OnCleanSplitTarget},
    // Escape, the close box and Alt+F4 all arrive here as the Cancel command.
    {IDCANCEL, BN_CLICKED, &MainDialog::OnQuit},
    {IDC_SPLIT_TO, EN_CHANGE, &MainDialog::OnFieldEdited},
    {IDC_SPLIT_BROWSE_TO, BN_CLICKED, &MainDialog::OnBrowseSplitTo},
    {IDC_SPLIT_SIZE, CBN_SELCHANGE, &MainDialog::OnSizeSelected},
};

MainDialog::MainDialog(HWND parent, std::unique_ptr<SettingsStore> store)
    : ModalDialog(IDD_TESSALINE_DIALOG, parent),
      settings(std::move(store)),
      appIcon(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME))),
      title(ProgramTitle()) {}

BOOL MainDialog::OnInitDialog() {
    HMENU systemMenu = GetSystemMenu(Window(), FALSE);
    if (systemMenu != nullptr) {
        char aboutText[256] = {};
        if (LoadStringA(GetModuleHandleA(nullptr), IDS_ABOUTBOX, aboutText, sizeof aboutText) > 0) {
            AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(systemMenu, MF_STRING, IDM_ABOUTBOX, aboutText);
        }
    }
    SendMessageA(Window(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(appIcon));
    SendMessageA(Window(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(appIcon));
    LoadSettings();
    return TRUE;  // the focus goes to the first tab stop, the Copy source field
}

bool MainDialog::OnCommand(int controlId, int notification) {
    for (const CommandRoute& route : routes) {
        if (route.controlId == controlId && route.notification == notification) {
            (this->*route.handler)();
            return true;
        }
    }
    return false;  // OK (Enter in a field) ends the dialog through the default
}

bool MainDialog::OnMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR& result) {
    switch (message) {
        case WM_SYSCOMMAND:
            return OnSysCommand(wParam);
        case WM_PAINT:
            return OnPaint();
        case WM_QUERYDRAGICON:
            result = reinterpret_cast<INT_PTR>(appIcon);
            return true;
        default:
            return false;
    }
}

bool MainDialog::OnSysCommand(WPARAM command) {
    if ((command & 0xFFF0) != IDM_ABOUTBOX) {
        return false;
    }
    AboutDialog about(Window());
    about.DoModal();
    return true;
}

bool MainDialog::OnPaint() {
    if (!IsIconic(Window())) {
        return false;
    }
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(Window(), &paint);
    SendMessageA(Window(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(Window(), &client);
    const IconOrigin origin =
        CentredIconOrigin(client.right - client.left, client.bottom - client.top,
                          GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    DrawIcon(dc, origin.x, origin.y, appIcon);
    EndPaint(Window(), &paint);
    return true;
}

// Typing in a field or picking a size has no effect until a command runs.
void MainDialog::OnFieldEdited() {}
void MainDialog::OnSizeSelected() {}

void MainDialog::BrowseForField(int fieldId) {
    FolderBrowser browser(GetFieldText(fieldId).c_str(), kFolderFieldBrowseFlags, Window());
    if (browser.Run() == IDOK) {
        SetFieldText(fieldId, browser.GetSelectedFolder());
    }
}

void MainDialog::OnCopy() {
    // Saved first, so that the folders are remembered even when the copy is then refused.
    SaveSettings();
    BusyCursor busy(cursors, &activeBusyCursor);
    RunCopyCommand(fileSystem, *this, GetFieldText(IDC_COPY_FROM), GetFieldText(IDC_COPY_TO));
}

void MainDialog::OnSplit() {
    // Saved first, so that the folders and the size are remembered even when they are refused.
    SaveSettings();
    BusyCursor busy(cursors, &activeBusyCursor);
    RunSplitCommand(fileSystem, *this, GetFieldText(IDC_SPLIT_FROM), GetFieldText(IDC_SPLIT_TO),
                    SizeSelectorText(), splitState);
}

void MainDialog::OnCleanCopyTarget() { CleanTarget(IDC_COPY_TO); }

void MainDialog::OnCleanSplitTarget() { CleanTarget(IDC_SPLIT_TO); }

void MainDialog::CleanTarget(int fieldId) {
    BusyCursor busy(cursors, &activeBusyCursor);
    SaveSettings();
    // The group's source is read too: a clean must not delete the files its job links from.
    const int sourceId = fieldId == IDC_COPY_TO ? IDC_COPY_FROM : IDC_SPLIT_FROM;
    RunCleanCommand(fileSystem, *this, GetFieldText(fieldId), GetFieldText(sourceId));
}

void MainDialog::OnQuit() {
    SaveSettings();
    OnCancel();
}

void MainDialog::LoadSettings() { LoadDialogSettings(*this, *settings); }

void MainDialog::SaveSettings() { SaveDialogSettings(*this, *settings); }

CursorDisplay::Cursor MainDialog::LiftBusyCursor() {
    return tessaline::LiftBusyCursor(activeBusyCursor);
}

void MainDialog::ResumeBusyCursor(CursorDisplay::Cursor kept) {
    tessaline::ResumeBusyCursor(activeBusyCursor, kept);
}

void MainDialog::AppendLog(const std::string& line) {
    HWND pane = GetDlgItem(Window(), IDC_LOG);
    const std::string text = AppendedLogText(WindowText(pane), line.c_str());
    LockWindowUpdate(pane);
    SetWindowTextA(pane, text.c_str());
    SendMessageA(pane, WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    SendMessageA(pane, WM_HSCROLL, MAKEWPARAM(SB_LEFT, 0), 0);
    LockWindowUpdate(nullptr);
    // The command goes on without processing messages: paint the new line now.
    UpdateWindow(pane);
}

void MainDialog::ShowAlert(const std::string& text) { AskUser(text, kAlertFlags); }

int MainDialog::AskUser(const std::string& text, unsigned flags) {
    // A job may still read the error of the call it reports after this box; the box's own calls
    // must not overwrite it.
    const DWORD lastError = GetLastError();
    const CursorDisplay::Cursor kept = LiftBusyCursor();
    const int button = MessageBoxA(Window(), text.c_str(), title.c_str(), flags);
    ResumeBusyCursor(kept);
    SetLastError(lastError);
    return button;
}

std::string MainDialog::GetFieldText(int controlId) {
    return WindowText(GetDlgItem(Window(), controlId));
}

void MainDialog::SetFieldText(int controlId, const std::string& text) {
    SetDlgItemTextA(Window(), controlId, text.c_str());
}

int MainDialog::AddSizeEntry(const std::string& text) {
    return static_cast<int>(SendDlgItemMessageA(Window(), IDC_SPLIT_SIZE, CB_ADDSTRING, 0,
                                                reinterpret_cast<LPARAM>(text.c_str())));
}

int MainDialog::SizeEntryCount() {
    return static_cast<int>(SendDlgItemMessageA(Window(), IDC_SPLIT_SIZE, CB_GETCOUNT, 0, 0));
}

std::string MainDialog::SizeEntryText(int index) {
    const LRESULT length = SendDlgItemMessageA(Window(), IDC_SPLIT_SIZE, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR || length < 0) {
        return {};
    }
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    const LRESULT copied = SendDlgItemMessageA(Window(), IDC_SPLIT_SIZE, CB_GETLBTEXT, index,
                                               reinterpret_cast<LPARAM>(buffer.data()));
    if (copied == CB_ERR || copied < 0) {
        return {};
    }
    return std::string(buffer.data(), static_cast<std::size_t>(copied));
}

void MainDialog::SelectSizeEntry(int index) {
    SendDlgItemMessageA(Window(), IDC_SPLIT_SIZE, CB_SETCURSEL, index, 0);
}

std::string MainDialog::SizeSelectorText() { return GetFieldText(IDC_SPLIT_SIZE); }

}  // namespace tessaline
