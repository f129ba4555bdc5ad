// The console program as a person or a script meets it: started as a process on real trees,
// judged by its exit status, its two streams and what it left on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "cli/tests/Json.h"
#include "cli/tests/Process.h"
#include "tests/support/JobTestSupport.h"
#include "tests/support/TestVolume.h"

namespace tessaline::cli::testing {
namespace {

// Starts the built program as a child process on real folders of a test volume, then compares its
// exit status, its output streams and the trees it leaves. CliTest supplies the volume, the source
// trees and two spellings of a path: Arg for what is typed and shown, Drive for what the volume's
// helpers take. Tests that expect no change take a Snapshot before the run and compare it
// afterwards. The statuses expected are 0 for success, 1 for a refusal, failure or difference, and
// 2 for bad arguments.
constexpr std::uint64_t kMegabyte = 1048576;

#ifdef _WIN32
// Has to stay a single character: the helpers below use kSeparator[0] to turn whole paths from one
// spelling into the other.
const char* const kSeparator = "\\";
// The folder that the clean command must refuse in the refusals test, spelled as the user of each
// platform would type it.
const char* const kRootFolder = "C:\\";
#else
const char* const kSeparator = "/";
const char* const kRootFolder = "/";
#endif

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    // getline drops the line ends and adds no empty line for the last one: "a\n" gives one line,
    // "\n" gives one empty line and "" gives none. The "" at the head of many expected lists is
    // thus a real blank line that a run prints first.
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// An alert as standard error shows it.
std::string Alert(const std::string& text) { return "tessaline: " + text + "\n"; }

// Begins with a line end because the question is still open on its line when the program finds
// nobody to answer it. The rows append this text directly to the question mark.
const char* const kNotAsked =
    "\nNot asked: no terminal to answer on. Give --yes to agree or --no to decline.\n";

// The fixture for the whole suite. GoogleTest builds a new object for each test, so each test has
// its own volume_ member, and the source trees exist only once a test has called MakeSource or
// MakeDiskSource.
class CliTest : public ::testing::Test {
  protected:
    // A folder of the volume as it is typed and shown: relative names joined with "/".
    std::string Arg(const std::string& relative) { return volume_.HostPath(Drive(relative)); }
    // The same folder as the jobs name it, a drive path.
    std::string Drive(const std::string& relative) {
        // Tests write paths with "/" on both platforms; the drive path needs backslashes, so they
        // are turned before the volume puts its own root in front.
        std::string path = relative;
        for (char& c : path)
            if (c == '/') c = '\\';
        return volume_.Path(path);
    }

    ProcessResult Run(const std::vector<std::string>& arguments, const std::string& input = "",
                      const std::string& workingFolder = "") {
        // The default input is empty, so a command that asks a question without --yes or --no gets
        // no answer from here. Tests of dry runs and plans rely on that: they would fail if the
        // program asked.
        ProcessResult result = RunProcess(ProgramPath(), arguments, input, workingFolder);
        // This check does not stop the test, so the caller's own checks still run on whatever the
        // process left in the result.
        EXPECT_TRUE(result.finished) << "the program did not end";
        return result;
    }

    // src: a.txt, sub/b.txt, sub/deeper/c.txt and the empty folder empty.
    void MakeSource() {
        // Parents are made before their children, one level per call.
        volume_.MakeFolder(Drive("src"));
        volume_.MakeFolder(Drive("src/sub"));
        volume_.MakeFolder(Drive("src/sub/deeper"));
        volume_.MakeFolder(Drive("src/empty"));
        // The three files have 1, 2 and 3 bytes, so a file that lands under another's name changes
        // a Snapshot, which compares names and sizes.
        volume_.WriteFile(Drive("src/a.txt"), "a");
        volume_.WriteFile(Drive("src/sub/b.txt"), "bb");
        volume_.WriteFile(Drive("src/sub/deeper/c.txt"), "ccc");
    }

    // src for disks of 80 MB: a.bin 50 MB, b.bin 60 MB, more/c.bin 30 MB, more/d.bin 18 MB,
    // more/e.txt one block. In walk order they need 3 disks (a | b | c d e), largest first 2
    // (b d e | a c).
    void MakeDiskSource() {
        volume_.MakeFolder(Drive("src"));
        volume_.MakeFolder(Drive("src/more"));
        // An empty folder, which a split leaves out unless --empty-folders is given; the expected
        // disk lists therefore do not show it.
        volume_.MakeFolder(Drive("src/none"));
        // On 80 MB disks the walk order closes disk 1 after a, as 50 + 60 is too much, and disk 2
        // after b, as 60 + 30 is too much. Largest first, b opens disk 1 and a opens disk 2; c
        // brings disk 2 to exactly 80, and d brings disk 1 to 78, with room left for e. Changing
        // one size here changes the counts, percentages and byte totals expected in many tests.
        volume_.MakeSparseFile(Drive("src/a.bin"), 50 * kMegabyte);
        volume_.MakeSparseFile(Drive("src/b.bin"), 60 * kMegabyte);
        volume_.MakeSparseFile(Drive("src/more/c.bin"), 30 * kMegabyte);
        volume_.MakeSparseFile(Drive("src/more/d.bin"), 18 * kMegabyte);
        volume_.WriteFile(Drive("src/more/e.txt"), "e");
    }

    // The files below each disk folder of a split target, by paths below the disk.
    std::map<std::string, std::vector<std::string>> DisksBelow(const std::string& target) {
        // Built from the paths of a Snapshot: the text before the first slash is the disk, the
        // rest is the file's place on it. "disk3/more/c.bin" becomes the entry more/c.bin under
        // disk3.
        std::map<std::string, std::vector<std::string>> disks;
        for (const auto& [path, size] : Snapshot(Drive(target))) {
            const std::size_t slash = path.find('/');
            if (path.back() == '/') {
                // Naming the key is enough to create it, so a disk folder without files still
                // appears, with an empty list. Folders deeper down are skipped.
                if (slash + 1 == path.size()) disks[path.substr(0, slash)];
                continue;
            }
            // A stray file at the top has no slash; then both parts are its whole name, and it
            // shows up as a disk of its own, which no expected map contains.
            std::string below = path.substr(slash + 1);
            for (char& c : below)
                if (c == '/') c = kSeparator[0];
            disks[path.substr(0, slash)].push_back(below);
        }
        // The Snapshot was in order with "/" in the paths; with a backslash in its place the order
        // can change. The lists are sorted again so that they compare equal to planned lists,
        // which are sorted too.
        for (auto& [name, files] : disks) std::sort(files.begin(), files.end());
        return disks;
    }

    // Every entry below the folder with its size, folders marked by a trailing "/": what a run
    // must leave alone.
    std::map<std::string, std::uint64_t> Snapshot(const std::string& folder) {
        std::map<std::string, std::uint64_t> entries;
        // Everything below the folder is visited, but the folder itself has no entry. An empty map
        // therefore means an empty folder, as the clean tests use it.
        tessaline::testing::VisitTree(
            volume_, folder, [&entries](const tessaline::testing::VisitedEntry& found) {
                // Backslashes become "/" so that keys have the same form on each platform.
                const std::string path = tessaline::testing::Replaced(found.relative, '\\', "/");
                // The marker keeps a folder apart from an empty file of the same name, as both
                // have size 0. A file's size comes in two 32-bit halves; the high one is widened
                // before the shift, which would otherwise push its bits out. Neither content nor
                // identity is recorded, so tests that care about links also call SameFile.
                if (found.folder)
                    entries[path + "/"] = 0;
                else
                    entries[path] = (std::uint64_t{found.entry->nFileSizeHigh} << 32) |
                                    found.entry->nFileSizeLow;
                return true;
            });
        return entries;
    }

    tessaline::testing::TestVolume volume_;
};

// Every argument is checked before anything is asked or made: with --yes and a target that does
// not exist, a run that got past its arguments would make the target. The reason stands alone
// on its line, then the way to the usage, as GNU tools word it, not the usage itself.
TEST_F(CliTest, BadArgumentsSayWhyInOneLineMakeNothingAndEndWithTwo) {
    MakeDiskSource();
    struct Row {
        std::vector<std::string> arguments;
        std::string error;
        std::string help;  // the command of "Try 'tessaline COMMAND --help'", if any
    };
    const std::string src = Arg("src");
    const std::string dst = Arg("new");
    const auto split = [&](std::vector<std::string> options) {
        std::vector<std::string> arguments = {"split", "--yes", src, dst};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return arguments;
    };
    const std::string notASize =
        "--size takes MiB (80 to 500000), a number with a unit or a media name (cd, dvd, "
        "dvd-dl, bd, bd-dl), not ";
    const std::vector<Row> rows = {
        {{}, "no command given", ""},
        {{"move", "a", "b"}, "unknown command move", ""},
        {{"help", "move"}, "unknown command move", ""},
        {{"copy", "a"}, "copy takes SRC DST, too few folders", "copy"},
        {{"split", "a", "b"}, "split needs --size SIZE", "split"},
        {split({"--sise", "dvd"}), "unknown option --sise", "split"},
        {split({"--size", "dvdd"}), notASize + "\"dvdd\"", "split"},
        {split({"--size", "abc"}), notASize + "\"abc\"", "split"},
        {split({"--size", "0"}), "--size 0 is less than 80 MiB", "split"},
        {split({"--size", "-5"}), notASize + "\"-5\"", "split"},
        {split({"--size", "79"}), "--size 79 is less than 80 MiB", "split"},
        {split({"--size", "500001"}), "--size 500001 is more than 500000 MiB", "split"},
        {split({"--size", "80abc"}), notASize + "\"80abc\"", "split"},
        {split({"--size", "1K"}), "--size 1K is less than 2048 bytes", "split"},
        {split({"--size", "80", "--size", "90"}), "option --size given more than once", "split"},
        {split({"--size", "80", "--order", "fast"}),
         "--order takes keep, fewest or folders, not \"fast\"", "split"},
        {{"clean", "--yes", "--continue", dst}, "clean does not take --continue", "clean"},
        {{"copy", "--yes", "--json", src, dst}, "copy does not take --json", "copy"},
        {{"copy", "-yz", src, dst}, "unknown option -z in -yz", "copy"},
        {{"clean", "--yes", "--no", "a"}, "--yes and --no cannot both be given", "clean"},
        {{"verify", "--no", "a", "b"}, "verify does not take --no", "verify"},
        // An empty variable in a script: refused before the question that would come first.
        {{"copy", "--yes", "", dst}, "SRC is an empty name", "copy"},
        {{"copy", src, ""}, "DST is an empty name", "copy"},
        {{"clean", "--yes", ""}, "DST is an empty name", "clean"},
    };
    const auto before = Snapshot(volume_.Root());
    for (const Row& row : rows) {
        const ProcessResult result = Run(row.arguments);
        EXPECT_EQ(result.exitCode, 2) << row.error;
        EXPECT_EQ(result.err, "tessaline: " + row.error + "\nTry 'tessaline " +
                                  (row.help.empty() ? "" : row.help + " ") +
                                  "--help' for more information.\n");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(Snapshot(volume_.Root()), before) << row.error;
    }
}

TEST_F(CliTest, HelpGoesToStandardOutput) {
    // Help and version win over what else is wrong with the line: "clean a b --help" has a folder
    // too many and "split -yq --version" has none at all, yet both end with 0 and write nothing to
    // standard error.
    for (const auto& [arguments, start] :
         std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--help"}, "Usage: tessaline COMMAND"},
             {{"split", "--help"}, "Usage: tessaline split "},
             {{"help", "split"}, "Usage: tessaline split "},
             {{"clean", "a", "b", "--help"}, "Usage: tessaline clean "},
             {{"--version"}, "Tessaline "},
             {{"split", "-yq", "--version"}, "Tessaline "}}) {
        const ProcessResult result = Run(arguments);
        EXPECT_EQ(result.exitCode, 0);
        // The start is compared, as with the usage above; for the version this leaves the number
        // after the name open.
        EXPECT_EQ(result.out.compare(0, start.size(), start), 0) << result.out;
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(CliTest, CopyMakesTheTargetAfterYesAndLinksEveryFile) {
    MakeSource();
    const ProcessResult result = Run({"copy", "--yes", Arg("src"), Arg("out/dst")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Lines(result.out), (std::vector<std::string>{"Copying folder " + Arg("src") + " to " +
                                                               Arg("out/dst") + " ...",
                                                           "Completed copying."}));
    EXPECT_EQ(result.err, "Folder " + Arg("out/dst") +
                              " does not exist.\nDo you want to create it? yes (--yes)\n");
    for (const char* file : {"a.txt", "sub/b.txt", "sub/deeper/c.txt"})
        EXPECT_TRUE(volume_.SameFile(Drive(std::string("src/") + file),
                                     Drive(std::string("out/dst/") + file)))
            << file;
    EXPECT_TRUE(volume_.IsFolder(Drive("out/dst/empty")));
    EXPECT_EQ(Snapshot(Drive("src")), Snapshot(Drive("out/dst")));
}

// Names beyond ASCII cross the command line, the jobs and the output unchanged: in UTF-8 on the
// host, and through the program's UTF-8 code page on Windows.
TEST_F(CliTest, NamesBeyondAsciiPassThroughArgumentsAndLines) {
    const std::string folder = "\xCE\xA9mega \xE6\x97\xA5\xE6\x9C\xAC";  // Greek, Japanese
    const std::string file = "caf\xC3\xA9 \xF0\x9F\x93\xB7.txt";         // accent, emoji
    std::string narrowFolder;
    std::string narrowFile;
    if (!volume_.NarrowName(folder, narrowFolder) || !volume_.NarrowName(file, narrowFile))
        GTEST_SKIP() << "this code page cannot spell the names";
    volume_.MakeFolder(Drive(narrowFolder));
    volume_.WriteFile(Drive(narrowFolder + "/" + narrowFile), "photo");
    const std::string target = narrowFolder + " copy";
    const ProcessResult result = Run({"copy", "--yes", Arg(narrowFolder), Arg(target)});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Lines(result.out).at(0),
              "Copying folder " + Arg(narrowFolder) + " to " + Arg(target) + " ...");
    EXPECT_TRUE(
        volume_.SameFile(Drive(narrowFolder + "/" + narrowFile), Drive(target + "/" + narrowFile)));
    EXPECT_EQ(Run({"verify", Arg(narrowFolder), Arg(target)}).exitCode, 0);
}

// -q leaves alerts and questions only: no log line, no answer of --yes repeated, no progress.
TEST_F(CliTest, QuietShowsNothingButAlertsAndQuestions) {
    MakeSource();
    volume_.MakeFolder(Drive("dst"));
    volume_.MakeFolder(Drive("other"));
    volume_.WriteFile(Drive("other/a.txt"), "a");
    struct Row {
        std::vector<std::string> arguments;
        int exitCode;
        std::string err;
    };
    const std::vector<Row> rows = {
        {{"copy", "--quiet", Arg("src"), Arg("dst")}, 0, ""},
        {{"copy", "-yq", Arg("src"), Arg("made")}, 0, ""},
        {{"verify", "-q", Arg("src"), Arg("dst")}, 0, ""},
        {{"split", "-qy", Arg("src"), Arg("disks"), "--size", "80"}, 0, ""},
        {{"copy", "-nq", Arg("src"), Arg("new")}, 0, ""},
        {{"clean", "-yq", Arg("made")}, 0, ""},
        {{"copy", "-q", Arg("src"), Arg("new")},
         1,
         "Folder " + Arg("new") + " does not exist.\nDo you want to create it?" + kNotAsked},
        {{"verify", "-q", Arg("src"), Arg("other")},
         1,
         Alert("Folder " + Arg("other") + " does not match source folder " + Arg("src") +
               ": 6 differences.")},
    };
    for (const Row& row : rows) {
        const ProcessResult result = Run(row.arguments);
        EXPECT_EQ(result.exitCode, row.exitCode) << row.arguments[0] << ": " << result.err;
        EXPECT_EQ(result.err, row.err) << row.arguments[0];
        EXPECT_EQ(result.out, "") << row.arguments[0];
    }
    EXPECT_TRUE(volume_.SameFile(Drive("src/sub/b.txt"), Drive("disks/disk1/sub/b.txt")));
    EXPECT_TRUE(Snapshot(Drive("made")).empty());
    EXPECT_FALSE(volume_.IsFolder(Drive("new")));
}

TEST_F(CliTest, CleanEmptiesTheTargetAfterYesAndKeepsTheSource) {
    MakeSource();
    ASSERT_EQ(Run({"copy", "--yes", Arg("src"), Arg("dst")}).exitCode, 0);
    const auto source = Snapshot(Drive("src"));
    const ProcessResult result = Run({"clean", "--yes", Arg("dst")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Lines(result.out),
              (std::vector<std::string>{"Cleaning data from folder " + Arg("dst") + " ...",
                                        "Cleaned data from folder " + Arg("dst") + "."}));
    EXPECT_EQ(result.err,
              "Do you want to delete contents of folder " + Arg("dst") + " ? yes (--yes)\n");
    EXPECT_TRUE(volume_.IsFolder(Drive("dst")));
    EXPECT_TRUE(Snapshot(Drive("dst")).empty());
    EXPECT_EQ(Snapshot(Drive("src")), source);
    EXPECT_EQ(volume_.LinkCount(Drive("src/sub/b.txt")), 1u);
}

// Every refusal: its exact words on standard error, the lines logged before it, status 1, and
// nothing changed on disk.
TEST_F(CliTest, RefusalsSayWhyEndWithOneAndChangeNothing) {
    MakeSource();
    volume_.MakeFolder(Drive("full"));
    volume_.WriteFile(Drive("full/kept.txt"), "kept");
    volume_.MakeFolder(Drive("empty"));
    struct Row {
        std::vector<std::string> arguments;
        std::string err;
        std::vector<std::string> out;
    };
#ifdef _WIN32
    const std::string otherDrive = volume_.OtherDriveFolder();
    const std::string nonNtfs = volume_.NonNtfsFolder();
    ASSERT_FALSE(nonNtfs.empty());
    volume_.MakeFolder(nonNtfs + "\\src");
    volume_.MakeFolder(nonNtfs + "\\dst");
#endif
    const std::string notEmptyOpening =
        "Copying folder " + Arg("src") + " to " + Arg("full") + " ...";
    std::vector<Row> rows = {
        {{"copy", Arg("missing"), Arg("empty")},
         Alert("Source folder does not exist: " + Arg("missing") + "."),
         {}},
        {{"copy", Arg("src"), Arg("src/inner")},
         Alert("Target folder cannot reside under source."),
         {}},
        {{"copy", Arg("src/sub"), Arg("src")},
         Alert("Source folder cannot reside under target."),
         {}},
        {{"copy", "--yes", Arg("src"), Arg("full")},
         Alert("Folder " + Arg("full") +
               " is not empty; give --continue to finish a copy that stopped, or clean it first."),
         {notEmptyOpening, "Failed to copy."}},
        {{"copy", "--no", Arg("src"), Arg("new")},
         "Folder " + Arg("new") + " does not exist.\nDo you want to create it? no (--no)\n",
         {}},
        {{"copy", Arg("src"), Arg("new")},
         "Folder " + Arg("new") + " does not exist.\nDo you want to create it?" + kNotAsked,
         {}},
        // Asked once the scan found nothing to refuse.
        {{"split", "--no", Arg("src"), Arg("new"), "--size", "740"},
         "Folder " + Arg("new") + " does not exist.\nDo you want to create it? no (--no)\n",
         {"Scanning source folder " + Arg("src") + " ..."}},
        {{"clean", "--no", Arg("full")},
         "Do you want to delete contents of folder " + Arg("full") + " ? no (--no)\n",
         {}},
        {{"clean", Arg("full")},
         "Do you want to delete contents of folder " + Arg("full") + " ?" + kNotAsked,
         {}},
        // full holds the only link of its file: nobody's copy, the data itself.
        {{"clean", "--yes", Arg("full")},
         "Do you want to delete contents of folder " + Arg("full") + " ? yes (--yes)\n" +
             Alert("Folder " + Arg("full") + " holds the only link of file " +
                   Arg("full/kept.txt") + ": give --force to delete it."),
         {"Cleaning data from folder " + Arg("full") + " ...",
          "Failed to clean data from folder " + Arg("full") + "."}},
        // Refused before the question: an answer of no would show the question instead.
        {{"clean", "--no", kRootFolder},
         Alert(std::string("Cannot clean the root folder ") + kRootFolder +
               ": name a folder inside it."),
         {}},
        {{"verify", Arg("src"), Arg("missing")}, Alert("Target folder does not exist."), {}},
        {{"verify", Arg("src"), Arg("full/kept.txt")},
         Alert("File " + Arg("full/kept.txt") + " exists and is not a folder."),
         {}},
        {{"verify", Arg("missing"), Arg("empty")},
         Alert("Source folder does not exist: " + Arg("missing") + "."),
         {}},
#ifdef _WIN32
        // As the dialog takes them: a folder text begins with a drive.
        {{"copy", "src", Arg("empty")}, Alert("Invalid folder name: src"), {}},
        // Wildcards are no business of the run-time library: expanded, they would name other
        // folders (here the test's own files).
        {{"verify", "*", "*.exe"}, Alert("Invalid folder name: *"), {}},
        {{"clean", "--no", "c:/windows/.."},
         Alert("Cannot clean the root folder c:\\windows\\..: name a folder inside it."),
         {}},
        {{"copy", Arg("src"), otherDrive},
         Alert("Source and target folders should be on the same volume."),
         {}},
        {{"copy", nonNtfs + "\\src", nonNtfs + "\\dst"},
         Alert("Folders should be located on NTFS volume."),
         {}},
#else
        // A host name with a backslash would become another path on the way to the jobs; the
        // backslash is shown escaped.
        {{"copy", Arg("src") + "\\x", Arg("empty")},
         Alert("Invalid folder name: " + Arg("src") + "\\\\x"),
         {}},
        // The jobs trim a folder text's blanks: this would empty full.
        {{"clean", "--yes", Arg("full") + " "},
         Alert("Invalid folder name: " + Arg("full") + " "),
         {}},
#endif
    };
    const auto before = Snapshot(volume_.Root());
    for (const Row& row : rows) {
        const ProcessResult result = Run(row.arguments);
        const std::string what = row.arguments[0] + " " + row.err;
        // verify tells a layout it could not read from one that differs, as diff and cmp do.
        EXPECT_EQ(result.exitCode, row.arguments[0] == "verify" ? 2 : 1) << what;
        EXPECT_EQ(result.err, row.err) << what;
        EXPECT_EQ(Lines(result.out), row.out) << what;
        EXPECT_EQ(Snapshot(volume_.Root()), before) << what;
    }
}

// What would make a disk fail or overflow part-way is refused before the first disk is made: a
// file larger than a disk in either order (here more/b.bin, after a.bin which fits), and a disk
// folder that already holds something, whose fill this run cannot count.
TEST_F(CliTest, SplitRefusesBeforeItMakesAnything) {
    volume_.MakeFolder(Drive("big"));
    volume_.MakeFolder(Drive("big/more"));
    volume_.MakeSparseFile(Drive("big/a.bin"), 50 * kMegabyte);
    volume_.MakeSparseFile(Drive("big/more/b.bin"), 90 * kMegabyte);
    volume_.MakeFolder(Drive("small"));
    volume_.WriteFile(Drive("small/a.txt"), "a");
    volume_.MakeFolder(Drive("dst"));
    volume_.MakeFolder(Drive("held"));
    volume_.MakeFolder(Drive("held/disk1"));
    volume_.MakeSparseFile(Drive("held/disk1/old.bin"), 70 * kMegabyte);
    volume_.MakeFolder(Drive("held/other"));
    volume_.WriteFile(Drive("held/other/note.txt"), "n");
    const std::string tooLarge = Alert("File " + Arg("big/more/b.bin") +
                                       " exceeds specified disk size and cannot fit on a disk.");
    const std::string notEmpty =
        Alert("Folder " + Arg("held/disk1") +
              " is not empty; give --continue to finish a split that stopped, or clean it first.");
    struct Row {
        std::string source, target;
        std::vector<std::string> more;
        std::string err;
    };
    const std::vector<Row> rows = {
        {"big", "dst", {}, tooLarge},
        {"big", "dst", {"--order", "fewest"}, tooLarge},
        {"small", "held", {}, notEmpty},
        {"small", "held", {"--order", "fewest"}, notEmpty},
        // Both at once: the size first, as a run would meet it.
        {"big", "held", {}, tooLarge},
        // Found by the scan before the missing target is asked about or made.
        {"big", "new", {"--yes"}, tooLarge},
    };
    const auto before = Snapshot(volume_.Root());
    for (const Row& row : rows) {
        std::vector<std::string> arguments = {"split", Arg(row.source), Arg(row.target), "--size",
                                              "80"};
        arguments.insert(arguments.end(), row.more.begin(), row.more.end());
        const ProcessResult result = Run(arguments);
        const std::string what = row.source + " " + row.target + " " + row.err;
        EXPECT_EQ(result.exitCode, 1) << what;
        EXPECT_EQ(result.err, row.err) << what;
        const std::vector<std::string> lines = Lines(result.out);
        EXPECT_EQ(Snapshot(volume_.Root()), before) << what;
        if (row.err == tooLarge) {
            // The scan knew: refused as it ends, before any question, with nothing begun.
            EXPECT_EQ(lines, std::vector<std::string>{"Scanning source folder " + Arg(row.source) +
                                                      " ..."})
                << what;
            continue;
        }
        ASSERT_GE(lines.size(), 4u) << what;
        EXPECT_EQ(lines[lines.size() - 2],
                  "Splitting folder " + Arg(row.source) + " to " + Arg(row.target) + " ...")
            << what;
        EXPECT_EQ(lines.back(), "FAILED TO SPLIT.") << what;
    }
}

// The lines of a run: the first count lines and the last as they stand, those between in any
// order (a copy and a clean walk in the platform's listing order).
std::vector<std::string> InAnyOrderBetween(std::vector<std::string> lines, std::size_t first) {
    // With first 2, the lines {"", opening, y, x, last} become {"", opening, x, y, last}. The size
    // is checked because a refused run may print nothing at all, and the start of the range would
    // then lie beyond the end. Both the output and the expected list go through here, so the sort
    // order itself does not matter.
    if (lines.size() > first + 1) std::sort(lines.begin() + first, lines.end() - 1);
    return lines;
}

// A dry run goes through the run's own checks and walk on a file system that makes nothing: the
// same refusals, nothing asked (no flag and no terminal, yet nothing is refused for that), and
// nothing made or deleted.
TEST_F(CliTest, DryRunsMakeNothingAskNothingAndCount) {
    MakeSource();
    ASSERT_EQ(Run({"copy", "--yes", Arg("src"), Arg("dst")}).exitCode, 0);
    volume_.MakeFolder(Drive("full"));
    volume_.WriteFile(Drive("full/kept.txt"), "kept");
    volume_.MakeFolder(Drive("empty"));
    struct Row {
        std::vector<std::string> arguments;
        int exitCode;
        std::string err;               // how standard error begins; empty: nothing on it
        std::vector<std::string> out;  // the lines between the second and the last in any order
    };
    const auto copying = [&](const std::string& target) {
        return "Dry run of copying folder " + Arg("src") + " to " + Arg(target) + " ...";
    };
    const auto cleaning = [&](const std::string& target) {
        return "Dry run of cleaning data from folder " + Arg(target) + " ...";
    };
    const std::vector<Row> rows = {
        // The target and its missing parent count among the folders.
        {{"copy", "-n", Arg("src"), Arg("new/dst")},
         0,
         "",
         {copying("new/dst"), "Would make 5 folders and 3 links."}},
        {{"copy", "--dry-run", Arg("src"), Arg("empty")},
         0,
         "",
         {copying("empty"), "Would make 3 folders and 3 links."}},
        {{"copy", "-nv", Arg("src"), Arg("empty")},
         0,
         "",
         {copying("empty"), "Would link: " + Arg("empty/a.txt"),
          "Would link: " + Arg("empty/sub/b.txt"), "Would link: " + Arg("empty/sub/deeper/c.txt"),
          "Would make 3 folders and 3 links."}},
        {{"copy", "-n", Arg("src"), Arg("full")},
         1,
         Alert("Folder " + Arg("full") +
               " is not empty; give --continue to finish a copy that stopped, or clean it first."),
         {copying("full"), "Would fail after making 0 folders and 0 links."}},
        {{"copy", "-n", Arg("src"), Arg("src/inner")},
         1,
         Alert("Target folder cannot reside under source."),
         {}},
        // The copy there is complete: a continued run has nothing left to make.
        {{"copy", "-n", "--continue", Arg("src"), Arg("dst")},
         0,
         "",
         {copying("dst"), "Would make 0 folders and 0 links."}},
        {{"clean", "-n", Arg("dst")},
         0,
         "",
         {cleaning("dst"), "Would delete 3 files and 3 folders."}},
        {{"clean", "-nv", Arg("full")},
         1,
         Alert("Folder " + Arg("full") + " holds the only link of file " + Arg("full/kept.txt") +
               ": give --force to delete it."),
         {cleaning("full"), "Would fail after deleting 0 files and 0 folders."}},
        {{"clean", "-nv", "--force", Arg("full")},
         0,
         "",
         {cleaning("full"), "Would delete file: " + Arg("full/kept.txt"),
          "Would delete 1 file (1 of them the only link of their data) and 0 folders."}},
        {{"clean", "-vn", Arg("dst")},
         0,
         "",
         {cleaning("dst"), "Would delete file: " + Arg("dst/a.txt"),
          "Would delete file: " + Arg("dst/sub/b.txt"),
          "Would delete file: " + Arg("dst/sub/deeper/c.txt"),
          "Would delete folder: " + Arg("dst/empty"), "Would delete folder: " + Arg("dst/sub"),
          "Would delete folder: " + Arg("dst/sub/deeper"), "Would delete 3 files and 3 folders."}},
        // Found before anything is counted.
        {{"clean", "-n", Arg("missing")},
         1,
         "tessaline: Unable to enumerate folder " + Arg("missing") + ": ",
         {}},
    };
    const auto before = Snapshot(volume_.Root());
    for (const Row& row : rows) {
        const ProcessResult result = Run(row.arguments);
        std::string what;
        for (const std::string& argument : row.arguments) what += argument + " ";
        EXPECT_EQ(result.exitCode, row.exitCode) << what << result.err;
        if (row.err.empty())
            EXPECT_EQ(result.err, "") << what;
        else
            EXPECT_EQ(result.err.compare(0, row.err.size(), row.err), 0) << what << result.err;
        EXPECT_EQ(InAnyOrderBetween(Lines(result.out), 1), InAnyOrderBetween(row.out, 1)) << what;
        EXPECT_EQ(Snapshot(volume_.Root()), before) << what;
    }
}

// Beyond the links: a copy's folders, empty ones too; a split's disk folders, each holding a file
// and no more than the disk size, with nothing beside them. Each row changes a fresh layout once.
TEST_F(CliTest, VerifyCountsFoldersDisksAndTheirFill) {
    MakeSource();
    const std::string copyOpening =
        "Verifying folder " + Arg("copy") + " against source folder " + Arg("src") + " ...";
    const std::string splitOpening =
        "Verifying folder " + Arg("split") + " against source folder " + Arg("src") + " ...";
    const std::string asCopy = "Laid out as a copy.";
    const std::string asSplit = "Laid out as a split into disk folders.";
    struct Row {
        const char* label;
        bool split;
        std::function<void()> change;
        std::vector<std::string> more;  // verify's options
        std::vector<std::string> differences;
    };
    const std::vector<Row> rows = {
        {"an empty folder gone",
         false,
         [&] { volume_.Remove(Drive("copy/empty")); },
         {},
         {"Missing folder: " + Arg("src/empty")}},
        {"a folder added",
         false,
         [&] { volume_.MakeFolder(Drive("copy/new")); },
         {},
         {"Extra folder: " + Arg("copy/new")}},
        {"an empty disk added",
         true,
         [&] { volume_.MakeFolder(Drive("split/disk9")); },
         {},
         {"Empty disk folder: " + Arg("split/disk9")}},
        {"a stray file beside the disks",
         true,
         [&] { volume_.WriteFile(Drive("split/stray.txt"), "s"); },
         {},
         {"Extra: " + Arg("split/stray.txt")}},
        {"a stray folder beside the disks",
         true,
         [&] { volume_.MakeFolder(Drive("split/x")); },
         {},
         {"Extra folder: " + Arg("split/x")}},
        {"a disk past its size",
         true,
         [] {},
         {"--size", "2K"},
         {"Over the disk size: " + Arg("split/disk1")}},
        // Sectors name a disc: the disk's image must fit them, which its files alone do.
        {"a disk whose image passes its size",
         true,
         [] {},
         {"--size", "40s"},
         {"Image over the disk size: " + Arg("split/disk1")}},
        // Read as a copy, the split's files are extra and every source file and folder is
        // missing; the folders no source folder stands for come last.
        {"a split read as a copy",
         true,
         [] {},
         {"--layout", "copy"},
         {"Extra: " + Arg("split/disk1/a.txt"), "Extra: " + Arg("split/disk1/sub/b.txt"),
          "Extra: " + Arg("split/disk1/sub/deeper/c.txt"), "Missing: " + Arg("src/a.txt"),
          "Missing folder: " + Arg("src/empty"), "Missing folder: " + Arg("src/sub"),
          "Missing: " + Arg("src/sub/b.txt"), "Missing folder: " + Arg("src/sub/deeper"),
          "Missing: " + Arg("src/sub/deeper/c.txt"), "Extra folder: " + Arg("split/disk1"),
          "Extra folder: " + Arg("split/disk1/sub"),
          "Extra folder: " + Arg("split/disk1/sub/deeper")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        volume_.Remove(Drive("copy"));
        volume_.Remove(Drive("split"));
        ASSERT_EQ(Run({"copy", "--yes", Arg("src"), Arg("copy")}).exitCode, 0);
        ASSERT_EQ(Run({"split", "--yes", Arg("src"), Arg("split"), "--size", "80"}).exitCode, 0);
        const std::string target = row.split ? "split" : "copy";
        std::vector<std::string> arguments = {"verify", Arg("src"), Arg(target)};
        ASSERT_EQ(Run(arguments).exitCode, 0);
        row.change();
        arguments.insert(arguments.end(), row.more.begin(), row.more.end());
        const ProcessResult result = Run(arguments);
        EXPECT_EQ(result.exitCode, 1);
        const bool readAsSplit =
            row.split && row.more != std::vector<std::string>{"--layout", "copy"};
        std::vector<std::string> expected = {row.split ? splitOpening : copyOpening,
                                             readAsSplit ? asSplit : asCopy};
        expected.insert(expected.end(), row.differences.begin(), row.differences.end());
        const std::size_t count = expected.size() - 2;
        expected.push_back(
            "Verified 3 source files: " +
            std::string(count == 1 ? "1 difference." : std::to_string(count) + " differences."));
        EXPECT_EQ(Lines(result.out), expected);
    }
}

// By image, a disk holds its files' sectors and the structures of the image: a file that fills a
// disk by its blocks fits none, and each disk shows its image beside its bytes.
TEST_F(CliTest, DisksCountedByImageLeaveRoomForTheImage) {
    MakeDiskSource();
    for (const char* image : {"iso", "none"}) {
        SCOPED_TRACE(image);
        const bool byImage = std::string(image) == "iso";
        // a.bin is 25600 sectors: it fills a disk of 25700 by its blocks, not by its image.
        const ProcessResult planned = Run({"split", "-n", "--json", Arg("src"), Arg("dst"),
                                           "--size", "25700s", "--image", image});
        ASSERT_EQ(planned.exitCode, 1) << planned.err;  // files too large
        Json plan;
        ASSERT_TRUE(JsonReader::Read(planned.out, plan)) << planned.out;
        EXPECT_EQ(plan["image"].text, image);
        ASSERT_EQ(plan["tooLarge"].items.size(), byImage ? 2u : 1u);  // b.bin is 30720 sectors
        EXPECT_EQ(plan["tooLarge"].items[0].text, byImage ? "a.bin" : "b.bin");
        for (const Json& disk : plan["disks"].items) {
            EXPECT_EQ(disk.fields.count("sectors"), byImage ? 1u : 0u);
            if (byImage) {
                EXPECT_LE(disk["sectors"].number, 25700u);
                EXPECT_GT(disk["sectors"].number, disk["bytes"].number / 2048);
            }
        }
    }
    const ProcessResult table = Run({"split", "-n", Arg("src"), Arg("dst"), "--size", "dvd"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_EQ(Lines(table.out).at(0), "Planning folder " + Arg("src") + " to " + Arg("dst") +
                                          " in disks of dvd, 2295104 sectors, order keep ...");
    EXPECT_EQ(Lines(table.out).at(1), "Disk          Files            Bytes    Sectors  Full");
}

// -v names each link made and each entry deleted, as it happens.
TEST_F(CliTest, VerboseRunsNameEachLinkAndDeletion) {
    MakeSource();
    ProcessResult result = Run({"copy", "-yv", Arg("src"), Arg("dst")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(
        InAnyOrderBetween(Lines(result.out), 1),
        (std::vector<std::string>{"Copying folder " + Arg("src") + " to " + Arg("dst") + " ...",
                                  "Linked: " + Arg("dst/a.txt"), "Linked: " + Arg("dst/sub/b.txt"),
                                  "Linked: " + Arg("dst/sub/deeper/c.txt"), "Completed copying."}));

    // -q leaves the lines that -v asks for, and only those.
    result = Run({"clean", "-qvy", Arg("dst")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    std::vector<std::string> sorted = lines;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(
        sorted,
        (std::vector<std::string>{
            "Deleted file: " + Arg("dst/a.txt"), "Deleted file: " + Arg("dst/sub/b.txt"),
            "Deleted file: " + Arg("dst/sub/deeper/c.txt"), "Deleted folder: " + Arg("dst/empty"),
            "Deleted folder: " + Arg("dst/sub"), "Deleted folder: " + Arg("dst/sub/deeper")}));
    // A folder goes after what was in it.
    const auto at = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    EXPECT_LT(at("Deleted file: " + Arg("dst/sub/deeper/c.txt")),
              at("Deleted folder: " + Arg("dst/sub/deeper")));
    EXPECT_LT(at("Deleted folder: " + Arg("dst/sub/deeper")),
              at("Deleted folder: " + Arg("dst/sub")));
    EXPECT_TRUE(Snapshot(Drive("dst")).empty());
}

// Split's -v lines come as each disk is filled, and its plan's after the table.
TEST_F(CliTest, VerboseSplitNamesEachLinkOnItsDisk) {
    MakeDiskSource();
    ProcessResult result = Run({"split", "-yv", Arg("src"), Arg("disks"), "--size", "80"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(
        Lines(result.out),
        (std::vector<std::string>{"Scanning source folder " + Arg("src") + " ...",
                                  "Estimated approximate number of disks required is 2",
                                  "Splitting folder " + Arg("src") + " to " + Arg("disks") + " ...",
                                  "Creating disk 1 ...", "Linked: " + Arg("disks/disk1/a.bin"),
                                  "Creating disk 2 ...", "Linked: " + Arg("disks/disk2/b.bin"),
                                  "Creating disk 3 ...", "Linked: " + Arg("disks/disk3/more/c.bin"),
                                  "Linked: " + Arg("disks/disk3/more/d.bin"),
                                  "Linked: " + Arg("disks/disk3/more/e.txt"),
                                  "Completed splitting into 3 disks, last disk is 60% full."}));

    // The plan's -v: the links the split would make, after its table.
    result = Run({"split", "-nv", "--order", "fewest", Arg("src"), Arg("plan"), "--size", "80"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> planned = Lines(result.out);
    ASSERT_GE(planned.size(), 5u);
    EXPECT_EQ(
        std::vector<std::string>(planned.end() - 5, planned.end()),
        (std::vector<std::string>{
            "Would link: " + Arg("plan/disk1/b.bin"), "Would link: " + Arg("plan/disk1/more/d.bin"),
            "Would link: " + Arg("plan/disk1/more/e.txt"), "Would link: " + Arg("plan/disk2/a.bin"),
            "Would link: " + Arg("plan/disk2/more/c.bin")}));
    EXPECT_FALSE(volume_.Exists(Drive("plan")));
}

// A folder that cannot be made is named with the system's reason, on the alert's one line.
TEST_F(CliTest, AFolderThatCannotBeMadeSaysWhy) {
    MakeSource();
    volume_.WriteFile(Drive("file"), "f");
    const ProcessResult result = Run({"copy", "--yes", Arg("src"), Arg("file/inner")});
    EXPECT_EQ(result.exitCode, 1);
    const std::string alert = "tessaline: Unable to create folder " + Arg("file") + ": ";
    const std::size_t at = result.err.find(alert);
    ASSERT_NE(at, std::string::npos) << result.err;
    // The reason, then the end of the one line.
    const std::string rest = result.err.substr(at + alert.size());
    EXPECT_GT(rest.find('\n'), 1u) << result.err;
    EXPECT_EQ(rest.find('\n'), rest.size() - 1) << result.err;
    EXPECT_FALSE(volume_.Exists(Drive("file/inner")));
}

// A split continued finishes only the layout of its own plan: one made with other options, from
// a source changed since, or changed by hand, is refused before anything is made, naming the
// first file that differs. One that is its plan's ends with verify's check.
TEST_F(CliTest, ContinuedSplitRefusesALayoutOfAnotherPlan) {
    MakeDiskSource();
    struct Row {
        std::string what;
        std::vector<std::string> made;       // the options of the run that made the layout
        std::function<void()> change;        // what happened since
        std::vector<std::string> continued;  // the options of the run that continues
        std::string differs;                 // below the target; empty: it finishes
    };
    const std::vector<Row> rows = {
        {"another order", {"--order", "fewest"}, [] {}, {}, "disk1/b.bin"},
        {"another size", {}, [] {}, {"--size", "100"}, "disk3/more/c.bin"},
        {"a source file added before the others",
         {},
         [&] { volume_.MakeSparseFile(Drive("src/0.bin"), 40 * kMegabyte); },
         {},
         "disk1/a.bin"},
        {"a file moved by hand to another disk",
         {},
         [&] {
             ASSERT_TRUE(volume_.fs().FindCreateHardLinkA());
             ASSERT_TRUE(volume_.fs().CreateHardLinkA(Drive("wrong4/disk1/b.bin"),
                                                      Drive("wrong4/disk2/b.bin")));
             volume_.Remove(Drive("wrong4/disk2/b.bin"));
         },
         {},
         "disk1/b.bin"},
        {"its own layout", {}, [] {}, {}, ""},
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string target = "wrong" + std::to_string(++number);
        std::vector<std::string> made = {"split", "-yq", Arg("src"), Arg(target), "--size", "80"};
        made.insert(made.end(), row.made.begin(), row.made.end());
        ASSERT_EQ(Run(made).exitCode, 0);
        row.change();
        const auto before = Snapshot(Drive(target));
        std::vector<std::string> continued = {"split", "-y", "--continue", Arg("src"), Arg(target)};
        if (row.continued.empty()) continued.insert(continued.end(), {"--size", "80"});
        continued.insert(continued.end(), row.continued.begin(), row.continued.end());
        const ProcessResult result = Run(continued);
        if (row.differs.empty()) {
            EXPECT_EQ(result.exitCode, 0) << result.err;
            const std::vector<std::string> lines = Lines(result.out);
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[lines.size() - 2],
                      "Verified 5 source files: every one is linked once, and nothing else.");
        } else {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.err,
                      Alert("File " + Arg(target + "/" + row.differs) +
                            " was laid out with other options, or the source changed: verify "
                            "it, or clean and split again."));
            EXPECT_EQ(Lines(result.out).back(), "FAILED TO SPLIT.");
        }
        EXPECT_EQ(Snapshot(Drive(target)), before);
        if (volume_.Exists(Drive("src/0.bin"))) volume_.Remove(Drive("src/0.bin"));
    }
}

// --continue finishes what a stopped run left, keeping its links as they are; whatever else
// stands in the layout's places is refused as a fresh run refuses it, and stays.
TEST_F(CliTest, ContinueFinishesALayoutAndRefusesWhatIsNotItsOwn) {
    MakeDiskSource();
    volume_.WriteFile(Drive("src/more/sub.txt"), "s");
    ASSERT_TRUE(volume_.fs().FindCreateHardLinkA());
    const auto link = [&](const std::string& from, const std::string& to) {
        ASSERT_TRUE(volume_.fs().CreateHardLinkA(Drive(to), Drive(from))) << to;
    };
    // A copy stopped in more/, a split stopped on its third disk.
    volume_.MakeFolder(Drive("copy"));
    link("src/a.bin", "copy/a.bin");
    volume_.MakeFolder(Drive("copy/more"));
    link("src/more/c.bin", "copy/more/c.bin");
    volume_.MakeFolder(Drive("disks"));
    volume_.MakeFolder(Drive("disks/disk1"));
    link("src/a.bin", "disks/disk1/a.bin");
    volume_.MakeFolder(Drive("disks/disk2"));
    link("src/b.bin", "disks/disk2/b.bin");
    volume_.MakeFolder(Drive("disks/disk3"));
    volume_.MakeFolder(Drive("disks/disk3/more"));
    link("src/more/c.bin", "disks/disk3/more/c.bin");

    ProcessResult result = Run({"copy", "-y", "--continue", Arg("src"), Arg("copy")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Lines(result.out).back(), "Completed copying.");
    EXPECT_EQ(Snapshot(Drive("copy")), Snapshot(Drive("src")));
    result = Run({"verify", Arg("src"), Arg("copy")});
    EXPECT_EQ(result.exitCode, 0) << result.out;

    result = Run({"split", "-y", "--continue", Arg("src"), Arg("disks"), "--size", "80"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Lines(result.out).back(), "Completed splitting into 3 disks, last disk is 60% full.");
    const std::string more = std::string("more") + kSeparator;
    EXPECT_EQ(DisksBelow("disks"),
              (std::map<std::string, std::vector<std::string>>{
                  {"disk1", {"a.bin"}},
                  {"disk2", {"b.bin"}},
                  {"disk3", {more + "c.bin", more + "d.bin", more + "e.txt", more + "sub.txt"}}}));
    result = Run({"verify", Arg("src"), Arg("disks")});
    EXPECT_EQ(result.exitCode, 0) << result.out;

    struct Row {
        std::string what;
        std::function<void(const std::string&)> prepare;  // the target's layout
        std::vector<std::string> options;                 // none: a copy
        std::string alert;                                // how standard error begins
    };
    const std::vector<std::string> split = {"--size", "80"};
    // Each refused before anything is made, naming the first entry that is not the run's own.
    const auto notMade = [&](const std::string& what, const std::string& path) {
        return Alert(what + " " + Arg(path) +
                     " is not what the copy being continued made there: verify it, or clean and "
                     "copy again.");
    };
    const auto otherPlan = [&](const std::string& path) {
        return Alert("File " + Arg(path) +
                     " was laid out with other options, or the source changed: verify it, or "
                     "clean and split again.");
    };
    const std::vector<Row> rows = {
        {"another file by the name of a source file",
         [&](const std::string& t) { volume_.WriteFile(Drive(t + "/a.bin"), "other"); },
         {},
         notMade("File", "wrong1/a.bin")},
        {"a folder where a file goes",
         [&](const std::string& t) { volume_.MakeFolder(Drive(t + "/a.bin")); },
         {},
         notMade("Folder", "wrong2/a.bin")},
        {"a file where a folder goes",
         [&](const std::string& t) { volume_.WriteFile(Drive(t + "/more"), "other"); },
         {},
         notMade("File", "wrong3/more")},
        {"a name the source does not have",
         [&](const std::string& t) {
             volume_.MakeFolder(Drive(t + "/more"));
             volume_.WriteFile(Drive(t + "/more/extra.txt"), "other");
         },
         {},
         notMade("File", "wrong4/more/extra.txt")},
        {"another file on a disk",
         [&](const std::string& t) {
             volume_.MakeFolder(Drive(t + "/disk2"));
             volume_.WriteFile(Drive(t + "/disk2/b.bin"), "other");
         },
         split, otherPlan("wrong5/disk2/b.bin")},
    };
    int number = 0;
    for (const Row& row : rows) {
        const std::string target = "wrong" + std::to_string(++number);
        volume_.MakeFolder(Drive(target));
        row.prepare(target);
        const auto before = Snapshot(Drive(target));
        std::vector<std::string> arguments = {row.options.empty() ? "copy" : "split", "-y",
                                              "--continue", Arg("src"), Arg(target)};
        arguments.insert(arguments.end(), row.options.begin(), row.options.end());
        result = Run(arguments);
        EXPECT_EQ(result.exitCode, 1) << row.what;
        EXPECT_EQ(result.err.compare(0, row.alert.size(), row.alert), 0)
            << row.what << ": " << result.err;
        EXPECT_EQ(Lines(result.out).back(),
                  row.options.empty() ? "Failed to copy." : "FAILED TO SPLIT.")
            << row.what;
        // What was there stays; only the run's own entries may have come before the refusal.
        for (const auto& [path, size] : before) {
            const auto after = Snapshot(Drive(target));
            ASSERT_EQ(after.count(path), 1u) << row.what << ": " << path;
            EXPECT_EQ(after.at(path), size) << row.what << ": " << path;
        }
    }
}

TEST_F(CliTest, VerifyFindsCopiesMissingAndExtraFiles) {
    MakeSource();
    ASSERT_EQ(Run({"copy", "--yes", Arg("src"), Arg("dst")}).exitCode, 0);
    const std::string opening =
        "Verifying folder " + Arg("dst") + " against source folder " + Arg("src") + " ...";
    ProcessResult result = Run({"verify", Arg("src"), Arg("dst")});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Lines(result.out),
              (std::vector<std::string>{
                  opening, "Laid out as a copy.",
                  "Verified 3 source files: every one is linked once, and nothing else."}));
    EXPECT_EQ(result.err, "");

    // A file replaced by a copy of itself, one gone, one that has no source.
    volume_.Remove(Drive("dst/sub/b.txt"));
    volume_.WriteFile(Drive("dst/sub/b.txt"), "bb");
    volume_.Remove(Drive("dst/a.txt"));
    volume_.WriteFile(Drive("dst/sub/deeper/extra.txt"), "x");
    result = Run({"verify", Arg("src"), Arg("dst")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(Lines(result.out),
              (std::vector<std::string>{opening, "Laid out as a copy.",
                                        "Not a hard link of its source: " + Arg("dst/sub/b.txt"),
                                        "Extra: " + Arg("dst/sub/deeper/extra.txt"),
                                        "Missing: " + Arg("src/a.txt"),
                                        "Verified 3 source files: 3 differences."}));
    EXPECT_EQ(result.err, Alert("Folder " + Arg("dst") + " does not match source folder " +
                                Arg("src") + ": 3 differences."));
}

TEST_F(CliTest, SplitLaysOutDisksThatVerifyConfirms) {
    volume_.MakeFolder(Drive("src"));
    volume_.MakeFolder(Drive("src/more"));
    // Next-fit in name order on 80 MB disks: a | b | c d.
    volume_.MakeSparseFile(Drive("src/a.bin"), 50 * kMegabyte);
    volume_.MakeSparseFile(Drive("src/b.bin"), 60 * kMegabyte);
    volume_.MakeSparseFile(Drive("src/more/c.bin"), 30 * kMegabyte);
    volume_.MakeSparseFile(Drive("src/more/d.bin"), 20 * kMegabyte);
    ProcessResult result = Run({"split", "--yes", Arg("src"), Arg("dst"), "--size", "80"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Lines(result.out),
              (std::vector<std::string>{
                  "Scanning source folder " + Arg("src") + " ...",
                  "Estimated approximate number of disks required is 2",
                  "Splitting folder " + Arg("src") + " to " + Arg("dst") + " ...",
                  "Creating disk 1 ...", "Creating disk 2 ...", "Creating disk 3 ...",
                  "Completed splitting into 3 disks, last disk is 62% full."}));
    EXPECT_TRUE(volume_.SameFile(Drive("src/a.bin"), Drive("dst/disk1/a.bin")));
    EXPECT_TRUE(volume_.SameFile(Drive("src/b.bin"), Drive("dst/disk2/b.bin")));
    EXPECT_TRUE(volume_.SameFile(Drive("src/more/c.bin"), Drive("dst/disk3/more/c.bin")));
    EXPECT_TRUE(volume_.SameFile(Drive("src/more/d.bin"), Drive("dst/disk3/more/d.bin")));

    result = Run({"verify", Arg("src"), Arg("dst")});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(Lines(result.out).at(1), "Laid out as a split into disk folders.");

    // The same file placed on a second disk is no second source.
    volume_.MakeFolder(Drive("dst/disk2/more"));
    ASSERT_TRUE(volume_.fs().FindCreateHardLinkA());
    ASSERT_TRUE(
        volume_.fs().CreateHardLinkA(Drive("dst/disk2/more/c.bin"), Drive("src/more/c.bin")));
    result = Run({"verify", Arg("src"), Arg("dst")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(Lines(result.out).at(2), "Linked twice: " + Arg("dst/disk3/more/c.bin"));
}

TEST_F(CliTest, PlanPredictsWhatSplitMakesInEveryOrder) {
    MakeDiskSource();
    // Filled from the disks actually listed in each plan, so the counts at the end are checked
    // against the lists and not just against the numbers that the plan states.
    std::map<std::string, std::size_t> diskCounts;
    for (const std::string order : {"keep", "fewest", "folders"}) {
        // A target for each order, because the split after the plan really makes it.
        const std::string target = "dst-" + order;
        const auto before = Snapshot(volume_.Root());
        // No flag and no terminal: the plan asks nothing, so it is not refused for that.
        const ProcessResult planned = Run({"split", "--plan", "--json", "--order", order,
                                           Arg("src"), Arg(target), "--size", "80"});
        EXPECT_EQ(planned.exitCode, 0) << planned.err;
        EXPECT_EQ(planned.err, "");
        EXPECT_EQ(Snapshot(volume_.Root()), before) << "the plan made something";
        Json plan;
        // The output must be JSON from beginning to end; a line of ordinary output before it would
        // make the reading fail.
        ASSERT_TRUE(JsonReader::Read(planned.out, plan)) << planned.out;
        EXPECT_EQ(plan["order"].text, order);
        EXPECT_EQ(plan["source"].text, Arg("src"));
        EXPECT_EQ(plan["target"].text, Arg(target));
        EXPECT_EQ(plan["capacity"].number, 80 * kMegabyte);
        EXPECT_EQ(plan["files"].number, 5u);
        // Each plan gives the disk counts of all three orders, whichever was asked for, so these
        // values are the same in each round.
        EXPECT_EQ(plan["keepDisks"].number, 3u);
        EXPECT_EQ(plan["fewestDisks"].number, 2u);
        // a and b do not fit together, and more/ is whole.
        EXPECT_EQ(plan["foldersDisks"].number, 3u);
        // The kind is checked besides the emptiness, so that a key that is missing does not pass
        // for an empty list.
        EXPECT_EQ(plan["spreadFolders"].kind, Json::Kind::kArray);
        EXPECT_TRUE(plan["spreadFolders"].items.empty());
        EXPECT_EQ(plan["tooLarge"].kind, Json::Kind::kArray);
        EXPECT_TRUE(plan["tooLarge"].items.empty());
        std::map<std::string, std::vector<std::string>> plannedDisks;
        for (const Json& disk : plan["disks"].items) {
            // A reference into the map: naming the disk creates its list, and the paths go
            // straight into it.
            std::vector<std::string>& files = plannedDisks[disk["name"].text];
            for (const Json& path : disk["paths"].items) files.push_back(path.text);
            EXPECT_EQ(disk["files"].number, files.size());
            // Sorted, since the comparison with the disk below is about which files are there and
            // not in what order they were planned.
            std::sort(files.begin(), files.end());
        }
        diskCounts[order] = plannedDisks.size();

        // The same arguments without the plan and JSON flags, and with --yes since the target has
        // yet to be made.
        const ProcessResult made =
            Run({"split", "--yes", "--order", order, Arg("src"), Arg(target), "--size", "80"});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        // The heart of the test: the plan and the split have to agree on each disk's name and
        // files.
        EXPECT_EQ(DisksBelow(target), plannedDisks) << order;
        const ProcessResult verified = Run({"verify", Arg("src"), Arg(target)});
        EXPECT_EQ(verified.exitCode, 0) << order << ": " << verified.out;
    }
    EXPECT_EQ(diskCounts["keep"], 3u);
    EXPECT_EQ(diskCounts["fewest"], 2u);
    EXPECT_EQ(diskCounts["folders"], 3u);
}

// The folder none holds nothing: with --empty-folders it is made on the disk open when the walk
// meets it (keep, after more/ has opened disk3), or on the first disk of its parent's files;
// verify with the option misses it where a split left it out.
TEST_F(CliTest, EmptyFoldersAreMadeOnTheirDisksWhenAsked) {
    MakeDiskSource();
    // The parent of none is the top folder, whose files are a and b. In the orders fewest and
    // folders the first disk with one of them is disk1, so none goes there.
    const std::pair<std::string, std::string> rows[] = {
        {"keep", "disk3"}, {"fewest", "disk1"}, {"folders", "disk1"}};
    for (const auto& [order, disk] : rows) {
        SCOPED_TRACE(order);
        const std::string target = "dst-" + order;
        const ProcessResult made = Run({"split", "--yes", "--empty-folders", "--order", order,
                                        Arg("src"), Arg(target), "--size", "80"});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        EXPECT_TRUE(volume_.IsFolder(Drive(target + "/" + disk + "/none")));
        const auto disks = DisksBelow(target);
        // Counts the disks that have the folder, so one made on each disk would fail although the
        // check above it passes.
        EXPECT_EQ(
            std::count_if(disks.begin(), disks.end(),
                          [&](const auto& entry) {
                              return volume_.IsFolder(Drive(target + "/" + entry.first + "/none"));
                          }),
            1);
        // With --empty-folders and a size, verify also has to accept the disk where the folder was
        // put.
        const ProcessResult verified =
            Run({"verify", "--empty-folders", Arg("src"), Arg(target), "--size", "80"});
        EXPECT_EQ(verified.exitCode, 0) << verified.out;
    }
    // The contrast: a split made without the option passes a plain verify, and the same target
    // fails once verify is told to look for empty folders.
    ASSERT_EQ(Run({"split", "--yes", Arg("src"), Arg("plain"), "--size", "80"}).exitCode, 0);
    EXPECT_EQ(Run({"verify", Arg("src"), Arg("plain")}).exitCode, 0);
    const ProcessResult missing = Run({"verify", "--empty-folders", Arg("src"), Arg("plain")});
    EXPECT_EQ(missing.exitCode, 1);
    const std::vector<std::string> lines = Lines(missing.out);
    ASSERT_GE(lines.size(), 2u);
    // The last line is the summary, so the finding stands one before it.
    EXPECT_EQ(lines[lines.size() - 2], "Missing folder: " + Arg("src/none"));
}

// A split grows with its source: after files are added at the top, deep and in a new folder, one
// replaced (a) and one removed (b), --add places exactly the new files, in each order and with
// or without --fill-last, as its plan said, and leaves every file of the existing disks as it was.
TEST_F(CliTest, AddPlacesOnlyTheNewFilesAndLeavesTheDisksAsTheyWere) {
    // Both settings of --fill-last are run for each order, so that where it has no effect, as with
    // folders, is checked too.
    const std::vector<std::pair<std::string, std::vector<std::string>>> rows = {
        {"keep", {}},
        {"fewest", {}},
        {"folders", {}},
        {"keep", {"--fill-last"}},
        {"fewest", {"--fill-last"}},
        {"folders", {"--fill-last"}},
    };
    int round = 0;
    for (const auto& [order, more] : rows) {
        // The number rises here once, and the target on the next line takes the same value. Rounds
        // share the volume but no folders.
        const std::string src = "src" + std::to_string(++round);
        const std::string dst = "dst" + std::to_string(round);
        SCOPED_TRACE(order + (more.empty() ? "" : " --fill-last"));
        volume_.MakeFolder(Drive(src));
        volume_.MakeFolder(Drive(src + "/sub"));
        // Three files of 30 MB: a and b make 60, and c would make 90, so it opens disk2, where
        // sub/d brings the fill to 50 of 80.
        for (const char* name : {"a", "b", "c"})
            volume_.MakeSparseFile(Drive(src + "/" + name), 30 * kMegabyte);
        volume_.MakeSparseFile(Drive(src + "/sub/d"), 20 * kMegabyte);
        ASSERT_EQ(Run({"split", "--yes", Arg(src), Arg(dst), "--size", "80"}).exitCode, 0);
        // disk1: a b; disk2: c sub/d, 30 MB left. A copy of the disks keeps what they hold.
        ASSERT_EQ(Run({"copy", "--yes", Arg(dst), Arg(dst + "-before")}).exitCode, 0);
        const auto disksBefore = DisksBelow(dst);
        // What --add has to place is new1 with 10 MB, new3 with 5, new2 with 50 and the new a with
        // 1, together 66 MB in 4 files.
        volume_.MakeSparseFile(Drive(src + "/new1"), 10 * kMegabyte);
        volume_.MakeFolder(Drive(src + "/sub/deep"));
        volume_.MakeSparseFile(Drive(src + "/sub/deep/new3"), 5 * kMegabyte);
        volume_.MakeFolder(Drive(src + "/n"));
        volume_.MakeSparseFile(Drive(src + "/n/new2"), 50 * kMegabyte);
        // Removed and made again, so that src/a is a different file from the one on disk1.
        // Changing it in place would change the file on the disk with it.
        volume_.Remove(Drive(src + "/a"));
        volume_.MakeSparseFile(Drive(src + "/a"), 1 * kMegabyte);
        volume_.Remove(Drive(src + "/b"));

        // No --yes: the target exists, so growing it must not ask. The plan below takes these same
        // arguments with two flags added, so the two runs cannot differ in anything else.
        std::vector<std::string> arguments = {"split",  "--add",  "--order", order,
                                              Arg(src), Arg(dst), "--size",  "80"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        std::vector<std::string> planArguments = arguments;
        planArguments.insert(planArguments.end(), {"--plan", "--json"});
        const ProcessResult planned = Run(planArguments);
        ASSERT_EQ(planned.exitCode, 0) << planned.err;
        Json plan;
        ASSERT_TRUE(JsonReader::Read(planned.out, plan)) << planned.out;
        // The replaced a counts as a file to place, besides being reported as changed. c and sub/d
        // stand on disk2 already and are not counted.
        EXPECT_EQ(plan["files"].number, 4u);
        ASSERT_EQ(plan["changedSincePlaced"].items.size(), 1u);
        EXPECT_EQ(plan["changedSincePlaced"].items[0].text, "a");
        ASSERT_EQ(plan["noLongerInSource"].items.size(), 1u);
        // Given with its disk, since this file now exists in the target alone; the changed one
        // above is given by its path in the source.
        EXPECT_EQ(plan["noLongerInSource"].items[0].text, std::string("disk1") + kSeparator + "b");

        const ProcessResult made = Run(arguments);
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const std::vector<std::string> lines = Lines(made.out);
        // The real run reports in its lines what the plan put into JSON. The lines are searched
        // for, as other output may stand around them.
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "Changed since it was placed: " + Arg(src + "/a")),
                  lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "No longer in the source: " + Arg(dst + "/disk1/b")),
                  lines.end());
        // The existing disks: the same names, each still the file it was.
        const auto disksAfter = DisksBelow(dst);
        for (const auto& [disk, files] : disksBefore) {
            // Filters the disk's present files down to the earlier ones, because a last disk that
            // was filled up also holds new ones. Equality then means that none was lost.
            std::vector<std::string> kept;
            for (const std::string& file : disksAfter.at(disk))
                if (std::find(files.begin(), files.end(), file) != files.end())
                    kept.push_back(file);
            EXPECT_EQ(kept, files) << disk;
            // The name alone would not show a file that was replaced on the disk, so each is
            // compared by identity with the link kept in the copy.
            for (const std::string& file : files)
                EXPECT_TRUE(volume_.SameFile(Drive(dst + "/" + disk + "/" + file),
                                             Drive(dst + "-before/" + disk + "/" + file)))
                    << disk << "/" << file;
        }
        // The new files: each on exactly the disk the plan named, and only there.
        std::map<std::string, std::vector<std::string>> added;
        // The reverse filter: what was not there before. The disk is looked up with count first,
        // so that at() is not called for a disk the run has newly made.
        for (const auto& [disk, files] : disksAfter)
            for (const std::string& file : files)
                if (disksBefore.count(disk) == 0 ||
                    std::find(disksBefore.at(disk).begin(), disksBefore.at(disk).end(), file) ==
                        disksBefore.at(disk).end())
                    added[disk].push_back(file);
        std::map<std::string, std::vector<std::string>> plannedDisks;
        for (const Json& disk : plan["disks"].items) {
            std::vector<std::string>& files = plannedDisks[disk["name"].text];
            for (const Json& path : disk["paths"].items) {
                // Brought to the spelling that DisksBelow gives, so that the two maps can be
                // compared.
                std::string file = path.text;
                for (char& c : file)
                    if (c == '/') c = kSeparator[0];
                files.push_back(file);
            }
            std::sort(files.begin(), files.end());
        }
        // Equal maps mean that nothing was added beyond the plan and that nothing planned is
        // absent.
        EXPECT_EQ(added, plannedDisks);
        // Filled only when asked. The folders order keeps the 66 MB of new files whole, which
        // the 30 MB left cannot take.
        if (more.empty() || order == "folders")
            EXPECT_EQ(added.count("disk2"), 0u);
        else
            EXPECT_EQ(added.count("disk2"), 1u);
        for (const auto& [disk, files] : added)
            for (const std::string& file : files) {
                // Turned back to "/", the form that Drive takes. The new a is covered here as
                // well: it must be a link of the file that now stands in the source.
                std::string inSource = file;
                for (char& c : inSource)
                    if (c == kSeparator[0]) c = '/';
                EXPECT_TRUE(volume_.SameFile(Drive(dst + "/" + disk + "/" + inSource),
                                             Drive(src + "/" + inSource)))
                    << file;
            }
    }
}

// Only disk folders may stand at the top of a target that grows; nothing is made otherwise.
TEST_F(CliTest, AddRefusesATargetThatHoldsMoreThanDisks) {
    MakeSource();
    volume_.MakeFolder(Drive("dst"));
    // An empty disk1, so that the first target has something acceptable beside the file that
    // spoils it.
    volume_.MakeFolder(Drive("dst/disk1"));
    volume_.WriteFile(Drive("dst/notes.txt"), "n");
    volume_.MakeFolder(Drive("other"));
    volume_.MakeFolder(Drive("other/photos"));
    const auto before = Snapshot(volume_.Root());
    // The three ways to be refused: a file at the top, a folder whose name is not a disk's, and no
    // target at all. In a target that grows, a missing folder is an error and not a reason to
    // offer to make it.
    const std::pair<std::string, std::string> rows[] = {
        {"dst", Alert("File " + Arg("dst/notes.txt") + " is not a disk folder.")},
        {"other", Alert("Folder " + Arg("other/photos") + " is not a disk folder.")},
        {"missing", Alert("Target folder does not exist.")},
    };
    for (const auto& [target, err] : rows) {
        const ProcessResult result =
            Run({"split", "--add", Arg("src"), Arg(target), "--size", "80"});
        EXPECT_EQ(result.exitCode, 1) << target;
        EXPECT_EQ(result.err, err) << target;
        // A split that placed files first and looked at the top afterwards would show here, since
        // the source would have fitted.
        EXPECT_EQ(Snapshot(volume_.Root()), before) << target;
    }
}

TEST_F(CliTest, PlanTableShowsDisksFillAndFilesTooLarge) {
    MakeDiskSource();
    const std::string opening = "Planning folder " + Arg("src") + " to " + Arg("dst") +
                                " in disks of 80 MiB, order keep ...";
    const std::string header = "Disk          Files            Bytes  Full";
    ProcessResult result = Run({"split", "--plan", Arg("src"), Arg("dst"), "--size", "80"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(
        Lines(result.out),
        (std::vector<std::string>{opening, header, "disk1             1         52428800   62%",
                                  "disk2             1         62914560   75%",
                                  "disk3             3         50333696   60%",
                                  "5 files, 165677056 bytes in blocks of 2048.",
                                  "Order keep makes 3 disks, order fewest 2, order folders 3."}));
    EXPECT_EQ(result.err, "");

    // The split would stop at a file no disk can take: the plan shows it and ends with 1.
    volume_.MakeSparseFile(Drive("src/more/huge.iso"), 81 * kMegabyte);
    result = Run({"split", "--plan", Arg("src"), Arg("dst"), "--size", "80"});
    EXPECT_EQ(result.exitCode, 1);
    const std::vector<std::string> lines = Lines(result.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "Too large for a disk:");
    EXPECT_EQ(lines[lines.size() - 2], "  " + Arg("src/more/huge.iso"));
    EXPECT_EQ(result.err, Alert("The split would stop at a file larger than a disk."));
    EXPECT_FALSE(volume_.Exists(Drive("dst")));
}

// Each medium is its exact capacity, and a size with a unit is counted to the byte: on disks of
// 110 MiB the 50 and 60 MiB files share the first disk, on disks of 110 MB (decimal) they do not.
TEST_F(CliTest, SizesReachTheRunInExactBytes) {
    MakeDiskSource();
    struct Row {
        std::string size;
        std::uint64_t bytes;
        std::uint64_t keepDisks;
    };
    for (const Row& row : std::vector<Row>{{"cd", 737280000, 1},
                                           {"dvd", 4700372992, 1},
                                           {"dvd-dl", 8547991552, 1},
                                           {"bd", 25025314816, 1},
                                           {"bd-dl", 50050629632, 1},
                                           {"80", 80 * kMegabyte, 3},
                                           {"110M", 110 * kMegabyte, 2},
                                           {"110MB", 110000000, 3},
                                           {"2295104s", 4700372992, 1},
                                           {"4.7G", 5046586572, 1},
                                           {"4.7GB", 4700000000, 1}}) {
        const ProcessResult planned =
            Run({"split", "-n", "--json", Arg("src"), Arg("dst"), "--size", row.size});
        ASSERT_EQ(planned.exitCode, 0) << row.size << ": " << planned.err;
        Json plan;
        ASSERT_TRUE(JsonReader::Read(planned.out, plan)) << planned.out;
        EXPECT_EQ(plan["capacity"].number, row.bytes) << row.size;
        EXPECT_EQ(plan["keepDisks"].number, row.keepDisks) << row.size;
    }
    ProcessResult result = Run({"split", "-n", Arg("src"), Arg("dst"), "--size", "cd"});
    EXPECT_EQ(Lines(result.out).at(0), "Planning folder " + Arg("src") + " to " + Arg("dst") +
                                           " in disks of cd, 360000 sectors, order keep ...");

    result = Run({"split", "-y", Arg("src"), Arg("dst"), "--size", "110M"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Lines(result.out).back(), "Completed splitting into 2 disks, last disk is 43% full.");
    const std::string more = std::string("more") + kSeparator;
    EXPECT_EQ(DisksBelow("dst"), (std::map<std::string, std::vector<std::string>>{
                                     {"disk1", {"a.bin", "b.bin"}},
                                     {"disk2", {more + "c.bin", more + "d.bin", more + "e.txt"}}}));
}

#ifndef _WIN32
// A name may hold any byte but the slash. In a line none may act on the terminal or begin a line
// of its own; in JSON every name reads back as itself, apart from every other.
TEST_F(CliTest, NamesAreEscapedInLinesAndKeptApartInJson) {
    volume_.MakeFolder(Drive("src"));
    volume_.MakeFolder(Drive("dst"));
    const std::string hostile = "esc\033[31mRED\nfake line";
    const std::vector<std::string> names = {hostile, "a\xff", "a\xfe", "tab\there",
                                            "\xc2\x9b" + std::string("c1")};
    for (const std::string& name : names) volume_.WriteFile(Drive("src/" + name), "x");
    volume_.WriteFile(Drive("dst/" + hostile), "x");

    const ProcessResult verified = Run({"verify", Arg("src"), Arg("dst")});
    EXPECT_EQ(verified.exitCode, 1);
    const std::vector<std::string> lines = Lines(verified.out);
    EXPECT_NE(
        std::find(lines.begin(), lines.end(),
                  "Not a hard link of its source: " + Arg("dst") + "/esc\\033[31mRED\\nfake line"),
        lines.end())
        << verified.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Missing: " + Arg("src") + "/a\\377"),
              lines.end())
        << verified.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Missing: " + Arg("src") + "/a\\376"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Missing: " + Arg("src") + "/tab\\there"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Missing: " + Arg("src") + "/\\302\\233c1"),
              lines.end());
    for (const std::string& text : {verified.out, verified.err})
        for (char c : text)
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << int(c);

    const ProcessResult planned =
        Run({"split", "--plan", "--json", Arg("src"), Arg("disks"), "--size", "80"});
    ASSERT_EQ(planned.exitCode, 0) << planned.err;
    Json plan;
    ASSERT_TRUE(JsonReader::Read(planned.out, plan)) << planned.out;
    std::vector<std::string> paths;
    for (const Json& disk : plan["disks"].items)
        for (const Json& path : disk["paths"].items) paths.push_back(path.text);
    std::vector<std::string> expected = names;
    std::sort(paths.begin(), paths.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected);
    if (::access("/usr/bin/python3", X_OK) == 0) {
        const ProcessResult strict =
            RunProcess("/usr/bin/python3", {"-m", "json.tool"}, planned.out);
        EXPECT_EQ(strict.exitCode, 0) << strict.err;
    }
}

// As GNU tools do: what cannot be written fails the command, on either stream.
TEST_F(CliTest, AWriteErrorEndsWithOne) {
    MakeDiskSource();
    const std::string program = ProgramPath();
    const auto runInto = [&](const std::string& redirect, std::vector<std::string> arguments) {
        // The shell takes the first argument after the script as $0, here the program, and the
        // rest as $@. Both are quoted, so folder names with spaces arrive whole. The redirection
        // is the shell's own, and exec puts the program in its place, so the status is the
        // program's.
        arguments.insert(arguments.begin(), {"-c", "exec \"$0\" \"$@\" " + redirect, program});
        return RunProcess("/bin/sh", arguments);
    };
    // Four ways to write to standard output: a table, JSON, help and version. Each would end with
    // 0 if the stream took the text.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"split", "--plan", Arg("src"), Arg("dst"), "--size", "80"},
             {"split", "-n", "--json", Arg("src"), Arg("dst"), "--size", "80"},
             {"--help"},
             {"--version"}}) {
        // Writing to /dev/full fails with the error for a full disk, which the message must
        // repeat. It goes to standard error, which is still open here.
        const ProcessResult result = runInto(">/dev/full", arguments);
        EXPECT_EQ(result.exitCode, 1) << arguments[0];
        EXPECT_EQ(result.err,
                  "tessaline: write error on standard output: No space left on device\n");
    }
    // The question goes to standard error; the run itself succeeds.
    const ProcessResult result = runInto("2>/dev/full", {"copy", "--yes", Arg("src"), Arg("dst")});
    // The status is 1 although the copy is complete, as the next check shows: the lost question
    // counts as a failure, but it neither stops the work nor undoes it.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(volume_.SameFile(Drive("src/a.bin"), Drive("dst/a.bin")));
}
#endif

}  // namespace
}  // namespace tessaline::cli::testing
