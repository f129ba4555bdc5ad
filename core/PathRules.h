// Folder texts: their one normal form and the rule for a valid one.
#pragma once

#include <string>

#include "core/Operator.h"

namespace tessaline {

// Blanks trimmed, slashes turned into backslashes, runs of backslashes folded, no trailing
// backslash except in a drive root (C:\). Steps over whole multibyte characters. Never fails.
void NormalizeFolderPath(std::string& text);

// True when the text begins with an ASCII letter, a colon and a backslash. Shows nothing.
bool BeginsWithDriveRoot(const std::string& text);

// True when the text begins with an ASCII letter, a colon and a backslash; otherwise shows
// "Invalid folder name: <text>" and returns false.
bool IsValidFolderName(Operator& op, const std::string& text);

// A name as the platform's folder calls make it: its trailing dots and blanks go. (Neither byte
// is ever part of a multibyte character.)
std::string WithoutTrailingDotsAndBlanks(std::string name);

}  // namespace tessaline
