// Disk folder names and the order of a Split run's walk.
#include "split/DiskOrder.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "core/Multibyte.h"

namespace tessaline {

namespace {

// Past this value one more digit could leave a signed 32-bit number.
constexpr std::int32_t kSuffixGuard = 214748363;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where the trailing number starts (the stem's length) and its value; the value is -1, and the
// stem the whole name, when there is no usable number.
std::pair<std::size_t, std::int32_t> FindNumericSuffix(const std::string& name) {
    // Trail bytes of the double-byte code pages and of UTF-8 are never ASCII digits, so the
    // digits found byte by byte are whole characters.
    std::size_t start = name.size();
    while (start > 0 && IsDigit(name[start - 1])) --start;
    if (start == name.size()) return {name.size(), -1};
    std::int32_t value = 0;
    for (std::size_t i = start; i < name.size(); ++i) {
        if (value > kSuffixGuard) return {name.size(), -1};
        value = value * 10 + (name[i] - '0');
    }
    return {start, value};
}

// A bottom-up merge sort. Each pass merges neighbouring runs into a second list and reads only
// positions below the end of each run, so no answer of `before` can lead it out of the list or
// keep it from ending. An item is taken from the right run only when it comes strictly before
// the left one, which keeps equal items in their order.
template <typename Item, typename Before>
void MergeSort(std::vector<Item>& items, Before before) {
    const std::size_t count = items.size();
    if (count < 2) return;
    std::vector<Item> merged(count);
    for (std::size_t width = 1; width < count; width *= 2) {
        for (std::size_t low = 0; low < count; low += 2 * width) {
            const std::size_t middle = std::min(low + width, count);
            const std::size_t high = std::min(middle + width, count);
            std::size_t left = low;
            std::size_t right = middle;
            std::size_t out = low;
            while (left < middle && right < high) {
                if (before(items[right], items[left]))
                    merged[out++] = std::move(items[right++]);
                else
                    merged[out++] = std::move(items[left++]);
            }
            while (left < middle) merged[out++] = std::move(items[left++]);
            while (right < high) merged[out++] = std::move(items[right++]);
        }
        items.swap(merged);
    }
}

}  // namespace

std::string DiskFolderName(std::int32_t diskNumber, std::int32_t digitCount) {
    std::string number = std::to_string(diskNumber);
    if (digitCount > 0 && number.size() < static_cast<std::size_t>(digitCount))
        number.insert(0, static_cast<std::size_t>(digitCount) - number.size(), '0');
    return "disk" + number;
}

bool IsDiskFolderName(const std::string& name) {
    if (name.size() <= 4 || name.compare(0, 4, "disk") != 0) return false;
    for (std::size_t i = 4; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

int CompareFileNames(const std::string& a, const std::string& b) {
    return CompareCharacterCodes(a, b);
}

NumericSuffix SplitNumericSuffix(const std::string& name) {
    const auto [stemLength, number] = FindNumericSuffix(name);
    return {name.substr(0, stemLength), number};
}

int CompareFolderNames(const std::string& a, const std::string& b) {
    const auto [stemA, numberA] = FindNumericSuffix(a);
    const auto [stemB, numberB] = FindNumericSuffix(b);
    // Equal under the code comparison means equal bytes.
    if (numberA >= 0 && numberB >= 0 && stemA == stemB && a.compare(0, stemA, b, 0, stemB) == 0) {
        if (numberA == numberB) return 0;
        return numberA < numberB ? -1 : 1;
    }
    return CompareFileNames(a, b);
}

void SortFileEntries(std::vector<FileEntry>& files) {
    MergeSort(files, [](const FileEntry& a, const FileEntry& b) {
        return CompareFileNames(a.cFileName, b.cFileName) < 0;
    });
}

void SortFolderNames(std::vector<std::string>& folders) {
    MergeSort(folders, [](const std::string& a, const std::string& b) {
        return CompareFolderNames(a, b) < 0;
    });
}

void SortFolderNames(std::vector<FileEntry>& folders) {
    MergeSort(folders, [](const FileEntry& a, const FileEntry& b) {
        return CompareFolderNames(a.cFileName, b.cFileName) < 0;
    });
}

}  // namespace tessaline
