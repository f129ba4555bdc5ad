// The jobs on several threads through the platform's own layer (under Wine, the Win32 one):
// the tree they leave is the one thread's, every file a link of its source.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "clean/FolderPurge.h"
#include "copy/CopyTree.h"
#include "split/SplitTree.h"
#include "tests/support/JobTestSupport.h"
#include "tests/support/JobsByPath.h"

namespace tessaline::testing {
namespace {

void MakeTree(TestVolume& vol, const std::string& top, int depth) {
    vol.MakeFolder(top);
    for (int file = 0; file < 5; ++file)
        vol.WriteFile(top + "\\f" + std::to_string(file), std::string(300 * file + depth, 'x'));
    if (depth == 0) return;
    for (int sub = 0; sub < 4; ++sub) MakeTree(vol, top + "\\d" + std::to_string(sub), depth - 1);
}

// Every file below copy is a link of the file at the same place below source.
void ExpectLinksOf(TestVolume& vol, const std::string& source, const std::string& copy) {
    VisitTree(vol, copy, [&](const VisitedEntry& found) {
        if (!found.folder) {
            EXPECT_TRUE(vol.SameFile(found.path, JoinPath(source, found.relative))) << found.path;
        }
        return true;
    });
}

TEST(SharedVolumeTest, CopySplitAndCleanOnThreadsLeaveWhatOneThreadLeaves) {
    TestVolume vol;
    const std::string source = vol.Path("src");
    MakeTree(vol, source, 3);
    const auto sourceBefore = TreePicture(vol, source);
    for (unsigned workers : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(workers) + " threads");
        ScriptedOperator op;
        const std::string copy = vol.Path("copy" + std::to_string(workers));
        vol.MakeFolder(copy);
        ASSERT_TRUE(CopyTree(vol.fs(), op, source, copy, LayoutStart::kFresh, workers))
            << op.Alerts().front();
        EXPECT_EQ(TreePicture(vol, copy), sourceBefore);
        ExpectLinksOf(vol, source, copy);

        ASSERT_TRUE(PurgeFolderContents(vol.fs(), op, copy, workers)) << op.Alerts().front();
        EXPECT_TRUE(TreePicture(vol, copy).empty());
        EXPECT_EQ(TreePicture(vol, source), sourceBefore);
    }

    // Split's disks, laid out on one thread and on four.
    std::map<unsigned, std::map<std::string, std::string>> disks;
    for (unsigned workers : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(workers) + " threads");
        ScriptedOperator op;
        const std::string target = vol.Path("split" + std::to_string(workers));
        vol.MakeFolder(target);
        SplitState state;
        SplitOptions options;
        options.checks = SplitChecks::kFirst;
        options.workers = workers;
        ASSERT_TRUE(RunSplitCommand(vol.fs(), op, source, target, SplitSize::Bytes(16 * 2048),
                                    state, SplitOrder::kKeep, options))
            << op.Alerts().front();
        disks[workers] = TreePicture(vol, target);
    }
    EXPECT_GT(disks[1].size(), sourceBefore.size());
    EXPECT_EQ(disks[4], disks[1]);
    EXPECT_EQ(TreePicture(vol, source), sourceBefore);
}

}  // namespace
}  // namespace tessaline::testing
