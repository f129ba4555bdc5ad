// The root folder of a drive is told under every spelling, also through a folder link. Nothing
// here deletes anything: the guard is only asked.
#include "cli/RootFolder.h"

#include <gtest/gtest.h>

#include "tests/support/TestVolume.h"

namespace tessaline::cli {
namespace {

TEST(IsDriveRoot, TellsTheRootUnderEverySpelling) {
    testing::TestVolume volume;
    const std::string root = volume.Root().substr(0, 3);
    volume.MakeFolder(volume.Path("plain"));
    volume.MakeFolderLink(volume.Path("up"), root);
    volume.MakeFolderLink(volume.Path("elsewhere"), volume.Path("plain"));
    EXPECT_TRUE(IsDriveRoot(volume.fs(), root));
    EXPECT_TRUE(IsDriveRoot(volume.fs(), volume.Path("up")));
    EXPECT_FALSE(IsDriveRoot(volume.fs(), volume.Root()));
    EXPECT_FALSE(IsDriveRoot(volume.fs(), volume.Path("plain")));
    EXPECT_FALSE(IsDriveRoot(volume.fs(), volume.Path("elsewhere")));
    EXPECT_FALSE(IsDriveRoot(volume.fs(), volume.Path("missing")));
    EXPECT_FALSE(IsDriveRoot(volume.fs(), ""));
}

}  // namespace
}  // namespace tessaline::cli
