// Which entries of a tree a run takes: include and exclude rules in the manner of rsync's
// common forms, decided on names alone, so that every job and every platform leaves out the same.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tessaline {

// A pattern read once, matched many times.
class NamePattern {
  public:
    // "*" any run of characters but "/", "**" any run at all, "?" one character but "/",
    // "[...]" one character of a set but "/" ("!" or "^" first for the others, "a-z" a range,
    // "[:alpha:]" and the like a class, "]" first as itself; without its "]" the "[" is itself),
    // "\" the next character as itself. A pattern without "*", "?" or "[" is the text it
    // stands for, backslashes too.
    explicit NamePattern(std::string_view pattern);
    // Whether it matches the whole of text, or with fromAnyFolder the end of it after any "/"
    // as well. Time in proportion to the pattern's length times the text's, whatever their
    // stars, and however deep the text's path.
    bool Matches(std::string_view text, bool fromAnyFolder = false) const;

  private:
    enum class Kind : std::uint8_t { kChar, kOne, kSet, kStar, kStarStar };
    struct Token {
        Kind kind;
        unsigned char c;    // kChar
        std::uint16_t set;  // kSet: its place in sets_
    };
    bool literal_ = true;
    // "*" and a text with no wildcard and no "/" ("*.gz"), the commonest rule: the text is a
    // name's end.
    bool anyThenText_ = false;
    std::string text_;  // a literal pattern, or the end of one that is anyThenText_
    std::vector<Token> tokens_;
    std::vector<std::bitset<256>> sets_;
};

// Whether pattern matches the whole of text, as NamePattern matches it.
bool MatchesPattern(std::string_view pattern, std::string_view text);

class PathFilter {
  public:
    // One rule as given: "+ " or "- " before it makes it an include or an exclude whatever
    // include says, and "!" alone drops the rules so far. A trailing "/" takes folders only, a
    // leading "/" anchors the pattern at the top; a pattern holding "/" or "**" is matched
    // against the path below the top (ending at the entry, starting at any depth unless
    // anchored; a leading "**/" then stands for no folder too), any other against the name;
    // "dir/***" takes dir and everything in it. False with the sentence in error for an empty
    // pattern.
    bool Add(bool include, std::string_view text, std::string& error);
    // Takes no entry but these paths below the top (names joined with "/") and the folders on
    // their way, the rules still deciding over those; called again, takes these as well.
    void TakeOnly(const std::vector<std::string>& paths);
    bool Empty() const { return rules_.empty() && !listedOnly_; }

    // Whether the entry name in the folder at folderPath below the top ("" for the top itself,
    // else names joined with "/") is left out: the first rule that matches decides; an entry no
    // rule matches is taken.
    bool Excludes(std::string_view folderPath, std::string_view name, bool isFolder) const;

  private:
    struct Rule {
        bool include = false;
        bool folderOnly = false;
        bool anchored = false;
        bool wholePath = false;  // else the name alone
        // The entry itself: the pattern, and unanchored after a leading "**/" the rest of it
        // too, so that the "**/" stands for no folder as well.
        std::vector<NamePattern> self;
        // "dir/***": dir itself as a folder, and these for everything in it.
        std::vector<NamePattern> below;
    };
    static bool Matches(const Rule& rule, std::string_view path, std::string_view name,
                        bool isFolder);

    std::vector<Rule> rules_;
    bool needsPath_ = false;
    bool listedOnly_ = false;
    std::unordered_set<std::string> listed_;  // with every folder on their way
};

}  // namespace tessaline
