// The tree copy on real files: what is made, in which order, and how each failure is reported.
#include "copy/CopyTree.h"
#include "tests/support/JobsByPath.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/SystemError.h"
#include "tests/support/JobTestSupport.h"

namespace tessaline::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// These tests call CopyTree directly, not through the command, so no opening or closing line is
// logged and a copy that succeeds leaves op without events. Each outcome is checked from up to
// three sides: the files on the volume, what the operator was shown, and the calls recorded by fs.
class CopyTreeTest : public TreePairTest<> {
  protected:
    // The calls that change the volume, as "link NEW <- OLD" and "mkdir PATH".
    std::vector<std::string> Changes() const {
        // Enumerations and folder openings are left out and the rest keep their call order, so an
        // exact match on the result pins the order of the changes. Deletions are kept although no
        // test here expects one: a copy that removed anything would add a "delete" entry and fail
        // the match.
        std::vector<std::string> changes;
        for (const CallRecord& record : fs.Calls()) {
            if (record.call == FsCall::CreateHardLinkA)
                changes.push_back("link " + record.path + " <- " + record.other);
            else if (record.call == FsCall::MakeDirectory)
                changes.push_back("mkdir " + record.path);
            else if (record.call == FsCall::DeleteFileA || record.call == FsCall::RemoveDirectoryA)
                changes.push_back("delete " + record.path);
        }
        return changes;
    }

    ScriptedOperator op;
};

// The target root is there before the call, so even a successful copy records no "mkdir" for it.
TEST_F(CopyTreeTest, EmptySourceYieldsTrueAndCreatesNothing) {
    EXPECT_TRUE(CopyTree(fs, op, src, dst));
    EXPECT_THAT(op.Events(), IsEmpty());
    EXPECT_THAT(Changes(), IsEmpty());
    EXPECT_THAT(TreePicture(vol, dst), IsEmpty());
}

struct NotEmptyCase {
    const char* name;
    // Runs before the copy, with the target's root as its second argument.
    std::function<void(TestVolume&, const std::string&)> fill;
    friend void PrintTo(const NotEmptyCase& c, std::ostream* os) { *os << c.name; }
};

class CopyTreeNotEmptyTest : public CopyTreeTest,
                             public ::testing::WithParamInterface<NotEmptyCase> {};

TEST_P(CopyTreeNotEmptyTest, TargetIsRefusedAndNothingIsLinked) {
    // Gives the copy something to link. With an empty source the check for no changes would pass
    // even if the target were not refused.
    vol.WriteFile(vol.Path("src\\a"), "a");
    GetParam().fill(vol, dst);

    EXPECT_FALSE(CopyTree(fs, op, src, dst));
    EXPECT_THAT(op.Events(), ElementsAre(Alert("Folder " + dst + " is not empty.")));
    EXPECT_THAT(Changes(), IsEmpty());
    // The source is not even read once the target is refused.
    for (const CallRecord& record : fs.CallsOf(FsCall::FindFirstFileA))
        EXPECT_THAT(record.path, StartsWith(dst));
}

INSTANTIATE_TEST_SUITE_P(Holdings, CopyTreeNotEmptyTest,
                         ::testing::Values(NotEmptyCase{"OnlyAHiddenFile",
                                                        [](TestVolume& v, const std::string& dst) {
                                                            // The file is both hidden and zero bytes long, and
                                                            // it still counts: what matters is that an entry
                                                            // exists, not its size or whether it is normally
                                                            // shown.
                                                            v.WriteFile(dst + "\\h", "");
                                                            v.SetHidden(dst + "\\h");
                                                        }},
                                           NotEmptyCase{"OnlyAnEmptyFolder",
                                                        [](TestVolume& v, const std::string& dst) {
                                                            v.MakeFolder(dst + "\\e");
                                                        }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopyTreeTest, LinksFilesFirstThenEachFolderDepthFirst) {
    vol.WriteFile(vol.Path("src\\a"), "a");
    vol.WriteFile(vol.Path("src\\b"), "b");
    vol.MakeFolder(vol.Path("src\\s"));
    vol.WriteFile(vol.Path("src\\s\\c"), "c");
    vol.MakeFolder(vol.Path("src\\s\\u"));
    vol.WriteFile(vol.Path("src\\s\\u\\d"), "d");
    // The order of a and b is taken from the volume, not assumed to be alphabetical. The size is
    // asserted next because top[0] and top[1] are indexed below.
    const std::vector<std::string> top = FileOrder(vol, src);
    ASSERT_EQ(top.size(), 2u);

    ASSERT_TRUE(CopyTree(fs, op, src, dst));
    EXPECT_THAT(op.Events(), IsEmpty());
    // The same rule holds at each level: a and b are linked before s is made, and c is linked
    // before u is made inside s. A folder is always made before anything is linked into it.
    EXPECT_THAT(Changes(), ElementsAre("link " + dst + "\\" + top[0] + " <- " + src + "\\" + top[0],
                                       "link " + dst + "\\" + top[1] + " <- " + src + "\\" + top[1],
                                       "mkdir " + dst + "\\s",  //
                                       "link " + dst + "\\s\\c <- " + src + "\\s\\c",
                                       "mkdir " + dst + "\\s\\u",
                                       "link " + dst + "\\s\\u\\d <- " + src + "\\s\\u\\d"));
}

TEST_F(CopyTreeTest, SiblingFoldersAreEachCopiedWholeBeforeTheNext) {
    for (const char* name : {"p", "q", "r"}) {
        vol.MakeFolder(vol.Path(std::string("src\\") + name));
        vol.WriteFile(vol.Path(std::string("src\\") + name + "\\f"), name);
    }
    const std::vector<std::string> folders = FolderOrder(vol, src);
    ASSERT_EQ(folders.size(), 3u);

    ASSERT_TRUE(CopyTree(fs, op, src, dst));
    // Built as mkdir, link, mkdir, link and so on, one pair for each sibling in listing order. A
    // copy that made p, q and r first and filled them afterwards would make the same tree but fail
    // here.
    std::vector<std::string> expected;
    for (const std::string& name : folders) {
        expected.push_back("mkdir " + dst + "\\" + name);
        expected.push_back("link " + dst + "\\" + name + "\\f <- " + src + "\\" + name + "\\f");
    }
    EXPECT_EQ(Changes(), expected);
}

// The emptiness rule covers folders the copy has just made itself, not only the root the caller
// passed.
TEST_F(CopyTreeTest, EveryTargetSubFolderMustBeEmptyWhenEntered) {
    vol.MakeFolder(vol.Path("src\\s"));
    vol.WriteFile(vol.Path("src\\s\\c"), "c");
    // This test copies through its own file system, so the calls must be read from intruding.
    // Changes() reads fs and would show nothing of this run.
    ProbeFileSystem intruding(vol.fs());
    // Drops a file into the folder right after the copy made it, before it opens it, as another
    // program might.
    intruding.BeforeCall(FsCall::OpenSubfolder, dst + "\\s",
                         [this] { vol.WriteFile(dst + "\\s\\intruder", ""); });

    EXPECT_FALSE(CopyTree(intruding, op, src, dst));
    EXPECT_THAT(op.Events(), ElementsAre(Alert("Folder " + dst + "\\s is not empty.")));
    // The intruder's name differs from c, so no link would have collided. The folder is refused
    // for holding anything at all.
    EXPECT_THAT(intruding.CallsOf(FsCall::CreateHardLinkA), IsEmpty());
    // The copy stops one level down, with the walk of the roots unfinished, so the failure path
    // has to close what each level opened.
    EXPECT_EQ(intruding.OpenEnumerations(), 0);
    EXPECT_EQ(intruding.OpenFolders(), 0);
}

TEST_F(CopyTreeTest, EveryLinkIsTheSourceFileItself) {
    vol.WriteFile(vol.Path("src\\a"), "alpha");
    vol.MakeFolder(vol.Path("src\\s"));
    vol.WriteFile(vol.Path("src\\s\\b"), "beta");

    ASSERT_TRUE(CopyTree(fs, op, src, dst));
    EXPECT_EQ(TreePicture(vol, dst), TreePicture(vol, src));
    for (const char* name : {"a", "s\\b"}) {
        const std::string copy = dst + "\\" + name;
        const std::string original = src + "\\" + name;
        EXPECT_TRUE(vol.SameFile(copy, original)) << name;
        // Two names for one file: the target holds no data of its own.
        EXPECT_EQ(vol.LinkCount(copy), 2u) << name;
        EXPECT_EQ(vol.LinkCount(original), 2u) << name;
    }
    EXPECT_TRUE(vol.IsFolder(dst + "\\s"));

    // Writing through the target's name and reading through the source's shows one shared file.
    // This relies on WriteFile rewriting an existing file in place; replacing it with a new one
    // would break the link.
    vol.WriteFile(dst + "\\a", "changed through the link");
    EXPECT_EQ(vol.ReadFile(src + "\\a"), "changed through the link");
}

TEST_F(CopyTreeTest, SourceOfEmptyFoldersOnlyYieldsTheSameEmptyFolders) {
    vol.MakeFolder(vol.Path("src\\e1"));
    vol.MakeFolder(vol.Path("src\\e2"));
    vol.MakeFolder(vol.Path("src\\e2\\e3"));

    ASSERT_TRUE(CopyTree(fs, op, src, dst));
    EXPECT_THAT(op.Events(), IsEmpty());
    EXPECT_THAT(fs.CallsOf(FsCall::CreateHardLinkA), IsEmpty());
    // Keys are paths relative to the root, so e3 appears under e2 and the nesting is checked too.
    std::map<std::string, std::string> expected{{"e1", "dir"}, {"e2", "dir"}, {"e2\\e3", "dir"}};
    EXPECT_EQ(TreePicture(vol, dst), expected);
}

TEST_F(CopyTreeTest, SecondOfThreeLinksFailingKeepsTheFirstAndStops) {
    for (const char* name : {"x", "y", "z"}) vol.WriteFile(src + "\\" + name, name);
    // Folders come after files, so s must never be reached once a link has failed.
    vol.MakeFolder(vol.Path("src\\s"));
    vol.WriteFile(vol.Path("src\\s\\c"), "c");
    const std::vector<std::string> order = FileOrder(vol, src);
    ASSERT_EQ(order.size(), 3u);
    // Of three files, order[0] is linked, order[1] is refused and order[2] is never tried. The
    // refused attempt is recorded as well, hence two calls below. The first link stays: a failed
    // copy is not rolled back.
    fs.FailNth(FsCall::CreateHardLinkA, 2, kErrorNotSameDevice);

    EXPECT_FALSE(CopyTree(fs, op, src, dst));
    EXPECT_THAT(op.Alerts(), ElementsAre("Unable to create hard link " + dst + "\\" + order[1] +
                                         " for source file " + src + "\\" + order[1] + "\r\n\r\n" +
                                         Text(kErrorNotSameDevice)));
    EXPECT_TRUE(vol.SameFile(dst + "\\" + order[0], src + "\\" + order[0]));
    EXPECT_FALSE(vol.Exists(dst + "\\" + order[1]));
    EXPECT_FALSE(vol.Exists(dst + "\\" + order[2]));
    EXPECT_EQ(fs.CallsOf(FsCall::CreateHardLinkA).size(), 2u);
    EXPECT_THAT(fs.CallsOf(FsCall::MakeDirectory), IsEmpty());
    EXPECT_FALSE(vol.Exists(dst + "\\s"));
}

TEST_F(CopyTreeTest, WithoutTheHardLinkCallTheAttemptShowsTwoAlerts) {
    vol.WriteFile(vol.Path("src\\a"), "a");
    vol.WriteFile(vol.Path("src\\b"), "b");
    const std::vector<std::string> order = FileOrder(vol, src);
    // The first alert reports the missing function and the second is the usual one for the failed
    // link. Only order[0] is named, so the copy stops there; going on to order[1] would raise
    // further alerts.
    fs.MakeHardLinksMissing();

    EXPECT_FALSE(CopyTree(fs, op, src, dst));
    const std::vector<std::string> alerts = op.Alerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0],
              "This version of Windows does not expose CreateHardlink function in KERNEL32.");
    EXPECT_THAT(alerts[1], StartsWith("Unable to create hard link " + dst + "\\" + order[0] +
                                      " for source file " + src + "\\" + order[0] + "\r\n\r\n"));
    EXPECT_THAT(TreePicture(vol, dst), IsEmpty());
}

// The empty target passes its own check first, so the single alert is about the source.
TEST_F(CopyTreeTest, MissingSourceIsReportedWithTheSourceText) {
    const std::string missing = vol.Path("gone");

    EXPECT_FALSE(CopyTree(fs, op, missing, dst));
    EXPECT_THAT(op.Alerts(), ElementsAre("Unable to enumerate folder " + missing + "\r\n\r\n" +
                                         Text(kErrorPathNotFound)));
}

// RequireEmptyFolder counts an enumeration that finds nothing at all as a failure, unlike the
// normal walk; the faults below cannot be made for real.
struct EmptinessFault {
    const char* name;
    FsCall call;
    // Which call of that kind fails, counted from 1.
    std::size_t nth;
    std::uint32_t code;
    friend void PrintTo(const EmptinessFault& c, std::ostream* os) { *os << c.name; }
};

class RequireEmptyFolderTest : public CopyTreeTest,
                               public ::testing::WithParamInterface<EmptinessFault> {};

TEST_F(CopyTreeTest, RequireEmptyFolderAcceptsAFolderWithNoEntries) {
    EXPECT_TRUE(RequireEmptyFolder(fs, op, dst));
    EXPECT_THAT(op.Events(), IsEmpty());
}

TEST_F(CopyTreeTest, RequireEmptyFolderReportsAMissingFolder) {
    const std::string missing = vol.Path("gone");
    EXPECT_FALSE(RequireEmptyFolder(fs, op, missing));
    EXPECT_THAT(op.Alerts(), ElementsAre("Unable to enumerate folder " + missing + "\r\n\r\n" +
                                         Text(kErrorPathNotFound)));
}

TEST_P(RequireEmptyFolderTest, ReportsTheFolderWithTheSystemText) {
    // The folder really is empty and would be accepted, so the injected fault alone causes the
    // refusal.
    fs.FailNth(GetParam().call, GetParam().nth, GetParam().code);
    EXPECT_FALSE(RequireEmptyFolder(fs, op, dst));
    EXPECT_THAT(op.Alerts(), ElementsAre("Unable to enumerate folder " + dst + "\r\n\r\n" +
                                         Text(GetParam().code)));
}

// The same "no more files" code is the normal end of a listing when it comes from FindNextFileA;
// only from FindFirstFileA is it a failure. NextDenied needs the first call to succeed, which it
// does even in an empty folder, and shows that an error midway is not taken for the end.
INSTANTIATE_TEST_SUITE_P(
    Faults, RequireEmptyFolderTest,
    ::testing::Values(EmptinessFault{"NothingFound", FsCall::FindFirstFileA, 1, kErrorNoMoreFiles},
                      EmptinessFault{"FirstDenied", FsCall::FindFirstFileA, 1, kErrorAccessDenied},
                      EmptinessFault{"NextDenied", FsCall::FindNextFileA, 1, kErrorAccessDenied}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaline::testing
