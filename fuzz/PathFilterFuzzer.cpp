// Any pattern against any text: the match ends, stays in bounds and agrees with a plain
// backtracking reading of the wildcards; any lines of rules are taken or refused whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/PathFilter.h"
#include "fuzz/FuzzCheck.h"

namespace {

using tessaline::fuzz::Check;

// The wildcards but "[...]", tried every way: slow, and plainly right.
bool Backtrack(std::string_view pattern, std::string_view text) {
    if (pattern.empty()) return text.empty();
    if (pattern[0] == '*') {
        const bool crosses = pattern.size() > 1 && pattern[1] == '*';
        std::size_t rest = pattern.find_first_not_of('*');
        const std::string_view after =
            rest == std::string_view::npos ? std::string_view() : pattern.substr(rest);
        for (std::size_t taken = 0; taken <= text.size(); ++taken) {
            if (Backtrack(after, text.substr(taken))) return true;
            if (taken < text.size() && text[taken] == '/' && !crosses) return false;
        }
        return false;
    }
    if (text.empty()) return false;
    if (pattern[0] == '?') return text[0] != '/' && Backtrack(pattern.substr(1), text.substr(1));
    const std::size_t width = pattern[0] == '\\' && pattern.size() > 1 ? 2 : 1;
    return pattern[width - 1] == text[0] && Backtrack(pattern.substr(width), text.substr(1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\n');
    const std::string_view pattern = std::string_view(input).substr(0, split);
    const std::string_view text =
        split == std::string::npos ? std::string_view() : std::string_view(input).substr(split + 1);

    const bool matches = tessaline::MatchesPattern(pattern, text);
    const bool wild = pattern.find_first_of("*?[") != std::string_view::npos;
    if (!wild) Check(matches == (pattern == text), "a pattern without wildcards is its text");
    if (wild && pattern.find('[') == std::string_view::npos && pattern.size() <= 16 &&
        text.size() <= 24)
        Check(matches == Backtrack(pattern, text), "the match agrees with backtracking");
    // From any folder: the whole text, or what follows one of its slashes.
    const tessaline::NamePattern compiled(pattern);
    bool fromSome = compiled.Matches(text);
    for (std::size_t slash = text.find('/'); slash != std::string_view::npos && !fromSome;
         slash = text.find('/', slash + 1))
        fromSome = compiled.Matches(text.substr(slash + 1));
    Check(compiled.Matches(text, true) == fromSome, "from any folder is from one of its slashes");
    // Every character escaped: the text itself, and nothing else.
    std::string escaped;
    for (const char c : text) escaped += {'\\', c};
    if (escaped.find_first_of("*?[") != std::string::npos)
        Check(tessaline::MatchesPattern(escaped, text), "an escaped text matches itself");

    // The text's lines as rules, the pattern as a path: no rule is half taken.
    tessaline::PathFilter filter;
    std::string error;
    std::size_t start = 0;
    for (std::size_t end; start <= text.size(); start = end + 1) {
        end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const bool empty = filter.Empty();
        const bool taken = filter.Add(false, text.substr(start, end - start), error);
        Check(taken || filter.Empty() == empty, "a refused rule leaves the rules as they were");
    }
    const std::size_t slash = pattern.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : pattern.substr(0, slash);
    const std::string_view name =
        slash == std::string_view::npos ? pattern : pattern.substr(slash + 1);
    const bool asFile = filter.Excludes(folder, name, false);
    const bool asFolder = filter.Excludes(folder, name, true);
    if (filter.Empty()) Check(!asFile && !asFolder, "no rule leaves nothing out");
    return 0;
}
