// Any bytes as a typed folder text: the normal form and the validity rule must hold for all.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Multibyte.h"
#include "core/PathRules.h"
#include "fuzz/FuzzCheck.h"

namespace {

using tessaline::CharacterLength;
using tessaline::fuzz::Check;

// Feeds arbitrary bytes to NormalizeFolderPath and IsValidFolderName and aborts on the first
// property that fails. The entry point normalises a copy and walks it by whole characters, because
// a byte that looks like a separator may belong to a longer character. It then compares the copy
// with the typed text, normalises it once more where that must change nothing, and puts both texts
// through the validity check.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Calls visit(offset, length) for each whole character.
template <typename Visit>
void ForEachCharacter(const std::string& text, Visit visit) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = CharacterLength(text, i);
        visit(i, length);
        i += length;
    }
}

bool IsSingle(const std::string& text, std::size_t at, std::size_t length, char c) {
    return length == 1 && text[at] == c;
}

// What a text says apart from its separators and blanks: normalising never adds or loses any.
std::string Content(const std::string& text) {
    std::string content;
    ForEachCharacter(text, [&](std::size_t at, std::size_t length) {
        if (length == 1 && (IsBlank(text[at]) || IsSeparator(text[at]))) return;
        content.append(text, at, length);
    });
    return content;
}

// The text less its trailing blanks ends in a separator: the only way a blank survives at the end.
bool EndsInSeparatorBeforeBlanks(const std::string& text) {
    // For "a \" nothing is trimmed and the backslash gives true; for "a " the blank goes, "a"
    // remains and the answer is false.
    std::size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) --end;
    const std::string kept = text.substr(0, end);
    return tessaline::EndsWithCharacter(kept, '\\') || tessaline::EndsWithCharacter(kept, '/');
}

bool IsDriveRoot(const std::string& text) {
    const char c = text.empty() ? 0 : text[0];
    return text.size() == 3 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) &&
           text[1] == ':' && text[2] == '\\';
}

void CheckValidity(const std::string& text) {
    tessaline::fuzz::CountingOperator op;
    const bool valid = tessaline::IsValidFolderName(op, text);
    // C:\temp passes by its first three bytes, while C:/temp does not: the rule wants a backslash
    // there.
    const bool drivePath = text.size() >= 3 && IsDriveRoot(text.substr(0, 3));
    Check(valid == drivePath, "valid exactly when the text begins with a drive root");
    Check(op.alerts.size() == (valid ? 0u : 1u), "one alert when refused, none when accepted");
    if (!valid) Check(op.alerts[0] == "Invalid folder name: " + text, "the alert names the text");
    Check(op.logs.empty(), "the rule logs nothing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string typed(reinterpret_cast<const char*>(data), size);
    // typed stays untouched, as later checks need the text before normalising.
    std::string text = typed;
    tessaline::NormalizeFolderPath(text);

    bool previousBackslash = false;
    ForEachCharacter(text, [&](std::size_t at, std::size_t length) {
        Check(!IsSingle(text, at, length, '/'), "no slash");
        const bool backslash = IsSingle(text, at, length, '\\');
        Check(!(backslash && previousBackslash), "no two backslashes in a row");
        previousBackslash = backslash;
    });
    Check(text.empty() || !IsBlank(text[0]), "no blank at the start");
    Check(!tessaline::EndsWithCharacter(text, '\\') || IsDriveRoot(text),
          "no trailing backslash but in a drive root");
    const bool endsInBlank = !text.empty() && IsBlank(text.back());
    Check(!endsInBlank || EndsInSeparatorBeforeBlanks(typed),
          "a blank at the end only where a removed trailing separator kept it");
    Check(Content(text) == Content(typed), "nothing but blanks and separators added or removed");

    // "a \" may normalise to "a ", and a second pass would then trim that blank, so such texts are
    // left out.
    if (!endsInBlank) {
        std::string again = text;
        tessaline::NormalizeFolderPath(again);
        Check(again == text, "the normal form is a fixed point");
    }

    CheckValidity(text);
    // The raw text goes through too, since the rule must hold for texts that were never
    // normalised.
    CheckValidity(typed);
    return 0;
}
