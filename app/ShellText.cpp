// The shell's text and layout rules.
#include "app/ShellText.h"

#include "core/Multibyte.h"

namespace tessaline {

std::string AppendedLogText(const std::string& logText, const char* line) {
    std::string text = logText;
    text += "\r\n";
    if (line != nullptr) {
        text += line;
    }
    return text;
}

std::string StatusTextFor(const std::string& path) {
    constexpr std::size_t kShownCharacters = 35;
    // Whole characters, so that the line never ends in part of one.
    std::size_t end = 0;
    for (std::size_t shown = 0; shown < kShownCharacters && end < path.size(); ++shown) {
        end += CharacterLength(path, end);
    }
    if (end == path.size()) {
        return path;
    }
    return path.substr(0, end) + "...";
}

std::string ApplicationTitle(const std::string& modulePath) {
    const std::size_t separator = modulePath.find_last_of("\\/:");
    std::string name =
        separator == std::string::npos ? modulePath : modulePath.substr(separator + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.erase(dot);
    }
    return name;
}

IconOrigin CentredIconOrigin(int clientWidth, int clientHeight, int iconWidth, int iconHeight) {
    return {(clientWidth - iconWidth + 1) / 2, (clientHeight - iconHeight + 1) / 2};
}

}  // namespace tessaline
