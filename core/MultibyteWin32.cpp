// The ANSI code page's multibyte rules. Under a legacy code page they are the platform's and its
// run-time library's; under UTF-8 (the program's code page from Windows 10 1903 on) the run-time
// library knows no multibyte characters, so the UTF-8 rules step and the system folds.
#include <mbstring.h>

#include "core/MultibyteInternal.h"
#include "core/WindowsSupport.h"

namespace tessaline::multibyte {

namespace {

// The code page is fixed for the life of the process.
bool CodePageIsUtf8() {
    static const bool utf8 = GetACP() == CP_UTF8;
    return utf8;
}

// A whole UTF-8 sequence folded with the file system's casing rules (LCMapStringW's default,
// unlike its linguistic casing), so that two names NTFS takes for one fold alike. A broken
// sequence, or one whose fold does not fit, stays as it is.
unsigned FoldWithFileSystemCasing(unsigned character, unsigned length) {
    char bytes[4];
    for (unsigned i = 0; i < length; ++i) {
        bytes[i] = static_cast<char>(character >> (8 * (length - 1 - i)));
    }
    wchar_t wide[2];
    const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes,
                                               static_cast<int>(length), wide, 2);
    if (wideLength <= 0) return character;
    wchar_t upper[2];
    const int upperLength =
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, wide, wideLength, upper, 2);
    if (upperLength <= 0) return character;
    char folded[4];
    const int foldedLength =
        WideCharToMultiByte(CP_UTF8, 0, upper, upperLength, folded, 4, nullptr, nullptr);
    if (foldedLength <= 0) return character;
    unsigned value = 0;
    for (int i = 0; i < foldedLength; ++i)
        value = (value << 8) | static_cast<unsigned char>(folded[i]);
    // An upper case in ASCII meets the ASCII fold, so that both spellings fold alike.
    return FoldAsciiLetter(value, static_cast<unsigned>(foldedLength));
}

}  // namespace

std::size_t LengthAt(const unsigned char* text, std::size_t remaining) {
    if (CodePageIsUtf8()) return Utf8LengthAt(text, remaining);
    // A lead byte at the very end, or before the terminator, stands alone.
    return remaining >= 2 && text[1] != 0 && IsDBCSLeadByte(text[0]) ? 2 : 1;
}

unsigned FoldCharacter(unsigned character, unsigned length) {
    if (CodePageIsUtf8()) {
        if (length == 1) return FoldAsciiLetter(character, length);
        return FoldWithFileSystemCasing(character, length);
    }
    if (length > 2) return character;
    return _mbctolower(character);
}

int CompareCodes(const std::string& a, const std::string& b) {
    // UTF-8 has no double-byte units: its bytes compare in the order of the code points.
    if (CodePageIsUtf8()) return a.compare(b);
    return _mbscmp(reinterpret_cast<const unsigned char*>(a.c_str()),
                   reinterpret_cast<const unsigned char*>(b.c_str()));
}

}  // namespace tessaline::multibyte
