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
    // By whole characters: in a double-byte code page the second byte of a character in the
    // name can be a backslash.
    std::size_t nameStart = 0;
    std::size_t dot = std::string::npos;
    for (std::size_t pos = 0; pos < modulePath.size();) {
        const std::size_t length = CharacterLength(modulePath, pos);
        if (length == 1) {
            const char c = modulePath[pos];
            if (c == '\\' || c == '/' || c == ':') {
                nameStart = pos + 1;
                dot = std::string::npos;
            } else if (c == '.') {
                dot = pos;
            }
        }
        pos += length;
    }
    return modulePath.substr(nameStart,
                             dot == std::string::npos ? std::string::npos : dot - nameStart);
}

IconOrigin CentredIconOrigin(int clientWidth, int clientHeight, int iconWidth, int iconHeight) {
    return {(clientWidth - iconWidth + 1) / 2, (clientHeight - iconHeight + 1) / 2};
}

}  // namespace tessaline
