// The settings store in one small text file of the current user.
#pragma once

#include <string>

#include "settings/SettingsStore.h"

namespace tessaline {

// Where the current user's settings file lives: tessaline/UserSettings under the configuration
// home, which is $XDG_CONFIG_HOME when that is an absolute path, else .config in the home folder.
// Either argument may be null; the empty text when there is no home to go by.
std::string UserSettingsFilePath(const char* xdgConfigHome, const char* home);

// The current user's file, from the environment or, without $HOME, the password database.
std::string DefaultUserSettingsFilePath();

// One "name=value" line per value, in which "%", "=", CR, LF and NUL are written as "%" and two
// hex digits, so any text survives and one value always fills one line. Each call reads or
// rewrites the whole file; a write replaces it through a temporary file in the same folder, so
// the old file or the new one is there, never a half-written one. Only a write creates the file
// and its folders.
class FileSettingsStore : public SettingsStore {
  public:
    explicit FileSettingsStore(std::string filePath = DefaultUserSettingsFilePath());

    bool WriteSetting(const std::string& name, const std::string& text) override;
    std::string ReadSetting(const std::string& name) override;

  private:
    std::string filePath_;
};

}  // namespace tessaline
