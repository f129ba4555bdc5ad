// Whether a target tree is made of hard links of a source tree, as Copy or Split lays it out.
#pragma once

#include <string>

#include "core/FileSystem.h"
#include "core/Operator.h"

namespace tessaline {

enum class Layout {
    kCopy,   // target\path is a link of source\path
    kSplit,  // target\diskN\path is a link of source\path, for one diskN
};

// Both folders in normal form. Split when the target holds only folders named "disk" and a
// number, at least one, and the source has none of those names at its top (so that a copy of a
// tree of disk folders still reads as a copy); Copy otherwise. False after the alert of a
// folder that cannot be listed.
bool DetectLayout(FileSystem& fs, Operator& op, const std::string& source,
                  const std::string& target, Layout& layout);

// Normalises both texts and checks them as Copy does (valid names, both folders exist, neither
// within the other), then compares the trees by file identity: one log line for each file below
// the target that is not a link of its source (a copy, or a file no source has) or is one a
// second time, and for each source file with no link. True when nothing differs; otherwise one
// alert and false.
bool RunVerifyCommand(FileSystem& fs, Operator& op, const std::string& sourceText,
                      const std::string& targetText);

}  // namespace tessaline
