// The root folder of a drive is told under every spelling, also through a folder link. Nothing
// here deletes anything: the guard is only asked.
#include "cli/RootFolder.h"

#include <gtest/gtest.h>

#include "tests/support/TestVolume.h"

#ifndef _WIN32
#include <unistd.h>

#include "core/PosixFileSystem.h"
#endif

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

#ifndef _WIN32
// The host layer reads a link's own identity; the purge would still follow the link it is given.
TEST(IsDriveRoot, TellsTheHostRootThroughALink) {
    testing::TestVolume volume;
    const std::string link = volume.HostPath(volume.Path("root-link"));
    ASSERT_EQ(::symlink("/", link.c_str()), 0);
    const std::unique_ptr<PosixFileSystem> host = PosixFileSystem::ForHostPaths();
    EXPECT_TRUE(IsDriveRoot(*host, DriveTextFromHostPath(link)));
    EXPECT_TRUE(IsDriveRoot(*host, DriveTextFromHostPath("/")));
    EXPECT_FALSE(IsDriveRoot(*host, DriveTextFromHostPath(volume.HostPath(volume.Root()))));
}
#endif

}  // namespace
}  // namespace tessaline::cli
