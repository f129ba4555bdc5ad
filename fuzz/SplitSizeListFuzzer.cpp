// Any stored disk-size list and selection, read at a start and saved again: the selector must
// come up sound and a restart must not change what it shows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Multibyte.h"
#include "fuzz/FuzzCheck.h"
#include "settings/DialogSettings.h"
#include "tests/support/MemorySettings.h"

namespace {

using tessaline::fuzz::Check;
using tessaline::testing::FakeControls;
using tessaline::testing::MemoryStore;

constexpr char kDefaultList[] = "740 (CD)|4400 (DVD5)|8800 (DVD9)";
constexpr char kDefaultSelection[] = "4400 (DVD5)";

bool HoldsSeparator(const std::string& text) {
    return tessaline::SplitAtCharacter(text, '|').size() > 1;
}

std::string WithoutSeparators(const std::string& text) {
    std::string joined;
    for (const std::string& piece : tessaline::SplitAtCharacter(text, '|')) joined += piece;
    return joined;
}

std::string Concatenated(const std::vector<std::string>& entries, std::size_t count) {
    std::string joined;
    for (std::size_t i = 0; i < count; ++i) joined += entries[i];
    return joined;
}

// The selector as a start leaves it, given what the store read back.
void CheckSelector(const FakeControls& controls, const std::string& list,
                   const std::string& selection) {
    const std::vector<std::string>& entries = controls.entries;
    Check(!entries.empty(), "the selector has entries");
    Check(controls.selected >= 0 && static_cast<std::size_t>(controls.selected) < entries.size(),
          "an entry is selected");
    Check(controls.current == selection, "the selector shows the selection");
    std::size_t lastEqual = entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Check(!entries[i].empty(), "no empty entry");
        if (entries[i] == selection) lastEqual = i;
    }
    Check(static_cast<std::size_t>(controls.selected) == lastEqual,
          "the last entry equal to the selection is selected");
    // Every entry but an appended selection is a piece of the list, in order, and together they
    // are the whole list.
    const std::string content = WithoutSeparators(list);
    const bool fromList = Concatenated(entries, entries.size()) == content;
    const bool appended =
        entries.back() == selection && Concatenated(entries, entries.size() - 1) == content;
    Check(fromList || appended, "the entries are the list's pieces, then the selection");
    for (std::size_t i = 0; i + 1 < entries.size(); ++i)
        Check(!HoldsSeparator(entries[i]), "only an appended selection holds a separator");
}

}  // namespace

// Input: the stored list, a newline, the stored selection (missing when there is no newline).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    MemoryStore store;
    store.values["SplitSizeList"] = input.substr(0, newline);
    if (newline != std::string::npos) store.values["SelectedSplitSize"] = input.substr(newline + 1);

    std::string list = store.ReadSetting("SplitSizeList");
    if (list.empty()) list = kDefaultList;
    std::string selection = store.ReadSetting("SelectedSplitSize");
    if (selection.empty()) selection = kDefaultSelection;

    FakeControls first;
    tessaline::LoadDialogSettings(first, store);
    CheckSelector(first, list, selection);

    tessaline::SaveDialogSettings(first, store);
    Check(store.values["SelectedSplitSize"] == selection, "the selection is saved as shown");
    FakeControls second;
    tessaline::LoadDialogSettings(second, store);
    const std::string savedList = store.values["SplitSizeList"];
    CheckSelector(second,
                  savedList.size() > tessaline::kSettingTextLimit ? kDefaultList : savedList,
                  selection);
    // A selection without a separator comes back as the same selector after a restart.
    if (!HoldsSeparator(selection) && savedList.size() <= tessaline::kSettingTextLimit) {
        Check(second.entries == first.entries, "a restart keeps the entries");
        Check(second.selected == first.selected, "a restart keeps the selected entry");
    }
    return 0;
}
