// An operator that shows paths in a form of its own sees that form wherever a job shows a path,
// and nothing else of the texts changes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "clean/CleanTarget.h"
#include "copy/CopyTree.h"
#include "split/SplitPlan.h"
#include "split/SplitTree.h"
#include "tests/support/FaultFileSystem.h"
#include "tests/support/JobsByPath.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TestVolume.h"

namespace tessaline::testing {
namespace {

// Wraps each path it is asked about in double brackets, so a test can tell the parts of a text
// that went through ShownPath from those that did not. The checks rely on no path or fixed text
// holding brackets of its own, since removing the marks would strip those as well.
class MarkingOperator : public ScriptedOperator {
  public:
    std::string ShownPath(const std::string& path) const override { return "[[" + path + "]]"; }
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that itself holds the searched
    // text is not replaced again. The searched text must not be empty: it would be found at every
    // position and the loop would never end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

// The texts of a run, the volume's own folder written ROOT so that two volumes' runs compare.
std::vector<std::string> Texts(const ScriptedOperator& op, const TestVolume& vol) {
    std::vector<std::string> texts;
    for (const OperatorEvent& event : op.Events())
        texts.push_back(Replaced(event.text, vol.Root(), "ROOT"));
    return texts;
}

// Cuts out each marked part with its brackets and keeps the rest: "Copying folder [[ROOT\src]] to
// [[ROOT\dst]] ..." becomes "Copying folder  to  ...". A path still found in the result was
// therefore put there without asking the operator.
std::string WithoutMarkedParts(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t open = text.find("[["); open != std::string::npos;
         open = text.find("[[", at)) {
        out.append(text, at, open - at);
        const std::size_t close = text.find("]]", open);
        if (close == std::string::npos) return out + "<unclosed>";
        at = close + 2;
    }
    return out + text.substr(at);
}

// The folders every run starts from: ROOT\src holding the file a, ROOT\dst missing.
struct Folders {
    std::string src;
    std::string dst;
};

// One row of the table. RunOnce calls prepare once src and its file exist, queues the answers,
// then calls run. The same completes value must hold for the plain and the marking operator.
struct ShownPathRun {
    const char* name;
    std::function<void(TestVolume&, const Folders&, FaultFileSystem&)> prepare;
    std::vector<int> answers;
    std::function<bool(FileSystem&, Operator&, const Folders&)> run;
    bool completes;
    // One text the marking operator must see, ROOT standing for the volume's folder.
    std::string shown;
};

void Nothing(TestVolume&, const Folders&, FaultFileSystem&) {}

bool Copy(FileSystem& fs, Operator& op, const Folders& f) {
    return RunCopyCommand(fs, op, f.src, f.dst);
}

bool Split(FileSystem& fs, Operator& op, const Folders& f) {
    // The state is dropped after the run, as only the texts and the returned result are compared.
    SplitState state;
    return RunSplitCommand(fs, op, f.src, f.dst, "80", state);
}

bool SplitFewest(FileSystem& fs, Operator& op, const Folders& f) {
    SplitState state;
    return RunSplitCommand(fs, op, f.src, f.dst, "80", state, SplitOrder::kFewest);
}

bool PlanSplit(FileSystem& fs, Operator& op, const Folders& f) {
    SplitPlan plan;
    return RunSplitPlanCommand(fs, op, f.src, f.dst, "80", SplitOrder::kFewest, true, plan);
}

bool Clean(FileSystem& fs, Operator& op, const Folders& f) {
    return RunCleanCommand(fs, op, f.src, f.dst);
}

// Builds the prepare step for a row in which one kind of file system call fails. With targetMade
// the folder dst exists beforehand, so the job has no reason to ask whether to create it and the
// row needs no answer for that.
std::function<void(TestVolume&, const Folders&, FaultFileSystem&)> Failing(FsCall call,
                                                                           bool targetMade) {
    // Captured by value because the returned function is kept in the table and runs long after
    // this call has ended.
    return [call, targetMade](TestVolume& vol, const Folders& f, FaultFileSystem& fs) {
        if (targetMade) vol.MakeFolder(f.dst);
        fs.FailEvery(call, 5);
    };
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<ShownPathRun>& Runs() {
    static const std::vector<ShownPathRun> runs = {
        {"copy_made",
         Nothing,
         {kIdYes},
         Copy,
         true,
         "Copying folder [[ROOT\\src]] to [[ROOT\\dst]] ..."},
        {"copy_declined",
         Nothing,
         {kIdNo},
         Copy,
         false,
         "Folder [[ROOT\\dst]] does not exist.\r\nDo you want to create it?"},
        {"copy_not_empty",
         [](TestVolume& vol, const Folders& f, FaultFileSystem&) {
             vol.MakeFolder(f.dst);
             vol.WriteFile(f.dst + "\\x", "x");
         },
         {},
         Copy,
         false,
         "Folder [[ROOT\\dst]] is not empty."},
        {"copy_onto_file",
         [](TestVolume& vol, const Folders& f, FaultFileSystem&) { vol.WriteFile(f.dst, "x"); },
         {},
         Copy,
         false,
         "File [[ROOT\\dst]] exists and is not a folder."},
        {"copy_invalid_name",
         Nothing,
         {},
         [](FileSystem& fs, Operator& op, const Folders& f) {
             // The source is a bare name in place of src. Its text holds no ROOT, so the search
             // for unmarked paths cannot notice it; only the expected text shows that this name
             // was marked too.
             return RunCopyCommand(fs, op, "nowhere", f.dst);
         },
         false,
         "Invalid folder name: [[nowhere]]"},
        {"copy_link_fails",
         Failing(FsCall::CreateHardLinkA, true),
         {},
         Copy,
         false,
         "Unable to create hard link [[ROOT\\dst\\a]] for source file [[ROOT\\src\\a]]"},
        {"copy_folder_not_made",
         Failing(FsCall::MakeDirectory, false),
         {kIdYes},
         Copy,
         false,
         "Unable to create folder [["},
        {"copy_unresolved",
         Failing(FsCall::ResolvePath, true),
         {},
         Copy,
         false,
         "Unable to resolve folder [[ROOT\\src]]"},
        {"copy_unlisted",
         Failing(FsCall::FindFirstFileA, true),
         {},
         Copy,
         false,
         "Unable to enumerate folder [[ROOT\\dst]]"},
        {"copy_loop",
         [](TestVolume& vol, const Folders& f, FaultFileSystem&) {
             vol.MakeFolder(f.dst);
             // The link lies inside src and points at src itself, so a walk that followed it would
             // come back to where it began.
             vol.MakeFolderLink(f.src + "\\loop", f.src);
         },
         {},
         Copy,
         false,
         "Folder link [[ROOT\\src\\loop]] leads back to a folder already being walked."},
        {"split_made",
         Nothing,
         {kIdYes},
         Split,
         true,
         "Splitting folder [[ROOT\\src]] to [[ROOT\\dst]] ..."},
        {"split_too_large",
         [](TestVolume& vol, const Folders& f, FaultFileSystem&) {
             vol.MakeFolder(f.dst);
             // 81 << 20 is 84,934,656 bytes, one MiB above 80 MiB, and the row expects the split
             // given "80" to refuse it. A sparse file has that size without its data being
             // written.
             vol.MakeSparseFile(f.src + "\\big", 81ull << 20);
         },
         {},
         Split,
         false,
         "File [[ROOT\\src\\big]] exceeds specified disk size and cannot fit on a disk."},
        {"split_scan_fails",
         Failing(FsCall::FindFirstFileA, true),
         {},
         Split,
         false,
         "Scanning source folder [[ROOT\\src]] ..."},
        {"split_fewest_made",
         Nothing,
         {kIdYes},
         SplitFewest,
         true,
         "Splitting folder [[ROOT\\src]] to [[ROOT\\dst]] ..."},
        {"split_fewest_too_large",
         [](TestVolume& vol, const Folders& f, FaultFileSystem&) {
             vol.MakeFolder(f.dst);
             vol.MakeSparseFile(f.src + "\\big", 81ull << 20);
         },
         {},
         SplitFewest,
         false,
         "File [[ROOT\\src\\big]] exceeds specified disk size and cannot fit on a disk."},
        {"split_fewest_link_fails",
         Failing(FsCall::CreateHardLinkA, true),
         {},
         SplitFewest,
         false,
         "Unable to create hard link [[ROOT\\dst\\disk1\\a]] for source file [[ROOT\\src\\a]]"},
        {"split_fewest_unlisted",
         Failing(FsCall::FindFirstFileA, true),
         {},
         SplitFewest,
         false,
         "Unable to enumerate folder [[ROOT\\src]]"},
        {"plan_unlisted",
         Failing(FsCall::FindFirstFileA, false),
         {},
         PlanSplit,
         false,
         "Unable to enumerate folder [[ROOT\\src]]"},
        {"clean_done", Nothing, {kIdOk}, Clean, true, "Cleaned data from folder [[ROOT\\src]]."},
        {"clean_declined",
         Nothing,
         {kIdCancel},
         Clean,
         false,
         "Do you want to delete contents of folder [[ROOT\\src]] ?"},
        {"clean_file_stays",
         Failing(FsCall::DeleteFileA, false),
         {kIdOk},
         Clean,
         false,
         "Unable to remove file [[ROOT\\src\\a]]"},
        {"clean_folder_stays",
         [](TestVolume& vol, const Folders& f, FaultFileSystem& fs) {
             // Apart from this folder src holds only the file a, so sub gives the clean a folder
             // below src whose removal can fail.
             vol.MakeFolder(f.src + "\\sub");
             fs.FailEvery(FsCall::RemoveDirectoryA, 5);
         },
         {kIdOk},
         Clean,
         false,
         "Failed to clean data from folder [[ROOT\\src]]."},
    };
    return runs;
}

// One run on a fresh volume; the texts it showed and whether it completed.
bool RunOnce(const ShownPathRun& row, ScriptedOperator& op, std::vector<std::string>& texts) {
    // Each run gets its own volume, so what the first operator's job created or deleted cannot
    // change the texts of the second.
    TestVolume vol;
    const Folders folders{vol.Path("src"), vol.Path("dst")};
    vol.MakeFolder(folders.src);
    vol.WriteFile(folders.src + "\\a", "a");
    // The faults apply to calls made through this wrapper. The preparation builds its folders and
    // files through vol directly, so it works even for a call that is set to fail.
    FaultFileSystem fs(vol.fs());
    row.prepare(vol, folders, fs);
    // The answers must be queued before the job starts, because it asks its questions while it
    // runs.
    for (int answer : row.answers) op.Answer(answer);
    const bool completed = row.run(fs, op, folders);
    // Read while vol still exists, as its root is needed to write ROOT into the texts.
    texts = Texts(op, vol);
    return completed;
}

TEST(ShownPath, EveryPathAJobShowsPassesThroughTheOperator) {
    for (const ShownPathRun& row : Runs()) {
        SCOPED_TRACE(row.name);
        ScriptedOperator plainOp;
        MarkingOperator markingOp;
        std::vector<std::string> plain;
        std::vector<std::string> marked;
        EXPECT_EQ(RunOnce(row, plainOp, plain), row.completes);
        EXPECT_EQ(RunOnce(row, markingOp, marked), row.completes);

        // Only the paths changed, and each one as a whole.
        std::vector<std::string> unmarked;
        // Turns "[[ROOT\src]]" back into "ROOT\src". Comparing the whole lists also proves that
        // both runs showed the same number of texts in the same order.
        for (const std::string& text : marked)
            unmarked.push_back(Replaced(Replaced(text, "[[", ""), "]]", ""));
        EXPECT_EQ(unmarked, plain);
        // No path left that the operator was not asked about.
        for (const std::string& text : marked)
            EXPECT_EQ(WithoutMarkedParts(text).find("ROOT"), std::string::npos) << text;
        bool seen = false;
        // Position 0 means the text begins with the expected one, so a row may give just a
        // beginning, such as "Unable to create folder [[". Without this check a job that showed no
        // path at all would pass the two checks above.
        for (const std::string& text : marked) seen = seen || text.find(row.shown) == 0;
        EXPECT_TRUE(seen) << row.shown;
    }
}

}  // namespace
}  // namespace tessaline::testing
