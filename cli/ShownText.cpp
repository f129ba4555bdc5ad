// Names escaped for the console's lines.
#include "cli/ShownText.h"

#include <cstdio>

namespace tessaline::cli {

namespace {

// Turns a name into text for a console line by escaping control bytes and, where asked,
// backslashes and malformed UTF-8. EscapedText goes through the bytes once from left to right; a
// step takes one byte or one whole character and moves the index past it. For a byte from 0x80 up
// that must be checked it asks Utf8Sequence for the character's length, and a length of 0 sends
// that one byte to AppendOctal. ConsoleShown chooses the two switches by platform.
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

void AppendOctal(std::string& out, unsigned char byte) {
    // The longest text is a backslash, three digits and the closing null, five of the eight bytes:
    // 0xFF gives \377.
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned>(byte));
    out += escape;
}

char LetterEscape(char c) {
    switch (c) {
        case '\a':
            return 'a';
        case '\b':
            return 'b';
        case '\t':
            return 't';
        case '\n':
            return 'n';
        case '\v':
            return 'v';
        case '\f':
            return 'f';
        case '\r':
            return 'r';
        default:
            return 0;
    }
}

}  // namespace

// at must be below text.size(), since the byte there is read before anything is compared. On a
// result of 0, code may be untouched or hold a half-decoded value.
std::size_t Utf8Sequence(const std::string& text, std::size_t at, char32_t& code) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        least = 0x80;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        least = 0x800;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        least = 0x10000;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[at + i]);
        if (!IsContinuation(byte)) return 0;
        code = (code << 6) | (byte & 0x3F);
    }
    // Without the lower bound C0 AF would pass as 0x2F, a slash spelled in two bytes; two bytes
    // must carry at least 0x80.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

std::string EscapedText(const std::string& text, bool checkUtf8, bool escapeBackslash) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\\' && escapeBackslash) {
            out += "\\\\";
            ++at;
            continue;
        }
        if (byte < 0x20 || byte == 0x7F) {
            const char letter = LetterEscape(c);
            if (letter != 0) {
                out += '\\';
                out += letter;
            } else {
                AppendOctal(out, byte);
            }
            ++at;
            continue;
        }
        if (byte < 0x80 || !checkUtf8) {
            out += c;
            ++at;
            continue;
        }
        char32_t code = 0;
        const std::size_t length = Utf8Sequence(text, at, code);
        if (length == 0) {
            // One byte is given up, not the length its lead promised, so a valid character right
            // after it is still found. E6 97 at the end of a name becomes \346\227 in two steps.
            AppendOctal(out, byte);
            ++at;
        } else if (code <= 0x9F) {
            // C1 controls: some terminals take U+009B as the start of a control sequence.
            for (std::size_t i = 0; i < length; ++i)
                AppendOctal(out, static_cast<unsigned char>(text[at + i]));
            at += length;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}

std::string ConsoleShown(const std::string& text) {
#ifdef _WIN32
    return EscapedText(text, false, false);
#else
    return EscapedText(text, true, true);
#endif
}

}  // namespace tessaline::cli
