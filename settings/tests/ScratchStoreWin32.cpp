// A registry key of a test's own below HKEY_CURRENT_USER.
#include <gtest/gtest.h>

#include <string>

#include "core/WindowsSupport.h"
#include "settings/RegistrySettingsStore.h"
#include "settings/tests/ScratchStore.h"

namespace tessaline::testing {
namespace {

// Gives a test a registry subtree of its own, named after the process id and the running test. The
// constructor and the destructor both delete that subtree, and neither creates it, so a key that
// exists in between was made during the test. The checks and the list of names open the key afresh
// on each call and hold no handle between calls.
bool KeyExists(const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// RegDeleteTree is newer than the system the program targets.
void DeleteKeyTree(HKEY parent, const std::string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) {
        return;
    }
    char child[256];
    for (;;) {
        // The call overwrites length with the name's length, so the full buffer size is set again
        // each round.
        DWORD length = sizeof child;
        if (RegEnumKeyExA(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        // Deleting a child moves the others down, so the loop asks for index 0 each time instead
        // of counting up.
        DeleteKeyTree(key, child);
    }
    RegCloseKey(key);
    // RegDeleteKeyA refuses a key that still has subkeys, so the children go first.
    RegDeleteKeyA(parent, name.c_str());
}

std::string KeyPath(const std::string& root) { return root + "\\Tessaline\\UserSettings"; }

}  // namespace

ScratchStore::ScratchStore() {
    // There is a current test only while one runs, so a ScratchStore must be made inside a test or
    // its fixture, not as a global.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name) {
        // Parameterized tests have '/' in their names, and a backslash would start another key
        // level: Texts/SettingsStoreRoundTrip becomes Texts_SettingsStoreRoundTrip.
        if (c == '\\' || c == '/') c = '_';
    }
    root_ = "Software\\TessalineTests\\" + std::to_string(GetCurrentProcessId()) + "-" + name;
    // Process ids are reused, so a run that ended early may have left a key of this name.
    DeleteKeyTree(HKEY_CURRENT_USER, root_);
}

ScratchStore::~ScratchStore() { DeleteKeyTree(HKEY_CURRENT_USER, root_); }

std::string ScratchStore::Location() const { return KeyPath(root_); }

std::unique_ptr<SettingsStore> ScratchStore::MakeStore() const {
    return std::make_unique<RegistrySettingsStore>(Location());
}

bool ScratchStore::Exists() const { return KeyExists(KeyPath(root_)); }

bool ScratchStore::ParentExists() const { return KeyExists(root_); }

bool ScratchStore::HoldsAnyBytes() const { return GetACP() != CP_UTF8; }

std::vector<std::string> ScratchStore::ValueNames() const {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(root_).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return names;
    }
    // A value name may have up to 16383 characters, and the terminator takes one more.
    char name[16384];
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name;
        if (RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        names.emplace_back(name, length);
    }
    RegCloseKey(key);
    return names;
}

}  // namespace tessaline::testing
