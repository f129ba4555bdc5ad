// What the command line chose of the trees: the rules of --exclude, --include and their files,
// and the paths of --files-from.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CommandLine.h"
#include "core/FileSystem.h"
#include "core/PathFilter.h"

namespace tessaline::cli {

// The rules of a file's text, one a line: a line break (or with nulls, a null) ends one; a CR
// before a line break goes, and a blank line or one that begins with ";" or "#" is none. False
// with the sentence in error, naming the file as shownAs and the line by its number.
bool AddPatternLines(PathFilter& filter, bool include, std::string_view text, bool nulls,
                     const std::string& shownAs, std::string& error);

// One path of a --files-from list, below the source.
struct ListedPath {
    std::size_t line = 0;
    std::string text;                // as listed
    std::vector<std::string> names;  // from the source down, "." and empty names left out
};

// The paths of a list's text, one a line as AddPatternLines takes them but without comments; a
// blank line, or one naming the source itself ("."), is none. Refused (false, with the sentence
// in error) where a path begins at the root or goes up ("..").
bool ReadListedPaths(std::string_view text, bool nulls, const std::string& shownAs,
                     std::vector<ListedPath>& paths, std::string& error);

// Whether each path leads to an entry below the source folder through folders that are no
// links, each one taken from the one before, never by a path. False with the sentence in error
// for the first one that does not.
bool CheckListedPaths(FileSystem& fs, const std::string& sourceFolder,
                      const std::vector<ListedPath>& paths, const std::string& shownAs,
                      std::string& error);

// The filter of the line's rules in their order, each file read now ("-": standard input), and
// the paths of its list, read likewise. False with the sentence in error.
bool ReadChoices(const CommandLine& line, PathFilter& filter, std::vector<ListedPath>& listed,
                 std::string& error);

}  // namespace tessaline::cli
