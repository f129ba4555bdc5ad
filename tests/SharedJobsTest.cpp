// The jobs with their tree shared out among threads leave on disk what one thread leaves, entry
// by entry, on trees that share out in different ways; their log is the one thread's too, and
// Verify's report on layouts of those trees, whole or with differences of every kind, is too.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "clean/CleanTarget.h"
#include "copy/CopyTree.h"
#include "core/PosixFileSystem.h"
#include "split/SplitTree.h"
#include "split/SplitWalk.h"
#include "tests/support/FaultFileSystem.h"
#include "tests/support/JobsByPath.h"
#include "tests/support/ScriptedOperator.h"
#include "verify/VerifyTree.h"

namespace tessaline::testing {
namespace {

// Folders and files made and read relative to open descriptors, so that a chain deeper than
// any path limit is no harder than a flat one.
class HostFolder {
  public:
    explicit HostFolder(int fd) : fd_(fd) {}
    ~HostFolder() {
        if (fd_ >= 0) ::close(fd_);
    }
    HostFolder(HostFolder&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    HostFolder& operator=(HostFolder&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    HostFolder(const HostFolder&) = delete;
    HostFolder& operator=(const HostFolder&) = delete;

    HostFolder Make(const std::string& name) const {
        EXPECT_EQ(::mkdirat(fd_, name.c_str(), 0755), 0) << name;
        return Open(name);
    }
    HostFolder Open(const std::string& name) const {
        return HostFolder(::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
    }
    void File(const std::string& name, off_t size) const {
        const int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << name;
        EXPECT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }
    void Link(const std::string& name, const std::string& to) const {
        EXPECT_EQ(::symlinkat(to.c_str(), fd_, name.c_str()), 0) << name;
    }
    int Fd() const { return fd_; }

  private:
    int fd_;
};

// Every entry below a folder by its path below it: its kind, and for a file the inode it is
// (so that two links of one source read the same), for a folder its mode and modification
// time (which Copy gives it from its source).
using Picture = std::map<std::string, std::string>;

void Draw(const HostFolder& folder, const std::string& prefix, Picture& picture) {
    DIR* dir = ::fdopendir(::dup(folder.Fd()));
    ASSERT_NE(dir, nullptr);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        struct stat st;
        ASSERT_EQ(::fstatat(folder.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW), 0);
        const std::string path = prefix + name;
        if (S_ISDIR(st.st_mode)) {
            picture[path] = "folder " + std::to_string(st.st_mode & 07777) + " " +
                            std::to_string(st.st_mtim.tv_sec) + "." +
                            std::to_string(st.st_mtim.tv_nsec);
            Draw(folder.Open(name), path + "/", picture);
        } else {
            picture[path] = (S_ISLNK(st.st_mode) ? "symlink " : "file ") +
                            std::to_string(st.st_ino) + " " + std::to_string(st.st_size);
        }
    }
}

struct Tree {
    const char* name;
    std::function<void(const HostFolder&)> make;
    // Split's disk size: many disks.
    std::uint64_t diskSize = 64 * 1024;
    // The chain is Copy's and Clean's only: each of Split's disks holds the whole chain again,
    // minutes of work in this build.
    bool split = true;
};

void Balanced(const HostFolder& folder, int depth) {
    for (int file = 0; file < 8; ++file)
        folder.File("f" + std::to_string(file), (file * 1777 + depth * 911) % 9000);
    if (depth == 0) return;
    for (int sub = 0; sub < 4; ++sub) Balanced(folder.Make("d" + std::to_string(sub)), depth - 1);
}

const std::vector<Tree>& Trees() {
    static const std::vector<Tree> trees = {
        {"balanced", [](const HostFolder& top) { Balanced(top, 3); }},
        {"flat",
         [](const HostFolder& top) {
             for (int file = 0; file < 3000; ++file)
                 top.File("f" + std::to_string(file), (file * 37) % 5000);
         }},
        {"chain",
         [](const HostFolder& top) {
             HostFolder folder = top.Make("c");
             for (int depth = 0; depth < 2000; ++depth) {
                 folder.File("f", depth % 3000);
                 folder = folder.Make("c");
             }
         },
         64 * 1024, false},
        {"numbered_folders",
         [](const HostFolder& top) {
             // d1, d01 and d001 are equal in Split's order: they stay as the listing has them.
             for (const char* name : {"d10", "d01", "d2", "d1", "d001", "d1x", "x", "d9"}) {
                 HostFolder folder = top.Make(name);
                 for (int file = 0; file < 5; ++file)
                     folder.File("f" + std::to_string(file), 3000 + file * 1500);
                 folder.Make("d1").File("g", 9000);
             }
         }},
        {"empty_folders",
         [](const HostFolder& top) {
             top.File("one", 10);
             for (int n = 0; n < 300; ++n) {
                 HostFolder folder = top.Make("e" + std::to_string(n));
                 if (n % 3 == 0) folder.Make("inner").Make("innermost");
             }
         }},
        {"symbolic_links",
         [](const HostFolder& top) {
             HostFolder sub = top.Make("sub");
             sub.File("target", 100);
             top.Link("to_file", "sub/target");
             top.Link("to_folder", "sub");
             top.Link("dangling", "nowhere");
             sub.Link("up", "..");
             Balanced(top.Make("more"), 1);
         }},
        {"names_beyond_ascii",
         [](const HostFolder& top) {
             HostFolder greek = top.Make("\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1");
             greek.File("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt", 300);
             greek
                 .Make(
                     "\xc3\xb1"
                     "and\xc3\xba")
                 .File("caf\xc3\xa9", 2000);
             top.File("na\xc3\xafve", 4000);
             top.File("\xf0\x9f\x93\x81", 1);
         }},
    };
    return trees;
}

// Fewer descriptors than a job would need if its folders were not let go and taken again: the
// budget holds, whatever the threads.
class DescriptorLimit {
  public:
    explicit DescriptorLimit(rlim_t most) {
        ::getrlimit(RLIMIT_NOFILE, &before_);
        rlimit limit = before_;
        limit.rlim_cur = most;
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &before_); }

  private:
    rlimit before_;
};

class SharedJobsTest : public ::testing::TestWithParam<Tree> {
  protected:
    void SetUp() override {
        // The test's own walks hold a descriptor for each level of the chain.
        rlimit limit;
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        char name[] = "/tmp/tessaline-shared-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        root_ = name;
        HostFolder root(::open(root_.c_str(), O_RDONLY | O_DIRECTORY));
        GetParam().make(root.Make("src"));
        source_ = Draw("src");
    }
    void TearDown() override {
        // Nothing the jobs did may reach into their source.
        EXPECT_EQ(Draw("src"), source_);
        ASSERT_EQ(std::system(("rm -rf '" + root_ + "'").c_str()), 0);
    }

    std::string Drive(const std::string& name) const {
        return DriveTextFromHostPath(root_ + "/" + name);
    }
    void MakeTarget(const std::string& name) const {
        ASSERT_EQ(::mkdir((root_ + "/" + name).c_str(), 0755), 0);
    }
    // The log with the target's name as DST, so that runs into different targets compare.
    std::vector<std::string> LogOf(const ScriptedOperator& op, const std::string& target) const {
        std::vector<std::string> log = op.LogLines();
        for (std::string& line : log) {
            const std::size_t at = line.find(Drive(target));
            if (at != std::string::npos) line.replace(at, Drive(target).size(), "DST");
        }
        return log;
    }
    Picture Draw(const std::string& name) const {
        Picture picture;
        HostFolder root(::open(root_.c_str(), O_RDONLY | O_DIRECTORY));
        tessaline::testing::Draw(root.Open(name), "", picture);
        return picture;
    }

    std::unique_ptr<PosixFileSystem> fs_ = PosixFileSystem::ForHostPaths();
    std::string root_;
    Picture source_;
};

constexpr unsigned kWorkers[] = {1, 4, 16};
// The layer's budget, what each thread holds beyond it for a moment (an enumeration, a folder
// being opened) and the test program's own.
constexpr rlim_t kDescriptors = PosixFileSystem::kMostHeldDescriptors + 16 * 4 + 64;

TEST_P(SharedJobsTest, CopyAndCleanLeaveWhatOneThreadLeaves) {
    std::vector<std::string> firstLog;
    for (unsigned workers : kWorkers) {
        SCOPED_TRACE("workers " + std::to_string(workers));
        const std::string target = "copy" + std::to_string(workers);
        MakeTarget(target);
        ScriptedOperator op;
        bool copied = false;
        {
            const DescriptorLimit limit(kDescriptors);
            copied =
                RunCopyCommand(*fs_, op, Drive("src"), Drive(target), LayoutStart::kFresh, workers);
        }
        ASSERT_TRUE(copied) << (op.Alerts().empty() ? "" : op.Alerts().front());
        EXPECT_EQ(fs_->HeldDescriptors(), 0u);
        // Folders as their sources are, files the very same files.
        EXPECT_EQ(Draw(target), source_);
        if (workers == 1) firstLog = LogOf(op, target);
        EXPECT_EQ(LogOf(op, target), firstLog);

        ScriptedOperator cleaning;
        cleaning.Answer(kIdOk);
        bool cleaned = false;
        {
            const DescriptorLimit limit(kDescriptors);
            cleaned = RunCleanCommand(*fs_, cleaning, Drive(target), "", workers);
        }
        ASSERT_TRUE(cleaned) << (cleaning.Alerts().empty() ? "" : cleaning.Alerts().front());
        EXPECT_TRUE(Draw(target).empty());
        EXPECT_EQ(fs_->HeldDescriptors(), 0u);
    }
}

TEST_P(SharedJobsTest, SplitInEveryOrderLeavesWhatOneThreadLeaves) {
    if (!GetParam().split) GTEST_SKIP() << "too slow a tree for Split here";
    for (SplitOrder order : {SplitOrder::kKeep, SplitOrder::kFewest, SplitOrder::kFolders}) {
        Picture first;
        std::vector<std::string> firstLog;
        SplitState firstState;
        for (unsigned workers : kWorkers) {
            SCOPED_TRACE("workers " + std::to_string(workers) +
                         (order == SplitOrder::kKeep     ? " keep"
                          : order == SplitOrder::kFewest ? " fewest"
                                                         : " folders"));
            const std::string target =
                "split" + std::to_string(static_cast<int>(order)) + "_" + std::to_string(workers);
            MakeTarget(target);
            ScriptedOperator op;
            SplitState state;
            bool split = false;
            {
                const DescriptorLimit limit(kDescriptors);
                SplitOptions options;
                options.checks = SplitChecks::kFirst;
                options.workers = workers;
                split =
                    RunSplitCommand(*fs_, op, Drive("src"), Drive(target),
                                    SplitSize::Bytes(GetParam().diskSize), state, order, options);
            }
            ASSERT_TRUE(split) << (op.Alerts().empty() ? "" : op.Alerts().front());
            EXPECT_EQ(fs_->HeldDescriptors(), 0u);
            Picture picture = Draw(target);
            // A disk folder stands for no source folder: its time is that of its last link.
            for (auto& [path, what] : picture)
                if (path.find('/') == std::string::npos) what = what.substr(0, what.rfind(' '));
            const std::vector<std::string> log = LogOf(op, target);
            if (workers == 1) {
                first = picture;
                firstLog = log;
                firstState = state;
                EXPECT_FALSE(picture.empty());
                continue;
            }
            EXPECT_EQ(picture, first);
            EXPECT_EQ(log, firstLog);
            EXPECT_EQ(state.diskNumber, firstState.diskNumber);
            EXPECT_EQ(state.diskFolder, firstState.diskFolder);
            EXPECT_EQ(state.diskBytesUsed, firstState.diskBytesUsed);
        }
    }
}

// What Split's collection keeps of a tree: every file's place, size, name and identity, every
// folder's steps from the top, and the files too large for a disk.
std::vector<std::string> Collected(const SourceFiles& files) {
    std::vector<std::string> kept{"total " + std::to_string(files.Total())};
    for (std::size_t file = 0; file < files.Count(); ++file) {
        const FileIdentity& identity = files.Identities()[file];
        kept.push_back("file " + files.RelativePath(file) + " " +
                       std::to_string(files.Sizes()[file]) + " in " +
                       std::to_string(files.FolderOf(file)) + " " +
                       std::to_string(identity.volume) + ":" + std::to_string(identity.index));
    }
    for (std::size_t folder = 0; folder < files.FolderParents().size(); ++folder) {
        std::string steps = "folder " + std::to_string(folder) + " in " +
                            std::to_string(files.FolderParents()[folder]);
        for (const SourceFiles::Step& step : files.FolderSteps(static_cast<std::uint32_t>(folder)))
            steps += " " + step.name + "@" + std::to_string(step.identity.index);
        kept.push_back(steps);
    }
    for (const std::string& path : files.TooLarge()) kept.push_back("too large " + path);
    return kept;
}

TEST_P(SharedJobsTest, SplitCollectsWhatOneThreadCollects) {
    std::vector<std::string> first;
    for (unsigned workers : kWorkers) {
        SCOPED_TRACE("workers " + std::to_string(workers));
        ScriptedOperator op;
        // Small enough that some files are too large.
        SourceFiles files(true, 4096);
        files.KeepIdentities();
        bool collected = false;
        {
            const DescriptorLimit limit(kDescriptors);
            collected = CollectSourceFiles(*fs_, op, Drive("src"), "", files, workers);
        }
        ASSERT_TRUE(collected) << (op.Alerts().empty() ? "" : op.Alerts().front());
        EXPECT_EQ(fs_->HeldDescriptors(), 0u);
        ASSERT_EQ(files.Identities().size(), files.Count());
        const std::vector<std::string> kept = Collected(files);
        if (workers == 1) {
            first = kept;
            EXPECT_GT(files.Count(), 0u);
            continue;
        }
        EXPECT_EQ(kept, first);
    }
}

// A layout as the test changes it before Verify reads it: by host paths below its folder.
struct LaidOut {
    std::string folder;
    Picture picture;

    std::string At(const std::string& path) const { return folder + "/" + path; }
    // Its files and symbolic links, in path order.
    std::vector<std::string> Files() const {
        std::vector<std::string> files;
        for (const auto& [path, what] : picture)
            if (what.rfind("folder", 0) != 0) files.push_back(path);
        return files;
    }
    std::vector<std::string> Folders(bool topOnly) const {
        std::vector<std::string> folders;
        for (const auto& [path, what] : picture)
            if (what.rfind("folder", 0) == 0 && (!topOnly || path.find('/') == std::string::npos))
                folders.push_back(path);
        return folders;
    }
    void Remove(const std::string& path) const {
        ASSERT_EQ(std::system(("rm -rf '" + At(path) + "'").c_str()), 0) << path;
    }
    void NewFile(const std::string& path) const {
        const int fd = ::open(At(path).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << path;
        ::close(fd);
    }
    void NewFolder(const std::string& path) const {
        ASSERT_EQ(::mkdir(At(path).c_str(), 0755), 0) << path;
    }
    // The file at path in turn missing, a file of its own, or with one beside it that no source
    // has; kinds gains what that makes Verify report.
    void Differ(const std::string& path, std::size_t turn, std::vector<std::string>& kinds) const {
        const char* kind = nullptr;
        switch (turn % 4) {
            case 0:
                Remove(path);
                kind = "Missing: ";
                break;
            case 1:
                Remove(path);
                NewFile(path);
                kind = "Not a hard link of its source: ";
                break;
            case 2:
                NewFile(path + "~");
                kind = "Extra: ";
                break;
            default:
                return;
        }
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
    }
    // A second link of the file at from, at to, with the folders on the way made.
    void LinkAgain(const std::string& from, const std::string& to) const {
        for (std::size_t slash = to.find('/'); slash != std::string::npos;
             slash = to.find('/', slash + 1))
            ::mkdir(At(to.substr(0, slash)).c_str(), 0755);
        ASSERT_EQ(::linkat(AT_FDCWD, At(from).c_str(), AT_FDCWD, At(to).c_str(), 0), 0) << to;
    }
};

// The path of a disk's file below the disk.
std::string BelowDisk(const std::string& path) { return path.substr(path.find('/') + 1); }

// What is done to a fresh layout (one thread's) before it is verified, and the kinds of line
// that must then be in the report; none: it verifies.
struct Change {
    const char* name;
    bool split;
    VerifyRules rules;
    std::function<std::vector<std::string>(const LaidOut&, const Picture& source)> make;
};

std::vector<std::string> Unchanged(const LaidOut&, const Picture&) { return {}; }

VerifyRules WithCapacity(std::uint64_t blocks) {
    VerifyRules rules;
    rules.diskCapacity = blocks;
    return rules;
}

VerifyRules WithEmptyFolders() {
    VerifyRules rules;
    rules.emptyFolders = true;
    return rules;
}

const std::vector<Change>& Changes() {
    static const std::vector<Change> changes = {
        {"copy", false, {}, Unchanged},
        {"split", true, {}, Unchanged},
        {"copy_with_differences",
         false,
         {},
         [](const LaidOut& copy, const Picture&) {
             std::vector<std::string> kinds = {"Extra folder: ", "Extra: "};
             const std::vector<std::string> folders = copy.Folders(false);
             std::string gone = "/";
             if (!folders.empty()) {
                 gone = folders[folders.size() / 2] + "/";
                 copy.Remove(gone);
                 kinds.push_back("Missing folder: ");
             }
             // In turn through the rest of the tree, so that threads find them out of the
             // walk's order.
             std::size_t turn = 0;
             for (const std::string& file : copy.Files())
                 if (file.rfind(gone, 0) != 0) copy.Differ(file, turn++, kinds);
             copy.NewFolder("stray");
             copy.NewFile("stray/inside");
             return kinds;
         }},
        {"split_with_differences",
         true,
         {},
         [](const LaidOut& split, const Picture&) {
             std::vector<std::string> kinds = {
                 "Extra: ", "Extra folder: ", "Linked twice: ", "Empty disk folder: "};
             const std::vector<std::string> disks = split.Folders(true);
             const std::vector<std::string> files = split.Files();
             // Both ways between the first disk and the last: the report names the link met
             // later, whichever disk it is on.
             if (disks.size() > 1) {
                 split.LinkAgain(files.back(), disks.front() + "/" + BelowDisk(files.back()));
                 split.LinkAgain(files.front(), disks.back() + "/" + BelowDisk(files.front()));
             }
             split.LinkAgain(files.front(), "disk9999/" + BelowDisk(files.front()));
             for (std::size_t n = 1; n + 1 < files.size(); ++n) split.Differ(files[n], n, kinds);
             split.NewFolder("disk9998");
             split.NewFile("stray");
             split.NewFolder("notes");
             return kinds;
         }},
        {"split_over_its_size", true, WithCapacity(1),
         [](const LaidOut&, const Picture&) {
             return std::vector<std::string>{"Over the disk size: "};
         }},
        {"split_without_its_empty_folders", true, WithEmptyFolders(),
         [](const LaidOut&, const Picture& source) {
             for (const auto& [path, what] : source) {
                 const auto below = source.lower_bound(path + "/");
                 if (what.rfind("folder", 0) == 0 &&
                     (below == source.end() || below->first.rfind(path + "/", 0) != 0))
                     return std::vector<std::string>{"Missing folder: "};
             }
             return std::vector<std::string>{};
         }},
    };
    return changes;
}

TEST_P(SharedJobsTest, VerifyReportsWhatOneThreadReports) {
    for (const Change& change : Changes()) {
        if (change.split && !GetParam().split) continue;
        SCOPED_TRACE(change.name);
        const std::string target = std::string("verify_") + change.name;
        MakeTarget(target);
        ScriptedOperator laying;
        SplitState state;
        SplitOptions options;
        options.checks = SplitChecks::kFirst;
        ASSERT_TRUE(change.split ? RunSplitCommand(*fs_, laying, Drive("src"), Drive(target),
                                                   SplitSize::Bytes(GetParam().diskSize), state,
                                                   SplitOrder::kKeep, options)
                                 : RunCopyCommand(*fs_, laying, Drive("src"), Drive(target),
                                                  LayoutStart::kFresh, 1));
        const std::vector<std::string> kinds =
            change.make({root_ + "/" + target, Draw(target)}, source_);
        const Picture changed = Draw(target);

        std::vector<OperatorEvent> first;
        for (unsigned workers : kWorkers) {
            SCOPED_TRACE("workers " + std::to_string(workers));
            ScriptedOperator op;
            VerifyRules rules = change.rules;
            rules.workers = workers;
            bool verified = false;
            {
                const DescriptorLimit limit(kDescriptors);
                verified = RunVerifyCommand(*fs_, op, Drive("src"), Drive(target), rules) ==
                           VerifyOutcome::kMatches;
            }
            EXPECT_EQ(fs_->HeldDescriptors(), 0u);
            EXPECT_EQ(Draw(target), changed);
            EXPECT_EQ(verified, kinds.empty());
            EXPECT_EQ(op.Alerts().size(), kinds.empty() ? 0u : 1u);
            if (workers == 1) {
                first = op.Events();
                const std::vector<std::string> log = op.LogLines();
                for (const std::string& kind : kinds)
                    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
                        return line.rfind(kind, 0) == 0;
                    })) << kind;
            }
            EXPECT_EQ(op.Events(), first);
        }
    }
}

// However many threads meet failures at once, the run ends with one alert of the first, no
// report of its count, and every folder let go.
TEST_P(SharedJobsTest, VerifyStopsAtAFailureWithOneAlert) {
    const std::string target = "verify_failing";
    MakeTarget(target);
    ScriptedOperator laying;
    ASSERT_TRUE(RunCopyCommand(*fs_, laying, Drive("src"), Drive(target), LayoutStart::kFresh, 1));
    std::size_t calls = 0;
    for (FsCall call : {FsCall::GetFileIdentity, FsCall::OpenSubfolder, FsCall::FindFirstFileA}) {
        FaultFileSystem counting(*fs_);
        ScriptedOperator op;
        ASSERT_EQ(RunVerifyCommand(counting, op, Drive("src"), Drive(target)),
                  VerifyOutcome::kMatches);
        // Of the calls of the kind, those of the walks: on entries below either top, not on the
        // folders above them that the check of the pair climbs to.
        std::vector<std::size_t> walking;
        const std::vector<CallRecord> made = counting.CallsOf(call);
        for (std::size_t n = 0; n < made.size(); ++n)
            for (const std::string& top : {Drive("src"), Drive(target)})
                if (made[n].path.rfind(top + "\\", 0) == 0 &&
                    made[n].path.find("\\..") == std::string::npos)
                    walking.push_back(n + 1);
        if (walking.size() < 2) continue;
        for (unsigned workers : kWorkers) {
            SCOPED_TRACE(std::string(FsCallName(call)) + ", workers " + std::to_string(workers));
            FaultFileSystem faulty(*fs_);
            // Every call of the kind from halfway through the walks on, so that several threads
            // fail at once.
            for (std::size_t n = walking[walking.size() / 2]; n <= made.size(); ++n)
                faulty.FailNth(call, n, kErrorAccessDenied);
            ScriptedOperator failing;
            VerifyRules rules;
            rules.workers = workers;
            EXPECT_EQ(RunVerifyCommand(faulty, failing, Drive("src"), Drive(target), rules),
                      VerifyOutcome::kUnread);
            ASSERT_EQ(failing.Alerts().size(), 1u);
            EXPECT_NE(failing.Alerts().front().find("Unable to"), std::string::npos)
                << failing.Alerts().front();
            for (const std::string& line : failing.LogLines())
                EXPECT_EQ(line.rfind("Verified ", 0), std::string::npos) << line;
            EXPECT_EQ(faulty.OpenFolders(), 0);
            EXPECT_EQ(faulty.OpenEnumerations(), 0);
            EXPECT_EQ(faulty.BadCloses(), 0);
            EXPECT_EQ(fs_->HeldDescriptors(), 0u);
            ++calls;
        }
    }
    EXPECT_GT(calls, 0u);
}

// The identities the collector reads for a continued or grown split, failing on several threads
// at once: one alert, shown through the operator the threads share.
TEST_P(SharedJobsTest, SplitCollectionStopsAtAFailedIdentityWithOneAlert) {
    FaultFileSystem counting(*fs_);
    {
        ScriptedOperator op;
        SourceFiles files(true, 4096);
        files.KeepIdentities();
        ASSERT_TRUE(CollectSourceFiles(counting, op, Drive("src"), "", files, 1));
    }
    const std::size_t reads = counting.CallsOf(FsCall::GetFileIdentity).size();
    if (reads < 2) GTEST_SKIP() << "no files to read identities of";
    for (unsigned workers : kWorkers) {
        SCOPED_TRACE("workers " + std::to_string(workers));
        FaultFileSystem faulty(*fs_);
        for (std::size_t n = reads / 2; n <= reads; ++n)
            faulty.FailNth(FsCall::GetFileIdentity, n, kErrorAccessDenied);
        ScriptedOperator op;
        SourceFiles files(true, 4096);
        files.KeepIdentities();
        EXPECT_FALSE(CollectSourceFiles(faulty, op, Drive("src"), "", files, workers));
        ASSERT_EQ(op.Alerts().size(), 1u);
        EXPECT_EQ(op.Alerts().front().rfind("Unable to read file ", 0), 0u) << op.Alerts().front();
        EXPECT_EQ(faulty.OpenFolders(), 0);
        EXPECT_EQ(faulty.OpenEnumerations(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, SharedJobsTest, ::testing::ValuesIn(Trees()),
                         [](const ::testing::TestParamInfo<Tree>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tessaline::testing
