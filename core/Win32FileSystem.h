// The file system on Win32: the platform's own calls.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/FileSystem.h"

namespace tessaline {

// The command line's threads may share one: its table of open folders takes turns, and the
// rest is the platform's, whose last error is each thread's own.
class Win32FileSystem : public FileSystem {
  public:
    Win32FileSystem();
    ~Win32FileSystem() override;
    Win32FileSystem(const Win32FileSystem&) = delete;
    Win32FileSystem& operator=(const Win32FileSystem&) = delete;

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

    // An open folder keeps its path for the narrow calls and a handle that pins it: opened
    // without FILE_SHARE_DELETE, so that while the job holds it Windows lets no program rename,
    // delete or replace it or a folder above it (Wine guards the folder itself only, and from
    // no host program: core/PlatformNotes.md).
    FolderHandle OpenFolder(const std::string& path, bool followLink) override;
    FolderHandle OpenSubfolder(FolderHandle folder, const std::string& name,
                               bool followLink) override;
    void CloseFolder(FolderHandle folder) override;
    // The find data holds the sizes anyway: withSizes changes nothing.
    FindHandle FindFirstInFolder(FolderHandle folder, bool withSizes, FileEntry& entry) override;
    // Folders keep no modes of their own here: like is not used.
    bool MakeSubfolder(FolderHandle folder, const std::string& name, FolderHandle like) override;
    bool FinishFolder(FolderHandle made, FolderHandle like) override;
    bool CreateHardLinkIn(FolderHandle folder, const std::string& name, FolderHandle existingFolder,
                          const std::string& existingName) override;
    bool DeleteFileIn(FolderHandle folder, const std::string& name) override;
    bool RemoveSubfolder(FolderHandle folder, const std::string& name) override;
    bool GetFolderIdentity(FolderHandle folder, FileIdentity& identity) override;
    bool GetEntryIdentity(FolderHandle folder, const std::string& name,
                          FileIdentity& identity) override;

    // How many times the process has looked CreateHardLinkA up so far.
    static unsigned HardLinkLookups();

  private:
    struct PinCloser {
        void operator()(void* pin) const;
    };
    struct PinnedFolder {
        std::unique_ptr<void, PinCloser> pin;
        std::string path;
    };
    // The folder a handle names; null, with ERROR_INVALID_HANDLE, when it names none.
    const PinnedFolder* Find(FolderHandle folder);
    // The path of an entry of an open folder; false, with ERROR_INVALID_HANDLE, when the folder
    // is not open.
    bool EntryPath(FolderHandle folder, const std::string& name, std::string& path);
    FolderHandle Hold(void* pin, std::string path);

    // A critical section, which leaves the last error alone.
    class TableLock;
    std::unique_ptr<TableLock> tableLock_;
    std::map<FolderHandle, PinnedFolder> folders_;
    FolderHandle lastFolder_ = 0;
};

}  // namespace tessaline
