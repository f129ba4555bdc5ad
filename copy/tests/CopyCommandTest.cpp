// The Copy command from the typed folder texts to its last log line, on real files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "copy/CopyTree.h"
#include "core/FolderPair.h"
#include "core/SystemError.h"
#include "tests/support/JobTestSupport.h"
#include "tests/support/JobsByPath.h"

namespace tessaline::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class CopyCommandTest : public CommandPairTest<FaultFileSystem> {
  protected:
    std::string Opening() const { return "Copying folder " + src + " to " + dst + " ..."; }

    ScriptedOperator op;
};

class CopyCommandTypedTest : public CopyCommandTest,
                             public ::testing::WithParamInterface<TypedCase> {};

TEST_P(CopyCommandTypedTest, OpeningLineShowsBothFoldersInNormalForm) {
    vol.MakeFolder(dst);
    RunCopyCommand(fs, op, GetParam().typed(src), GetParam().typed(dst));
    EXPECT_THAT(op.Events(), ElementsAre(Log(""), Log(Opening()), Log("Completed copying.")));
    EXPECT_TRUE(vol.SameFile(dst + "\\a", src + "\\a"));
}

INSTANTIATE_TEST_SUITE_P(Texts, CopyCommandTypedTest, ::testing::ValuesIn([] {
                             std::vector<TypedCase> forms = TypedForms();
                             forms.push_back(TypedCase{"AllAtOnce", [](const std::string& p) {
                                                           return " " + Replaced(p, '\\', "//") +
                                                                  "/\\ ";
                                                       }});
                             return forms;
                         }()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopyCommandTest, TargetNotEmptyIsLoggedThenAlertedThenFailed) {
    vol.MakeFolder(dst);
    vol.WriteFile(dst + "\\old", "old");

    RunCopyCommand(fs, op, src, dst);
    EXPECT_THAT(op.Events(),
                ElementsAre(Log(""), Log(Opening()), Alert("Folder " + dst + " is not empty."),
                            Log("Failed to copy.")));
    EXPECT_FALSE(vol.Exists(dst + "\\a"));
}

TEST_F(CopyCommandTest, MissingTargetIsCreatedAfterYesAndFilled) {
    dst = vol.Path("backup\\data");
    vol.MakeFolder(src + "\\s");
    vol.WriteFile(src + "\\s\\c", "c");
    op.Answer(kIdYes);

    RunCopyCommand(fs, op, src, dst);
    EXPECT_THAT(op.Events(), ElementsAre(AskedToCreate(dst), Log(""), Log(Opening()),
                                         Log("Completed copying.")));
    EXPECT_TRUE(vol.SameFile(dst + "\\a", src + "\\a"));
    EXPECT_TRUE(vol.SameFile(dst + "\\s\\c", src + "\\s\\c"));
}

// Greek, Japanese, accented and emoji names in files and folders, in the program's UTF-8: the
// question and the log show the folders whole, and each file is linked under its own name.
TEST_F(CopyCommandTest, TreeOfEveryScriptIsLinkedUnderItsOwnNames) {
    src = vol.Path("Quelle Ελλάδα 日本 😀");
    dst = vol.Path("Ziel ß Ω ソ表\\🎉 copy");
    const char* const folders[] = {"Ελληνικά",     "Ελληνικά\\Ωμέγα", "日本語",
                                   "日本語\\ソ表", "Café crème",      "📁 folder 🎉"};
    const char* const files[] = {
        "Ελληνικά\\αλφάβητο.txt", "Ελληνικά\\Ωμέγα\\τέλος.md",     "日本語\\ファイル.txt",
        "日本語\\ソ表\\能力.txt", "Café crème\\Ärger über Öl.txt", "emoji 😀.txt",
        "📁 folder 🎉\\🎈.txt"};
    vol.MakeFolder(src);
    for (const char* folder : folders) vol.MakeFolder(src + "\\" + folder);
    for (const char* file : files) vol.WriteFile(src + "\\" + file, file);
    op.Answer(kIdYes);

    RunCopyCommand(fs, op, src, dst);
    EXPECT_THAT(op.Events(), ElementsAre(AskedToCreate(dst), Log(""), Log(Opening()),
                                         Log("Completed copying.")));
    EXPECT_EQ(TreePicture(vol, dst), TreePicture(vol, src));
    for (const char* file : files) {
        EXPECT_TRUE(vol.SameFile(dst + "\\" + file, src + "\\" + file)) << file;
        EXPECT_EQ(vol.LinkCount(src + "\\" + file), 2u) << file;
    }
}

TEST_F(CopyCommandTest, MissingTargetRefusedWithNoLogsNothing) {
    dst = vol.Path("backup");
    op.Answer(kIdNo);

    RunCopyCommand(fs, op, src, dst);
    EXPECT_THAT(op.Events(), ElementsAre(AskedToCreate(dst)));
    EXPECT_FALSE(vol.Exists(dst));
}

TEST_F(CopyCommandTest, RefusedPairShowsOneAlertAndLogsNothing) {
    struct Row {
        std::string source;
        std::string target;
        std::string alert;
    };
    vol.MakeFolder(src + "\\s");
    const Row rows[] = {
        {"", dst, "Invalid folder name: "},
        {src, src, "Target folder cannot reside under source."},
        {src, Replaced(src, '\\', "/") + "/", "Target folder cannot reside under source."},
        {src + "\\s", src, "Source folder cannot reside under target."},
    };
    for (const Row& row : rows) {
        ScriptedOperator rowOp;
        RunCopyCommand(fs, rowOp, row.source, row.target);
        EXPECT_THAT(rowOp.Events(), ElementsAre(Alert(row.alert)))
            << "'" << row.source << "' to '" << row.target << "'";
    }
    EXPECT_THAT(fs.CallsOf(FsCall::CreateHardLinkA), IsEmpty());
    EXPECT_THAT(fs.CallsOf(FsCall::MakeDirectory), IsEmpty());
}

// A folder link back onto the walk's own path (the source's folders above it, or the target
// being filled) would copy without end: it is refused where it is met, and nothing is made for
// it. What was copied before stays, as after any failure.
TEST_F(CopyCommandTest, AFolderLinkBackOntoItsOwnPathEndsTheCopy) {
    struct Row {
        const char* name;
        std::function<std::string(const std::string& source, const std::string& target)> leadsTo;
    };
    const Row rows[] = {
        {"the source", [](const std::string& source, const std::string&) { return source; }},
        {"its own folder",
         [](const std::string& source, const std::string&) { return source + "\\s"; }},
        {"the target", [](const std::string&, const std::string& target) { return target; }},
    };
    int row = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string source = vol.Path("loop" + std::to_string(++row));
        const std::string target = vol.Path("copy" + std::to_string(row));
        vol.MakeFolder(source + "\\s");
        vol.MakeFolder(target);
        vol.WriteFile(source + "\\a", "a");
        vol.WriteFile(source + "\\s\\c", "c");
        vol.MakeFolderLink(source + "\\s\\loop", r.leadsTo(source, target));

        ScriptedOperator rowOp;
        RunCopyCommand(fs, rowOp, source, target);
        EXPECT_THAT(rowOp.Events(),
                    ElementsAre(Log(""), Log("Copying folder " + source + " to " + target + " ..."),
                                Alert("Folder link " + source +
                                      "\\s\\loop leads back to a folder already being walked."),
                                Log("Failed to copy.")));
        EXPECT_TRUE(vol.SameFile(target + "\\a", source + "\\a"));
        EXPECT_TRUE(vol.SameFile(target + "\\s\\c", source + "\\s\\c"));
        EXPECT_FALSE(vol.Exists(target + "\\s\\loop"));
    }
}

TEST_F(CopyCommandTest, AFolderLinkLeadingOutOfTheSourceIsCopiedAsAFolder) {
    const std::string elsewhere = vol.Path("elsewhere");
    vol.MakeFolder(elsewhere + "\\g");
    vol.WriteFile(elsewhere + "\\e", "e");
    vol.WriteFile(elsewhere + "\\g\\h", "h");
    vol.MakeFolderLink(src + "\\ext", elsewhere);
    vol.MakeFolder(dst);

    RunCopyCommand(fs, op, src, dst);
    EXPECT_THAT(op.Events(), ElementsAre(Log(""), Log(Opening()), Log("Completed copying.")));
    EXPECT_EQ(TreePicture(vol, dst), (std::map<std::string, std::string>{
                                         {"a", "file:a"},
                                         {"ext", "dir"},
                                         {"ext\\e", "file:e"},
                                         {"ext\\g", "dir"},
                                         {"ext\\g\\h", "file:h"},
                                     }));
    // A folder made anew, not a second link; its files are the files behind the link.
    EXPECT_EQ(vol.fs().GetFileAttributesA(dst + "\\ext") & kFileAttributeReparsePoint, 0u);
    EXPECT_TRUE(vol.SameFile(dst + "\\ext\\g\\h", elsewhere + "\\g\\h"));
}

// Where a folder link leads cannot always be read: the link is not entered, and the copy ends
// as at a folder that cannot be read, whether the link's identity or a folder's on the walk's
// path is the one missing.
TEST_F(CopyCommandTest, AFolderLinkWhoseIdentityCannotBeReadEndsTheCopy) {
    const std::string elsewhere = vol.Path("elsewhere");
    vol.MakeFolder(elsewhere);
    vol.MakeFolderLink(src + "\\ext", elsewhere);
    const std::string words = "\r\n\r\n" + SystemErrorText(vol.fs(), kErrorAccessDenied);
    // The walk reads the top folder's identity as it starts, the link's once it holds it open.
    const std::string unreadable[] = {src, src + "\\ext"};
    // Those the pair check reads come first, on a target as deep.
    std::size_t pairReads = 0;
    {
        const std::string target = vol.Path("copy0");
        vol.MakeFolder(target);
        FaultFileSystem counting(vol.fs());
        ScriptedOperator pairOp;
        ASSERT_TRUE(CheckFolderPair(counting, pairOp, src, target));
        pairReads = counting.CallsOf(FsCall::GetFolderIdentity).size();
    }
    for (std::size_t n = 1; n <= 2; ++n) {
        SCOPED_TRACE(unreadable[n - 1]);
        const std::string target = vol.Path("copy" + std::to_string(n));
        vol.MakeFolder(target);
        FaultFileSystem faulty(vol.fs());
        faulty.FailNth(FsCall::GetFolderIdentity, pairReads + n, kErrorAccessDenied);
        ScriptedOperator rowOp;
        RunCopyCommand(faulty, rowOp, src, target);
        EXPECT_THAT(rowOp.Events(),
                    ElementsAre(Log(""), Log("Copying folder " + src + " to " + target + " ..."),
                                Alert("Unable to enumerate folder " + unreadable[n - 1] + words),
                                Log("Failed to copy.")));
        EXPECT_FALSE(vol.Exists(target + "\\ext"));
    }
}

}  // namespace
}  // namespace tessaline::testing
