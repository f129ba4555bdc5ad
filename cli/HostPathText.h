// Host paths as a POSIX shell hands them over, made into the one absolute form the program
// works with.
#pragma once

#include <string>

namespace tessaline::cli {

// typed made absolute against workingFolder (itself absolute) unless it begins with a slash,
// with ".", ".." and doubled slashes resolved on the text: ".." of the root is the root. No
// trailing slash except for "/" itself. Nothing on disk is looked at.
std::string AbsoluteHostPath(const std::string& typed, const std::string& workingFolder);

}  // namespace tessaline::cli
