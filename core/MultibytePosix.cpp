// The host's multibyte rules: UTF-8, where every byte of a multibyte character is 0x80 or above.
#include "core/MultibyteInternal.h"

namespace tessaline::multibyte {

std::size_t LengthAt(const unsigned char* text, std::size_t remaining) {
    unsigned char lead = text[0];
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    // A sequence broken off early ends before the first byte that does not continue it, so that
    // a following ASCII byte is still a character of its own.
    std::size_t i = 1;
    while (i < length && i < remaining && (text[i] & 0xC0) == 0x80) ++i;
    return i;
}

unsigned FoldCharacter(unsigned character, unsigned length) {
    // Only ASCII letters fold; other characters compare as they are.
    if (length == 1 && character >= 'A' && character <= 'Z') return character - 'A' + 'a';
    return character;
}

}  // namespace tessaline::multibyte
