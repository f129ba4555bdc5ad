// A settings location of a test's own, on this platform, gone again when the test ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "settings/SettingsStore.h"

namespace tessaline::testing {

// Tests run in parallel processes against one user profile, so each gets a location named after
// itself and its process, below a parent that does not exist before the first write.
class ScratchStore {
  public:
    ScratchStore();
    ~ScratchStore();
    ScratchStore(const ScratchStore&) = delete;
    ScratchStore& operator=(const ScratchStore&) = delete;

    // The registry key path or the file path.
    std::string Location() const;
    // A store of the platform's kind on this location.
    std::unique_ptr<SettingsStore> MakeStore() const;
    // Whether the key or file itself, and the folder or key that holds it, exist.
    bool Exists() const;
    bool ParentExists() const;
    // The names of the values held, in any order.
    std::vector<std::string> ValueNames() const;
    // Whether a text of any bytes is held as it is. The registry converts narrow texts through
    // the ANSI code page, and under UTF-8 only UTF-8 survives that.
    bool HoldsAnyBytes() const;

  private:
    std::string root_;
};

}  // namespace tessaline::testing
