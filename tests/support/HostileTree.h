// Pieces shared by the tests that run the jobs on trees made to break them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tessaline::testing {

// base extended by folders of at most 200 characters to a path exactly length characters long
// (length > base.size() + 1).
inline std::string PathOfLength(const std::string& base, std::size_t length) {
    std::string path = base;
    while (path.size() + 1 < length) {
        const std::size_t remaining = length - path.size();
        std::size_t component = remaining - 1;
        // The last component keeps at least one character.
        if (component > 200) component = remaining - 201 >= 2 ? 200 : 100;
        path += "\\" + std::string(component, 'p');
    }
    return path;
}

// Each level of a chain of folders named name below base, the deepest last.
inline std::vector<std::string> ChainLevels(const std::string& base, const std::string& name,
                                            int depth) {
    std::vector<std::string> levels;
    std::string path = base;
    for (int level = 0; level < depth; ++level) levels.push_back(path += "\\" + name);
    return levels;
}

// The first of the paths longer than limit, or empty when none is.
inline std::string FirstLongerThan(const std::vector<std::string>& paths, std::size_t limit) {
    for (const std::string& path : paths)
        if (path.size() > limit) return path;
    return {};
}

// Names beyond ASCII, in UTF-8: one that the Western code page spells, two that it cannot, and
// one that it folds onto a plain ASCII name ("lx").
struct ForeignName {
    const char* utf8;
    const char* label;
};
inline const ForeignName kForeignNames[] = {
    {"Gr\xC3\xBC\xC3\x9F"
     "e",
     "German"},
    {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "Japanese"},
    {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", "Greek"},
};
inline constexpr char kFoldedName[] = "\xC5\x82x";  // l with stroke, then x
inline constexpr char kFoldedOnto[] = "lx";

}  // namespace tessaline::testing
