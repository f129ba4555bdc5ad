// The shell's text and layout rules, apart from the windows that use them.
#pragma once

#include <string>

namespace tessaline {

// The log pane's text after one more line: CR LF in front of the line, so the log always begins
// with a line break and never ends with one. An absent line (nullptr) counts as empty.
std::string AppendedLogText(const std::string& logText, const char* line);

// The browse dialog's status line for a path: the path itself, or its first 35 whole characters
// and "..." when it is longer.
std::string StatusTextFor(const std::string& path);

// The application title: the executable's file name without its extension.
std::string ApplicationTitle(const std::string& modulePath);

struct IconOrigin {
    int x;
    int y;
};

// Where a minimised window draws its icon: centred, rounding as signed division does (toward
// zero), so a client area smaller than the icon gives a small negative or zero offset.
IconOrigin CentredIconOrigin(int clientWidth, int clientHeight, int iconWidth, int iconHeight);

}  // namespace tessaline
