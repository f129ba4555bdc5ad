// The rules of --exclude, --include and their files, and the paths of --files-from.
#include "cli/Choices.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>

namespace tessaline::cli {

namespace {

// The whole of a file, or of standard input for "-".
bool ReadWhole(const std::string& path, std::string& text, std::string& error) {
    // Standard input counts as read when it merely ends: an empty pipe gives an empty text and
    // true, and only a bad stream is an error. The text is replaced here, while the branch for a
    // named file appends to it, so callers hand in an empty string.
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (!std::cin.bad()) return true;
        error = "cannot read the patterns on standard input";
        return false;
    }
    // Binary mode keeps each byte as it is stored, so nulls and the CR of a CR LF pair reach
    // EachLine, which deals with both itself.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    // A short read ends the loop both at the end of the file and on an error; ferror tells them
    // apart. It and errno are taken before fclose, which may change errno and would close the
    // stream being asked about.
    const bool failed = std::ferror(file) != 0;
    const int code = errno;
    std::fclose(file);
    if (!failed) return true;
    error = "cannot read " + path + ": " + std::strerror(code);
    return false;
}

// Calls take(line, number) for each line of text.
template <typename Take>
bool EachLine(std::string_view text, bool nulls, const Take& take) {
    // Blank and skipped lines are counted too, so the number in a message matches what an editor
    // shows: "a\n\nb" gives a as 1, an empty line as 2 and b as 3.
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(nulls ? '\0' : '\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // One past the separator, or past the end of the text when there was none; a final
        // separator therefore starts no extra empty line.
        start = end + 1;
        ++number;
        if (!nulls && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The first refusal ends the walk, so the error the callback wrote stays the one reported.
        if (!take(line, number)) return false;
    }
    return true;
}

#ifdef _WIN32
constexpr const char* kSeparators = "/\\";
#else
// A backslash is a part of a host name (one the layer then refuses).
constexpr const char* kSeparators = "/";
#endif

}  // namespace

bool AddPatternLines(PathFilter& filter, bool include, std::string_view text, bool nulls,
                     const std::string& shownAs, std::string& error) {
    // Rules go into the filter as they are read, in the order of the lines. When a line is
    // refused, the rules before it are already in the filter.
    return EachLine(text, nulls, [&](std::string_view rule, std::size_t number) {
        // Only the very first character makes a comment. Nothing is trimmed, so a line that begins
        // with a space goes to the filter with it.
        if (rule.empty() || rule.front() == ';' || rule.front() == '#') return true;
        std::string why;
        if (filter.Add(include, rule, why)) return true;
        error = shownAs + " line " + std::to_string(number) + ": " + why;
        return false;
    });
}

bool ReadListedPaths(std::string_view text, bool nulls, const std::string& shownAs,
                     std::vector<ListedPath>& paths, std::string& error) {
    return EachLine(text, nulls, [&](std::string_view line, std::size_t number) {
        ListedPath path{number, std::string(line), {}};
        const std::string where = shownAs + " line " + std::to_string(number) + ": " + path.text;
        // A leading separator would be lost below, where empty names are skipped, and "/etc" would
        // pass as "etc" under the source. It has to be refused before the split.
        if (!line.empty() &&
            std::string_view(kSeparators).find(line.front()) != std::string::npos) {
            error = where + " is not below the source folder";
            return false;
        }
        // Splits at each separator and keeps the real names: "a//./b/" gives a and b. An empty
        // line runs the loop once, finds an empty name and adds nothing.
        for (std::size_t start = 0; start <= line.size();) {
            std::size_t end = line.find_first_of(kSeparators, start);
            if (end == std::string_view::npos) end = line.size();
            const std::string_view name = line.substr(start, end - start);
            start = end + 1;
            if (name.empty() || name == ".") continue;
            if (name == "..") {
                error = where + " is not below the source folder";
                return false;
            }
            path.names.emplace_back(name);
        }
        // The text is already copied into the message prefix above, so the path can be moved away
        // here.
        if (!path.names.empty()) paths.push_back(std::move(path));
        return true;
    });
}

bool CheckListedPaths(FileSystem& fs, const std::string& sourceFolder,
                      const std::vector<ListedPath>& paths, const std::string& shownAs,
                      std::string& error) {
    for (const ListedPath& path : paths) {
        const std::string where = shownAs + " line " + std::to_string(path.line) + ": " + path.text;
        // The chain of open folders, the source first. For a/b/c it grows to source, a, b, and c
        // is then looked up in b; all stay open until the path is decided.
        std::vector<FileSystem::FolderHandle> held{fs.OpenFolder(sourceFolder, false)};
        std::uint32_t code = 0;
        for (std::size_t at = 0; code == 0 && at < path.names.size(); ++at) {
            // A folder that failed to open in the turn before is noticed here, before another call
            // on the file system could replace its error code.
            if (held.back() == FileSystem::kInvalidFolderHandle) {
                code = fs.GetLastError();
                break;
            }
            FileIdentity identity;
            if (at + 1 == path.names.size()) {
                // The entry itself may be a link: it is placed as itself.
                if (!fs.GetEntryIdentity(held.back(), path.names[at], identity))
                    code = fs.GetLastError();
                break;
            }
            held.push_back(fs.OpenSubfolder(held.back(), path.names[at], false));
        }
        // A path without names skips the loop, so a source folder that did not open is caught
        // here.
        if (code == 0 && held.back() == FileSystem::kInvalidFolderHandle) code = fs.GetLastError();
        // The handles are closed only after the error code is saved, since closing may set another
        // one.
        for (const FileSystem::FolderHandle folder : held)
            if (folder != FileSystem::kInvalidFolderHandle) fs.CloseFolder(folder);
        if (code == 0) continue;
        error = where + (code == kErrorCantResolveFilename ? " passes through a link"
                         : code == kErrorFileNotFound || code == kErrorPathNotFound ||
                                 code == kErrorDirectory
                             ? " does not exist in the source folder"
                             : " cannot be read in the source folder");
        return false;
    }
    return true;
}

bool ReadChoices(const CommandLine& line, PathFilter& filter, std::vector<ListedPath>& listed,
                 std::string& error) {
    // Command-line rules and file rules enter the one filter in the order they were given, which
    // matters because the first rule that matches decides.
    for (const FilterArgument& argument : line.filters) {
        if (!argument.fromFile) {
            // Checked as the line was read.
            filter.Add(argument.include, argument.value, error);
            continue;
        }
        std::string text;
        if (!ReadWhole(argument.value, text, error)) return false;
        const std::string shownAs = argument.value == "-" ? "standard input" : argument.value;
        if (!AddPatternLines(filter, argument.include, text, line.nullSeparated, shownAs, error))
            return false;
    }
    // Without a list the vector is left as the caller passed it.
    if (line.filesFrom.empty()) return true;
    std::string text;
    if (!ReadWhole(line.filesFrom, text, error)) return false;
    return ReadListedPaths(text, line.nullSeparated,
                           line.filesFrom == "-" ? "standard input" : line.filesFrom, listed,
                           error);
}

}  // namespace tessaline::cli
