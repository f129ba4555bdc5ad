// The settings store in the current user's registry hive.
#pragma once

#include <string>

#include "settings/SettingsStore.h"

namespace tessaline {

inline constexpr char kUserSettingsKeyPath[] = "Software\\Varrowby\\Tessaline\\UserSettings";

// REG_SZ values under one key of HKEY_CURRENT_USER. Each call opens the key, does its one
// operation and closes it again; only a write creates the key.
class RegistrySettingsStore : public SettingsStore {
  public:
    explicit RegistrySettingsStore(std::string keyPath = kUserSettingsKeyPath);

    bool WriteSetting(const std::string& name, const std::string& text) override;
    std::string ReadSetting(const std::string& name) override;

  private:
    std::string keyPath_;
};

}  // namespace tessaline
