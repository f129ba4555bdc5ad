// What only Win32 can show: the run-time lookup of the hard-link call.
#include <gtest/gtest.h>

#include "core/Win32FileSystem.h"

namespace tessaline::testing {
namespace {

TEST(Win32FileSystem, CreateHardLinkAIsLookedUpOnceWhenFound) {
    Win32FileSystem fs;
    ASSERT_TRUE(fs.FindCreateHardLinkA());
    unsigned lookups = Win32FileSystem::HardLinkLookups();
    EXPECT_GE(lookups, 1u);
    EXPECT_TRUE(fs.FindCreateHardLinkA());
    Win32FileSystem other;
    EXPECT_TRUE(other.FindCreateHardLinkA());
    EXPECT_EQ(Win32FileSystem::HardLinkLookups(), lookups);
}

}  // namespace
}  // namespace tessaline::testing
