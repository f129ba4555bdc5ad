// The file system on Win32: the platform's own calls.
#pragma once

#include <string>

#include "core/FileSystem.h"

namespace tessaline {

class Win32FileSystem : public FileSystem {
  public:
    FindHandle FindFirstFileA(const std::string& pattern, FileEntry& entry) override;
    bool FindNextFileA(FindHandle handle, FileEntry& entry) override;
    void FindClose(FindHandle handle) override;
    std::uint32_t GetLastError() override;
    std::uint32_t GetFileAttributesA(const std::string& path) override;
    bool MakeDirectory(const std::string& path) override;
    bool DeleteFileA(const std::string& path) override;
    bool RemoveDirectoryA(const std::string& path) override;
    bool GetFileSystemName(const std::string& driveRoot, std::string& name) override;
    // Looks CreateHardLinkA up in KERNEL32 while the process-wide slot is empty; once found, the
    // slot keeps it for the life of the process.
    bool FindCreateHardLinkA() override;
    bool CreateHardLinkA(const std::string& newLink, const std::string& existing) override;
    bool FormatSystemMessage(std::uint32_t code, std::string& text) override;

    // How many times the process has looked CreateHardLinkA up so far.
    static unsigned HardLinkLookups();
};

}  // namespace tessaline
