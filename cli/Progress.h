// Progress of a long run on standard error: files done of the total, files per second and a
// bar, redrawn in place. The jobs know nothing of it: a file system in front of theirs counts
// the links made and the files deleted.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "core/FileSystem.h"

namespace tessaline::cli {

// One line, no line break: "[#####.....]  1234 of 5000 files  850 files/s"; without a total
// (0) only the count and the rate.
std::string ProgressLine(std::uint64_t done, std::uint64_t total, std::uint64_t perSecond);

// The files below folder that the job will reach, for a total: through a folder link only where
// enterLinks (the purge removes a link without entering it). False (and nothing shown) when the
// tree cannot be walked whole, and the display then shows no bar.
bool CountFiles(FileSystem& fs, const std::string& folder, bool enterLinks, std::uint64_t& count);

class ProgressDisplay {
  public:
    using Clock = std::chrono::steady_clock;

    // A display that is not enabled never writes anything. It writes to out, and reads the
    // time from now.
    explicit ProgressDisplay(bool enabled, std::FILE* out = stderr,
                             std::function<Clock::time_point()> now = Clock::now)
        : enabled_(enabled), out_(out), now_(std::move(now)) {}
    ~ProgressDisplay() { Hide(); }
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    bool Enabled() const { return enabled_; }
    void Start(std::uint64_t total);
    // One more file done; the line is redrawn at most ten times a second, and not at all in a
    // run's first quarter second.
    void Advance();
    // Wipes the line, before other output on the terminal; the next Advance draws it again.
    void Hide();

  private:
    bool enabled_;
    std::FILE* out_;
    std::function<Clock::time_point()> now_;
    std::uint64_t total_ = 0;
    std::uint64_t done_ = 0;
    Clock::time_point start_;
    Clock::time_point drawn_;
    std::size_t shownLength_ = 0;
};

// Forwards every call to the file system behind it; each hard link made and each file deleted
// calls step.
class CountingFileSystem : public FileSystem {
  public:
    CountingFileSystem(FileSystem& inner, std::function<void()> step)
        : inner_(inner), step_(std::move(step)) {}

    FindHandle FindFirstFileA(const std::string& pattern, FileEntry& entry) override {
        return inner_.FindFirstFileA(pattern, entry);
    }
    bool FindNextFileA(FindHandle handle, FileEntry& entry) override {
        return inner_.FindNextFileA(handle, entry);
    }
    void FindClose(FindHandle handle) override { inner_.FindClose(handle); }
    std::uint32_t GetLastError() override { return inner_.GetLastError(); }
    std::uint32_t GetFileAttributesA(const std::string& path) override {
        return inner_.GetFileAttributesA(path);
    }
    bool MakeDirectory(const std::string& path) override { return inner_.MakeDirectory(path); }
    bool DeleteFileA(const std::string& path) override { return Counted(inner_.DeleteFileA(path)); }
    bool RemoveDirectoryA(const std::string& path) override {
        return inner_.RemoveDirectoryA(path);
    }
    bool GetFileSystemName(const std::string& driveRoot, std::string& name) override {
        return inner_.GetFileSystemName(driveRoot, name);
    }
    bool FindCreateHardLinkA() override { return inner_.FindCreateHardLinkA(); }
    bool CreateHardLinkA(const std::string& newLink, const std::string& existing) override {
        return Counted(inner_.CreateHardLinkA(newLink, existing));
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
    HostVolume CheckHostVolume(const std::string& source, const std::string& target) override {
        return inner_.CheckHostVolume(source, target);
    }

  private:
    // Only after a success: the last error of a failed call, which the job reads next, is left
    // as the call set it.
    bool Counted(bool done) {
        if (done) step_();
        return done;
    }

    FileSystem& inner_;
    std::function<void()> step_;
};

}  // namespace tessaline::cli
