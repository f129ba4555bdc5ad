// The main dialog: the folder fields, the job buttons, the log pane and the operator's feedback.
#pragma once

#include <memory>
#include <string>

#include "app/BusyCursor.h"
#include "app/ModalDialog.h"
#include "app/SystemCursors.h"
#include "core/Operator.h"
#include "core/Win32FileSystem.h"
#include "resources/resource.h"
#include "settings/DialogSettings.h"
#include "settings/SettingsStore.h"
#include "split/SplitTree.h"

namespace tessaline {

class MainDialog : public ModalDialog, public Operator, public DialogControls {
  public:
    // The settings live in the given store; the program passes the current user's.
    explicit MainDialog(HWND parent = nullptr,
                        std::unique_ptr<SettingsStore> store = MakeUserSettingsStore());

    // Operator: the log pane, alerts and questions. Boxes show the pre-command cursor while open.
    void AppendLog(const std::string& line) override;
    void ShowAlert(const std::string& text) override;
    int AskUser(const std::string& text, unsigned flags) override;

    // DialogControls: the four folder fields and the disk-size selector 1006.
    std::string GetFieldText(int controlId) override;
    void SetFieldText(int controlId, const std::string& text) override;
    int AddSizeEntry(const std::string& text) override;
    int SizeEntryCount() override;
    std::string SizeEntryText(int index) override;
    void SelectSizeEntry(int index) override;
    std::string SizeSelectorText() override;

  protected:
    BOOL OnInitDialog() override;
    bool OnCommand(int controlId, int notification) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

    // Where a command's BusyCursor registers, so that boxes can lift it.
    BusyCursor** ActiveBusyCursorSlot() { return &activeBusyCursor; }

  private:
    struct CommandRoute {
        int controlId;
        int notification;
        void (MainDialog::*handler)();
    };
    static const CommandRoute routes[];

    CursorDisplay::Cursor LiftBusyCursor();
    void ResumeBusyCursor(CursorDisplay::Cursor kept);

    bool OnSysCommand(WPARAM command);
    bool OnPaint();

    void OnFieldEdited();
    void OnSizeSelected();
    void OnBrowseCopyFrom() { BrowseForField(IDC_COPY_FROM); }
    void OnBrowseCopyTo() { BrowseForField(IDC_COPY_TO); }
    void OnBrowseSplitFrom() { BrowseForField(IDC_SPLIT_FROM); }
    void OnBrowseSplitTo() { BrowseForField(IDC_SPLIT_TO); }
    void BrowseForField(int fieldId);
    void OnCopy();
    void OnSplit();
    void OnCleanCopyTarget();
    void OnCleanSplitTarget();
    // Under the busy cursor: saves the settings, then empties the folder named in a target field
    // (1003 or 1013) after the operator's consent.
    void CleanTarget(int fieldId);
    void OnQuit();
    void LoadSettings();
    void SaveSettings();

    SystemCursors cursors;
    Win32FileSystem fileSystem;
    std::unique_ptr<SettingsStore> settings;
    BusyCursor* activeBusyCursor = nullptr;
    SplitState splitState;  // the last Split run's, kept until the next run places files
    HICON appIcon;
    std::string title;  // every message box's caption
};

}  // namespace tessaline
