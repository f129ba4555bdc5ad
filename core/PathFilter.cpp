// Include and exclude rules on the paths below a walk's top.
#include "core/PathFilter.h"

#include <array>
#include <cctype>
#include <cstddef>

namespace tessaline {

namespace {

// Compiles rule texts into patterns and decides with them, entry by entry, what a walk leaves out.
// PathFilter::Add strips a rule's markers and builds its NamePatterns; each is held as plain text,
// as a star before plain text, or as a token list, and NamePattern::Matches branches on that same
// form. Excludes joins folder and name only when a rule or the TakeOnly list needs the path, asks
// the list first and then the rules in the order they were added. Matching changes no state, so an
// answer reflects just the rules and lists given before it.
bool HasWildcard(std::string_view pattern) {
    return pattern.find_first_of("*?[") != std::string_view::npos;
}

// The class named by "[:name:]", in the C locale's terms; false for a name it does not know.
bool AddClass(std::string_view name, std::bitset<256>& set) {
    int (*test)(int) = nullptr;
    if (name == "alnum") test = [](int c) { return std::isalnum(c); };
    if (name == "alpha") test = [](int c) { return std::isalpha(c); };
    if (name == "blank") test = [](int c) { return c == ' ' || c == '\t' ? 1 : 0; };
    if (name == "cntrl") test = [](int c) { return std::iscntrl(c); };
    if (name == "digit") test = [](int c) { return std::isdigit(c); };
    if (name == "graph") test = [](int c) { return std::isgraph(c); };
    if (name == "lower") test = [](int c) { return std::islower(c); };
    if (name == "print") test = [](int c) { return std::isprint(c); };
    if (name == "punct") test = [](int c) { return std::ispunct(c); };
    if (name == "space") test = [](int c) { return std::isspace(c); };
    if (name == "upper") test = [](int c) { return std::isupper(c); };
    if (name == "xdigit") test = [](int c) { return std::isxdigit(c); };
    if (test == nullptr) return false;
    // Only the ASCII codes are tried, so a class never adds a byte of 0x80 or above.
    for (int c = 0; c < 128; ++c)
        if (test(c) != 0) set.set(static_cast<std::size_t>(c));
    return true;
}

// The set of "[...]" from just past its "[": true with end just past its "]", false where it
// has none.
bool ReadSet(std::string_view pattern, std::size_t start, std::bitset<256>& set, std::size_t& end) {
    std::size_t at = start;
    bool negated = false;
    if (at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^')) {
        negated = true;
        ++at;
    }
    // A "]" in first place, also after "!" or "^", is a member: "[]a]" holds "]" and "a".
    bool first = true;
    for (; at < pattern.size(); first = false) {
        unsigned char c = static_cast<unsigned char>(pattern[at]);
        if (c == ']' && !first) {
            // The flip comes before the reset: "[!a]" would otherwise gain "/" and match across
            // folders.
            if (negated) set.flip();
            set.reset('/');
            end = at + 1;
            return true;
        }
        if (c == '[' && at + 1 < pattern.size() && pattern[at + 1] == ':') {
            // With an unknown class name the "[" falls through as a plain member, so "[[:foo:]]"
            // is a set of "[", ":", "f" and "o", followed by a literal "]".
            const std::size_t close = pattern.find(":]", at + 2);
            if (close != std::string_view::npos &&
                AddClass(pattern.substr(at + 2, close - at - 2), set)) {
                at = close + 2;
                continue;
            }
        }
        if (c == '\\' && at + 1 < pattern.size()) c = static_cast<unsigned char>(pattern[++at]);
        ++at;
        unsigned char high = c;
        // A "-" just before the closing "]" opens no range: "[a-]" holds "a" and "-".
        if (at + 1 < pattern.size() && pattern[at] == '-' && pattern[at + 1] != ']') {
            ++at;
            if (pattern[at] == '\\' && at + 1 < pattern.size()) ++at;
            high = static_cast<unsigned char>(pattern[at++]);
        }
        // The counter is wider than a byte, so a range up to 0xFF ends. A backward range such as
        // "z-a" adds nothing.
        for (unsigned v = c; v <= high; ++v) set.set(v);
    }
    return false;
}

}  // namespace

NamePattern::NamePattern(std::string_view pattern) {
    if (!HasWildcard(pattern)) {
        text_ = pattern;
        return;
    }
    literal_ = false;
    // A backslash in the rest sends the pattern to the token list, which resolves escapes; text_
    // here is compared as it stands. A lone "*" goes there too.
    if (pattern.size() > 1 && pattern[0] == '*' &&
        pattern.find_first_of("*?[\\/", 1) == std::string_view::npos) {
        anyThenText_ = true;
        text_ = pattern.substr(1);
        return;
    }
    for (std::size_t at = 0; at < pattern.size();) {
        const unsigned char c = static_cast<unsigned char>(pattern[at]);
        if (c == '*') {
            std::size_t run = pattern.find_first_not_of('*', at);
            if (run == std::string_view::npos) run = pattern.size();
            // A run of stars becomes one token: "*" is kStar, and two or more are kStarStar.
            tokens_.push_back({run - at > 1 ? Kind::kStarStar : Kind::kStar, 0, 0});
            at = run;
        } else if (c == '?') {
            tokens_.push_back({Kind::kOne, 0, 0});
            // ReadSet writes at only on success. Without a closing "]" at still points to the "[",
            // which the last branch stores as an ordinary character.
            ++at;
        } else if (std::bitset<256> set; c == '[' && ReadSet(pattern, at + 1, set, at)) {
            tokens_.push_back({Kind::kSet, 0, static_cast<std::uint16_t>(sets_.size())});
            sets_.push_back(set);
        } else {
            // A backslash that ends the pattern has nothing to escape and stands for itself.
            const bool escaped = c == '\\' && at + 1 < pattern.size();
            tokens_.push_back(
                {Kind::kChar, static_cast<unsigned char>(pattern[escaped ? at + 1 : at]), 0});
            at += escaped ? 2 : 1;
        }
    }
}

bool NamePattern::Matches(std::string_view text, bool fromAnyFolder) const {
    if (anyThenText_) {
        // The star takes the rest of the last name, never a "/": the name must end in the text.
        const std::size_t slash = text.rfind('/');
        if (slash != std::string_view::npos && !fromAnyFolder) return false;
        const std::string_view name =
            slash == std::string_view::npos ? text : text.substr(slash + 1);
        return name.size() >= text_.size() && name.substr(name.size() - text_.size()) == text_;
    }
    if (literal_) {
        if (text == text_) return true;
        // The text must be strictly longer, so that a byte exists before the tail. "b/c" matches
        // "a/b/c", but not "ab/c", where that byte is "a".
        return fromAnyFolder && text.size() > text_.size() &&
               text.substr(text.size() - text_.size()) == text_ &&
               text[text.size() - text_.size() - 1] == '/';
    }
    // The tokens the text so far may have brought the match to, as a set of places: each
    // character moves every place on at once, so that no star is ever tried twice.
    const std::size_t count = tokens_.size() + 1;
    // Place i means that the first i tokens are matched. Up to 63 tokens fit these arrays; longer
    // patterns take the vectors.
    std::array<unsigned char, 64> fixedNow{};
    std::array<unsigned char, 64> fixedNext{};
    std::vector<unsigned char> grownNow;
    std::vector<unsigned char> grownNext;
    unsigned char* now = fixedNow.data();
    unsigned char* next = fixedNext.data();
    if (count > fixedNow.size()) {
        grownNow.assign(count, 0);
        grownNext.assign(count, 0);
        now = grownNow.data();
        next = grownNext.data();
    }
    // A star may match nothing: a place before one is also the place after it.
    auto close = [this, count](unsigned char* places) {
        for (std::size_t at = 0; at + 1 < count; ++at)
            if (places[at] != 0 &&
                (tokens_[at].kind == Kind::kStar || tokens_[at].kind == Kind::kStarStar))
                places[at + 1] = 1;
    };
    now[0] = 1;
    close(now);
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        bool any = false;
        // After the swap, next still holds the places from two steps back, so it is cleared first.
        for (std::size_t at = 0; at < count; ++at) next[at] = 0;
        // For "a*b" and "axb": "a" leads from place 0 to 1, and close adds 2; "x" keeps 1 through
        // the star, and close adds 2 again; "b" moves 2 to 3, the last place, so the text matches.
        for (std::size_t at = 0; at + 1 < count; ++at) {
            if (now[at] == 0) continue;
            const Token& token = tokens_[at];
            switch (token.kind) {
                case Kind::kChar:
                    if (c == token.c) next[at + 1] = 1;
                    break;
                case Kind::kOne:
                    if (c != '/') next[at + 1] = 1;
                    break;
                case Kind::kSet:
                    if (sets_[token.set].test(c)) next[at + 1] = 1;
                    break;
                case Kind::kStar:
                    if (c != '/') next[at] = 1;
                    break;
                case Kind::kStarStar:
                    next[at] = 1;
                    break;
            }
        }
        // Past a "/", the pattern may begin again.
        if (fromAnyFolder && c == '/') next[0] = 1;
        // Closing follows the restart at place 0, so that a star at the pattern's start is open
        // there too.
        close(next);
        for (std::size_t at = 0; at < count; ++at) any = any || next[at] != 0;
        // With no place left nothing can match, unless a later "/" may restart the pattern.
        if (!any && !fromAnyFolder) return false;
        std::swap(now, next);
    }
    return now[count - 1] != 0;
}

bool MatchesPattern(std::string_view pattern, std::string_view text) {
    return NamePattern(pattern).Matches(text);
}

bool PathFilter::Add(bool include, std::string_view text, std::string& error) {
    if (text == "!") {
        // The TakeOnly list is not a rule and stays in force.
        rules_.clear();
        needsPath_ = false;
        return true;
    }
    // The space is required: "-x" is a pattern, not an exclude of "x".
    if (text.size() >= 2 && (text[0] == '+' || text[0] == '-') && text[1] == ' ') {
        include = text[0] == '+';
        text.remove_prefix(2);
    }
    Rule rule{include, false, false, false, {}, {}};
    bool andBelow = false;
    if (text.size() >= 4 && text.substr(text.size() - 4) == "/***") {
        andBelow = true;
        text.remove_suffix(4);
    } else if (!text.empty() && text.back() == '/') {
        rule.folderOnly = true;
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '/') {
        rule.anchored = true;
        text.remove_prefix(1);
    }
    if (text.empty()) {
        error = "the pattern names nothing";
        return false;
    }
    // Decided after the tail is gone: "dir/" has no "/" left and is matched by name at any depth.
    rule.wholePath = rule.anchored || andBelow || text.find('/') != std::string_view::npos ||
                     text.find("**") != std::string_view::npos;
    std::vector<std::string_view> forms{text};
    if (!rule.anchored && text.size() > 3 && text.substr(0, 3) == "**/")
        forms.push_back(text.substr(3));
    for (const std::string_view form : forms) {
        rule.self.emplace_back(form);
        if (!andBelow) continue;
        // The pattern "dir/**" is made from the text as given: an escape in it stays one.
        std::string below(form);
        below += "/**";
        rule.below.emplace_back(below);
    }
    // Restricts self alone, so a file named "dir" is not matched; the below patterns still take
    // files inside it.
    if (andBelow) rule.folderOnly = true;
    needsPath_ = needsPath_ || rule.wholePath;
    rules_.push_back(std::move(rule));
    return true;
}

bool PathFilter::Matches(const Rule& rule, std::string_view path, std::string_view name,
                         bool isFolder) {
    // Unanchored, a pattern on the path may begin at any folder on the way.
    const bool fromAnyFolder = rule.wholePath && !rule.anchored;
    const std::string_view text = rule.wholePath ? path : name;
    if (isFolder || !rule.folderOnly)
        for (const NamePattern& pattern : rule.self)
            if (pattern.Matches(text, fromAnyFolder)) return true;
    for (const NamePattern& pattern : rule.below)
        if (pattern.Matches(text, fromAnyFolder)) return true;
    return false;
}

void PathFilter::TakeOnly(const std::vector<std::string>& paths) {
    // Set even for an empty list, after which Excludes leaves out every entry.
    listedOnly_ = true;
    // "a/b/c" adds itself, "a/b" and "a". A path already present had its folders added with it, so
    // the climb stops there.
    for (const std::string& path : paths)
        for (std::size_t end = path.size(); end != std::string::npos && end > 0;
             end = path.rfind('/', end - 1))
            if (!listed_.insert(path.substr(0, end)).second) break;
}

bool PathFilter::Excludes(std::string_view folderPath, std::string_view name, bool isFolder) const {
    std::string path;
    // The path stays empty unless needed; Add sets needsPath_ for every rule that reads it.
    if (needsPath_ || listedOnly_) {
        path.reserve(folderPath.size() + name.size() + 1);
        path += folderPath;
        if (!folderPath.empty()) path += '/';
        path += name;
    }
    // An include rule cannot bring back an unlisted entry.
    if (listedOnly_ && listed_.count(path) == 0) return true;
    // With include "*.h" before exclude "*", "a.h" is taken and "a.c" left out; in the other order
    // both are left out.
    for (const Rule& rule : rules_)
        if (Matches(rule, path, name, isFolder)) return !rule.include;
    return false;
}

}  // namespace tessaline
