// The dialog's remembered fields and its disk-size list.
#pragma once

#include <string>

#include "settings/SettingsStore.h"

namespace tessaline {

// The dialog as the settings see it: four folder fields and the disk-size selector.
class DialogControls {
  public:
    virtual ~DialogControls() = default;
    virtual std::string GetFieldText(int controlId) = 0;
    virtual void SetFieldText(int controlId, const std::string& text) = 0;
    // Appends an entry to the selector's list (CB_ADDSTRING) and returns its index.
    virtual int AddSizeEntry(const std::string& text) = 0;
    virtual int SizeEntryCount() = 0;
    virtual std::string SizeEntryText(int index) = 0;
    // Selects an entry (CB_SETCURSEL), which also shows its text in the selector.
    virtual void SelectSizeEntry(int index) = 0;
    // The selector's current text, picked or typed.
    virtual std::string SizeSelectorText() = 0;
};

void LoadFolderField(DialogControls& controls, SettingsStore& store, int controlId,
                     const std::string& valueName);
bool SaveFolderField(DialogControls& controls, SettingsStore& store, int controlId,
                     const std::string& valueName);

// Fills the four folder fields and the selector; the selector's list must still be empty.
void LoadDialogSettings(DialogControls& controls, SettingsStore& store);
// Stores the four folders in normal form, the selector's text and the list.
void SaveDialogSettings(DialogControls& controls, SettingsStore& store);

}  // namespace tessaline
