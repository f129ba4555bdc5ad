// A file system in front of another that passes every call on: a decorator (a counter, a fault
// injector) overrides only the calls it changes.
#pragma once

#include <string>

#include "core/FileSystem.h"

namespace tessaline {

// Hands its calls to another file system and returns the results, output arguments and handles
// unchanged. Folder and find handles therefore belong to the inner file system, and so does the
// error read after a failed call. Calls that the inner one makes on itself don't come back through
// here, so an override sees only what callers ask of the proxy.
class ProxyFileSystem : public FileSystem {
  public:
    // Only a reference is kept, so the inner file system must outlive the proxy.
    explicit ProxyFileSystem(FileSystem& inner) : inner_(inner) {}

    FindHandle FindFirstFileA(const std::string& pattern, FileEntry& entry) override {
        return inner_.FindFirstFileA(pattern, entry);
    }
    bool FindNextFileA(FindHandle handle, FileEntry& entry) override {
        return inner_.FindNextFileA(handle, entry);
    }
    void FindClose(FindHandle handle) override { inner_.FindClose(handle); }
    // An override that fails a call without reaching the inner file system must change this too,
    // or the caller reads the error of some earlier inner call.
    std::uint32_t GetLastError() override { return inner_.GetLastError(); }
    std::uint32_t GetFileAttributesA(const std::string& path) override {
        return inner_.GetFileAttributesA(path);
    }
    bool MakeDirectory(const std::string& path) override { return inner_.MakeDirectory(path); }
    bool DeleteFileA(const std::string& path) override { return inner_.DeleteFileA(path); }
    bool RemoveDirectoryA(const std::string& path) override {
        return inner_.RemoveDirectoryA(path);
    }
    bool GetFileSystemName(const std::string& driveRoot, std::string& name) override {
        return inner_.GetFileSystemName(driveRoot, name);
    }
    bool FindCreateHardLinkA() override { return inner_.FindCreateHardLinkA(); }
    bool CreateHardLinkA(const std::string& newLink, const std::string& existing) override {
        return inner_.CreateHardLinkA(newLink, existing);
    }
    bool FormatSystemMessage(std::uint32_t code, std::string& text) override {
        return inner_.FormatSystemMessage(code, text);
    }
    bool ResolvePath(const std::string& path, std::string& resolved) override {
        return inner_.ResolvePath(path, resolved);
    }
    bool GetFileIdentity(const std::string& path, FileIdentity& identity) override {
        return inner_.GetFileIdentity(path, identity);
    }
    FolderHandle OpenFolder(const std::string& path, bool followLink) override {
        return inner_.OpenFolder(path, followLink);
    }
    FolderHandle OpenSubfolder(FolderHandle folder, const std::string& name,
                               bool followLink) override {
        return inner_.OpenSubfolder(folder, name, followLink);
    }
    // Ends what OpenFolder and OpenSubfolder both begin, so an override that counts held folders
    // has to cover all three and leave out opens that returned kInvalidFolderHandle.
    void CloseFolder(FolderHandle folder) override { inner_.CloseFolder(folder); }
    // The find handle goes on to FindNextFileA and FindClose, as one from FindFirstFileA does.
    FindHandle FindFirstInFolder(FolderHandle folder, bool withSizes, FileEntry& entry) override {
        return inner_.FindFirstInFolder(folder, withSizes, entry);
    }
    bool MakeSubfolder(FolderHandle folder, const std::string& name, FolderHandle like) override {
        return inner_.MakeSubfolder(folder, name, like);
    }
    // On host paths, PosixFileSystem makes a subfolder that has a like folder with at most mode
    // 0700 and copies the mode here: the copy of a 0755 folder stays closed to others until this
    // call, and an override that skips it leaves it so.
    bool FinishFolder(FolderHandle made, FolderHandle like) override {
        return inner_.FinishFolder(made, like);
    }
    bool CreateHardLinkIn(FolderHandle folder, const std::string& name, FolderHandle existingFolder,
                          const std::string& existingName) override {
        return inner_.CreateHardLinkIn(folder, name, existingFolder, existingName);
    }
    bool DeleteFileIn(FolderHandle folder, const std::string& name) override {
        return inner_.DeleteFileIn(folder, name);
    }
    bool RemoveSubfolder(FolderHandle folder, const std::string& name) override {
        return inner_.RemoveSubfolder(folder, name);
    }
    bool GetFolderIdentity(FolderHandle folder, FileIdentity& identity) override {
        return inner_.GetFolderIdentity(folder, identity);
    }
    bool GetEntryIdentity(FolderHandle folder, const std::string& name,
                          FileIdentity& identity) override {
        return inner_.GetEntryIdentity(folder, name, identity);
    }
    HostVolume CheckHostVolume(FolderHandle source, FolderHandle target) override {
        return inner_.CheckHostVolume(source, target);
    }

  protected:
    // Lets an override pass its call on around its own work.
    FileSystem& Inner() { return inner_; }

  private:
    FileSystem& inner_;
};

}  // namespace tessaline
