// The dialog's remembered fields and its disk-size list.
#include "settings/DialogSettings.h"

#include "core/Multibyte.h"
#include "core/PathRules.h"
#include "resources/resource.h"

namespace tessaline {
namespace {

// Moves the dialog's four folder fields and its size selector between the controls and the
// settings store. Loading sets the folder fields, rebuilds the size list from one joined text and
// selects the remembered entry. Saving writes the folders, then the selector's text, then the list
// joined again from the selector's entries. A failed write does not stop the ones after it, and
// the whole-dialog save does not report it.
struct FolderSetting {
    int controlId;
    const char* valueName;
};

// Loaded and saved in this order.
constexpr FolderSetting kFolderSettings[] = {
    {IDC_COPY_FROM, "CopyFrom"},
    {IDC_COPY_TO, "CopyTo"},
    {IDC_SPLIT_FROM, "SplitFrom"},
    {IDC_SPLIT_TO, "SplitTo"},
};

constexpr char kSplitSizeList[] = "SplitSizeList";
constexpr char kSelectedSplitSize[] = "SelectedSplitSize";
constexpr char kDefaultSplitSizeList[] = "740 (CD)|4400 (DVD5)|8800 (DVD9)";
constexpr char kDefaultSelectedSplitSize[] = "4400 (DVD5)";
constexpr char kSeparator = '|';

}  // namespace

void LoadFolderField(DialogControls& controls, SettingsStore& store, int controlId,
                     const std::string& valueName) {
    controls.SetFieldText(controlId, store.ReadSetting(valueName));
}

// Normalizes a copy of the text, so the field keeps what the user typed while the store gets the
// normal form.
bool SaveFolderField(DialogControls& controls, SettingsStore& store, int controlId,
                     const std::string& valueName) {
    std::string text = controls.GetFieldText(controlId);
    NormalizeFolderPath(text);
    return store.WriteSetting(valueName, text);
}

void LoadDialogSettings(DialogControls& controls, SettingsStore& store) {
    for (const FolderSetting& folder : kFolderSettings) {
        LoadFolderField(controls, store, folder.controlId, folder.valueName);
    }
    std::string list = store.ReadSetting(kSplitSizeList);
    // A missing or oversized value reads as empty too, so either one brings back the default
    // sizes.
    if (list.empty()) list = kDefaultSplitSizeList;
    std::string selection = store.ReadSetting(kSelectedSplitSize);
    if (selection.empty()) selection = kDefaultSelectedSplitSize;

    bool found = false;
    int selectedIndex = 0;
    // Whole characters, so that the trail byte of a double-byte character is never a separator.
    for (const std::string& entry : SplitAtCharacter(list, kSeparator)) {
        if (entry.empty()) continue;
        const int index = controls.AddSizeEntry(entry);
        // The last equal entry wins.
        if (entry == selection) {
            selectedIndex = index;
            found = true;
        }
    }
    // A remembered text that the list lacks becomes its last entry: with "|" stored as the list
    // and "1000" remembered, "1000" is added and selected at index 0.
    if (!found) selectedIndex = controls.AddSizeEntry(selection);
    controls.SelectSizeEntry(selectedIndex);
}

void SaveDialogSettings(DialogControls& controls, SettingsStore& store) {
    for (const FolderSetting& folder : kFolderSettings) {
        SaveFolderField(controls, store, folder.controlId, folder.valueName);
    }
    const std::string current = controls.SizeSelectorText();
    store.WriteSetting(kSelectedSplitSize, current);

    std::string list;
    bool listed = false;
    const int count = controls.SizeEntryCount();
    for (int index = 0; index < count; ++index) {
        const std::string entry = controls.SizeEntryText(index);
        if (entry.empty()) continue;
        if (!list.empty()) list += kSeparator;
        list += entry;
        if (entry == current) listed = true;
    }
    // Only the text current at the last save of a run joins the list.
    if (!listed) {
        if (!list.empty()) list += kSeparator;
        // An empty current text is unlisted as well, so it leaves the list with a trailing
        // separator; the next load skips the empty piece behind it.
        list += current;
    }
    store.WriteSetting(kSplitSizeList, list);
}

}  // namespace tessaline
