// The two platform rules behind the multibyte helpers: lead bytes and case folding.
#pragma once

#include <cstddef>

namespace tessaline::multibyte {

// Bytes of the character at text (remaining > 0 bytes there); at least 1, at most remaining.
std::size_t LengthAt(const unsigned char* text, std::size_t remaining);

// The character (up to 4 bytes, big-endian in an unsigned) folded to lower case.
unsigned FoldCharacter(unsigned character, unsigned length);

}  // namespace tessaline::multibyte
