// The progress line of a long run.
#include "cli/Progress.h"

#include <algorithm>
#include <cstdio>

namespace tessaline::cli {

namespace {

constexpr std::size_t kNarrowestBar = 5;
constexpr std::size_t kDefaultColumns = 80;

std::size_t Digits(std::uint64_t value) { return std::to_string(value).size(); }

}  // namespace

std::string ProgressLine(std::uint64_t done, std::uint64_t total, std::uint64_t perSecond,
                         std::size_t columns) {
    const std::size_t room = (columns == 0 ? kDefaultColumns : columns) - 1;
    const std::string count = total > 0
                                  ? std::to_string(done) + " of " + std::to_string(total) + " files"
                                  : std::to_string(done) + " files";
    const std::string words = count + "  " + std::to_string(perSecond) + " files/s";
    std::string line = words;
    // The brackets and the two blanks after them.
    const std::size_t frame = 4;
    // The bar is as wide as the words at the end of the run leave it, so that it keeps its
    // width while the numbers grow: the count at the total, a rate of a digit more (a quarter
    // second's rate is at most four times the count).
    const std::size_t widest =
        std::max(words.size(), 2 * Digits(total) + std::string(" of  files  ").size() +
                                   std::max(Digits(total) + 1, Digits(perSecond)) +
                                   std::string(" files/s").size());
    if (total > 0 && room >= widest + frame + kNarrowestBar) {
        const std::size_t width = room - widest - frame;
        const std::uint64_t shown = done < total ? done : total;
        const std::size_t filled = static_cast<std::size_t>(shown * width / total);
        line = "[" + std::string(filled, '#') + std::string(width - filled, '.') + "]  " + words;
    }
    if (line.size() > room) line = count;
    if (line.size() > room) line.resize(room);
    return line;
}

void ProgressDisplay::Start(std::uint64_t total) {
    total_ = total;
    done_ = 0;
    start_ = now_();
    drawn_ = start_;
}

void ProgressDisplay::AdvanceTo(std::uint64_t done) {
    done_ = done;
    if (!enabled_) return;
    const Clock::time_point now = now_();
    // After Hide the shown length is 0, so the next call redraws without waiting the 100 ms.
    if (now - start_ < std::chrono::milliseconds(250) ||
        (shownLength_ > 0 && now - drawn_ < std::chrono::milliseconds(100)))
        return;
    drawn_ = now;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
    // The average since Start, not the current speed: 500 files in 2000 ms give 250.
    const std::uint64_t perSecond =
        elapsed > 0 ? done_ * 1000 / static_cast<std::uint64_t>(elapsed) : 0;
    std::string line = ProgressLine(done_, total_, perSecond, columns_);
    // Taken before the padding, so that the blanks are not counted as text to cover next time.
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
