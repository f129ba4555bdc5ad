// Names in a plan's JSON come out as strings that a JSON reader gives back unchanged.
#include "cli/PlanReport.h"

#include <gtest/gtest.h>

#include <ostream>

#include "cli/tests/Json.h"

namespace tessaline::cli {
namespace {

struct JsonStringCase {
    std::string text;
    std::string json;
};

void PrintTo(const JsonStringCase& row, std::ostream* os) { *os << row.json; }

class JsonStringTest : public ::testing::TestWithParam<JsonStringCase> {};

TEST_P(JsonStringTest, EscapesWhatJsonRequires) {
    const std::string json = JsonString(GetParam().text);
    EXPECT_EQ(json, GetParam().json);
    testing::Json back;
    ASSERT_TRUE(testing::JsonReader::Read(json, back)) << json;
    EXPECT_EQ(back.text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Names, JsonStringTest,
    ::testing::Values(JsonStringCase{"plain.txt", "\"plain.txt\""}, JsonStringCase{"", "\"\""},
                      JsonStringCase{"say \"hi\"", "\"say \\\"hi\\\"\""},
                      JsonStringCase{"a\\b", "\"a\\\\b\""},
                      JsonStringCase{"line\nbreak\ttab", "\"line\\nbreak\\ttab\""},
                      JsonStringCase{std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001F\\u007F\""},
                      // UTF-8 passes as it is.
                      JsonStringCase{"\xCE\xB1\xCE\xB2/\xE6\x97\xA5.txt",
                                     "\"\xCE\xB1\xCE\xB2/\xE6\x97\xA5.txt\""},
                      // A byte that is no UTF-8 as U+DC80 + byte: each name stays itself.
                      JsonStringCase{"a\xFF", "\"a\\uDCFF\""},
                      JsonStringCase{"a\xFE", "\"a\\uDCFE\""},
                      JsonStringCase{"\xE6\x97z\xC0\xAF", "\"\\uDCE6\\uDC97z\\uDCC0\\uDCAF\""}));

// A graft point escapes what the mastering programs read as its own; a line break cannot be in
// a line.
TEST(GraftPointLineTest, EscapesEqualsAndBackslashesAndRefusesLineBreaks) {
    struct Case {
        const char* onDisc;
        const char* onHost;
        bool taken;
        const char* line;
    };
    const Case cases[] = {
        {"/a/b.txt", "/src/a/b.txt", true, "/a/b.txt=/src/a/b.txt"},
        {"/x=y", "/s/x=y", true, "/x\\=y=/s/x\\=y"},
        {"/back\\slash", "/s/back\\slash", true, "/back\\\\slash=/s/back\\\\slash"},
        {"/line\nbreak", "/s/line\nbreak", false, ""},
        {"/ok", "/s/carriage\rreturn", false, ""},
    };
    for (const Case& c : cases) {
        std::string line;
        EXPECT_EQ(GraftPointLine(c.onDisc, c.onHost, line), c.taken) << c.onDisc;
        if (c.taken) {
            EXPECT_EQ(line, c.line) << c.onDisc;
        }
    }
}

// A plan of one file on one disk says so in the singular.
TEST(PlanTableTest, CountsOneOfAKindInTheSingular) {
    SplitPlan plan;
    plan.capacity = 80 * 1048576;
    plan.fileCount = 1;
    plan.totalBytes = 2048;
    plan.disks.push_back(PlannedDisk{"disk1", 1, 2048, 1, {}, 0});
    plan.keepDiskCount = 1;
    plan.fewestDiskCount = 1;
    plan.foldersDiskCount = 1;
    const auto same = [](const std::string& path) { return path; };
    const std::vector<std::string> lines =
        PlanTable(plan, PlanPaths{"/src", "/dst", same, same, same});
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "1 file, 2048 bytes in blocks of 2048.");
    EXPECT_EQ(lines.back(), "Order keep makes 1 disk, order fewest 1, order folders 1.");
}

}  // namespace
}  // namespace tessaline::cli
