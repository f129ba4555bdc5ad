// Whole-character stepping over narrow texts in the system's multibyte code page, so that a byte
// inside a double-byte character is never taken for a separator.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tessaline {

// Bytes of the character that starts at pos (pos < text.size()); at least 1, never past the end.
// The lead-byte rule is the platform's: the ANSI code page's on Win32, UTF-8 elsewhere.
std::size_t CharacterLength(const std::string& text, std::size_t pos);

// Offset of the first whole character of text at which the whole characters of needle follow,
// or npos. A match never starts or ends inside one of text's characters.
std::size_t FindCharacters(const std::string& text, const std::string& needle);

// Offset of the last whole character, or npos for an empty text.
std::size_t LastCharacter(const std::string& text);

// True when the last whole character is c.
bool EndsWithCharacter(const std::string& text, char c);

// The pieces between whole separator characters, empty pieces included ("a||b" gives a, "", b).
std::vector<std::string> SplitAtCharacter(const std::string& text, char separator);

// Compares whole characters ignoring case, as the platform folds them (ASCII letters at least);
// <0, 0 or >0 like strcmp.
int CompareIgnoringCase(const std::string& a, const std::string& b);
bool EqualIgnoringCase(const std::string& a, const std::string& b);

// True when text starts with the whole characters of prefix, ignoring case; a prefix that would
// end inside one of text's characters does not match.
bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix);

// The case-sensitive order of names by character codes, as the platform's run-time compares
// multibyte texts: in a double-byte code page a two-byte character is one unit, so it sorts
// after every single-byte character; elsewhere the order of the unsigned bytes. -1, 0 or 1.
int CompareCharacterCodes(const std::string& a, const std::string& b);

}  // namespace tessaline
