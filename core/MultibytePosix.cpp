// The host's multibyte rules: UTF-8, where every byte of a multibyte character is 0x80 or above.
#include "core/MultibyteInternal.h"

namespace tessaline::multibyte {

std::size_t LengthAt(const unsigned char* text, std::size_t remaining) {
    return Utf8LengthAt(text, remaining);
}

// The host's names are case-sensitive: only the ASCII letters that Win32 folds everywhere fold.
unsigned FoldCharacter(unsigned character, unsigned length) {
    return FoldAsciiLetter(character, length);
}

int CompareCodes(const std::string& a, const std::string& b) {
    // Unsigned bytes, which for UTF-8 is the order of the code points.
    return a.compare(b);
}

}  // namespace tessaline::multibyte
