// The progress line of a long run.
#include "cli/Progress.h"

#include <cstdio>

#include "core/FolderWalk.h"
#include "core/WalkTrail.h"

namespace tessaline::cli {

namespace {

constexpr std::size_t kBarWidth = 24;

// Tells nothing: a count that cannot be made only costs the bar.
class SilentOperator : public Operator {
  public:
    void AppendLog(const std::string&) override {}
    void ShowAlert(const std::string&) override {}
    int AskUser(const std::string&, unsigned) override { return kIdCancel; }
};

bool CountLevel(FileSystem& fs, Operator& op, WalkTrail& trail, const std::string& folder,
                bool enterLinks, std::uint64_t& count) {
    FolderListing listing;
    if (!ListFolder(fs, op, folder, listing)) return false;
    count += listing.files.size();
    const FolderPrefix prefix(folder);
    for (const FileEntry& subfolder : listing.folders) {
        if (!enterLinks && (subfolder.dwFileAttributes & kFileAttributeReparsePoint) != 0) continue;
        const std::string path = prefix.Join(subfolder.cFileName);
        if (!trail.MayEnter(op, path, subfolder)) return false;
        WalkTrail::Step step(trail, path);
        if (!CountLevel(fs, op, trail, path, enterLinks, count)) return false;
    }
    return true;
}

}  // namespace

std::string ProgressLine(std::uint64_t done, std::uint64_t total, std::uint64_t perSecond) {
    std::string line;
    if (total > 0) {
        const std::uint64_t shown = done < total ? done : total;
        const std::size_t filled = static_cast<std::size_t>(shown * kBarWidth / total);
        line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "]  " +
               std::to_string(done) + " of " + std::to_string(total) + " files";
    } else {
        line = std::to_string(done) + " files";
    }
    return line + "  " + std::to_string(perSecond) + " files/s";
}

bool CountFiles(FileSystem& fs, const std::string& folder, bool enterLinks, std::uint64_t& count) {
    SilentOperator silent;
    WalkTrail trail(fs);
    WalkTrail::Step top(trail, folder);
    count = 0;
    return CountLevel(fs, silent, trail, folder, enterLinks, count);
}

void ProgressDisplay::Start(std::uint64_t total) {
    total_ = total;
    done_ = 0;
    start_ = now_();
    drawn_ = start_;
}

void ProgressDisplay::Advance() {
    ++done_;
    if (!enabled_) return;
    const Clock::time_point now = now_();
    if (now - start_ < std::chrono::milliseconds(250) ||
        (shownLength_ > 0 && now - drawn_ < std::chrono::milliseconds(100)))
        return;
    drawn_ = now;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
    const std::uint64_t perSecond =
        elapsed > 0 ? done_ * 1000 / static_cast<std::uint64_t>(elapsed) : 0;
    std::string line = ProgressLine(done_, total_, perSecond);
    const std::size_t length = line.size();
    // Blanks over what is left of a longer line before.
    if (length < shownLength_) line.append(shownLength_ - length, ' ');
    std::fputs(("\r" + line).c_str(), out_);
    std::fflush(out_);
    shownLength_ = length;
}

void ProgressDisplay::Hide() {
    if (shownLength_ == 0) return;
    std::fputs(("\r" + std::string(shownLength_, ' ') + "\r").c_str(), out_);
    std::fflush(out_);
    shownLength_ = 0;
}

}  // namespace tessaline::cli
