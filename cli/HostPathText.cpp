// Host paths made absolute and resolved on their text.
#include "cli/HostPathText.h"

#include <vector>

namespace tessaline::cli {

// Keeps the names between slashes as a stack, on which ".." takes off the last name, if there is
// one: "../a//b/" typed in "/home/u" becomes "/home/a/b".
std::string AbsoluteHostPath(const std::string& typed, const std::string& workingFolder) {
    const std::string whole =
        !typed.empty() && typed[0] == '/' ? typed : workingFolder + "/" + typed;
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= whole.size()) {
        std::size_t end = whole.find('/', start);
        // The last name has no slash after it: it runs to the end, and start then passes the size,
        // which ends the loop.
        if (end == std::string::npos) end = whole.size();
        const std::string name = whole.substr(start, end - start);
        if (name == "..") {
            if (!names.empty()) names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        start = end + 1;
    }
    if (names.empty()) return "/";
    std::string path;
    for (const std::string& name : names) path += "/" + name;
    return path;
}

}  // namespace tessaline::cli
