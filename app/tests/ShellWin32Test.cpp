// The shell on real windows: the main dialog's log pane, the controls the settings use, message
// boxes with the busy cursor, the system menu and icons, how the modal run ends, and start-up.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/MainDialog.h"
#include "core/WindowsSupport.h"
// windows.h first
#include <objbase.h>

namespace tessaline::testing {
namespace {

constexpr UINT kProbeMessage = WM_APP + 1;
constexpr INT_PTR kProbeDone = 100;

struct StoreRecord {
    std::map<std::string, std::string> values;
    int writes = 0;
    HCURSOR cursorAtFirstWrite = nullptr;
};

// Settings kept in memory, so that the tests never touch the user's registry.
class MemoryStore : public SettingsStore {
  public:
    explicit MemoryStore(StoreRecord& record) : record(record) {}
    bool WriteSetting(const std::string& name, const std::string& text) override {
        if (record.writes++ == 0) record.cursorAtFirstWrite = GetCursor();
        record.values[name] = text;
        return true;
    }
    std::string ReadSetting(const std::string& name) override {
        const auto found = record.values.find(name);
        return found == record.values.end() ? std::string() : found->second;
    }

  private:
    StoreRecord& record;
};

// Runs a test body inside the modal run, once the dialog is initialised and idle.
class ProbeDialog : public MainDialog {
  public:
    ProbeDialog(std::function<void(ProbeDialog&)> body, StoreRecord& store)
        : MainDialog(nullptr, std::make_unique<MemoryStore>(store)), body(std::move(body)) {}

    INT_PTR Run() { return DoModal(); }
    // The next probe message runs this body instead.
    void SetBody(std::function<void(ProbeDialog&)> next) { pending = std::move(next); }
    void Finish() { EndDialog(kProbeDone); }
    using MainDialog::ActiveBusyCursorSlot;

  protected:
    BOOL OnInitDialog() override {
        const BOOL result = MainDialog::OnInitDialog();
        PostMessageA(Window(), kProbeMessage, 0, 0);
        return result;
    }
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override {
        if (message == kProbeMessage) {
            if (pending) {
                body = std::move(pending);
                pending = nullptr;
            }
            body(*this);
            return true;
        }
        return MainDialog::OnMessage(message, wParam, lParam, result);
    }

  private:
    std::function<void(ProbeDialog&)> body;
    std::function<void(ProbeDialog&)> pending;
};

std::string TextOf(HWND window) {
    char buffer[4096] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

class ShellWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without a display (no X server for Wine) no window can be made at all.
        HWND probe = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                     nullptr, nullptr);
        if (probe == nullptr) {
            GTEST_SKIP() << "no display: the dialog cannot be created";
        }
        DestroyWindow(probe);
    }

    // Runs the body in the dialog; the body ends the run itself or calls Finish.
    INT_PTR RunDialog(std::function<void(ProbeDialog&)> body) {
        ProbeDialog dialog(std::move(body), store);
        return dialog.Run();
    }

    StoreRecord store;
};

TEST_F(ShellWindowsTest, LogPaneHoldsTheSeparatorInFrontOfEachLine) {
    std::string text;
    RunDialog([&](ProbeDialog& d) {
        d.AppendLog("");
        d.AppendLog("A");
        text = TextOf(GetDlgItem(d.Window(), IDC_LOG));
        d.Finish();
    });
    EXPECT_EQ(text, "\r\n\r\nA");
}

TEST_F(ShellWindowsTest, LogPaneShowsTheLastLineAtTheLeftEdge) {
    int firstVisibleLine = -1;
    POINT lastLineStart{-1, -1};
    RECT client{};
    RunDialog([&](ProbeDialog& d) {
        for (int i = 0; i < 30; ++i) {
            d.AppendLog("line " + std::to_string(i));
        }
        d.AppendLog("long " + std::string(400, 'x'));
        HWND pane = GetDlgItem(d.Window(), IDC_LOG);
        firstVisibleLine = static_cast<int>(SendMessageA(pane, EM_GETFIRSTVISIBLELINE, 0, 0));
        const LRESULT lastLine = SendMessageA(pane, EM_GETLINECOUNT, 0, 0) - 1;
        const LRESULT start = SendMessageA(pane, EM_LINEINDEX, lastLine, 0);
        const LRESULT position = SendMessageA(pane, EM_POSFROMCHAR, start, 0);
        lastLineStart = {static_cast<short>(LOWORD(position)),
                         static_cast<short>(HIWORD(position))};
        GetClientRect(pane, &client);
        d.Finish();
    });
    EXPECT_GT(firstVisibleLine, 0) << "the pane did not scroll down";
    EXPECT_GE(lastLineStart.x, 0) << "the pane is scrolled to the right";
    EXPECT_LT(lastLineStart.x, 10) << "the pane is scrolled to the right";
    EXPECT_GE(lastLineStart.y, 0);
    EXPECT_LT(lastLineStart.y, client.bottom) << "the last line is below the view";
}

TEST_F(ShellWindowsTest, FolderFieldsKeepTheirOwnTexts) {
    const int fields[] = {IDC_COPY_FROM, IDC_COPY_TO, IDC_SPLIT_FROM, IDC_SPLIT_TO};
    std::vector<std::string> read;
    RunDialog([&](ProbeDialog& d) {
        for (int id : fields) {
            d.SetFieldText(id, "C:\\folder " + std::to_string(id));
        }
        for (int id : fields) {
            read.push_back(d.GetFieldText(id));
        }
        d.Finish();
    });
    ASSERT_EQ(read.size(), 4u);
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i], "C:\\folder " + std::to_string(fields[i]));
    }
}

TEST_F(ShellWindowsTest, SizeSelectorListsInOrderAndShowsTheSelection) {
    int loaded = -1, count = -1;
    std::vector<int> indices;
    std::string second, outOfRange, selected;
    RunDialog([&](ProbeDialog& d) {
        loaded = d.SizeEntryCount();
        for (const char* entry : {"6789 (C)", "123 (A)", "45 (B)"}) {
            indices.push_back(d.AddSizeEntry(entry));
        }
        count = d.SizeEntryCount();
        second = d.SizeEntryText(loaded + 1);
        outOfRange = d.SizeEntryText(loaded + 3);
        d.SelectSizeEntry(loaded + 2);
        selected = d.SizeSelectorText();
        d.Finish();
    });
    ASSERT_GE(loaded, 0);
    EXPECT_EQ(indices, (std::vector<int>{loaded, loaded + 1, loaded + 2}))
        << "the list must not sort";
    EXPECT_EQ(count, loaded + 3);
    EXPECT_EQ(second, "123 (A)");
    EXPECT_EQ(outOfRange, "");
    EXPECT_EQ(selected, "45 (B)");
}

TEST_F(ShellWindowsTest, SystemMenuEndsWithTheAboutItem) {
    int count = 0;
    UINT lastId = 0, separatorState = 0;
    std::string lastText;
    RunDialog([&](ProbeDialog& d) {
        HMENU menu = GetSystemMenu(d.Window(), FALSE);
        count = GetMenuItemCount(menu);
        if (count >= 2) {
            lastId = GetMenuItemID(menu, count - 1);
            char text[64] = {};
            GetMenuStringA(menu, count - 1, text, sizeof text, MF_BYPOSITION);
            lastText = text;
            separatorState = GetMenuState(menu, count - 2, MF_BYPOSITION);
        }
        d.Finish();
    });
    ASSERT_GE(count, 2);
    EXPECT_EQ(lastId, static_cast<UINT>(IDM_ABOUTBOX));
    EXPECT_EQ(lastText, "&About Tessaline...");
    EXPECT_TRUE(separatorState & MF_SEPARATOR);
}

TEST_F(ShellWindowsTest, ProgramIconIsWindowIconAndDragIcon) {
    LRESULT big = 0, small = 0, drag = 0;
    HWND focus = nullptr, copyFrom = nullptr;
    RunDialog([&](ProbeDialog& d) {
        big = SendMessageA(d.Window(), WM_GETICON, ICON_BIG, 0);
        small = SendMessageA(d.Window(), WM_GETICON, ICON_SMALL, 0);
        drag = SendMessageA(d.Window(), WM_QUERYDRAGICON, 0, 0);
        focus = GetFocus();
        copyFrom = GetDlgItem(d.Window(), IDC_COPY_FROM);
        d.Finish();
    });
    EXPECT_NE(big, 0);
    EXPECT_EQ(small, big);
    EXPECT_EQ(drag, big);
    EXPECT_EQ(focus, copyFrom) << "the focus does not start in the Copy source field";
}

TEST_F(ShellWindowsTest, EndsWithCancelAndSavesOrWithOkAndDoesNot) {
    struct Case {
        const char* name;
        std::function<void(HWND dialog)> act;
        INT_PTR result;
    };
    const Case cases[] = {
        {"Quit button", [](HWND w) { PostMessageA(GetDlgItem(w, IDCANCEL), BM_CLICK, 0, 0); },
         IDCANCEL},
        {"close box", [](HWND w) { PostMessageA(w, WM_CLOSE, 0, 0); }, IDCANCEL},
        {"Close on the system menu", [](HWND w) { PostMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0); },
         IDCANCEL},
        {"Escape in a field",
         [](HWND w) { PostMessageA(GetDlgItem(w, IDC_COPY_TO), WM_KEYDOWN, VK_ESCAPE, 0); },
         IDCANCEL},
        {"Enter in a field",
         [](HWND w) { PostMessageA(GetDlgItem(w, IDC_SPLIT_FROM), WM_KEYDOWN, VK_RETURN, 0); },
         IDOK},
        {"OK command", [](HWND w) { PostMessageA(w, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0); }, IDOK},
    };
    for (const Case& c : cases) {
        store = StoreRecord{};
        const INT_PTR result = RunDialog([&](ProbeDialog& d) {
            d.SetFieldText(IDC_COPY_FROM, "C:\\typed");
            c.act(d.Window());
        });
        EXPECT_EQ(result, c.result) << c.name;
        if (c.result == IDCANCEL) {
            EXPECT_EQ(store.values["CopyFrom"], "C:\\typed") << c.name << " did not save";
        } else {
            EXPECT_EQ(store.writes, 0) << c.name << " saved";
        }
    }
}

// Meets each dialog window of this thread once, from inside whatever modal loop is running.
class DialogWatcher {
  public:
    // meet answers false when the window is not ready yet; it is then offered again.
    explicit DialogWatcher(std::function<bool(HWND)> meet) : meet(std::move(meet)) {
        current = this;
        timer = SetTimer(nullptr, 0, 50, &DialogWatcher::Tick);
    }
    ~DialogWatcher() {
        KillTimer(nullptr, timer);
        current = nullptr;
    }
    DialogWatcher(const DialogWatcher&) = delete;
    DialogWatcher& operator=(const DialogWatcher&) = delete;

  private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (current != nullptr) {
            EnumThreadWindows(GetCurrentThreadId(), &DialogWatcher::Visit, 0);
        }
    }
    static BOOL CALLBACK Visit(HWND window, LPARAM) {
        char className[16] = {};
        GetClassNameA(window, className, sizeof className);
        if (IsWindowVisible(window) && std::string(className) == "#32770" &&
            current->met.count(window) == 0 && current->meet(window)) {
            current->met.insert(window);
        }
        return TRUE;
    }

    static DialogWatcher* current;
    std::function<bool(HWND)> meet;
    std::set<HWND> met;
    UINT_PTR timer = 0;
};
DialogWatcher* DialogWatcher::current = nullptr;

// What a message box showed.
struct BoxSeen {
    int count = 0;
    std::string text;
    HWND owner = nullptr;
    bool hasOk = false, hasCancel = false;
    int focusedButton = 0;
    HCURSOR cursorWhileOpen = nullptr;
    HICON icon = nullptr;  // the picture of its icon control, if it has one
};

BOOL CALLBACK FindBoxIcon(HWND child, LPARAM found) {
    char className[32] = {};
    GetClassNameA(child, className, sizeof className);
    if (std::string(className) == "Static" &&
        (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        *reinterpret_cast<HICON*>(found) =
            reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
        return FALSE;
    }
    return TRUE;
}

// The program's boxes carry the title of the running executable.
constexpr const char* kTestProgramTitle = "tessaline_tests";

// Records a box with the test program's title and answers it as Enter pressed at once would.
// False while the box has not taken the focus yet: where Enter goes is not settled before.
bool AnswerBox(HWND window, BoxSeen& seen) {
    if (TextOf(window) != kTestProgramTitle) {
        return true;
    }
    HWND focus = GetFocus();
    if (focus == nullptr || !IsChild(window, focus)) {
        return false;
    }
    ++seen.count;
    seen.text = TextOf(GetDlgItem(window, 0xFFFF));
    seen.owner = GetWindow(window, GW_OWNER);
    seen.hasOk = GetDlgItem(window, IDOK) != nullptr;
    seen.hasCancel = GetDlgItem(window, IDCANCEL) != nullptr;
    seen.focusedButton = GetDlgCtrlID(focus);
    seen.cursorWhileOpen = GetCursor();
    EnumChildWindows(window, FindBoxIcon, reinterpret_cast<LPARAM>(&seen.icon));
    PostMessageA(focus, WM_KEYDOWN, VK_RETURN, 0);
    return true;
}

TEST_F(ShellWindowsTest, AlertShowsTheProgramTitleWithThePreCommandCursor) {
    BoxSeen box;
    DialogWatcher watcher([&](HWND window) { return AnswerBox(window, box); });
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    HCURSOR afterBox = nullptr, afterCommand = nullptr;
    DWORD errorAfterBox = 0;
    RunDialog([&](ProbeDialog& d) {
        SetCursor(arrow);
        {
            SystemCursors cursors;
            BusyCursor busy(cursors, d.ActiveBusyCursorSlot());
            // A caller reports the failed call's error after a box of its own.
            SetLastError(ERROR_PROC_NOT_FOUND);
            d.ShowAlert("Invalid folder name: x");
            errorAfterBox = GetLastError();
            afterBox = GetCursor();
        }
        afterCommand = GetCursor();
        d.Finish();
    });
    EXPECT_EQ(box.count, 1);
    EXPECT_EQ(box.text, "Invalid folder name: x");
    EXPECT_TRUE(box.hasOk);
    EXPECT_FALSE(box.hasCancel);
    EXPECT_EQ(box.icon, LoadIconA(nullptr, IDI_HAND)) << "not the stop icon";
    EXPECT_EQ(box.cursorWhileOpen, arrow);
    EXPECT_EQ(afterBox, wait);
    EXPECT_EQ(afterCommand, arrow);
    EXPECT_EQ(errorAfterBox, static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
}

// Running out of memory ends the command, not the program: its busy cursor still puts the cursor
// back and empties the slot, and the dialog goes on.
TEST_F(ShellWindowsTest, CommandLeftByAnExceptionEndsButTheDialogGoesOn) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR afterCommand = nullptr;
    BusyCursor** slot = nullptr;
    const INT_PTR result = RunDialog([&](ProbeDialog& d) {
        slot = d.ActiveBusyCursorSlot();
        SetCursor(arrow);
        // Looked at once the command is over, and then the dialog ends as it would by Quit.
        PostMessageA(d.Window(), kProbeMessage, 0, 0);
        d.SetBody([&](ProbeDialog& again) {
            afterCommand = GetCursor();
            again.Finish();
        });
        SystemCursors cursors;
        BusyCursor busy(cursors, d.ActiveBusyCursorSlot());
        throw std::bad_alloc();
    });
    EXPECT_EQ(result, kProbeDone) << "the dialog did not go on after the command";
    EXPECT_EQ(afterCommand, arrow);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(*slot, nullptr);
}

TEST_F(ShellWindowsTest, CleanQuestionAnswersCancelOnEnter) {
    BoxSeen box;
    DialogWatcher watcher([&](HWND window) { return AnswerBox(window, box); });
    int answer = 0;
    RunDialog([&](ProbeDialog& d) {
        answer =
            d.AskUser("Do you want to delete contents of folder C:\\t ?", kAskCleanFolderFlags);
        d.Finish();
    });
    EXPECT_EQ(box.count, 1);
    EXPECT_EQ(box.text, "Do you want to delete contents of folder C:\\t ?");
    EXPECT_TRUE(box.hasOk);
    EXPECT_TRUE(box.hasCancel);
    EXPECT_EQ(box.focusedButton, IDCANCEL);
    EXPECT_EQ(box.icon, LoadIconA(nullptr, IDI_QUESTION)) << "not the question icon";
    EXPECT_EQ(answer, IDCANCEL);
}

// Each Clean Target button shows the wait cursor first and stores the fields under it, then
// runs the command on its own target field: the Copy target is asked about (Enter declines), the
// empty Split target is refused.
TEST_F(ShellWindowsTest, CleanTargetButtonsStoreTheFieldsUnderTheBusyCursor) {
    struct Case {
        int button;
        const char* box;
    };
    const Case cases[] = {
        {IDC_COPY_CLEAN, "Do you want to delete contents of folder C:\\e2e-nothing ?"},
        {IDC_SPLIT_CLEAN, "Invalid folder name: "},
    };
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    const HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    for (const Case& c : cases) {
        store = StoreRecord{};
        BoxSeen box;
        DialogWatcher watcher([&](HWND window) { return AnswerBox(window, box); });
        HCURSOR afterCommand = nullptr;
        RunDialog([&](ProbeDialog& d) {
            d.SetFieldText(IDC_COPY_TO, " C:/e2e-nothing/ ");
            SetCursor(arrow);
            SendMessageA(d.Window(), WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(d.Window(), c.button)));
            afterCommand = GetCursor();
            d.Finish();
        });
        EXPECT_EQ(store.cursorAtFirstWrite, wait) << c.button;
        EXPECT_EQ(store.values["CopyTo"], "C:\\e2e-nothing") << c.button;
        EXPECT_EQ(box.count, 1) << c.button;
        EXPECT_EQ(box.text, c.box);
        EXPECT_EQ(box.cursorWhileOpen, arrow) << c.button;
        EXPECT_EQ(afterCommand, arrow) << c.button;
    }
}

// Start-up on a thread of its own, whose COM state the test sets up first.
struct StartUp {
    bool result = true;
    BoxSeen box;
    int mainDialogs = 0;
    HRESULT comAfterwards = E_FAIL;  // what initialising once more reported after the run
};

// Runs the start-up step on a thread of its own, with COM initialised there first in the given
// model, or not at all (kNoComBefore).
constexpr DWORD kNoComBefore = ~DWORD{0};

StartUp RunStartUp(DWORD comModelBefore) {
    StartUp seen;
    std::thread thread([&] {
        const HRESULT before =
            comModelBefore == kNoComBefore ? E_FAIL : CoInitializeEx(nullptr, comModelBefore);
        {
            DialogWatcher watcher([&](HWND window) {
                if (TextOf(window) == "Tessaline") {
                    ++seen.mainDialogs;
                    // OK ends the run without storing anything.
                    PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                    return true;
                }
                return AnswerBox(window, seen.box);
            });
            seen.result = Application().InitInstance();
        }
        if (SUCCEEDED(before)) {
            CoUninitialize();
        }
        // S_OK: COM was no longer initialised here, so the run took back more than it gave.
        seen.comAfterwards = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (SUCCEEDED(seen.comAfterwards)) {
            CoUninitialize();
        }
    });
    thread.join();
    return seen;
}

TEST_F(ShellWindowsTest, StartUpInTheWrongComModelShowsTheBoxAndNoDialog) {
    const StartUp seen = RunStartUp(COINIT_MULTITHREADED);
    EXPECT_FALSE(seen.result);
    EXPECT_EQ(seen.mainDialogs, 0);
    EXPECT_EQ(seen.box.count, 1);
    EXPECT_EQ(seen.box.text, "CoInitialize failed");
    EXPECT_EQ(seen.box.owner, nullptr);
    EXPECT_TRUE(seen.box.hasOk);
    EXPECT_FALSE(seen.box.hasCancel);
}

TEST_F(ShellWindowsTest, StartUpWithComAlreadyInitialisedRunsAndLeavesComAlone) {
    // CoInitializeEx twice, CoUninitialize once: COM stays initialised (S_FALSE) unless the run
    // uninitialised it as well.
    const StartUp seen = RunStartUp(COINIT_APARTMENTTHREADED);
    EXPECT_FALSE(seen.result);
    EXPECT_EQ(seen.mainDialogs, 1);
    EXPECT_EQ(seen.box.count, 0);
    EXPECT_EQ(seen.comAfterwards, S_FALSE);
}

TEST_F(ShellWindowsTest, StartUpOnAFreshThreadTakesCOMBackAtTheEnd) {
    // S_OK afterwards: the run uninitialised what it initialised.
    const StartUp seen = RunStartUp(kNoComBefore);
    EXPECT_FALSE(seen.result);
    EXPECT_EQ(seen.mainDialogs, 1);
    EXPECT_EQ(seen.box.count, 0);
    EXPECT_EQ(seen.comAfterwards, S_OK);
}

}  // namespace
}  // namespace tessaline::testing
