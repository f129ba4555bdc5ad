// The normal form of folder texts and the rule for a valid one.
#include "core/PathRules.h"

#include "core/Multibyte.h"

namespace tessaline {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool BeginsWithDriveRoot(const std::string& text) {
    return text.size() >= 3 && IsAsciiLetter(text[0]) && text[1] == ':' && text[2] == '\\';
}

namespace {

bool IsDriveRoot(const std::string& text) { return text.size() == 3 && BeginsWithDriveRoot(text); }

}  // namespace

void NormalizeFolderPath(std::string& text) {
    std::size_t begin = 0;
    while (begin < text.size() && IsBlank(text[begin])) ++begin;

    // Slashes become backslashes and runs of backslashes fold into one, character by character;
    // trailing blanks are dropped as they are met. A blank is never part of a multibyte
    // character.
    std::string out;
    out.reserve(text.size() - begin + 1);
    std::size_t kept = 0;  // out's length up to its last character that is not a blank
    bool afterBackslash = false;
    for (std::size_t i = begin; i < text.size();) {
        std::size_t length = CharacterLength(text, i);
        if (length == 1) {
            char c = text[i] == '/' ? '\\' : text[i];
            if (!(c == '\\' && afterBackslash)) out.push_back(c);
            afterBackslash = c == '\\';
            if (!IsBlank(c)) kept = out.size();
        } else {
            out.append(text, i, length);
            afterBackslash = false;
            kept = out.size();
        }
        i += length;
    }
    out.resize(kept);

    // The one trailing backslash goes unless the text is a drive root. A text that ends in a
    // colon (a bare drive, C:) keeps it, so that the alert that refuses it shows what was typed.
    if (!IsDriveRoot(out) && EndsWithCharacter(out, '\\')) out.pop_back();
    text.swap(out);
}

bool IsValidFolderName(Operator& op, const std::string& text) {
    if (BeginsWithDriveRoot(text)) return true;
    op.ShowAlert("Invalid folder name: " + op.ShownPath(text));
    return false;
}

std::string WithoutTrailingDotsAndBlanks(std::string name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    return name;
}

}  // namespace tessaline
