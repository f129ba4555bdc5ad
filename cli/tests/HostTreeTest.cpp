// The console program on a POSIX host's own trees: relative paths, a target on another mount,
// and symbolic links, which are placed as themselves and never followed.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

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
    EXPECT_EQ(result.out, "\nCopying folder " + (work / "src") + " to " + (work / "dst") +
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

// Asked with --no: were the root not refused first, the answer would still spare it.
TEST(CliOnHost, CleanRefusesTheRootThroughALink) {
    HostFolder work(TemporaryParent());
    fs::create_directory_symlink("/", work / "root");
    const std::vector<std::pair<std::string, std::string>> rows = {
        {work / "root", work / "root"},
        {"//", "/"},
        {work / "../../../../../../../../../../../..", "/"}};
    for (const auto& [typed, shown] : rows) {
        const ProcessResult result = RunProcess(ProgramPath(), {"clean", "--no", typed});
        EXPECT_EQ(result.exitCode, 1) << typed;
        EXPECT_EQ(result.err, "tessaline: Cannot clean the root folder " + shown +
                                  ": name a folder inside it.\n");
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
        EXPECT_EQ(result.exitCode, 1) << row.alert;
        EXPECT_NE(result.err.find(row.alert + "\n"), std::string::npos) << result.err;
        EXPECT_EQ(Entries(work / "src"),
                  (std::map<std::string, std::string>{{"a.txt", "f"}, {"sub", "d"}}));
        EXPECT_EQ(Entries(work / "outside"),
                  (std::map<std::string, std::string>{{"kept.txt", "f"}}));
    }
    // The copy stopped at the mount, before anything was made for it.
    EXPECT_EQ(Entries(work / "copy"), (std::map<std::string, std::string>{{"a.txt", "f"}}));
}

}  // namespace
}  // namespace tessaline::cli::testing
