// Any list of names sorted as a Split run sorts a folder's subfolders and files: the sort ends,
// stays in bounds, returns a permutation of its input and, where the comparison is consistent
// over the list, the comparison's own stable order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "split/DiskOrder.h"

namespace {

using tessaline::fuzz::Check;

// The names of one input: its lines.
std::vector<std::string> Names(const std::string& input) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (std::size_t end; (end = input.find('\n', start)) != std::string::npos; start = end + 1)
        names.push_back(input.substr(start, end - start));
    names.push_back(input.substr(start));
    return names;
}

int Sign(int value) { return (value > 0) - (value < 0); }

// True when compare is a total preorder over the names: antisymmetric and transitive, so that
// a sorted order exists and a stable sort's result is unique.
template <typename Compare>
bool IsConsistent(const std::vector<std::string>& names, Compare compare) {
    const std::size_t n = names.size();
    std::vector<int> order(n * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) order[i * n + j] = Sign(compare(names[i], names[j]));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            Check(order[i * n + j] == -order[j * n + i], "the comparison is antisymmetric");
            if (order[i * n + j] > 0) continue;
            for (std::size_t k = 0; k < n; ++k)
                if (order[j * n + k] <= 0 && order[i * n + k] > 0) return false;
        }
    return true;
}

template <typename Compare>
void CheckSorted(const std::vector<std::string>& input, const std::vector<std::string>& sorted,
                 Compare compare) {
    std::vector<std::string> a = input;
    std::vector<std::string> b = sorted;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    Check(a == b, "the sort returns a permutation of its input");
    if (!IsConsistent(input, compare)) return;
    std::vector<std::string> expected = input;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const std::string& x, const std::string& y) { return compare(x, y) < 0; });
    Check(sorted == expected, "a consistent list comes out in the comparison's stable order");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> names =
        Names(std::string(reinterpret_cast<const char*>(data), size));
    // The consistency check looks at every triple: lists stay short.
    if (names.size() > 40) return 0;

    std::vector<std::string> folders = names;
    tessaline::SortFolderNames(folders);
    CheckSorted(names, folders, tessaline::CompareFolderNames);

    std::vector<tessaline::FileEntry> files(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) files[i].cFileName = names[i];
    tessaline::SortFileEntries(files);
    std::vector<std::string> sortedFiles;
    for (const tessaline::FileEntry& file : files) sortedFiles.push_back(file.cFileName);
    CheckSorted(names, sortedFiles, tessaline::CompareFileNames);
    return 0;
}
