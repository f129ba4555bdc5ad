// The rules of --exclude, --include and their files.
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
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (!std::cin.bad()) return true;
        error = "cannot read the patterns on standard input";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    const int code = errno;
    std::fclose(file);
    if (!failed) return true;
    error = "cannot read " + path + ": " + std::strerror(code);
    return false;
}

}  // namespace

bool AddPatternLines(PathFilter& filter, bool include, std::string_view text,
                     const std::string& shownAs, std::string& error) {
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view rule = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!rule.empty() && rule.back() == '\r') rule.remove_suffix(1);
        if (rule.empty() || rule.front() == ';' || rule.front() == '#') continue;
        std::string why;
        if (filter.Add(include, rule, why)) continue;
        error = shownAs + " line " + std::to_string(number) + ": " + why;
        return false;
    }
    return true;
}

bool ReadFilter(const CommandLine& line, PathFilter& filter, std::string& error) {
    for (const FilterArgument& argument : line.filters) {
        if (!argument.fromFile) {
            // Checked as the line was read.
            filter.Add(argument.include, argument.value, error);
            continue;
        }
        std::string text;
        if (!ReadWhole(argument.value, text, error)) return false;
        const std::string shownAs = argument.value == "-" ? "standard input" : argument.value;
        if (!AddPatternLines(filter, argument.include, text, shownAs, error)) return false;
    }
    return true;
}

}  // namespace tessaline::cli
