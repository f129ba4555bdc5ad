// The console program on a POSIX host's own trees: relative paths, a target on another mount,
// and symbolic links, which are placed as themselves and never followed.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

#include "cli/tests/Json.h"
#include "cli/tests/Process.h"
#include "tests/support/OtherDevice.h"

namespace tessaline::cli::testing {
namespace {

namespace fs = std::filesystem;

// A fresh host folder, removed with everything in it (links as links) at the end.
class HostFolder {
  public:
    explicit HostFolder(const std::string& parent) {
        std::string pattern = parent + "/tessaline-cli-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    // Takes over a folder made elsewhere (none when path is empty).
    static HostFolder Adopting(std::string path) { return HostFolder(std::move(path), true); }
    ~HostFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    HostFolder(const HostFolder&) = delete;
    HostFolder& operator=(const HostFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  private:
    HostFolder(std::string path, bool) : path_(std::move(path)) {}

    std::string path_;
};

std::string TemporaryParent() { return fs::temp_directory_path().string(); }

void Write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Every entry below the folder, never following a link: "d" a folder, "l" a link, "f" a file.
std::map<std::string, std::string> Entries(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const fs::file_status status = entry.symlink_status();
        entries[entry.path().lexically_relative(folder).string()] = fs::is_symlink(status) ? "l"
                                                                    : fs::is_directory(status)
                                                                        ? "d"
                                                                        : "f";
    }
    return entries;
}

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A name holding a backslash is one name: shown with the backslash escaped in every line (so
// that odd/back\\slash and odd/back/slash read apart), carried as it is in the JSON, and laid
// out and verified as itself.
TEST(CliOnHost, ABackslashInANameIsShownEscapedAndKeptApartFromAFolder) {
    HostFolder work(TemporaryParent());
    fs::create_directories(work / "src/odd/back");
    Write(work / "src/odd/back\\slash", "a");
    Write(work / "src/odd/back/slash", "b");
    const std::string program = ProgramPath();
    const std::string src = work / "src";
    const auto sorted = [](const std::string& out) {
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    const std::string escaped = "/odd/back\\\\slash";
    struct Row {
        std::vector<std::string> arguments;
        std::vector<std::string> lines;  // sorted
    };
    const std::vector<Row> rows = {
        {{"copy", "-yqv", src, work / "copy"},
         {"Linked: " + work / "copy" + "/odd/back/slash", "Linked: " + work / "copy" + escaped}},
        {{"split", "-nv", src, work / "disks", "--size", "80"}, {}},
        {{"split", "-yqv", src, work / "disks", "--size", "80"},
         {"Linked: " + work / "disks/disk1" + "/odd/back/slash",
          "Linked: " + work / "disks/disk1" + escaped}},
        {{"verify", "-q", src, work / "copy"}, {}},
        {{"verify", "-q", src, work / "disks"}, {}},
        {{"clean", "-yqv", work / "copy"},
         {"Deleted file: " + work / "copy" + "/odd/back/slash",
          "Deleted file: " + work / "copy" + escaped, "Deleted folder: " + work / "copy/odd",
          "Deleted folder: " + work / "copy/odd/back"}},
    };
    for (const Row& row : rows) {
        const ProcessResult result = RunProcess(program, row.arguments);
        EXPECT_EQ(result.exitCode, 0) << row.arguments[0] << ": " << result.err;
        if (row.arguments[1] == "-nv") {
            // The plan's -v lines, after its table.
            const std::vector<std::string> lines = sorted(result.out);
            EXPECT_EQ(std::count(lines.begin(), lines.end(),
                                 "Would link: " + work / "disks/disk1" + escaped),
                      1);
            continue;
        }
        EXPECT_EQ(sorted(result.out), row.lines) << row.arguments[0];
    }
    EXPECT_EQ(InodeOf(work / "src/odd/back\\slash"), InodeOf(work / "disks/disk1/odd/back\\slash"));
    EXPECT_EQ(InodeOf(work / "src/odd/back/slash"), InodeOf(work / "disks/disk1/odd/back/slash"));

    const ProcessResult planned =
        RunProcess(program, {"split", "--plan", "--json", src, work / "new", "--size", "80"});
    ASSERT_EQ(planned.exitCode, 0) << planned.err;
    Json plan;
    ASSERT_TRUE(JsonReader::Read(planned.out, plan)) << planned.out;
    std::vector<std::string> paths;
    for (const Json& path : plan["disks"].items.at(0)["paths"].items) paths.push_back(path.text);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"odd/back/slash", "odd/back\\slash"}));
}

// A working folder removed under the program: a relative folder cannot be made absolute, and
// the alert says which and why, on one line.
TEST(CliOnHost, AWorkingFolderThatIsGoneIsTheAlertsReason) {
    HostFolder work(TemporaryParent());
    fs::create_directory(work / "gone");
    const ProcessResult result =
        RunProcess("/bin/sh", {"-c", "cd \"$1\" && rmdir \"$1\" && exec \"$0\" copy -y src dst",
                               ProgramPath(), work / "gone"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "tessaline: Unable to find the working folder for src: " +
                              std::string(std::strerror(ENOENT)) + "\n");
    EXPECT_EQ(result.out, "");
}

TEST(CliOnHost, TargetOnAnotherMountIsRefusedBeforeAnythingIsMade) {
    HostFolder local(TemporaryParent());
    const HostFolder other =
        HostFolder::Adopting(tessaline::testing::MakeFolderOnOtherDevice(local.path()));
    if (other.path().empty()) GTEST_SKIP() << "no other mount at /dev/shm";
    fs::create_directory(local / "src");
    Write(local / "src/a.txt", "a");
    fs::create_directory(other / "existing");
    const std::string refusal =
        "tessaline: Source and target folders should be on the same volume.\n";
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             // Missing: refused without a question, so no flag is needed to see it.
             {"copy", local / "src", other / "new/dst"},
             {"copy", "--yes", local / "src", other / "new/dst"},
             {"copy", "--yes", local / "src", other / "existing"},
             {"split", "--yes", local / "src", other / "new/dst", "--size", "740"}}) {
        const ProcessResult result = RunProcess(ProgramPath(), arguments);
        EXPECT_EQ(result.exitCode, 1) << arguments[0];
        EXPECT_EQ(result.err, refusal);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(Entries(other.path()), (std::map<std::string, std::string>{{"existing", "d"}}));
    }
}

TEST(CliOnHost, RelativePathsAreShownAbsoluteAndResolved) {
    HostFolder work(TemporaryParent());
    fs::create_directories(work / "src/sub");
    Write(work / "src/sub/a.txt", "a");
    const ProcessResult result =
        RunProcess(ProgramPath(), {"copy", "--yes", "./src/", "x/..//dst"}, "", work.path());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Copying folder " + (work / "src") + " to " + (work / "dst") +
                              " ...\nCompleted copying.\n");
    EXPECT_EQ(InodeOf(work / "src/sub/a.txt"), InodeOf(work / "dst/sub/a.txt"));
    EXPECT_FALSE(fs::exists(work / "x"));
}

// Links to a file, to a folder inside and outside the tree, dangling and in a loop: each is
// placed as a hard link of itself, so the copy has exactly the source's entries, and cleaning
// removes the links without touching what they lead to.
TEST(CliOnHost, SymbolicLinksArePlacedAsThemselvesAndNeverFollowed) {
    HostFolder work(TemporaryParent());
    fs::create_directories(work / "src/sub");
    fs::create_directories(work / "outside");
    Write(work / "src/file.txt", "file");
    Write(work / "src/sub/inner.txt", "inner");
    Write(work / "outside/kept.txt", "kept");
    fs::create_symlink("file.txt", work / "src/to-file");
    fs::create_symlink("sub", work / "src/to-sub");
    fs::create_symlink(work / "outside", work / "src/sub/to-outside");
    fs::create_symlink("nowhere", work / "src/dangling");
    fs::create_symlink("..", work / "src/sub/up");
    const std::string program = ProgramPath();

    ProcessResult result = RunProcess(program, {"copy", "--yes", work / "src", work / "dst"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Entries(work / "dst"), Entries(work / "src"));
    for (const char* link : {"to-file", "to-sub", "sub/to-outside", "dangling", "sub/up"}) {
        EXPECT_TRUE(fs::is_symlink(work / ("dst/" + std::string(link)))) << link;
        EXPECT_EQ(InodeOf(work / ("src/" + std::string(link))),
                  InodeOf(work / ("dst/" + std::string(link))))
            << link;
    }
    result = RunProcess(program, {"verify", work / "src", work / "dst"});
    EXPECT_EQ(result.exitCode, 0) << result.out;

    result = RunProcess(program, {"split", "--yes", work / "src", work / "disks", "--size", "80"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::map<std::string, std::string> onDisk;
    for (const auto& [path, kind] : Entries(work / "src")) onDisk["disk1/" + path] = kind;
    onDisk["disk1"] = "d";
    EXPECT_EQ(Entries(work / "disks"), onDisk);

    result = RunProcess(program, {"clean", "--yes", work / "dst"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Entries(work / "dst").empty());
    EXPECT_EQ(Entries(work / "outside"), (std::map<std::string, std::string>{{"kept.txt", "f"}}));
    EXPECT_TRUE(fs::exists(work / "src/sub/inner.txt"));
}

// Asked with --no: were the root not refused first, the answer would still spare it. A link
// named as the folder is never followed to it.
TEST(CliOnHost, CleanRefusesTheRootThroughALink) {
    HostFolder work(TemporaryParent());
    fs::create_directory_symlink("/", work / "root");
    const std::string rootRefusal = "Cannot clean the root folder ";
    const std::vector<std::pair<std::string, std::string>> rows = {
        {work / "root", "Folder " + (work / "root") + " is a link: name the folder it leads to."},
        {"//", rootRefusal + "/: name a folder inside it."},
        {work / "../../../../../../../../../../../..",
         rootRefusal + "/: name a folder inside it."}};
    for (const auto& [typed, alert] : rows) {
        const ProcessResult result = RunProcess(ProgramPath(), {"clean", "--no", typed});
        EXPECT_EQ(result.exitCode, 1) << typed;
        EXPECT_EQ(result.err, "tessaline: " + alert + "\n");
    }
}

// Runs the program in a mount namespace of its own where folder is mounted a second time at
// mountPoint (a bind mount, so the device stays the same).
ProcessResult RunWithBindMount(const std::string& folder, const std::string& mountPoint,
                               std::vector<std::string> arguments) {
    std::vector<std::string> line = {
        "-rm", "sh",   "-c",       "mount --bind \"$1\" \"$2\" || exit 99; shift 2; exec \"$@\"",
        "sh",  folder, mountPoint, ProgramPath()};
    line.insert(line.end(), arguments.begin(), arguments.end());
    return RunProcess("/usr/bin/unshare", line);
}

// A folder mounted a second time is that folder: a copy into the second mount of its source is
// refused as a copy into the source, and no job goes into a mount inside its folders, even one of
// the same file system.
TEST(CliOnHost, ASecondMountOfAFolderIsThatFolder) {
    HostFolder work(TemporaryParent());
    fs::create_directories(work / "src/sub");
    Write(work / "src/a.txt", "a");
    fs::create_directories(work / "mount");
    fs::create_directories(work / "target/inner");
    fs::create_directories(work / "outside");
    Write(work / "outside/kept.txt", "kept");
    const ProcessResult probe = RunWithBindMount(work / "outside", work / "mount", {"--version"});
    if (probe.exitCode != 0) GTEST_SKIP() << "no mount namespace here: " << probe.err;
    struct Row {
        std::string mounted, at;
        std::vector<std::string> arguments;
        std::string alert;
    };
    const std::vector<Row> rows = {
        {work / "src",
         work / "mount",
         {"copy", "--yes", work / "src", work / "mount/x"},
         "Target folder cannot reside under source."},
        {work / "src",
         work / "mount",
         {"copy", "--yes", work / "mount/sub", work / "src"},
         "Source folder cannot reside under target."},
        {work / "src",
         work / "mount",
         {"verify", work / "src", work / "mount"},
         "Target folder cannot reside under source."},
        {work / "outside",
         work / "target/inner",
         {"clean", "--yes", work / "target"},
         "Folder " + (work / "target/inner") + " is on another file system."},
        {work / "outside",
         work / "src/sub",
         {"copy", "--yes", work / "src", work / "copy"},
         "Folder " + (work / "src/sub") + " is on another file system."},
    };
    for (const Row& row : rows) {
        const ProcessResult result = RunWithBindMount(row.mounted, row.at, row.arguments);
        EXPECT_EQ(result.exitCode, row.arguments[0] == "verify" ? 2 : 1) << row.alert;
        EXPECT_NE(result.err.find(row.alert + "\n"), std::string::npos) << result.err;
        EXPECT_EQ(Entries(work / "src"),
                  (std::map<std::string, std::string>{{"a.txt", "f"}, {"sub", "d"}}));
        EXPECT_EQ(Entries(work / "outside"),
                  (std::map<std::string, std::string>{{"kept.txt", "f"}}));
    }
    // The copy stopped at the mount, before anything was made for it.
    EXPECT_EQ(Entries(work / "copy"), (std::map<std::string, std::string>{{"a.txt", "f"}}));
}

// Every entry below the folder, never following a link: a file by its inode (the file it is a
// link of), a folder by its permission bits unless onlyKinds.
std::map<std::string, std::string> Identities(const std::string& folder, bool onlyKinds = false) {
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        const std::string path = entry.path().lexically_relative(folder).string();
        if (S_ISDIR(st.st_mode))
            entries[path] = onlyKinds ? "d" : "d " + std::to_string(st.st_mode & 07777);
        else
            entries[path] = "f " + std::to_string(st.st_ino);
    }
    return entries;
}

// A signal stops a run at its next step with the run's own failure line, and the program then
// dies by it; what it left is a part of the whole layout with no entry half made, and --continue
// then makes the rest, so that the layout is the one an uninterrupted run makes, entry by entry.
TEST(CliOnHost, AStopSignalEndsTheRunAtItsNextStepAndContinueFinishesIt) {
    HostFolder work(TemporaryParent());
    // Enough files that a run is far from its end when its first line comes.
    for (int folder = 0; folder < 20; ++folder) {
        const std::string name = work / ("src/d" + std::to_string(folder));
        fs::create_directories(name + "/inner");
        for (int file = 0; file < 1000; ++file) {
            const std::string path =
                name + (file % 10 == 0 ? "/inner/f" : "/f") + std::to_string(file);
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_GE(fd, 0) << path;
            ::close(fd);
        }
        // A folder mode of its own, which a folder of a stopped run has not been given yet.
        ::chmod(name.c_str(), 0750);
    }
    const std::string program = ProgramPath();
    struct Row {
        std::vector<std::string> run;  // with a line for each step
        int signal;
        std::string failure;
        std::string target;
        std::vector<std::string> options;  // after SRC DST
    };
    const std::vector<std::string> size = {"--size", "80"};
    const std::vector<Row> rows = {
        {{"copy", "-yv"}, SIGINT, "Failed to copy.", "copy", {}},
        {{"split", "-yv"}, SIGTERM, "FAILED TO SPLIT.", "disks", size},
        {{"split", "-yv", "--order", "fewest"}, SIGHUP, "FAILED TO SPLIT.", "fewest", size},
    };
    for (const Row& row : rows) {
        const auto arguments = [&](std::vector<std::string> line, const std::string& target) {
            line.push_back(work / "src");
            line.push_back(work / target);
            line.insert(line.end(), row.options.begin(), row.options.end());
            return line;
        };
        std::vector<std::string> whole = arguments(row.run, "whole-" + row.target);
        whole[1] = "-yq";
        ASSERT_EQ(RunProcess(program, whole).exitCode, 0) << row.failure;
        const auto full = Identities(work / ("whole-" + row.target));

        StartedProcess run(program, arguments(row.run, row.target));
        ASSERT_TRUE(run.WaitForOutput("Linked: ")) << row.target;
        run.Signal(row.signal);
        const ProcessResult stopped = run.Finish();
        ASSERT_TRUE(stopped.finished);
        // Dead by the signal itself, as a shell loop must see it to stop.
        EXPECT_EQ(stopped.signal, row.signal) << row.target << ": " << stopped.err;
        const std::string interrupted = "tessaline: Interrupted.\n";
        ASSERT_GE(stopped.err.size(), interrupted.size());
        EXPECT_EQ(stopped.err.substr(stopped.err.size() - interrupted.size()), interrupted)
            << stopped.err;
        EXPECT_EQ(stopped.out.substr(stopped.out.rfind('\n', stopped.out.size() - 2) + 1),
                  row.failure + "\n");
        // Stopped well before the end: the signal, not the end of the work, ended it.
        const auto left = Identities(work / row.target, true);
        EXPECT_LT(left.size(), full.size()) << row.target;
        for (const auto& [path, identity] : left) {
            const auto found = full.find(path);
            ASSERT_NE(found, full.end()) << path;
            EXPECT_EQ(identity, identity[0] == 'd' ? "d" : found->second) << path;
        }

        std::vector<std::string> finish = arguments(row.run, row.target);
        finish[1] = "-yq";
        finish.insert(finish.begin() + 2, "--continue");
        const ProcessResult finished = RunProcess(program, finish);
        EXPECT_EQ(finished.exitCode, 0) << finished.err;
        EXPECT_EQ(Identities(work / row.target), full) << row.target;
    }

    // Clean stops alike; what it left is what it had not reached yet.
    const auto before = Identities(work / "copy");
    StartedProcess clean(program, {"clean", "-yv", work / "copy"});
    ASSERT_TRUE(clean.WaitForOutput("Deleted file: "));
    clean.Signal(SIGINT);
    const ProcessResult stopped = clean.Finish();
    EXPECT_EQ(stopped.signal, SIGINT) << stopped.err;
    EXPECT_EQ(stopped.err.substr(stopped.err.find("tessaline: ")), "tessaline: Interrupted.\n");
    EXPECT_EQ(stopped.out.substr(stopped.out.rfind('\n', stopped.out.size() - 2) + 1),
              "Failed to clean data from folder " + (work / "copy") + ".\n");
    const auto left = Identities(work / "copy");
    EXPECT_FALSE(left.empty());
    EXPECT_LT(left.size(), before.size());
    for (const auto& [path, identity] : left) {
        const auto found = before.find(path);
        ASSERT_NE(found, before.end()) << path;
        EXPECT_EQ(found->second, identity) << path;
    }
}

}  // namespace
}  // namespace tessaline::cli::testing
