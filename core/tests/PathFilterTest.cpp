// Include and exclude rules: the patterns, where each one is matched, and which rule decides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PathFilter.h"

namespace tessaline::testing {
namespace {

TEST(MatchesPattern, TakesRsyncsWildcards) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"Thumbs.db", "Thumbs.db", true},
        {"Thumbs.db", "thumbs.db", false},
        {"Thumbs.db", "Thumbs.db.old", false},
        {"*.gz", "a.gz", true},
        {"*.gz", ".gz", true},
        {"*.gz", "a.gz.txt", false},
        {"*.gz", "doc/a.gz", false},
        {"*", "", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"**", "a/b/c", true},
        {"a/**/c", "a/b/x/c", true},
        {"a/**/c", "a/c", false},
        {"a/**", "a/", true},
        {"a**c", "ab/bc", true},
        {"a*c", "ab/bc", false},
        {"***", "a/b", true},
        {"?", "a", true},
        {"?", "", false},
        {"?", "/", false},
        {"??", "ab", true},
        {"[abc].txt", "b.txt", true},
        {"[abc].txt", "d.txt", false},
        {"[a-c]x", "cx", true},
        {"[!a-c]x", "cx", false},
        {"[^a-c]x", "dx", true},
        {"[!a]", "/", false},
        {"[]]", "]", true},
        {"[!]]", "]", false},
        {"[[:digit:]]*", "7up", true},
        {"[[:upper:]]", "a", false},
        {"[a-]", "-", true},
        {"[", "[", true},
        {"[ab", "[ab", true},
        {"a[", "a[", true},
        {"\\*", "*", true},
        {"\\*", "a", false},
        {"\\?x*", "?xy", true},
        // Without a wildcard a backslash is itself.
        {"a\\b", "a\\b", true},
        {"*\\", "x\\", true},
        {"*.[gG][zZ]", "A.GZ", true},
        {"caf\xC3\xA9*", "caf\xC3\xA9s", true},
        {"*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesPattern(c.pattern, c.text), c.matches)
            << "pattern [" << c.pattern << "] text [" << c.text << "]";
}

struct Rule {
    bool include;
    const char* text;
};

PathFilter FilterOf(const std::vector<Rule>& rules) {
    PathFilter filter;
    std::string error;
    for (const Rule& rule : rules) EXPECT_TRUE(filter.Add(rule.include, rule.text, error));
    return filter;
}

TEST(PathFilter, MatchesWhereRsyncMatches) {
    struct Case {
        std::vector<Rule> rules;
        const char* folder;
        const char* name;
        bool isFolder;
        bool excluded;
    };
    const Case cases[] = {
        // A pattern without a slash: the name, at any depth.
        {{{false, "*.gz"}}, "", "a.gz", false, true},
        {{{false, "*.gz"}}, "x/y", "a.gz", false, true},
        {{{false, "*.gz"}}, "x/y", "a.gz", true, true},
        {{{false, "x"}}, "x", "y", false, false},
        // A trailing slash: folders only.
        {{{false, "doc/"}}, "share", "doc", true, true},
        {{{false, "doc/"}}, "share", "doc", false, false},
        // A leading slash: at the top only.
        {{{false, "/doc"}}, "", "doc", true, true},
        {{{false, "/doc"}}, "share", "doc", true, false},
        {{{false, "/share/doc/"}}, "share", "doc", true, true},
        // A slash inside: the path's end, from any folder on the way.
        {{{false, "share/doc"}}, "usr/share", "doc", true, true},
        {{{false, "share/doc"}}, "usr/myshare", "doc", true, false},
        {{{false, "share/doc"}}, "", "doc", true, false},
        {{{false, "a/*/c"}}, "x/a/b", "c", false, true},
        {{{false, "a/*/c"}}, "a/b/b", "c", false, false},
        {{{false, "/a/**"}}, "a/b/c", "d", false, true},
        {{{false, "/a/**"}}, "", "a", true, false},
        // A leading "**/" stands for no folder too, unless anchored; one inside never does.
        {{{false, "**/c"}}, "", "c", false, true},
        {{{false, "**/c"}}, "a/b", "c", false, true},
        {{{false, "/**/c"}}, "", "c", false, false},
        {{{false, "/**/c"}}, "a", "c", false, true},
        {{{false, "**/locale/**"}}, "locale", "ab", true, true},
        {{{false, "**/locale/**"}}, "", "locale", true, false},
        {{{false, "a/**/c"}}, "a", "c", false, false},
        {{{false, "a/**/c"}}, "x/a", "c", false, false},
        {{{false, "a/**"}}, "x/a", "c", false, true},
        {{{false, "**/cache/***"}}, "", "cache", true, true},
        {{{false, "**/cache/***"}}, "cache", "x", false, true},
        // "**" without a slash is matched against the path.
        {{{false, "a**z"}}, "ab/c", "xz", false, true},
        {{{false, "a**z"}}, "b/c", "xz", false, false},
        // "dir/***": the folder and everything in it.
        {{{false, "cache/***"}}, "", "cache", true, true},
        {{{false, "cache/***"}}, "", "cache", false, false},
        {{{false, "cache/***"}}, "x/cache/y", "z", false, true},
        {{{false, "/cache/***"}}, "x", "cache", true, false},
        // The first rule that matches decides.
        {{{true, "keep.gz"}, {false, "*.gz"}}, "a", "keep.gz", false, false},
        {{{false, "*.gz"}, {true, "keep.gz"}}, "a", "keep.gz", false, true},
        {{{true, "*/"}, {true, "*.c"}, {false, "*"}}, "src", "lib", true, false},
        {{{true, "*/"}, {true, "*.c"}, {false, "*"}}, "src", "main.c", false, false},
        {{{true, "*/"}, {true, "*.c"}, {false, "*"}}, "src", "main.h", false, true},
        // An include alone leaves nothing out.
        {{{true, "*.c"}}, "", "main.h", false, false},
        // Prefixes choose the kind; "!" drops the rules before it.
        {{{false, "+ *.gz"}, {false, "*"}}, "", "a.gz", false, false},
        {{{true, "- *.gz"}}, "", "a.gz", false, true},
        {{{false, "*.gz"}, {false, "!"}}, "", "a.gz", false, false},
        {{{false, "!"}, {false, "*.gz"}}, "", "a.gz", false, true},
        // Case and names beyond ASCII are matched byte for byte.
        {{{false, "*.GZ"}}, "", "a.gz", false, false},
        {{{false, "\xC3\xA9t\xC3\xA9/"}}, "a", "\xC3\xA9t\xC3\xA9", true, true},
    };
    for (const Case& c : cases) {
        const PathFilter filter = FilterOf(c.rules);
        std::string rules;
        for (const Rule& rule : c.rules)
            rules += (rule.include ? " +[" : " -[") + std::string(rule.text) + "]";
        EXPECT_EQ(filter.Excludes(c.folder, c.name, c.isFolder), c.excluded)
            << "rules" << rules << " entry " << c.folder << "/" << c.name
            << (c.isFolder ? " (folder)" : "");
    }
}

// A list takes its paths and the folders on their way, and nothing else; the rules still decide
// over those.
TEST(PathFilter, TakesOnlyTheListedPathsAndTheirFolders) {
    PathFilter filter;
    std::string error;
    filter.TakeOnly({"a/b/c.gz", "a/b/d", "e"});
    ASSERT_TRUE(filter.Add(false, "*.gz", error));
    EXPECT_FALSE(filter.Empty());
    struct Case {
        const char* folder;
        const char* name;
        bool isFolder;
        bool excluded;
    };
    const Case cases[] = {
        {"", "a", true, false},       {"a", "b", true, false}, {"a/b", "d", false, false},
        {"a/b", "c.gz", false, true}, {"", "e", true, false},  {"", "e", false, false},
        {"e", "f", false, true},      {"a", "x", false, true}, {"", "b", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filter.Excludes(c.folder, c.name, c.isFolder), c.excluded)
            << c.folder << "/" << c.name;
    // An empty list takes nothing.
    PathFilter none;
    none.TakeOnly({});
    EXPECT_TRUE(none.Excludes("", "a", true));
}

TEST(PathFilter, RefusesAPatternThatNamesNothing) {
    for (const char* text : {"", "/", "- ", "+ /", "/***"}) {
        PathFilter filter;
        std::string error;
        EXPECT_FALSE(filter.Add(false, text, error)) << "[" << text << "]";
        EXPECT_EQ(error, "the pattern names nothing");
        EXPECT_TRUE(filter.Empty());
    }
}

}  // namespace
}  // namespace tessaline::testing
