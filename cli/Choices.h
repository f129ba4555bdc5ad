// What the command line chose of the trees: the rules of --exclude, --include and their files.
#pragma once

#include <string>
#include <string_view>

#include "cli/CommandLine.h"
#include "core/PathFilter.h"

namespace tessaline::cli {

// The rules of a file's text, one a line: a line break or CR LF ends one, and a blank line or one
// that begins with ";" or "#" is none. False with the sentence in error, naming the file as
// shownAs and the line by its number.
bool AddPatternLines(PathFilter& filter, bool include, std::string_view text,
                     const std::string& shownAs, std::string& error);

// The filter of the line's rules in their order, each file read now ("-": standard input).
// False with the sentence in error.
bool ReadFilter(const CommandLine& line, PathFilter& filter, std::string& error);

}  // namespace tessaline::cli
