// The names of the disk folders and the order in which a Split run places one folder's files
// and visits its subfolders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/FileSystem.h"

namespace tessaline {

// "disk" and the number, with zeros in front up to digitCount digits: disk1, disk01, disk100.
std::string DiskFolderName(std::int32_t diskNumber, std::int32_t digitCount);

// Whether a name is one a Split run gives a disk folder: "disk" and one or more digits.
bool IsDiskFolderName(const std::string& name);

// Case-sensitive by character codes (the platform's multibyte order): B.txt, _x, a.txt, b.txt;
// file10 before file2. -1, 0 or 1.
int CompareFileNames(const std::string& a, const std::string& b);

struct NumericSuffix {
    std::string stem;
    std::int32_t number = -1;  // -1: no trailing number, or one too large for 32 bits
};

// The name split into everything before its trailing decimal digits and their value: CD007 is
// CD and 7, 42 is the empty stem and 42. Without digits at the end, or with a value of
// 2147483640 or more, the stem is the whole name and the number -1.
NumericSuffix SplitNumericSuffix(const std::string& name);

// Names with the same stem and both a number compare by number (CD9 before CD10); any other
// pair as CompareFileNames. -1, 0 or 1. This is no strict order over all names (a2 < a10 by
// number, a10 < a1x < a2 by codes); the sorts below stay sound whatever it answers.
int CompareFolderNames(const std::string& a, const std::string& b);

// Sort in place by CompareFileNames on the names, and by CompareFolderNames. Both are merge
// sorts: every comparison is made within the list, each sort ends after at most n log n
// comparisons whatever the comparison answers, and the result is a permutation of the input.
// Names that compare equal keep their order.
void SortFileEntries(std::vector<FileEntry>& files);
void SortFolderNames(std::vector<std::string>& folders);
// The same order over whole folder entries, by their names.
void SortFolderNames(std::vector<FileEntry>& folders);

}  // namespace tessaline
