// Names as the console shows them: in a line, no byte of a name may act on the terminal or start
// a line of its own; in JSON, every name stays apart from every other.
#pragma once

#include <cstddef>
#include <string>

namespace tessaline::cli {

// The length of the UTF-8 sequence that starts at text[at]; 0 when the bytes there are none (a
// stray continuation byte, a sequence cut short, an overlong form, a surrogate, past U+10FFFF).
// code is the character when the length is not 0.
std::size_t Utf8Sequence(const std::string& text, std::size_t at, char32_t& code);

// text with C escapes: \a \b \t \n \v \f \r for those bytes, \\ for a backslash where
// escapeBackslash, and \ooo (three octal digits) for every other control byte (0x01 to 0x1F,
// 0x7F) and, where checkUtf8, for each byte of a control character U+0080 to U+009F and each
// byte that is not part of valid UTF-8.
std::string EscapedText(const std::string& text, bool checkUtf8, bool escapeBackslash);

// EscapedText by this platform's rules: on a POSIX host names are bytes, any of them but the
// slash; on Windows a backslash separates names and no name holds a control character.
std::string ConsoleShown(const std::string& text);

}  // namespace tessaline::cli
