// Where the user's settings live: named text values that never report a problem.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace tessaline {

// The longest text a value reads back; anything longer reads as the empty text.
inline constexpr std::size_t kSettingTextLimit = 2049;

class SettingsStore {
  public:
    virtual ~SettingsStore() = default;
    // True when the value was stored; a failed write is otherwise silent.
    virtual bool WriteSetting(const std::string& name, const std::string& text) = 0;
    // The stored text, or the empty text when it is missing, of another type or too large.
    virtual std::string ReadSetting(const std::string& name) = 0;
};

// The current user's store on this platform.
std::unique_ptr<SettingsStore> MakeUserSettingsStore();

}  // namespace tessaline
