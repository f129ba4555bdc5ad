// The ANSI code page's multibyte rules, as the platform and its run-time library give them.
#include <mbstring.h>

#include "core/MultibyteInternal.h"
#include "core/WindowsSupport.h"

namespace tessaline::multibyte {

std::size_t LengthAt(const unsigned char* text, std::size_t remaining) {
    // A lead byte at the very end, or before the terminator, stands alone.
    return remaining >= 2 && text[1] != 0 && IsDBCSLeadByte(text[0]) ? 2 : 1;
}

unsigned FoldCharacter(unsigned character, unsigned length) {
    if (length > 2) return character;
    return _mbctolower(character);
}

}  // namespace tessaline::multibyte
