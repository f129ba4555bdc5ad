// Whole-character stepping and case-insensitive comparison on multibyte texts.
#include "core/Multibyte.h"

#include "core/MultibyteInternal.h"

namespace tessaline {

namespace {

// Steps, searches, splits and compares texts by whole characters. The walks start at the front of
// the text and advance by CharacterLength, because in a double-byte code page a byte alone does
// not tell whether it is a character or the second half of one. For comparisons ignoring case,
// each character's bytes are packed into one number, first byte highest, and folded by the
// platform's rule; CompareCharacterCodes leaves the whole comparison to the platform.
unsigned CharacterAt(const std::string& text, std::size_t pos, std::size_t length) {
    unsigned value = 0;
    for (std::size_t i = 0; i < length; ++i)
        value = (value << 8) | static_cast<unsigned char>(text[pos + i]);
    return value;
}

}  // namespace

namespace multibyte {

std::size_t Utf8LengthAt(const unsigned char* text, std::size_t remaining) {
    unsigned char lead = text[0];
    std::size_t length = 1;
    // Bytes 0x80 to 0xC1 and 0xF5 upward start no sequence, so they keep the length 1.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    // Stopping at the first byte that does not continue the sequence keeps a following ASCII
    // byte a character of its own.
    std::size_t i = 1;
    while (i < length && i < remaining && (text[i] & 0xC0) == 0x80) ++i;
    // For the bytes E3 81 41 the lead asks for three, but 41 continues nothing: the result is 2,
    // and 41 is stepped to next.
    return i;
}

unsigned FoldAsciiLetter(unsigned character, unsigned length) {
    if (length == 1 && character >= 'A' && character <= 'Z') return character - 'A' + 'a';
    return character;
}

}  // namespace multibyte

std::size_t CharacterLength(const std::string& text, std::size_t pos) {
    return multibyte::LengthAt(reinterpret_cast<const unsigned char*>(text.data()) + pos,
                               text.size() - pos);
}

std::size_t FindCharacters(const std::string& text, const std::string& needle) {
    for (std::size_t i = 0; i < text.size(); i += CharacterLength(text, i)) {
        if (text.compare(i, needle.size(), needle) != 0) continue;
        // Equal bytes are not enough: where 83 5C is one character, the needle 83 matches at its
        // first byte, but end steps to 2 instead of 1 and the match is refused. An empty needle is
        // found at 0, except in an empty text.
        std::size_t end = i;
        while (end < i + needle.size()) end += CharacterLength(text, end);
        if (end == i + needle.size()) return i;
    }
    return std::string::npos;
}

std::size_t LastCharacter(const std::string& text) {
    std::size_t last = std::string::npos;
    for (std::size_t i = 0; i < text.size(); i += CharacterLength(text, i)) last = i;
    return last;
}

bool EndsWithCharacter(const std::string& text, char c) {
    std::size_t last = LastCharacter(text);
    // text[last] is only the first byte of the last character, so the size test makes sure that
    // the character is a single byte.
    return last != std::string::npos && last + 1 == text.size() && text[last] == c;
}

std::vector<std::string> SplitAtCharacter(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = CharacterLength(text, i);
        if (length == 1 && text[i] == separator) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
        i += length;
    }
    // The rest after the last separator is always a piece: "a|" gives "a" and "", and an empty
    // text gives one empty piece.
    pieces.push_back(text.substr(start));
    return pieces;
}

namespace {

// Walks both texts by whole characters; stops at the end of either. Returns the comparison of
// the first differing characters, and the offsets where the walk stopped.
int CompareCharacters(const std::string& a, const std::string& b, std::size_t& i, std::size_t& j) {
    i = 0;
    j = 0;
    while (i < a.size() && j < b.size()) {
        std::size_t la = CharacterLength(a, i);
        std::size_t lb = CharacterLength(b, j);
        // Each text keeps its own offset and length, since characters that fold alike may differ
        // in byte count.
        unsigned ca = multibyte::FoldCharacter(CharacterAt(a, i, la), static_cast<unsigned>(la));
        unsigned cb = multibyte::FoldCharacter(CharacterAt(b, j, lb), static_cast<unsigned>(lb));
        if (ca != cb) return ca < cb ? -1 : 1;
        i += la;
        j += lb;
    }
    return 0;
}

}  // namespace

int CompareIgnoringCase(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    if (int order = CompareCharacters(a, b, i, j); order != 0) return order;
    // All compared characters were equal, so the text with something left sorts later: "AB"
    // against "abc" stops at 2 and 2, and gives -1.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    return CompareIgnoringCase(a, b) == 0;
}

int CompareCharacterCodes(const std::string& a, const std::string& b) {
    const int order = multibyte::CompareCodes(a, b);
    // Only the sign of the platform's result has a meaning, so it is reduced to -1, 0 or 1.
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    std::size_t i = 0;
    std::size_t j = 0;
    if (CompareCharacters(prefix, text, i, j) != 0) return false;
    // The walk also stops without a difference when text runs out first; only a prefix used up to
    // its end is a match. An empty prefix matches every text.
    return i == prefix.size();
}

}  // namespace tessaline
