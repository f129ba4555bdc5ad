// A settings file of a test's own in a fresh temporary folder.
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "settings/FileSettingsStore.h"
#include "settings/tests/ScratchStore.h"

namespace tessaline::testing {
namespace {

// Gives a test a settings file deep inside a temporary folder of its own. The constructor makes
// only the outer folder; the levels below it and the file are left for the store to make, so the
// existence checks can tell an untouched location from a used one. The destructor removes the
// whole tree.
const char* TempRoot() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
}

}  // namespace

ScratchStore::ScratchStore() {
    std::string pattern = std::string(TempRoot()) + "/tessaline-settings-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so it needs the string's own buffer. On
    // failure root_ stays empty, and the destructor then removes nothing.
    if (mkdtemp(pattern.data()) != nullptr) root_ = pattern;
}

ScratchStore::~ScratchStore() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
}

std::string ScratchStore::Location() const { return root_ + "/config/tessaline/UserSettings"; }

std::unique_ptr<SettingsStore> ScratchStore::MakeStore() const {
    return std::make_unique<FileSettingsStore>(Location());
}

bool ScratchStore::Exists() const { return std::filesystem::is_regular_file(Location()); }

bool ScratchStore::ParentExists() const { return std::filesystem::exists(root_ + "/config"); }

bool ScratchStore::HoldsAnyBytes() const { return true; }

std::vector<std::string> ScratchStore::ValueNames() const {
    std::ifstream file(Location(), std::ios::binary);
    std::vector<std::string> names;
    // A line without '=' counts whole as a name, since find then gives npos.
    std::string line;
    while (std::getline(file, line)) names.push_back(line.substr(0, line.find('=')));
    return names;
}

}  // namespace tessaline::testing
