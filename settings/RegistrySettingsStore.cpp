// The settings store in the current user's registry hive.
#include "settings/RegistrySettingsStore.h"

#include <utility>

#include "core/WindowsSupport.h"

namespace tessaline {
namespace {

// The terminator counts, so the buffer holds kSettingTextLimit bytes of text and no more.
constexpr DWORD kReadBufferSize = kSettingTextLimit + 1;

// Closes the key on every path out of an operation.
class OpenKey {
  public:
    OpenKey() = default;
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    ~OpenKey() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    HKEY* Out() { return &key_; }
    HKEY Get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

}  // namespace

RegistrySettingsStore::RegistrySettingsStore(std::string keyPath) : keyPath_(std::move(keyPath)) {}

bool RegistrySettingsStore::WriteSetting(const std::string& name, const std::string& text) {
    OpenKey key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, key.Out(), nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const auto* data = reinterpret_cast<const BYTE*>(text.c_str());
    return RegSetValueExA(key.Get(), name.c_str(), 0, REG_SZ, data,
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

std::string RegistrySettingsStore::ReadSetting(const std::string& name) {
    OpenKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath_.c_str(), 0, KEY_READ, key.Out()) !=
        ERROR_SUCCESS) {
        return {};
    }
    char buffer[kReadBufferSize];
    DWORD type = REG_NONE;
    DWORD count = sizeof buffer;
    if (RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                         &count) != ERROR_SUCCESS ||
        type != REG_SZ || count == 0 || count > sizeof buffer) {
        return {};
    }
    // The last byte is normally the value's own terminator; overwriting it keeps a value stored
    // without one from running past its data.
    buffer[count - 1] = '\0';
    return std::string(buffer);
}

std::unique_ptr<SettingsStore> MakeUserSettingsStore() {
    return std::make_unique<RegistrySettingsStore>();
}

}  // namespace tessaline
