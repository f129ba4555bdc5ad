// The arithmetic of a Split run: the disk size typed or picked, the 2048-byte blocks every file
// is counted in, whether a file fits the open disk, the estimate and the closing percentage.
#pragma once

#include <cstdint>
#include <string>

#include "core/FileSystem.h"
#include "core/Operator.h"

namespace tessaline {

// Split counts every file as its size rounded up to a multiple of this many bytes.
inline constexpr std::uint32_t SplitBlockSize = 2048;

inline constexpr std::uint32_t kSmallestSplitSize = 80;     // megabytes
inline constexpr std::uint32_t kLargestSplitSize = 500000;  // megabytes
inline constexpr std::uint64_t kBytesPerMegabyte = 1048576;

// The selector's text as a whole number of megabytes, 80 to 500000. A label after " (" is
// ignored, blanks and tabs around the number are trimmed. Otherwise shows one alert (too small,
// not a number, too large) and returns false, with megabytes unchanged.
bool ParseSplitSize(Operator& op, const std::string& text, std::uint32_t& megabytes);

// The disk size a run is given: the dialog's selector text, checked by ParseSplitSize when the
// run starts, or a capacity in bytes that the command line has checked already.
struct SplitSize {
    // Implicit: the dialog and its tests pass the selector's text as it is.
    SplitSize(const std::string& selectorText) : text(selectorText) {}
    SplitSize(const char* selectorText) : text(selectorText) {}
    // image: a disk's room is the ISO 9660 image it becomes (IsoImageCount), the capacity a
    // whole number of sectors.
    static SplitSize Bytes(std::uint64_t capacity, bool image = false) {
        SplitSize size("");
        size.bytes = capacity;
        size.image = image;
        return size;
    }
    std::string text;
    std::uint64_t bytes = 0;  // when not 0, the capacity itself and text unused
    bool image = false;
};

// The capacity in bytes of a size; false after ParseSplitSize's alert.
bool SplitCapacity(Operator& op, const SplitSize& size, std::uint64_t& capacity);

// The entry's 64-bit size rounded up to a multiple of unit (0 stays 0). A size so close to the
// 64-bit limit that rounding would wrap counts as the largest value, which fits no disk.
std::uint64_t RoundedSize(const FileEntry& entry, std::uint32_t unit);

enum class DiskFit {
    FitsOpenDisk,  // the file goes onto the disk being filled
    OpensNewDisk,  // the open disk has too little room left: the next disk takes the file
    TooLarge,      // larger than a whole disk: no disk can take it
};

// Next-fit: only the open disk is ever considered. A disk can be filled to its last byte, and a
// file of rounded size 0 always fits.
DiskFit DecideDiskFit(std::uint64_t diskBytesUsed, std::uint64_t size, std::uint64_t capacity);

// The sum, or the largest value where it would not fit: a total that large fits no disk anyway.
std::uint64_t AddCapped(std::uint64_t total, std::uint64_t size);

// How many whole disks of capacity the total fills, the last one partly. capacity is not 0.
std::uint64_t DisksFor(std::uint64_t total, std::uint64_t capacity);

// DisksFor as a disk count: at least 1 (an empty source
// still reports one disk) and at most the largest signed 32-bit number. capacity is not 0.
std::int32_t EstimateDiskCount(std::uint64_t total, std::uint64_t capacity);

// The least number of digits in disk folder names: 2 from an estimate of 9 disks on, else 1.
std::int32_t DiskNumberDigits(std::int32_t estimate);

// The digits of disk folder names where the number of disks is known first: those of count
// (ten disks are disk01 to disk10).
std::int32_t DiskCountDigits(std::int32_t count);

// How full the last disk is, in whole percent: the quotient in double precision times 100,
// truncated, then raised to 1 and capped at 100. capacity is not 0.
int LastDiskPercent(std::uint64_t diskBytesUsed, std::uint64_t capacity);

}  // namespace tessaline
