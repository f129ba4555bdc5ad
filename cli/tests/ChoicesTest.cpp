// The lines of rule files and of --files-from lists.
#include "cli/Choices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaline::cli {
namespace {

// These tests feed literal list texts to the two line readers and check the parsed result, or the
// refusal with its exact message and line number. Line ends come in two modes, newlines (a CR
// before one dropped) or nulls.
TEST(AddPatternLines, TakesOneRuleALineAndSkipsWhatIsNone) {
    PathFilter filter;
    std::string error;
    ASSERT_TRUE(AddPatternLines(filter, false,
                                "# caches\r\n*.tmp\r\n\n; kept\n+ keep.tmp\ncache/\nlast", false,
                                "rules", error))
        << error;
    // The first matching rule decides, in the file's order.
    EXPECT_TRUE(filter.Excludes("", "a.tmp", false));
    // The pattern *.tmp stands before + keep.tmp, so it decides and the later exception has no
    // effect.
    EXPECT_TRUE(filter.Excludes("", "keep.tmp", false));
    EXPECT_TRUE(filter.Excludes("x", "cache", true));
    // The last line has no newline after it and must still become a rule.
    EXPECT_TRUE(filter.Excludes("", "last", false));
    EXPECT_FALSE(filter.Excludes("", "# caches", false));
    EXPECT_FALSE(filter.Excludes("", "b.txt", false));

    PathFilter nulls;
    // The length 10 is needed because the text holds nulls; it counts nine characters and the
    // literal's own closing null, which ends d.
    ASSERT_TRUE(AddPatternLines(nulls, false, std::string("a b\r\0#c\0d", 10), true, "-", error));
    // Ended by nulls, a line keeps its CR; a comment is one still.
    EXPECT_TRUE(nulls.Excludes("", "a b\r", false));
    EXPECT_FALSE(nulls.Excludes("", "#c", false));
    EXPECT_TRUE(nulls.Excludes("", "d", false));

    PathFilter refused;
    EXPECT_FALSE(AddPatternLines(refused, true, "a\n\n/\n", false, "rules", error));
    EXPECT_EQ(error, "rules line 3: the pattern names nothing");
}

TEST(ReadListedPaths, TakesPathsBelowTheSourceAndRefusesOthers) {
    struct Case {
        std::string text;
        bool nulls;
        std::vector<std::vector<std::string>> names;
        std::string error;
    };
    // A line of only . yields no entry, #x is a path rather than a comment, and two dots are
    // refused only as a whole name, so a..b and ..c pass.
    const Case cases[] = {
        {"a/b/c\n./d\r\n\ne//f/\n.\n#x\n", false, {{"a", "b", "c"}, {"d"}, {"e", "f"}, {"#x"}}, ""},
        {std::string("a b\n\0c\0", 7), true, {{"a b\n"}, {"c"}}, ""},
        {"a\n/etc/passwd\n", false, {}, "list line 2: /etc/passwd is not below the source folder"},
        {"a/../../b", false, {}, "list line 1: a/../../b is not below the source folder"},
        {"..", false, {}, "list line 1: .. is not below the source folder"},
        {"a..b/..c", false, {{"a..b", "..c"}}, ""},
    };
    for (const Case& c : cases) {
        std::vector<ListedPath> paths;
        std::string error;
        EXPECT_EQ(ReadListedPaths(c.text, c.nulls, "list", paths, error), c.error.empty())
            << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // After a refusal the test leaves the contents of paths open.
        if (!c.error.empty()) continue;
        std::vector<std::vector<std::string>> names;
        for (const ListedPath& path : paths) names.push_back(path.names);
        EXPECT_EQ(names, c.names) << c.text;
    }
}

}  // namespace
}  // namespace tessaline::cli
