// The dialog's remembered fields and the disk-size list, through a dialog and a store in memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <map>
#include <optional>
#include <vector>

#include "resources/resource.h"
#include "settings/DialogSettings.h"
#include "tests/support/MemorySettings.h"

namespace tessaline::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Checks loading and saving of the dialog's settings with controls and a store held in memory. The
// size-list cases each play two runs of the dialog against one store: load, type and save, then
// load into fresh controls and save again, so the second run sees only what the first one stored.
// The folder tests compare raw field texts with their stored forms, and the last test fixes the
// order of the writes. The expected defaults are spelled out here, so a change to the built-in
// list has to be made here as well.
const std::vector<std::string> kDefaults = {"740 (CD)", "4400 (DVD5)", "8800 (DVD9)"};
const std::string kDefaultList = "740 (CD)|4400 (DVD5)|8800 (DVD9)";

// Entries beyond the three defaults start at index 3, which is why a single added size is expected
// to be selected there.
std::vector<std::string> Defaults(std::initializer_list<std::string> more) {
    std::vector<std::string> entries = kDefaults;
    entries.insert(entries.end(), more);
    return entries;
}

// One pair of runs with its expected results. An unset optional leaves the value out of the store,
// while an empty text stores it as empty; loading treats both alike.
struct ListCase {
    // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores, as googletest requires.
    const char* label;
    std::optional<std::string> storedList;
    std::optional<std::string> storedSelection;
    // Each text is typed and then saved, as a command would; none means one save as loaded.
    std::vector<std::string> typed;
    std::vector<std::string> entries;  // the selector after the first start
    // The index after loading, before anything is typed.
    int selected;
    std::string savedSelection;  // the store after the run
    std::string savedList;
    std::vector<std::string> nextEntries;  // the selector after a restart
    int nextSelected;
    std::string nextSavedList;  // the store after a save in the second run
};

// Test names and failures show the case by its label.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.label; }

class SplitSizeList : public ::testing::TestWithParam<ListCase> {};

// Plays the first run, checks selector and store, then repeats the load with new controls. The
// second save shows whether the list settles or is still changed by being read and written once
// more.
TEST_P(SplitSizeList, SurvivesARestart) {
    const ListCase& c = GetParam();
    MemoryStore store;
    if (c.storedList) store.values["SplitSizeList"] = *c.storedList;
    if (c.storedSelection) store.values["SelectedSplitSize"] = *c.storedSelection;

    FakeControls first;
    LoadDialogSettings(first, store);
    EXPECT_THAT(first.entries, ElementsAreArray(c.entries));
    EXPECT_EQ(first.selected, c.selected);
    if (c.typed.empty()) SaveDialogSettings(first, store);
    // Saves after each text, not just at the end. The list is rebuilt from the selector's entries
    // plus the current text, so typing "1000" and then "650" leaves only "650" added.
    for (const std::string& text : c.typed) {
        first.Type(text);
        SaveDialogSettings(first, store);
    }
    // Saving must not add the typed text to the selector itself; it shows up as an entry only
    // after the next load.
    EXPECT_THAT(first.entries, ElementsAreArray(c.entries)) << "the list is fixed during a run";
    EXPECT_EQ(store.values["SelectedSplitSize"], c.savedSelection);
    EXPECT_EQ(store.values["SplitSizeList"], c.savedList);

    // Needs new controls because loading appends: reusing the first ones would list every size
    // twice.
    FakeControls next;
    LoadDialogSettings(next, store);
    EXPECT_THAT(next.entries, ElementsAreArray(c.nextEntries));
    EXPECT_EQ(next.selected, c.nextSelected);
    SaveDialogSettings(next, store);
    // Differs from the first saved list where loading tidied it, as with the trailing separator
    // left by an empty selection.
    EXPECT_EQ(store.values["SplitSizeList"], c.nextSavedList);
}

// Two cases need a trace. Typing "1|2" saves the defaults followed by "|1|2"; the next load splits
// that into "1" and "2", finds no entry "1|2" and appends it at index 5, so the second save ends
// in "|1|2|1|2". The oversized list is 5 + 2045 = 2050 characters, one more than
// kSettingTextLimit, so it reads as empty and the defaults return, with the remembered "1000"
// appended at index 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitSizeList,
    ::testing::Values(
        ListCase{"FirstStart",
                 std::nullopt,
                 std::nullopt,
                 {},
                 kDefaults,
                 1,
                 "4400 (DVD5)",
                 kDefaultList,
                 kDefaults,
                 1,
                 kDefaultList},
        ListCase{"TypedSizeAppendedOnce",
                 std::nullopt,
                 std::nullopt,
                 {"1000"},
                 kDefaults,
                 1,
                 "1000",
                 kDefaultList + "|1000",
                 Defaults({"1000"}),
                 3,
                 kDefaultList + "|1000"},
        ListCase{"OnlyTheLastTypedSizeOfARunKept",
                 std::nullopt,
                 std::nullopt,
                 {"1000", "650"},
                 kDefaults,
                 1,
                 "650",
                 kDefaultList + "|650",
                 Defaults({"650"}),
                 3,
                 kDefaultList + "|650"},
        ListCase{"PlainNumberIsAnEntryOfItsOwn",
                 kDefaultList,
                 "4400 (DVD5)",
                 {"4400"},
                 kDefaults,
                 1,
                 "4400",
                 kDefaultList + "|4400",
                 Defaults({"4400"}),
                 3,
                 kDefaultList + "|4400"},
        ListCase{"TypedExactEntryAddsNothing",
                 kDefaultList,
                 "4400 (DVD5)",
                 {"8800 (DVD9)"},
                 kDefaults,
                 1,
                 "8800 (DVD9)",
                 kDefaultList,
                 kDefaults,
                 2,
                 kDefaultList},
        ListCase{"RefusedSizeStoredAllTheSame",
                 std::nullopt,
                 std::nullopt,
                 {"lots"},
                 kDefaults,
                 1,
                 "lots",
                 kDefaultList + "|lots",
                 Defaults({"lots"}),
                 3,
                 kDefaultList + "|lots"},
        ListCase{"EmptySelectionLeavesTrailingSeparator",
                 std::nullopt,
                 std::nullopt,
                 {""},
                 kDefaults,
                 1,
                 "",
                 kDefaultList + "|",
                 kDefaults,
                 1,
                 kDefaultList},
        ListCase{"EmptySelectionDefaultAppended",
                 "1000|",
                 "",
                 {},
                 {"1000", "4400 (DVD5)"},
                 1,
                 "4400 (DVD5)",
                 "1000|4400 (DVD5)",
                 {"1000", "4400 (DVD5)"},
                 1,
                 "1000|4400 (DVD5)"},
        ListCase{
            "SeparatorAlone", "|", "1000", {}, {"1000"}, 0, "1000", "1000", {"1000"}, 0, "1000"},
        ListCase{"EmptyPiecesSkippedOthersKeptAsTheyStand",
                 "||740 (CD)|| 740 (CD) |",
                 " 740 (CD) ",
                 {},
                 {"740 (CD)", " 740 (CD) "},
                 1,
                 " 740 (CD) ",
                 "740 (CD)| 740 (CD) ",
                 {"740 (CD)", " 740 (CD) "},
                 1,
                 "740 (CD)| 740 (CD) "},
        ListCase{"DuplicateSelectedAtItsSecondCopy",
                 "4400 (DVD5)|740 (CD)|4400 (DVD5)",
                 "4400 (DVD5)",
                 {},
                 {"4400 (DVD5)", "740 (CD)", "4400 (DVD5)"},
                 2,
                 "4400 (DVD5)",
                 "4400 (DVD5)|740 (CD)|4400 (DVD5)",
                 {"4400 (DVD5)", "740 (CD)", "4400 (DVD5)"},
                 2,
                 "4400 (DVD5)|740 (CD)|4400 (DVD5)"},
        ListCase{"TypedSeparatorSplitsAtTheNextStart",
                 std::nullopt,
                 std::nullopt,
                 {"1|2"},
                 kDefaults,
                 1,
                 "1|2",
                 kDefaultList + "|1|2",
                 Defaults({"1", "2", "1|2"}),
                 5,
                 kDefaultList + "|1|2|1|2"},
        ListCase{"OversizedListFallsBackToTheDefaults",
                 "1000|" + std::string(2045, '9'),
                 "1000",
                 {},
                 Defaults({"1000"}),
                 3,
                 "1000",
                 kDefaultList + "|1000",
                 Defaults({"1000"}),
                 3,
                 kDefaultList + "|1000"}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.label; });

// Fields start with a text that no setting holds, so a field that loading skipped would still read
// "stale". The two missing values must clear their fields.
TEST(DialogSettingsFolders, LoadSetsEveryFieldAlsoWhenNothingIsStored) {
    MemoryStore store;
    store.values = {{"CopyFrom", "C:\\In"}, {"SplitTo", "D:\\Out"}};
    FakeControls controls;
    for (int id : {IDC_COPY_FROM, IDC_COPY_TO, IDC_SPLIT_FROM, IDC_SPLIT_TO}) {
        controls.fields[id] = "stale";
    }
    LoadDialogSettings(controls, store);
    EXPECT_EQ(controls.fields[IDC_COPY_FROM], "C:\\In");
    EXPECT_EQ(controls.fields[IDC_COPY_TO], "");
    EXPECT_EQ(controls.fields[IDC_SPLIT_FROM], "");
    EXPECT_EQ(controls.fields[IDC_SPLIT_TO], "D:\\Out");
}

// The inputs cover surrounding blanks, forward slashes, doubled separators and a trailing one.
// "C:\\\" shrinks to "C:\" and not to "C:", because a drive root keeps its one backslash.
TEST(DialogSettingsFolders, SaveStoresTheNormalFormAndLeavesTheFieldsAsTyped) {
    MemoryStore store;
    FakeControls controls;
    controls.fields = {{IDC_COPY_FROM, "  c:/Data//Photos/"},
                       {IDC_COPY_TO, ""},
                       {IDC_SPLIT_FROM, "C:\\\\\\"},
                       {IDC_SPLIT_TO, "\t D:\\My Documents\\ "}};
    // Copied before saving, so the last check can tell whether normalizing reached back into the
    // fields.
    const auto typed = controls.fields;
    SaveDialogSettings(controls, store);
    EXPECT_EQ(store.values["CopyFrom"], "c:\\Data\\Photos");
    EXPECT_EQ(store.values["CopyTo"], "");
    EXPECT_EQ(store.values["SplitFrom"], "C:\\");
    EXPECT_EQ(store.values["SplitTo"], "D:\\My Documents");
    EXPECT_EQ(controls.fields, typed);
}

// With every write refused, all six names must still be attempted, which shows that one failure
// does not end the save.
TEST(DialogSettingsSave, WritesEverythingInOrderEvenWhenWritesFail) {
    MemoryStore store;
    store.failWrites = true;
    FakeControls controls;
    // Nothing was loaded here, so the selector has no entries and its text alone makes up the
    // list.
    controls.Type("1000");
    SaveDialogSettings(controls, store);
    // ElementsAre checks order and number together, so a repeated or extra write fails as well.
    EXPECT_THAT(store.writes, ElementsAre("CopyFrom", "CopyTo", "SplitFrom", "SplitTo",
                                          "SelectedSplitSize", "SplitSizeList"));
    // The single-field save does pass the store's result on, unlike the save of the whole dialog.
    EXPECT_FALSE(SaveFolderField(controls, store, IDC_COPY_FROM, "CopyFrom"));
}

}  // namespace
}  // namespace tessaline::testing
