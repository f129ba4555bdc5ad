// The three jobs on the host's own paths: a tree with symbolic links is laid out with exactly its
// own entries, links placed and removed as links, and a target on another device is refused
// before anything is made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "clean/CleanTarget.h"
#include "copy/CopyTree.h"
#include "core/PosixFileSystem.h"
#include "split/SplitPlan.h"
#include "split/SplitTree.h"
#include "tests/support/JobsByPath.h"
#include "tests/support/OtherDevice.h"
#include "tests/support/ScriptedOperator.h"
#include "verify/VerifyTree.h"

namespace tessaline::testing {
namespace {

// One entry as the host has it, never followed: a folder by its kind alone, anything else by
// the file it is (a hard link of it is the same), a link also by what it says.
struct HostEntry {
    char kind;  // d folder, f file, l symbolic link
    ino_t inode;
    std::string leadsTo;

    bool operator==(const HostEntry& other) const {
        return std::tie(kind, inode, leadsTo) == std::tie(other.kind, other.inode, other.leadsTo);
    }
};

void PrintTo(const HostEntry& entry, std::ostream* os) {
    *os << entry.kind << " " << entry.inode << (entry.leadsTo.empty() ? "" : " -> ")
        << entry.leadsTo;
}

// Every entry below folder by its relative path.
std::map<std::string, HostEntry> Listing(const std::string& folder) {
    std::map<std::string, HostEntry> entries;
    for (const auto& found : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string path = found.path();
        struct stat st;
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        HostEntry entry{'f', st.st_ino, {}};
        if (S_ISDIR(st.st_mode)) entry = {'d', 0, {}};
        if (S_ISLNK(st.st_mode)) entry = {'l', st.st_ino, std::filesystem::read_symlink(path)};
        entries[path.substr(folder.size() + 1)] = entry;
    }
    return entries;
}

class HostPathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = std::filesystem::temp_directory_path() / "tessaline-host-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        root = pattern;
        src = root + "/src";
        dst = root + "/dst";
        // Outside the tree: a folder that links lead into and a file too large for a disk.
        std::filesystem::create_directories(root + "/outside");
        std::ofstream(root + "/outside/kept") << "kept";
        std::ofstream(root + "/outside/big");
        std::filesystem::resize_file(root + "/outside/big", 81ull << 20);
        std::filesystem::create_directories(src + "/sub");
        std::ofstream(src + "/f") << "f";
        std::ofstream(src + "/sub/g") << "g";
        const std::pair<const char*, std::string> links[] = {
            {"tofile", "f"},      {"tobig", root + "/outside/big"},
            {"dangling", "gone"}, {"loop1", "loop2"},
            {"loop2", "loop1"},   {"sub/tofolder", root + "/outside"},
            {"sub/up", ".."},
        };
        for (const auto& [name, leadsTo] : links)
            ASSERT_EQ(::symlink(leadsTo.c_str(), (src + "/" + name).c_str()), 0) << name;
        outsideBefore = Listing(root + "/outside");
        sourceBefore = Listing(src);
    }

    void TearDown() override {
        EXPECT_EQ(Listing(root + "/outside"), outsideBefore) << "outside the tree was touched";
        EXPECT_EQ(Listing(src), sourceBefore) << "the source was touched";
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        if (!shm.empty()) std::filesystem::remove_all(shm, ignored);
    }

    // A fresh folder on another device, or empty when the host has none at hand.
    std::string OtherDevice() {
        shm = MakeFolderOnOtherDevice(root);
        return shm;
    }

    std::unique_ptr<PosixFileSystem> fs = PosixFileSystem::ForHostPaths();
    std::string root;
    std::string src;
    std::string dst;
    std::string shm;
    std::map<std::string, HostEntry> outsideBefore;
    std::map<std::string, HostEntry> sourceBefore;
};

bool Copy(FileSystem& fs, Operator& op, const std::string& source, const std::string& target) {
    return RunCopyCommand(fs, op, DriveTextFromHostPath(source), DriveTextFromHostPath(target));
}

bool Split(FileSystem& fs, Operator& op, const std::string& source, const std::string& target) {
    SplitState state;
    return RunSplitCommand(fs, op, DriveTextFromHostPath(source), DriveTextFromHostPath(target),
                           "80", state);
}

bool Plan(FileSystem& fs, Operator& op, const std::string& source, const std::string& target) {
    SplitPlan plan;
    return RunSplitPlanCommand(fs, op, DriveTextFromHostPath(source), DriveTextFromHostPath(target),
                               "80", SplitOrder::kKeep, false, plan);
}

TEST_F(HostPathsTest, CopyAndSplitMakeExactlyTheSourcesEntriesLinksAsLinks) {
    struct Run {
        const char* name;
        std::function<bool(FileSystem&, Operator&, const std::string&, const std::string&)> job;
        // Where below the target the source's entries land.
        const char* below;
    };
    const Run runs[] = {{"copy", Copy, ""}, {"split", Split, "/disk1"}};
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        ScriptedOperator op;
        op.Answer(kIdYes);
        // Every link counted at its own size: the one to a file beyond a disk fits.
        EXPECT_TRUE(run.job(*fs, op, src, dst)) << ::testing::PrintToString(op.Events());
        EXPECT_EQ(Listing(dst + run.below), sourceBefore);
        std::filesystem::remove_all(dst);
    }
}

// Names the kernel takes that no drive path can: a backslash, a newline, a trailing dot or blank,
// a byte that is no UTF-8. Each job lays them out as they are, in every order, and verify finds
// each laid-out file the link of its own source, reached by names and never by a joined path.
TEST_F(HostPathsTest, AnyNameTheKernelTakesIsLaidOutAndVerified) {
    const std::string hard = src + "/a\\b";
    std::filesystem::create_directories(hard + "/c\\d.");
    std::ofstream(hard + "/e\\f") << "1";
    std::ofstream(hard + "/c\\d./line\nbreak ") << "2";
    std::ofstream(src + "/a") << "3";  // beside a\b, so that a path of joined names would mix them
    std::ofstream(src + "/byte\xFF") << "4";
    // A folder g holding h beside a file g\h: one path, were the names joined as they stand.
    std::filesystem::create_directories(src + "/g");
    std::ofstream(src + "/g/h") << "5";
    std::ofstream(src + "/g\\h") << "6";
    sourceBefore = Listing(src);
    const SplitOrder orders[] = {SplitOrder::kKeep, SplitOrder::kFewest, SplitOrder::kFolders};
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        ScriptedOperator op;
        op.Answer(kIdYes);
        SplitState state;
        const bool made =
            run == 0 ? Copy(*fs, op, src, dst)
                     : RunSplitCommand(*fs, op, DriveTextFromHostPath(src),
                                       DriveTextFromHostPath(dst), "80", state, orders[run - 1]);
        ASSERT_TRUE(made) << ::testing::PrintToString(op.Events());
        EXPECT_EQ(Listing(dst + (run == 0 ? "" : "/disk1")), sourceBefore);
        ScriptedOperator verifyOp;
        EXPECT_EQ(
            RunVerifyCommand(*fs, verifyOp, DriveTextFromHostPath(src), DriveTextFromHostPath(dst)),
            VerifyOutcome::kMatches)
            << ::testing::PrintToString(verifyOp.Events());
        ScriptedOperator cleanOp;
        cleanOp.Answer(kIdOk);
        EXPECT_TRUE(RunCleanCommand(*fs, cleanOp, DriveTextFromHostPath(dst), ""))
            << ::testing::PrintToString(cleanOp.Events());
        EXPECT_TRUE(std::filesystem::is_empty(dst));
        std::filesystem::remove_all(dst);
    }
}

TEST_F(HostPathsTest, CleanRemovesLinksAsLinks) {
    ScriptedOperator op;
    op.Answer(kIdYes);
    ASSERT_TRUE(Copy(*fs, op, src, dst));
    op.Answer(kIdOk);
    EXPECT_TRUE(RunCleanCommand(*fs, op, DriveTextFromHostPath(dst), DriveTextFromHostPath(src)));
    EXPECT_EQ(op.LogLines().back(), "Cleaned data from folder " + DriveTextFromHostPath(dst) + ".");
    EXPECT_TRUE(std::filesystem::is_directory(dst));
    EXPECT_TRUE(std::filesystem::is_empty(dst));
}

// On the host, SRC and "src." are not src and DST is not dst: a copy beside its source in other
// capitals or with a trailing dot is no copy into itself, and a disk folder that leads into DST
// leads out of dst.
TEST_F(HostPathsTest, NamesThatDifferInLetterCaseOrTrailingDotsAreOtherFolders) {
    for (const std::string& target : {root + "/SRC", src + "."}) {
        ScriptedOperator op;
        op.Answer(kIdYes);
        EXPECT_TRUE(Copy(*fs, op, src, target)) << ::testing::PrintToString(op.Events());
        EXPECT_EQ(Listing(target), sourceBefore) << target;
    }

    std::filesystem::create_directories(root + "/DST/disk1");
    std::filesystem::create_directories(dst);
    ASSERT_EQ(::symlink((root + "/DST/disk1").c_str(), (dst + "/disk1").c_str()), 0);
    ScriptedOperator refused;
    EXPECT_FALSE(Split(*fs, refused, src, dst));
    EXPECT_EQ(refused.Alerts(),
              std::vector<std::string>{"Folder " + DriveTextFromHostPath(dst + "/disk1") +
                                       "\\ leads out of the target folder."});
    EXPECT_TRUE(std::filesystem::is_empty(root + "/DST/disk1"));
}

TEST_F(HostPathsTest, TargetOnAnotherDeviceIsRefusedBeforeAnythingIsMade) {
    const std::string other = OtherDevice();
    if (other.empty()) GTEST_SKIP() << "no second device at /dev/shm";
    const std::pair<const char*, decltype(&Copy)> jobs[] = {
        {"copy", Copy}, {"split", Split}, {"plan", Plan}};
    // An existing target, and a missing one that would otherwise be asked about.
    for (const std::string& target : {other, other + "/new/deeper"}) {
        for (const auto& [name, job] : jobs) {
            SCOPED_TRACE(std::string(name) + " " + target);
            ScriptedOperator op;
            EXPECT_FALSE(job(*fs, op, src, target));
            EXPECT_EQ(op.Events(), std::vector<OperatorEvent>{Alert(
                                       "Source and target folders should be on the same volume.")});
            EXPECT_TRUE(std::filesystem::is_empty(other));
        }
    }
}

}  // namespace
}  // namespace tessaline::testing
