// The two platform rules behind the multibyte helpers: lead bytes and case folding.
#pragma once

#include <cstddef>
#include <string>

namespace tessaline::multibyte {

// Bytes of the character at text (remaining > 0 bytes there); at least 1, at most remaining.
std::size_t LengthAt(const unsigned char* text, std::size_t remaining);

// The character (up to 4 bytes, big-endian in an unsigned) folded for a comparison that ignores
// case: two characters that the platform takes for one fold to the same value.
unsigned FoldCharacter(unsigned character, unsigned length);

// The run-time's case-sensitive multibyte comparison; <0, 0 or >0 like strcmp.
int CompareCodes(const std::string& a, const std::string& b);

// The UTF-8 rules, which every platform uses where its code page is UTF-8.

// Bytes of the UTF-8 sequence at text; a sequence broken off early ends before the first byte
// that does not continue it, and a byte that starts none stands alone.
std::size_t Utf8LengthAt(const unsigned char* text, std::size_t remaining);

// ASCII letters folded to lower case; every other character as it is.
unsigned FoldAsciiLetter(unsigned character, unsigned length);

}  // namespace tessaline::multibyte
