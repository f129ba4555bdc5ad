// A fresh temporary folder reached by a drive path (X:\...) through this platform's real file
// system, with host-side helpers to set up and inspect files behind the seam's back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/FileSystem.h"

namespace tessaline::testing {

class TestVolume {
  public:
    TestVolume();   // makes the folder; fails the test when it cannot
    ~TestVolume();  // removes it with everything in it
    TestVolume(const TestVolume&) = delete;
    TestVolume& operator=(const TestVolume&) = delete;

    FileSystem& fs();
    // The drive path of the temporary folder, in normal form, without a trailing backslash.
    const std::string& Root() const;
    // Root joined with a relative path written with backslashes.
    std::string Path(const std::string& relative) const;

    // Host-side helpers on drive paths; they fail the test when the host refuses.
    void WriteFile(const std::string& path, const std::string& content);
    std::string ReadFile(const std::string& path);
    void MakeFolder(const std::string& path);
    bool Exists(const std::string& path);
    bool IsFolder(const std::string& path);
    // True when both names refer to one file (same volume and file index, or inode).
    bool SameFile(const std::string& a, const std::string& b);
    // How many names the file has.
    std::uint32_t LinkCount(const std::string& path);
    void SetHidden(const std::string& path);
    void SetReadOnly(const std::string& path);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tessaline::testing
