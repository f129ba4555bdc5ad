// A settings store and a dialog in memory, for the settings tests and the fuzz targets: no
// registry, no window, no test framework.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "settings/DialogSettings.h"
#include "settings/SettingsStore.h"

namespace tessaline::testing {

// Reads obey the same limit as the real stores, so an oversized value reads as empty.
class MemoryStore : public SettingsStore {
  public:
    bool WriteSetting(const std::string& name, const std::string& text) override {
        writes.push_back(name);
        if (failWrites) return false;
        values[name] = text;
        return true;
    }
    std::string ReadSetting(const std::string& name) override {
        const auto found = values.find(name);
        if (found == values.end() || found->second.size() > kSettingTextLimit) return {};
        return found->second;
    }

    std::map<std::string, std::string> values;
    std::vector<std::string> writes;
    bool failWrites = false;
};

// An unsorted editable combo box and four edit fields.
class FakeControls : public DialogControls {
  public:
    std::string GetFieldText(int controlId) override { return fields[controlId]; }
    void SetFieldText(int controlId, const std::string& text) override { fields[controlId] = text; }
    int AddSizeEntry(const std::string& text) override {
        entries.push_back(text);
        return static_cast<int>(entries.size()) - 1;
    }
    int SizeEntryCount() override { return static_cast<int>(entries.size()); }
    std::string SizeEntryText(int index) override { return entries.at(index); }
    void SelectSizeEntry(int index) override {
        selected = index;
        current = index >= 0 && index < SizeEntryCount() ? entries[index] : "";
    }
    std::string SizeSelectorText() override { return current; }

    void Type(const std::string& text) {
        selected = -1;
        current = text;
    }

    std::map<int, std::string> fields;
    std::vector<std::string> entries;
    int selected = -1;
    std::string current;
};

}  // namespace tessaline::testing
