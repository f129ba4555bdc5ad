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
    // GetFullPathNameA on the text, then the longest part that can be opened named as the
    // system names it: GetFinalPathNameByHandleA where KERNEL32 has it (looked up once, at run
    // time, as it is missing before Vista), else GetLongPathNameA, which leaves links alone.
    bool ResolvePath(const std::string& path, std::string& resolved) override;
    // Volume serial number and file index (GetFileInformationByHandle) of what path opens.
    bool GetFileIdentity(const std::string& path, FileIdentity& identity) override;

    // How many times the process has looked CreateHardLinkA up so far.
    static unsigned HardLinkLookups();

  private:
    // Under Wine, the folder whose files were deleted last and the path it resolves to.
    std::string resolvedFolderOf_;
    std::string resolvedFolder_;
};

}  // namespace tessaline
