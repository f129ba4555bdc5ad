// The arithmetic of a Split run.
#include "split/SplitRules.h"

#include <limits>

#include "core/Multibyte.h"

namespace tessaline {

namespace {

// Turns a size text into a capacity in bytes and does the arithmetic of packing files onto disks.
// SplitCapacity takes a byte count as given or has ParseSplitSize read megabytes; the capacity
// then decides whether a file fits, how many disks a total needs and how full a disk is. The
// functions keep no state between calls, and additions that could pass 64 bits stop at the largest
// value instead of wrapping.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Stops reading before value * 10 + digit could leave 32 bits.
constexpr std::uint32_t kDigitGuard = 1000000;

}  // namespace

bool ParseSplitSize(Operator& op, const std::string& text, std::uint32_t& megabytes) {
    std::string number = text;
    // Cuts off a label after the number before blanks are trimmed: "650 (CD)" leaves "650".
    const std::size_t label = FindCharacters(number, " (");
    if (label != std::string::npos) number.erase(label);
    std::size_t first = 0;
    while (first < number.size() && IsBlank(number[first])) ++first;
    number.erase(0, first);
    while (!number.empty() && IsBlank(number.back())) number.pop_back();
    if (number.empty()) {
        op.ShowAlert("Invalid selected split size: too small.");
        return false;
    }
    std::uint32_t value = 0;
    for (char c : number) {
        if (c < '0' || c > '9') {
            op.ShowAlert("Invalid character in size selector: not a number.");
            return false;
        }
        // With value at most 1,000,000 here, the next step gives at most 10,000,009, well within
        // 32 bits. The real upper limit is checked after the loop.
        if (value > kDigitGuard) {
            op.ShowAlert("Invalid selected split size: too large.");
            return false;
        }
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value < kSmallestSplitSize) {
        op.ShowAlert("Invalid selected split size: too small.");
        return false;
    }
    if (value > kLargestSplitSize) {
        op.ShowAlert("Invalid selected split size: too large.");
        return false;
    }
    // Written only on success, so a refused text leaves the caller's value alone.
    megabytes = value;
    return true;
}

bool SplitCapacity(Operator& op, const SplitSize& size, std::uint64_t& capacity) {
    // A byte count other than zero wins, and the text is then not even parsed.
    if (size.bytes != 0) {
        capacity = size.bytes;
        return true;
    }
    std::uint32_t megabytes = 0;
    if (!ParseSplitSize(op, size.text, megabytes)) return false;
    capacity = megabytes * kBytesPerMegabyte;
    return true;
}

std::uint64_t RoundedSize(const FileEntry& entry, std::uint32_t unit) {
    const std::uint64_t size =
        (static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    // Covers a unit of 0 as well, which would otherwise divide by zero below.
    if (unit <= 1) return size;
    const std::uint64_t remainder = size % unit;
    if (remainder == 0) return size;
    // For 5000 bytes and a unit of 4096 the remainder is 904, so 3192 is added to reach 8192.
    return AddCapped(size, unit - remainder);
}

// With a capacity of 100 and 70 used, a size of 30 still fits, 31 opens a new disk and 101 is too
// large for any.
DiskFit DecideDiskFit(std::uint64_t diskBytesUsed, std::uint64_t size, std::uint64_t capacity) {
    if (size > capacity) return DiskFit::TooLarge;
    // Written as the room left, so that no sum can wrap.
    if (diskBytesUsed > capacity || size > capacity - diskBytesUsed) return DiskFit::OpensNewDisk;
    return DiskFit::FitsOpenDisk;
}

std::uint64_t AddCapped(std::uint64_t total, std::uint64_t size) {
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    return size > kMost - total ? kMost : total + size;
}

// Rounds up by the remainder, since adding capacity - 1 first could wrap: 1000 over 300 gives 3 +
// 1. The capacity must not be zero.
std::uint64_t DisksFor(std::uint64_t total, std::uint64_t capacity) {
    return total / capacity + (total % capacity != 0 ? 1 : 0);
}

// Kept between 1 and the largest 32-bit signed value, so a total of 0 still gives one disk.
std::int32_t EstimateDiskCount(std::uint64_t total, std::uint64_t capacity) {
    const std::uint64_t disks = DisksFor(total, capacity);
    if (disks < 1) return 1;
    const std::uint64_t most = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(disks > most ? most : disks);
}

std::int32_t DiskNumberDigits(std::int32_t estimate) { return estimate >= 9 ? 2 : 1; }

// Counts decimal digits: 9 gives 1, 10 gives 2, 123 gives 3; zero gives 1.
std::int32_t DiskCountDigits(std::int32_t count) {
    std::int32_t digits = 1;
    for (; count >= 10; count /= 10) ++digits;
    return digits;
}

int LastDiskPercent(std::uint64_t diskBytesUsed, std::uint64_t capacity) {
    // Each step is rounded to double precision, as the rule has it: an x87 unit keeps more
    // digits in its registers and would turn 0.29 * 100 into 29 instead of 28.99... .
    const volatile double quotient =
        static_cast<double>(diskBytesUsed) / static_cast<double>(capacity);
    const volatile double percent = quotient * 100.0;
    // Compared before the conversion, which must stay within an int.
    if (percent >= 100.0) return 100;
    // The fraction is dropped, so 99.9 gives 99, while anything under 1, an empty disk included,
    // is raised to 1.
    const int whole = static_cast<int>(percent);
    return whole < 1 ? 1 : whole;
}

}  // namespace tessaline
