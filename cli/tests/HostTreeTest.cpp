// The console program on a POSIX host's own trees: relative paths, a target on another mount,
// and symbolic links, which are placed as themselves and never followed.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// rsync, where it is installed, as the peer the rules are compared with.
// The path lists of a plan master, from the source itself, the images the disk folders of the
// same split master to, names with an equals sign and a backslash among them.
TEST(CliOnHost, APathListMastersTheImageItsDiskFolderMasters) {
    const char* const genisoimage = "/usr/bin/genisoimage";
    if (!fs::exists(genisoimage)) GTEST_SKIP() << "no genisoimage to master with";
    HostFolder work(TemporaryParent());
    const std::string program = ProgramPath();
    fs::create_directories(work / "src/sub");
    fs::create_directories(work / "lists");
    for (const char* name : {"a.txt", "x=y", "back\\slash", "sub/deeper.txt"}) {
        std::ofstream file(work / ("src/" + std::string(name)));
        file << std::string(3000, 'x');
    }
    ProcessResult result = RunProcess(program, {"split", "--plan", "--path-lists", work / "lists",
                                                work / "src", work / "disks", "--size", "cd"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    ASSERT_EQ(RunProcess(program, {"split", "-yq", work / "src", work / "disks", "--size", "cd"})
                  .exitCode,
              0);
    const auto sectors = [&](std::vector<std::string> arguments) {
        std::vector<std::string> line = {"-quiet", "-print-size", "-J", "-R", "-joliet-long"};
        line.insert(line.end(), arguments.begin(), arguments.end());
        const ProcessResult printed = RunProcess(genisoimage, line);
        EXPECT_EQ(printed.exitCode, 0) << printed.err;
        return printed.out;
    };
    const std::string fromFolder = sectors({work / "disks/disk1"});
    EXPECT_FALSE(fromFolder.empty());
    EXPECT_EQ(sectors({"-graft-points", "-path-list", work / "lists/disk1.list"}), fromFolder);
}

const char* const kRsync = "/usr/bin/rsync";

// A tree with a name for each form of the rules: at the top and deeper, folders and files
// sharing names, names with blanks and brackets.
void MakeChoosingTree(const HostFolder& work) {
    for (const char* folder : {"src/doc/html", "src/share/doc", "src/lib/cache", "src/cache/deep",
                               "src/p/q", "src/empty", "src/keep.d/doc"})
        fs::create_directories(work / folder);
    for (const char* file :
         {"src/a.gz", "src/b.txt", "src/Thumbs.db", "src/doc/x.gz", "src/doc/readme",
          "src/doc/html/index.html", "src/share/doc/y", "src/share/z.gz", "src/lib/main.c",
          "src/lib/util.h", "src/lib/cache/obj.o", "src/cache/deep/c.gz", "src/p/q/Thumbs.db",
          "src/p/q/sp ace.tmp", "src/[br].txt", "src/keep.d/doc/k", "src/copyright"})
        Write(work / file, file);
}

// The rule sets of the manual's forms, each given to both programs as it stands.
const std::vector<std::vector<std::string>>& RuleSets() {
    static const std::vector<std::vector<std::string>> sets = {
        {"--exclude=*.gz"},
        {"--exclude", "doc/"},
        {"--exclude=/doc", "--exclude=copyright"},
        {"--exclude=share/doc/"},
        {"--include=*/", "--include=*.gz", "--exclude=*"},
        {"--include=*.gz", "--exclude=*"},
        {"--exclude=lib/**", "--exclude=Thumbs.db"},
        {"--exclude=/p/**/*.tmp", "--exclude=cache/***"},
        {"--exclude=[a-c]*", "--include=keep.d/***", "--exclude=*.d"},
        {"--exclude=\\[br].txt", "--exclude=?.txt"},
        {"--exclude=*/", "--include=x"},
        {"--exclude=**/deep/**", "--exclude=**/Thumbs.db", "--exclude=/**/obj.o"},
        {"--include=**/doc/***", "--exclude=*"},
    };
    return sets;
}

// Each rule set gives the copy that rsync -a gives, entry for entry; verify with the same rules
// passes it and without them does not; split places the same files; and clean's dry run counts
// what would go, a folder holding something left out staying.
TEST(CliOnHost, RulesLeaveOutWhatRsyncLeavesOut) {
    if (!fs::exists(kRsync)) GTEST_SKIP() << "no rsync to compare with";
    HostFolder work(TemporaryParent());
    MakeChoosingTree(work);
    const std::string program = ProgramPath();
    const auto source = Entries(work / "src");
    int n = 0;
    for (const std::vector<std::string>& rules : RuleSets()) {
        std::string shown;
        for (const std::string& rule : rules) shown += " " + rule;
        SCOPED_TRACE(shown);
        const std::string copy = work / ("copy" + std::to_string(n));
        const std::string peer = work / ("rsync" + std::to_string(n));
        const std::string disks = work / ("disks" + std::to_string(n));
        ++n;
        auto with = [&rules](std::vector<std::string> line, const std::string& src,
                             const std::string& dst) {
            line.insert(line.end(), rules.begin(), rules.end());
            line.push_back(src);
            line.push_back(dst);
            return line;
        };
        ProcessResult result = RunProcess(program, with({"copy", "-yq"}, work / "src", copy));
        ASSERT_EQ(result.exitCode, 0) << result.err;
        result = RunProcess(kRsync, with({"-a"}, work / "src/", peer));
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const auto taken = Entries(peer);
        EXPECT_EQ(Entries(copy), taken);

        result = RunProcess(program, with({"verify", "-q"}, work / "src", copy));
        EXPECT_EQ(result.exitCode, 0) << result.out;
        result = RunProcess(program, {"verify", "-q", work / "src", copy});
        EXPECT_EQ(result.exitCode, taken == source ? 0 : 1) << result.out;

        // With the folders that hold nothing, one disk holds what rsync took: each folder it
        // took holds a file it took, or is a folder that holds nothing once the rules have
        // left out what they leave out.
        result = RunProcess(program, with({"split", "-yq", "--size", "80", "--empty-folders"},
                                          work / "src", disks));
        ASSERT_EQ(result.exitCode, 0) << result.err;
        std::map<std::string, std::string> placed;
        for (const auto& [path, kind] : Entries(disks))
            if (path != "disk1") placed[path.substr(std::string("disk1/").size())] = kind;
        EXPECT_EQ(placed, taken);

        // Cleaning a whole copy with the rules: a taken file goes, and so does a taken folder
        // that holds nothing left out.
        const std::string whole = work / ("whole" + std::to_string(n));
        ASSERT_EQ(RunProcess(program, {"copy", "-yq", work / "src", whole}).exitCode, 0);
        std::size_t files = 0;
        std::size_t folders = 0;
        for (const auto& [path, kind] : taken) {
            if (kind == "f") {
                ++files;
                continue;
            }
            bool all = true;
            for (const auto& [inner, innerKind] : source)
                all = all && (inner.compare(0, path.size() + 1, path + "/") != 0 ||
                              taken.count(inner) != 0);
            folders += all ? 1 : 0;
        }
        std::vector<std::string> line = {"clean", "-n"};
        line.insert(line.end(), rules.begin(), rules.end());
        line.push_back(whole);
        result = RunProcess(program, line);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        auto counted = [](std::size_t count, const std::string& noun) {
            return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
        };
        EXPECT_NE(result.out.find("Would delete " + counted(files, "file") + " and " +
                                  counted(folders, "folder") + ".\n"),
                  std::string::npos)
            << result.out;
    }
}

// Every entry below the folder: a folder by its permission bits, anything else as "f", so that
// two layouts made by different programs compare.
std::map<std::string, std::string> FoldersByMode(const std::string& folder) {
    std::map<std::string, std::string> kinds;
    for (const auto& [path, identity] : Identities(folder))
        kinds[path] = identity[0] == 'd' ? identity : "f";
    return kinds;
}

// With -x a file system mounted inside the source is a folder that holds nothing, with its mode,
// as rsync -ax makes it; verify -x passes that, and without -x the mount is refused as before.
TEST(CliOnHost, OneFileSystemMakesAMountAFolderThatHoldsNothing) {
    if (!fs::exists(kRsync)) GTEST_SKIP() << "no rsync to compare with";
    HostFolder work(TemporaryParent());
    MakeChoosingTree(work);
    fs::create_directories(work / "src/doc/mnt");
    const std::string program = ProgramPath();
    // In a mount namespace of its own: a tmpfs at src/doc/mnt with a file in it, then each
    // program's run, their outputs kept in files.
    const std::string script =
        "mount -t tmpfs -o mode=0751 tmpfs \"$1/src/doc/mnt\" || exit 99; "
        "echo in > \"$1/src/doc/mnt/f\"; mkdir \"$1/src/doc/mnt/sub\"; "
        "\"$2\" copy -yq \"$1/src\" \"$1/refused\" >\"$1/refused.out\" 2>&1; echo $? "
        ">>\"$1/refused.out\"; "
        "\"$2\" copy -yx --exclude='*.gz' \"$1/src\" \"$1/copy\" >\"$1/copy.out\" 2>&1 || exit 1; "
        "\"$2\" verify -x --exclude='*.gz' \"$1/src\" \"$1/copy\" >\"$1/verify.out\" 2>&1 || exit "
        "2; "
        "\"$3\" -ax --exclude='*.gz' \"$1/src/\" \"$1/peer\" || exit 3";
    const ProcessResult result = RunProcess(
        "/usr/bin/unshare", {"-rm", "sh", "-c", script, "sh", work.path(), program, kRsync});
    if (result.exitCode == 99) GTEST_SKIP() << "no mount namespace here: " << result.err;
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::ifstream refused(work / "refused.out");
    const std::string refusal((std::istreambuf_iterator<char>(refused)),
                              std::istreambuf_iterator<char>());
    EXPECT_NE(refusal.find("Folder " + (work / "src/doc/mnt") + " is on another file system.\n"),
              std::string::npos)
        << refusal;
    EXPECT_EQ(refusal.substr(refusal.size() - 2), "1\n");
    EXPECT_EQ(Identities(work / "copy", false).at("doc/mnt"), "d " + std::to_string(0751));
    EXPECT_EQ(FoldersByMode(work / "copy"), FoldersByMode(work / "peer"));
    for (const char* out : {"copy.out", "verify.out"}) {
        std::ifstream file(work / out);
        std::string last;
        for (std::string line; std::getline(file, line);) last = line;
        EXPECT_EQ(last, "Passed by 1 folder on another file system.") << out;
    }
}

// Run by another user, a folder it may not read and a file it may not link are each reported
// and passed by with --keep-going, the rest laid out as rsync lays it out; the run ends with its
// failure line, the count, and status 1. Without it the run stops at the first.
TEST(CliOnHost, GoingOnPassesByWhatCannotBeReadOrPlaced) {
    if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv") || !fs::exists(kRsync))
        GTEST_SKIP() << "needs root to run as another user, setpriv and rsync";
    HostFolder work(TemporaryParent());
    MakeChoosingTree(work);
    fs::create_directories(work / "src/private/inner");
    Write(work / "src/private/secret", "s");
    Write(work / "src/lib/theirs", "t");
    constexpr uid_t kNobody = 65534;
    for (const auto& entry : fs::recursive_directory_iterator(work.path()))
        ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(work.path().c_str(), kNobody, kNobody), 0);
    // Its own, and not to be read by nobody; a file of root's that nobody may not link, where
    // the kernel guards hard links.
    ASSERT_EQ(::chown((work / "src/private").c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod((work / "src/private").c_str(), 0700), 0);
    ASSERT_EQ(::chown((work / "src/lib/theirs").c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod((work / "src/lib/theirs").c_str(), 0600), 0);
    std::ifstream guard("/proc/sys/fs/protected_hardlinks");
    int guarded = 0;
    guard >> guarded;
    auto asNobody = [](const std::string& program, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(),
                         {"--reuid=65534", "--regid=65534", "--clear-groups", program});
        return RunProcess("/usr/bin/setpriv", arguments);
    };
    const std::string program = ProgramPath();
    ProcessResult result = asNobody(program, {"copy", "-yq", work / "src", work / "stopped"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.find("tessaline: "), result.err.rfind("tessaline: ")) << result.err;

    result = asNobody(program, {"copy", "-y", "--keep-going", work / "src", work / "copy"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const int passed = guarded != 0 ? 2 : 1;
    EXPECT_NE(result.err.find("Unable to enumerate folder " + (work / "src/private") + ": "),
              std::string::npos)
        << result.err;
    const std::string last = "Failed to copy.\nPassed by " + std::to_string(passed) +
                             (passed == 1 ? " entry that" : " entries that") +
                             " could not be read or placed.\n";
    ASSERT_GE(result.out.size(), last.size());
    EXPECT_EQ(result.out.substr(result.out.size() - last.size()), last);
    if (passed == 2) {
        EXPECT_NE(result.err.find("Unable to create hard link " + (work / "copy/lib/theirs")),
                  std::string::npos)
            << result.err;
    }
    asNobody(kRsync, {"-a", work / "src/", work / "peer"});
    EXPECT_EQ(FoldersByMode(work / "copy"), FoldersByMode(work / "peer"));
}

// Every extended attribute of a path, its ACLs among them, by name.
std::map<std::string, std::string> Attributes(const std::string& path) {
    std::map<std::string, std::string> attributes;
    std::string names(::llistxattr(path.c_str(), nullptr, 0) > 0
                          ? static_cast<std::size_t>(::llistxattr(path.c_str(), nullptr, 0))
                          : 0,
                      '\0');
    if (names.empty() || ::llistxattr(path.c_str(), names.data(), names.size()) < 0) return {};
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
        const char* name = names.c_str() + at;
        std::string value(64 * 1024, '\0');
        const ssize_t size = ::lgetxattr(path.c_str(), name, value.data(), value.size());
        attributes[name] = size < 0 ? "?" : value.substr(0, static_cast<std::size_t>(size));
    }
    return attributes;
}

// A copied folder keeps its extended attributes and its ACLs, as cp -a keeps them.
TEST(CliOnHost, FoldersKeepTheirExtendedAttributesAndAcls) {
    HostFolder work(TemporaryParent());
    fs::create_directories(work / "src/noted/inner");
    fs::create_directories(work / "src/plain");
    Write(work / "src/noted/inner/f", "f");
    if (::setxattr((work / "src/noted").c_str(), "user.note", "x", 1, 0) != 0)
        GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
    ASSERT_EQ(::setxattr((work / "src/noted/inner").c_str(), "user.empty", "", 0, 0), 0);
    if (fs::exists("/usr/bin/setfacl")) {
        ASSERT_EQ(RunProcess("/usr/bin/setfacl", {"-m", "u:65534:rx", work / "src/noted"}).exitCode,
                  0);
        ASSERT_EQ(RunProcess("/usr/bin/setfacl", {"-d", "-m", "u:65534:rwx", work / "src/noted"})
                      .exitCode,
                  0);
    }
    const ProcessResult result =
        RunProcess(ProgramPath(), {"copy", "-yq", work / "src", work / "copy"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.find("extended attributes"), std::string::npos) << result.out;
    for (const char* folder : {"noted", "noted/inner", "plain"}) {
        const auto kept = Attributes(work / ("copy/" + std::string(folder)));
        EXPECT_EQ(kept, Attributes(work / ("src/" + std::string(folder)))) << folder;
    }
    EXPECT_EQ(Attributes(work / "copy/noted").count("user.note"), 1u);
}

// A list of paths, by file or on standard input, ended by line breaks or nulls, gives what rsync
// -a --files-from gives, rules too; verify with it passes that. A listed path that is not below
// the source, does not exist or passes through a link is refused by its line before anything is
// made.
TEST(CliOnHost, AListOfFilesGivesWhatRsyncGives) {
    if (!fs::exists(kRsync)) GTEST_SKIP() << "no rsync to compare with";
    HostFolder work(TemporaryParent());
    MakeChoosingTree(work);
    fs::create_symlink("doc", work / "src/to-doc");
    const std::string list =
        "doc/html/index.html\n./share//z.gz\nlib/cache\np/q/sp ace.tmp\n"
        "a.gz\nto-doc\nempty\n";
    Write(work / "list", list);
    const std::string program = ProgramPath();
    ProcessResult result = RunProcess(
        program, {"copy", "-yq", "--files-from", work / "list", work / "src", work / "copy"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    result =
        RunProcess(kRsync, {"-a", "--files-from=" + (work / "list"), work / "src/", work / "peer"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Entries(work / "copy"), Entries(work / "peer"));
    result = RunProcess(
        program, {"verify", "-q", "--files-from", work / "list", work / "src", work / "copy"});
    EXPECT_EQ(result.exitCode, 0) << result.out;

    std::string nulls = list;
    for (char& c : nulls)
        if (c == '\n') c = '\0';
    result = RunProcess(
        program,
        {"copy", "-yq", "-0", "--exclude=*.gz", "--files-from=-", work / "src", work / "nulls"},
        nulls);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    result = RunProcess(
        kRsync,
        {"-a", "-0", "--exclude=*.gz", "--files-from=-", work / "src/", work / "nulls-peer"},
        nulls);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Entries(work / "nulls"), Entries(work / "nulls-peer"));

    const struct {
        const char* list;
        const char* refusal;
    } refused[] = {
        {"a.gz\n../outside\n", "line 2: ../outside is not below the source folder"},
        {"/etc/passwd\n", "line 1: /etc/passwd is not below the source folder"},
        {"a.gz\nmissing\n", "line 2: missing does not exist in the source folder."},
        {"b.txt\nto-doc/readme\n", "line 2: to-doc/readme passes through a link."},
    };
    for (const auto& row : refused) {
        Write(work / "bad", row.list);
        result = RunProcess(
            program, {"copy", "-yq", "--files-from", work / "bad", work / "src", work / "none"});
        EXPECT_EQ(result.exitCode, 1) << row.list;
        EXPECT_NE(result.err.find("tessaline: " + (work / "bad") + " " + row.refusal + "\n"),
                  std::string::npos)
            << result.err;
        EXPECT_FALSE(fs::exists(work / "none")) << row.list;
    }
}

}  // namespace
}  // namespace tessaline::cli::testing
