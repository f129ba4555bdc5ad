// A top folder that another program swaps for a link, at the question or right after its check,
// through the platform's own layer (under Wine, the Win32 one): the job works in the folder it
// checked, or refuses; nothing outside and nothing in the source is touched.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "clean/CleanTarget.h"
#include "copy/CopyTree.h"
#include "core/ProxyFileSystem.h"
#include "split/SplitTree.h"
#include "tests/support/JobTestSupport.h"

#ifdef _WIN32
#include "core/WindowsSupport.h"
#else
#include <cstdio>
#endif

namespace tessaline::testing {
namespace {

// Moves a folder away; false where the platform keeps a folder a job holds in its place.
bool MoveAway(TestVolume& vol, const std::string& from, const std::string& to) {
#ifdef _WIN32
    (void)vol;
    return ::MoveFileA(from.c_str(), to.c_str()) != 0;
#else
    return std::rename(vol.HostPath(from).c_str(), vol.HostPath(to).c_str()) == 0;
#endif
}

// Answers each question after doing what another program does meanwhile.
class ActingOperator : public ScriptedOperator {
  public:
    explicit ActingOperator(std::function<void()> act) : act_(std::move(act)) {}
    int AskUser(const std::string& text, unsigned flags) override {
        act_();
        return ScriptedOperator::AskUser(text, flags);
    }

  private:
    std::function<void()> act_;
};

// Does what another program does once the top folder named path has been opened.
class SwapAfterOpening : public ProxyFileSystem {
  public:
    SwapAfterOpening(FileSystem& inner, std::string path, std::function<void()> act)
        : ProxyFileSystem(inner), path_(std::move(path)), act_(std::move(act)) {}
    FolderHandle OpenFolder(const std::string& path, bool followLink) override {
        const FolderHandle handle = ProxyFileSystem::OpenFolder(path, followLink);
        if (handle != kInvalidFolderHandle && path == path_ && act_) {
            act_();
            act_ = nullptr;
        }
        return handle;
    }

  private:
    std::string path_;
    std::function<void()> act_;
};

class TopSwapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        source = vol.Path("src");
        outside = vol.Path("outside");
        vol.MakeFolder(source + "\\e");
        vol.WriteFile(source + "\\a.txt", "a");
        vol.WriteFile(source + "\\e\\b.txt", "b");
        vol.MakeFolder(outside);
        vol.WriteFile(outside + "\\kept.txt", "kept");
        sourceBefore = TreePicture(vol, source);
        outsideBefore = TreePicture(vol, outside);
    }

    // The folder at path moved away and a link to outside in its place; false where the
    // platform refused the move (the folder is held).
    bool SwapForLink(const std::string& path) {
        if (!MoveAway(vol, path, path + ".moved")) return false;
        vol.MakeFolderLink(path, outside);
        return true;
    }

    void ExpectNothingOutsideOrInTheSource() {
        EXPECT_EQ(TreePicture(vol, outside), outsideBefore);
        EXPECT_EQ(TreePicture(vol, source), sourceBefore);
    }

    TestVolume vol;
    std::string source;
    std::string outside;
    std::map<std::string, std::string> sourceBefore;
    std::map<std::string, std::string> outsideBefore;
};

std::string Changed(const std::string& path) {
    return "Folder " + path + " changed while it was asked about.";
}

TEST_F(TopSwapTest, AtTheQuestionATopSwappedForALinkIsRefused) {
    const std::string target = vol.Path("t");
    const std::string parent = vol.Path("p");
    vol.MakeFolder(parent);
    struct Row {
        const char* what;
        std::function<bool()> swap;  // false where the platform refused it
        std::function<bool(ScriptedOperator&)> run;
        std::string alert;
    };
    SplitState state;
    const std::vector<Row> rows = {
        {"a missing target, a link to the source's folder made in its place",
         [&] {
             vol.MakeFolderLink(target, source + "\\e");
             return true;
         },
         [&](ScriptedOperator& op) { return RunCopyCommand(vol.fs(), op, source, target); },
         "Unable to create folder " + target + "."},
        {"the folder above a missing target", [&] { return SwapForLink(parent); },
         [&](ScriptedOperator& op) {
             return RunCopyCommand(vol.fs(), op, source, parent + "\\new");
         },
         Changed(parent)},
        {"the folder above a missing split target", [&] { return SwapForLink(parent); },
         [&](ScriptedOperator& op) {
             return RunSplitCommand(vol.fs(), op, source, parent + "\\new", "100", state);
         },
         Changed(parent)},
        {"the source of a copy", [&] { return SwapForLink(source); },
         [&](ScriptedOperator& op) { return RunCopyCommand(vol.fs(), op, source, target); },
         Changed(source)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        bool swapped = false;
        ActingOperator op([&] { swapped = row.swap(); });
        op.Answer(kIdYes);
        const bool ran = row.run(op);
        if (swapped) {
            EXPECT_FALSE(ran);
            EXPECT_EQ(op.Alerts(), std::vector<std::string>{row.alert});
        }
        // Put back as it was for the next row.
        if (vol.IsSymbolicLink(source) || !vol.IsFolder(source)) {
            vol.Remove(source);
            ASSERT_TRUE(MoveAway(vol, source + ".moved", source));
        }
        if (vol.IsSymbolicLink(parent)) {
            vol.Remove(parent);
            ASSERT_TRUE(MoveAway(vol, parent + ".moved", parent));
        }
        ExpectNothingOutsideOrInTheSource();
        if (vol.Exists(target)) vol.Remove(target);
        if (vol.Exists(parent + "\\new")) vol.Remove(parent + "\\new");
    }

    // The folder to clean, renamed at the question and a link to outside put in its place.
    vol.MakeFolder(target);
    vol.WriteFile(target + "\\f", "f");
    bool swapped = false;
    ActingOperator op([&] { swapped = SwapForLink(target); });
    op.Answer(kIdOk);
    const bool cleaned = RunCleanCommand(vol.fs(), op, target, "");
    EXPECT_EQ(cleaned, !swapped);
    if (swapped) {
        EXPECT_EQ(op.Alerts(), std::vector<std::string>{Changed(target)});
        EXPECT_EQ(op.LogLines().back(), "Failed to clean data from folder " + target + ".");
        EXPECT_TRUE(vol.Exists(target + ".moved\\f"));
    }
    ExpectNothingOutsideOrInTheSource();
}

// Swapped as soon as its check opened it: a copy into an existing folder, with no question to
// come, goes on in the folders it opened, wherever they now stand; a clean finds at its question
// that the name no longer leads to its folder. Or the platform refused the swap.
TEST_F(TopSwapTest, RightAfterItsCheckATopSwappedForALinkIsNotFollowed) {
    const std::string target = vol.Path("t");
    for (const char* job : {"clean", "copy into", "copy from"}) {
        SCOPED_TRACE(job);
        const std::string name = job;
        vol.MakeFolder(target);
        if (name == "clean") vol.WriteFile(target + "\\f", "f");
        const std::string swapped = name == "copy from" ? source : target;
        bool moved = false;
        SwapAfterOpening fs(vol.fs(), swapped, [&] { moved = SwapForLink(swapped); });
        ScriptedOperator op;
        op.Answer(kIdOk);
        const bool done = name == "clean" ? RunCleanCommand(fs, op, target, "")
                                          : RunCopyCommand(fs, op, source, target);
        const std::string worked = moved && swapped == target ? target + ".moved" : target;
        if (name == "clean") {
            EXPECT_EQ(done, !moved) << ::testing::PrintToString(op.Events());
            EXPECT_EQ(vol.Exists(worked + "\\f"), moved);
        } else {
            EXPECT_TRUE(done) << ::testing::PrintToString(op.Events());
            EXPECT_TRUE(vol.SameFile(
                worked + "\\e\\b.txt",
                (moved && swapped == source ? source + ".moved" : source) + "\\e\\b.txt"));
        }
        if (moved) {
            vol.Remove(swapped);
            ASSERT_TRUE(MoveAway(vol, swapped + ".moved", swapped));
        }
        ExpectNothingOutsideOrInTheSource();
        vol.Remove(target);
    }
}

}  // namespace
}  // namespace tessaline::testing
