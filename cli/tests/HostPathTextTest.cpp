// Host paths made absolute and resolved on their text alone.
#include "cli/HostPathText.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tessaline::cli {
namespace {

// A typed path, the folder it is relative to, and the one text expected from both. The cases are
// compared as strings, so the folders named need not exist on the host.
struct HostPathCase {
    std::string typed;
    std::string workingFolder;
    std::string absolute;
};

void PrintTo(const HostPathCase& row, std::ostream* os) {
    *os << "[" << row.typed << "] in " << row.workingFolder;
}

class AbsoluteHostPathTest : public ::testing::TestWithParam<HostPathCase> {};

TEST_P(AbsoluteHostPathTest, ResolvesTheText) {
    EXPECT_EQ(AbsoluteHostPath(GetParam().typed, GetParam().workingFolder), GetParam().absolute);
}

// An absolute path ignores the working folder. Each ".." drops one name and stops at the root:
// "a/../.." in /w/x goes from /w/x/a to /w/x to /w. Repeated and trailing slashes vanish, also
// those of the working folder.
INSTANTIATE_TEST_SUITE_P(
    Paths, AbsoluteHostPathTest,
    ::testing::Values(
        HostPathCase{"/srv/media", "/home/u", "/srv/media"},
        HostPathCase{"media", "/srv", "/srv/media"}, HostPathCase{"media", "/", "/media"},
        HostPathCase{".", "/srv/x", "/srv/x"}, HostPathCase{"..", "/srv/x", "/srv"},
        HostPathCase{"../../../..", "/srv", "/"}, HostPathCase{"/..", "/srv", "/"},
        HostPathCase{"/", "/srv", "/"}, HostPathCase{"a//b/./c/", "/w", "/w/a/b/c"},
        HostPathCase{"//srv//media//", "/w", "/srv/media"}, HostPathCase{"a/../..", "/w/x", "/w"},
        // Only "." and ".." are special: other dotted names are names.
        HostPathCase{"...", "/w", "/w/..."}, HostPathCase{"a b/..c/.d", "/w", "/w/a b/..c/.d"},
        HostPathCase{"x/", "/w/", "/w/x"}));

}  // namespace
}  // namespace tessaline::cli
