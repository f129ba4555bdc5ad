// The root folder of a drive is refused under every spelling, and a link to it is never held.
// Nothing here deletes anything: the guard is only asked.
#include <gtest/gtest.h>

#include "clean/CleanTarget.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TestVolume.h"

#ifndef _WIN32
#include <unistd.h>

#include "core/PosixFileSystem.h"
#endif

namespace tessaline {
namespace {

using testing::ScriptedOperator;

// The alerts of holding path as the command line's clean holds it, before its question.
std::vector<std::string> HoldingAlerts(FileSystem& fs, const std::string& path) {
    ScriptedOperator op;
    CleanOptions options;
    options.checksFirst = true;
    options.refusesRoot = true;
    HeldFolder held;
    std::uint32_t openError = 0;
    const bool heldIt = HoldCleanTarget(fs, op, path, options, held, openError);
    // The result and the alerts must agree: a refused hold has said why and a successful one has
    // said nothing. The tests below can therefore read an empty list as "held".
    EXPECT_EQ(heldIt, op.Alerts().empty()) << path;
    if (heldIt) {
        EXPECT_TRUE(held.IsOpen()) << path;
    }
    return op.Alerts();
}

TEST(CleanRoot, IsRefusedUnderEverySpellingAndNeverHeldThroughALink) {
    testing::TestVolume volume;
    // The drive's root is the first three characters of the volume's path: "R:\" for a volume at
    // "R:\tmp\v".
    const std::string root = volume.Root().substr(0, 3);
    volume.MakeFolder(volume.Path("plain"));
    volume.MakeFolderLink(volume.Path("up"), root);
    const std::string rootRefusal = "Cannot clean the root folder ";
    EXPECT_EQ(HoldingAlerts(volume.fs(), root),
              std::vector<std::string>{rootRefusal + root + ": name a folder inside it."});
    // The link is refused for being a link, before what it leads to matters, so the wording
    // differs from the root's refusal.
    EXPECT_EQ(HoldingAlerts(volume.fs(), volume.Path("up")),
              std::vector<std::string>{"Folder " + volume.Path("up") +
                                       " is a link: name the folder it leads to."});
    // The volume's own folder lies on the same drive, below its root, so the guard must let it
    // through.
    EXPECT_TRUE(HoldingAlerts(volume.fs(), volume.Root()).empty());
    EXPECT_TRUE(HoldingAlerts(volume.fs(), volume.Path("plain")).empty());
    const std::vector<std::string> missing = HoldingAlerts(volume.fs(), volume.Path("missing"));
    ASSERT_EQ(missing.size(), 1u);
    // Compares the start of the alert alone, since the system's words may follow the path.
    EXPECT_EQ(missing[0].rfind("Unable to enumerate folder " + volume.Path("missing"), 0), 0u);
}

#ifndef _WIN32
TEST(CleanRoot, TheHostRootIsRefusedAndALinkToItIsNotHeld) {
    testing::TestVolume volume;
    // symlink takes a host path, while the guard takes drive text, so the link's path is converted
    // here and converted back below.
    const std::string link = volume.HostPath(volume.Path("root-link"));
    ASSERT_EQ(::symlink("/", link.c_str()), 0);
    const std::unique_ptr<PosixFileSystem> host = PosixFileSystem::ForHostPaths();
    EXPECT_EQ(
        HoldingAlerts(*host, DriveTextFromHostPath("/")),
        std::vector<std::string>{"Cannot clean the root folder Z:\\: name a folder inside it."});
    // Counts the alert without fixing its wording; the helper has already checked that nothing was
    // held.
    EXPECT_EQ(HoldingAlerts(*host, DriveTextFromHostPath(link)).size(), 1u);
    EXPECT_TRUE(
        HoldingAlerts(*host, DriveTextFromHostPath(volume.HostPath(volume.Root()))).empty());
}
#endif

}  // namespace
}  // namespace tessaline
