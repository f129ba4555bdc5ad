// Progress of a long run on standard error: files done of the total, files per second and a
// bar, redrawn in place. The jobs know nothing of it: a file system in front of theirs counts
// the links made and the files deleted.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "core/FileSystem.h"
#include "core/ProxyFileSystem.h"

namespace tessaline::cli {

// One line, no line break: "[#####.....]  1234 of 5000 files  850 files/s"; without a total
// (0) only the count and the rate. The bar takes what the words leave of a terminal of columns
// (80 when 0), without touching its last column, where a terminal may wrap: on a narrow one the
// bar narrows, then goes, then the rate, then the count is cut.
std::string ProgressLine(std::uint64_t done, std::uint64_t total, std::uint64_t perSecond,
                         std::size_t columns);

class ProgressDisplay {
  public:
    using Clock = std::chrono::steady_clock;

    // A display that is not enabled never writes anything. It writes to out, a terminal of
    // columns (0: unknown), and reads the time from now.
    explicit ProgressDisplay(bool enabled, std::FILE* out = stderr,
                             std::function<Clock::time_point()> now = Clock::now,
                             std::size_t columns = 0)
        : enabled_(enabled), out_(out), now_(std::move(now)), columns_(columns) {}
    ~ProgressDisplay() { Hide(); }
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    bool Enabled() const { return enabled_; }
    // total is 0 where it is not known: then only the count and the rate are shown.
    void Start(std::uint64_t total);
    // One more file done; the line is redrawn at most ten times a second, and not at all in a
    // run's first quarter second.
    void Advance() { AdvanceTo(done_ + 1); }
    // So many files done, as counted elsewhere (by the threads of a job).
    void AdvanceTo(std::uint64_t done);
    // Wipes the line, before other output on the terminal; the next Advance draws it again.
    void Hide();

  private:
    bool enabled_;
    std::FILE* out_;
    std::function<Clock::time_point()> now_;
    std::size_t columns_;
    std::uint64_t total_ = 0;
    std::uint64_t done_ = 0;
    Clock::time_point start_;
    Clock::time_point drawn_;
    std::size_t shownLength_ = 0;
};

// Forwards every call to the file system behind it; each hard link made and each file deleted
// calls step, and each file that a listing shows calls listed: the progress total comes from
// the job's own walk.
class CountingFileSystem : public ProxyFileSystem {
  public:
    CountingFileSystem(
        FileSystem& inner, std::function<void()> step, std::function<void()> listed = [] {})
        : ProxyFileSystem(inner), step_(std::move(step)), listed_(std::move(listed)) {}

    FindHandle FindFirstFileA(const std::string& pattern, FileEntry& entry) override {
        return Listed(Inner().FindFirstFileA(pattern, entry), entry);
    }
    FindHandle FindFirstInFolder(FolderHandle folder, bool withSizes, FileEntry& entry) override {
        return Listed(Inner().FindFirstInFolder(folder, withSizes, entry), entry);
    }
    bool FindNextFileA(FindHandle handle, FileEntry& entry) override {
        const bool found = Inner().FindNextFileA(handle, entry);
        if (found) Listed(handle, entry);
        return found;
    }
    bool DeleteFileA(const std::string& path) override {
        return Counted(Inner().DeleteFileA(path));
    }
    bool DeleteFileIn(FolderHandle folder, const std::string& name) override {
        return Counted(Inner().DeleteFileIn(folder, name));
    }
    bool CreateHardLinkA(const std::string& newLink, const std::string& existing) override {
        return Counted(Inner().CreateHardLinkA(newLink, existing));
    }
    bool CreateHardLinkIn(FolderHandle folder, const std::string& name, FolderHandle existingFolder,
                          const std::string& existingName) override {
        return Counted(Inner().CreateHardLinkIn(folder, name, existingFolder, existingName));
    }

  private:
    // Only after a success: the last error of a failed call, which the job reads next, is left
    // as the call set it.
    bool Counted(bool done) {
        if (done) step_();
        return done;
    }
    FindHandle Listed(FindHandle handle, const FileEntry& entry) {
        if (handle != kInvalidFindHandle && (entry.dwFileAttributes & kFileAttributeDirectory) == 0)
            listed_();
        return handle;
    }

    std::function<void()> step_;
    std::function<void()> listed_;
};

}  // namespace tessaline::cli
