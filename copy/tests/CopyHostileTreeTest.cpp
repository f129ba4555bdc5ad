// Copy on trees made to break it: paths at and past the platform's limit, names the code page
// may not spell, a source that changes under the copy, files that are symbolic links. Each run
// ends with its closing line and at most one alert, no enumeration open and nothing changed
// outside the target.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "copy/CopyTree.h"
#include "core/SystemError.h"
#include "tests/support/HostileTree.h"
#include "tests/support/JobTestSupport.h"
#include "tests/support/JobsByPath.h"

namespace tessaline::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

class CopyHostileTreeTest : public HostileTreeTest<FaultFileSystem> {
  protected:
    void TearDown() override {
        HostileTreeTest::TearDown();
        EXPECT_EQ(vol.LinkCount(outside + "\\keep"), 1u);
    }

    // Runs the command from src to dst, both made first so that no question comes.
    void Copy(ScriptedOperator& runOp, const std::string& from, const std::string& to) {
        vol.MakeFolder(from);
        vol.MakeFolder(to);
        RunCopyCommand(fs, runOp, from, to);
    }

    static std::string Opening(const std::string& from, const std::string& to) {
        return "Copying folder " + from + " to " + to + " ...";
    }

    std::string src = vol.Path("src");
    std::string dst = vol.Path("dst");
};

// A file whose path is as long as the platform's folder calls take is linked, from either side.
// Past that the platform decides (Wine's link call takes longer paths, the host's does not): the
// report must say what happened on the volume.
TEST_F(CopyHostileTreeTest, PathsAtTheLimitAreCopiedAndPastItTheReportTellsTheTruth) {
    const std::size_t limit = vol.LongestPath();
    for (const LimitRow& row : kLimitRows) {
        SCOPED_TRACE(row.label);
        ScriptedOperator rowOp;
        std::string from, to;
        MakeLimitRow(row, limit - 4, from, to);
        Copy(rowOp, from, to);
        const std::string source = from + "\\" + row.name;
        const std::string target = to + "\\" + row.name;
        ASSERT_THAT(rowOp.LogLines(), SizeIs(3));
        if (kHeldFoldersPassThePathLimit && target.size() > limit) {
            // The link is made by its name in the target folder held open, which no path limit
            // binds; the host reaches it the same way only.
            EXPECT_THAT(rowOp.Alerts(), IsEmpty());
            EXPECT_EQ(rowOp.LogLines().back(), "Completed copying.");
            FileIdentity made, original;
            ASSERT_TRUE(EntryIdentity(vol.fs(), to, row.name, made));
            ASSERT_TRUE(EntryIdentity(vol.fs(), from, row.name, original));
            EXPECT_EQ(made, original);
        } else if (target.size() <= limit || vol.Exists(target)) {
            EXPECT_THAT(rowOp.Alerts(), IsEmpty());
            EXPECT_EQ(rowOp.LogLines().back(), "Completed copying.");
            EXPECT_TRUE(vol.SameFile(target, source));
        } else {
            EXPECT_THAT(rowOp.Alerts(),
                        ElementsAre(LinkAlert(target, source) + Words(kErrorFilenameExcedRange)));
            EXPECT_EQ(rowOp.LogLines().back(), "Failed to copy.");
        }
    }
}

struct DeepCase {
    const char* label;
    bool sourceFirst;  // the source's root is the longer one, by more than one level
    friend void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.label; }
};

class CopyDeepTreeTest : public CopyHostileTreeTest,
                         public ::testing::WithParamInterface<DeepCase> {};

// A chain of folders deeper than the platform's path limit: the copy goes as deep as the limit
// lets it, level by level, and stops with one alert at the first path the platform refuses.
TEST_P(CopyDeepTreeTest, GoesAsDeepAsTheLimitLetsAndStopsWithOneAlert) {
    const std::string longRoot(70, 'r');
    src = vol.Path(GetParam().sourceFirst ? longRoot : "s");
    dst = vol.Path(GetParam().sourceFirst ? "t" : longRoot);
    vol.MakeFolder(src);
    const std::string name(50, 'n');
    const int depth = DepthPastTheLimit(vol, name);
    vol.MakeFolderChain(src, name, depth);
    vol.WriteFile(src + "\\top", "top");
    const auto sourceLevels = ChainLevels(src, name, depth);
    const auto targetLevels = ChainLevels(dst, name, depth);

    Copy(op, src, dst);
    if (kHeldFoldersPassThePathLimit) {
        // Each level is made and listed by its name in the one above, held open, so the path
        // limit binds no level: the whole chain is copied.
        EXPECT_THAT(op.Alerts(), IsEmpty());
        EXPECT_THAT(op.LogLines(), ElementsAre("", Opening(src, dst), "Completed copying."));
        EXPECT_EQ(ChainLevelsReached(vol.fs(), dst, name, depth + 1), depth);
        EXPECT_TRUE(vol.SameFile(dst + "\\top", src + "\\top"));
        return;
    }
    ASSERT_THAT(op.Alerts(), SizeIs(1));
    EXPECT_THAT(op.LogLines(), ElementsAre("", Opening(src, dst), "Failed to copy."));
    const std::string alert = op.Alerts()[0];
    // The level refused: the first past the limit as the platform counts it, where a folder is
    // made or listed. The host counts the folder, Windows and Wine the listing pattern ("\\*.*")
    // as well, and Wine takes one character more than Windows.
    const std::string tooLong = Words(kErrorFilenameExcedRange);
    std::size_t refusedLevel = 0;  // 1 for the first level below the roots
    bool refusedTargetMade = false;
    for (std::size_t limit = vol.LongestPath() - 4; limit <= vol.LongestPath() + 1; ++limit) {
        const std::string source = FirstLongerThan(sourceLevels, limit);
        const std::string target = FirstLongerThan(targetLevels, limit);
        const std::size_t sourceLevel = (source.size() - src.size()) / (name.size() + 1);
        const std::size_t targetLevel = (target.size() - dst.size()) / (name.size() + 1);
        if (alert == "Unable to enumerate folder " + source + tooLong) {
            refusedLevel = sourceLevel;
            refusedTargetMade = true;
        } else if (alert == "Unable to enumerate folder " + target + tooLong) {
            refusedLevel = targetLevel;
            refusedTargetMade = true;
        } else if (alert == "Unable to create folder " + target + ".") {
            refusedLevel = targetLevel;
        }
    }
    ASSERT_NE(refusedLevel, 0u) << alert;
    EXPECT_THAT(alert, ::testing::HasSubstr(GetParam().sourceFirst ? src : dst));
    // The target has every level down to the one refused, and none below.
    for (std::size_t level = 1; level <= targetLevels.size(); ++level) {
        const bool made = level < refusedLevel || (level == refusedLevel && refusedTargetMade);
        EXPECT_EQ(vol.IsFolder(targetLevels[level - 1]), made) << "level " << level;
    }
    EXPECT_TRUE(vol.SameFile(dst + "\\top", src + "\\top"));
}

INSTANTIATE_TEST_SUITE_P(Chains, CopyDeepTreeTest,
                         ::testing::Values(DeepCase{"SourceMeetsTheLimitFirst", true},
                                           DeepCase{"TargetMeetsTheLimitFirst", false}),
                         [](const auto& info) { return std::string(info.param.label); });

// Names beyond ASCII: those the code page spells are copied; a name it cannot spell is listed as
// the system spells it, with question marks, and refused at the first call that uses it.
TEST_F(CopyHostileTreeTest, NamesBeyondAsciiAreCopiedWhereTheCodePageSpellsThem) {
    for (const ForeignName& name : kForeignNames) {
        SCOPED_TRACE(name.label);
        ScriptedOperator rowOp;
        std::string from, to, listed;
        ASSERT_TRUE(MakeForeignSource(name, from, to, listed));

        Copy(rowOp, from, to);
        std::string narrow;
        if (vol.NarrowName(name.utf8, narrow)) {
            EXPECT_EQ(listed, narrow);
            EXPECT_THAT(rowOp.LogLines(), ElementsAre("", Opening(from, to), "Completed copying."));
            EXPECT_TRUE(vol.SameFile(to + "\\" + narrow, from + "\\" + narrow));
        } else {
            EXPECT_THAT(listed, ::testing::HasSubstr("?"));
            EXPECT_THAT(rowOp.Alerts(),
                        ElementsAre(LinkAlert(to + "\\" + listed, from + "\\" + listed) +
                                    Words(kErrorInvalidName)));
            EXPECT_THAT(rowOp.LogLines(), ElementsAre("", Opening(from, to), "Failed to copy."));
        }
    }
}

// A name that the code page folds onto a sibling's name: the sibling's file may be linked under
// that name, but never the folded one's, and the second use of the name is refused.
TEST_F(CopyHostileTreeTest, NameFoldedOntoASiblingNeverLinksTheWrongFile) {
    vol.MakeFolder(src);
    vol.WriteFile(src + "\\" + kFoldedOnto, "plain");
    vol.WriteFileNamedInUtf8(src, kFoldedName, "folded");
    Copy(op, src, dst);
    std::string narrow;
    const bool spelled = vol.NarrowName(kFoldedName, narrow);
    if (spelled && narrow != kFoldedOnto) {
        EXPECT_THAT(op.LogLines(), ElementsAre("", Opening(src, dst), "Completed copying."));
        EXPECT_TRUE(vol.SameFile(dst + "\\" + narrow, src + "\\" + narrow));
        // Both names are distinct here, so the sibling is linked as well.
        EXPECT_TRUE(vol.SameFile(dst + "\\" + kFoldedOnto, src + "\\" + kFoldedOnto));
    } else {
        EXPECT_THAT(op.Alerts(), SizeIs(1));
        EXPECT_THAT(op.LogLines(), ElementsAre("", Opening(src, dst), "Failed to copy."));
    }
    const std::string plain = dst + "\\" + kFoldedOnto;
    if (vol.Exists(plain)) {
        EXPECT_TRUE(vol.SameFile(plain, src + "\\" + kFoldedOnto));
        EXPECT_EQ(vol.ReadFile(plain), "plain");
    }
}

// A folder the copy made is exchanged for a link to a folder outside before its first link: the
// copy goes on in the folder it holds, which is gone, and never into the link. Windows keeps a
// folder held open, so there the exchange fails and the copy completes.
TEST_F(CopyHostileTreeTest, AMadeFolderSwappedForALinkLeadsNoLinkOutside) {
    vol.MakeFolder(src + "\\s");
    vol.WriteFile(src + "\\s\\c", "c");
    bool swapped = false;
    fs.BeforeCall(FsCall::CreateHardLinkA, dst + "\\s\\c",
                  [&] { swapped = SwapSForALinkOutside(vol, dst); });
    Copy(op, src, dst);
    if (swapped) {
        EXPECT_THAT(op.Events(), ElementsAre(Log(""), Log(Opening(src, dst)),
                                             Alert(LinkAlert(dst + "\\s\\c", src + "\\s\\c") +
                                                   Words(kErrorFileNotFound)),
                                             Log("Failed to copy.")));
        vol.Remove(dst + "\\s");
    } else {
        EXPECT_THAT(op.LogLines(), ElementsAre("", Opening(src, dst), "Completed copying."));
        EXPECT_TRUE(vol.SameFile(dst + "\\s\\c", src + "\\s\\c"));
    }
    EXPECT_EQ(TreePicture(vol, outside),
              (std::map<std::string, std::string>{{"keep", "file:keep"}}));
}

class CopySourceChangesTest : public CopyHostileTreeTest,
                              public ::testing::WithParamInterface<SourceChange> {};

// The source changes between its listing and the use of what was listed.
TEST_P(CopySourceChangesTest, EndsWithOneAlertAndLeavesTheSourceAsTheChangeLeftIt) {
    const SourceChange& c = GetParam();
    const ArmedChange armed(vol, fs, c, src, dst);
    Copy(op, src, dst);
    ASSERT_TRUE(armed.Came());
    EXPECT_THAT(op.Events(),
                ElementsAre(Log(""), Log(Opening(src, dst)),
                            Alert(c.alert(src, dst) + Words(c.code)), Log("Failed to copy.")));
    EXPECT_EQ(TreePicture(vol, src), armed.SourceAfter());
}

INSTANTIATE_TEST_SUITE_P(
    Moments, CopySourceChangesTest,
    ::testing::Values(
        // The folder is held from its opening on, so the change comes just before it; a name
        // missing from a folder held open is a missing file, one that is no folder says so.
        SourceChange{"SubFolderDeletedBeforeItsWalk", FsCall::OpenSubfolder, 1, OpeningOfS, RemoveS,
                     [](const std::string& s, const std::string&) {
                         return "Unable to enumerate folder " + s + "\\s";
                     },
                     kErrorFileNotFound},
        SourceChange{"SubFolderDeletedAfterItsListing", FsCall::CreateHardLinkA, 1,
                     [](const std::string&, const std::string& d) { return d + "\\s\\c"; }, RemoveS,
                     [](const std::string& s, const std::string& d) {
                         return LinkAlert(d + "\\s\\c", s + "\\s\\c");
                     },
                     kErrorFileNotFound},
        // Listed as a folder, found a link when it is opened: never entered.
        SourceChange{"SubFolderSwappedForALinkAfterItsListing", FsCall::OpenSubfolder, 1,
                     OpeningOfS,
                     [](TestVolume& vol, const std::string& s) { SwapSForALinkOutside(vol, s); },
                     [](const std::string& s, const std::string&) {
                         return "Unable to enumerate folder " + s + "\\s";
                     },
                     kErrorCantResolveFilename},
        SourceChange{"SubFolderReplacedByAFile", FsCall::OpenSubfolder, 1, OpeningOfS,
                     ReplaceSByAFile,
                     [](const std::string& s, const std::string&) {
                         return "Unable to enumerate folder " + s + "\\s";
                     },
                     kErrorDirectory},
        SourceChange{"WholeSourceDeletedBeforeTheFirstLink", FsCall::CreateHardLinkA, 1,
                     [](const std::string&, const std::string& d) { return d + "\\a"; },
                     [](TestVolume& vol, const std::string& s) { vol.RemoveUnlessHeld(s); },
                     [](const std::string& s, const std::string& d) {
                         return LinkAlert(d + "\\a", s + "\\a");
                     },
                     kErrorFileNotFound},
        SourceChange{"FileReplacedByAFolder", FsCall::CreateHardLinkA, 1,
                     [](const std::string&, const std::string& d) { return d + "\\a"; },
                     ReplaceAByAFolder,
                     [](const std::string& s, const std::string& d) {
                         return LinkAlert(d + "\\a", s + "\\a");
                     },
                     kErrorAccessDenied}),
    [](const auto& info) { return std::string(info.param.label); });

// A file that is a symbolic link is placed as a name for the link itself where the platform
// lists it as a link (the host), or as a name for the file it leads to where the platform shows
// that file in its place (Wine, which hides a dangling link). Either way the run completes and
// the files the links lead to, inside the source or outside it, are left as they were.
TEST_F(CopyHostileTreeTest, FileLinksAreCopiedAsThePlatformShowsThem) {
    const std::string elsewhere = vol.Path("elsewhere");
    ASSERT_TRUE(MakeFileLinks(vol, src, elsewhere));
    const bool listedAsLinks = vol.IsSymbolicLink(src + "\\inside");

    Copy(op, src, dst);
    EXPECT_THAT(op.Events(),
                ElementsAre(Log(""), Log(Opening(src, dst)), Log("Completed copying.")));
    EXPECT_EQ(vol.ReadFile(dst + "\\inside"), "real");
    EXPECT_EQ(vol.ReadFile(dst + "\\outside"), "far");
    EXPECT_EQ(vol.ReadFile(src + "\\real"), "real");
    EXPECT_EQ(vol.ReadFile(elsewhere + "\\far"), "far");
    EXPECT_FALSE(vol.Exists(src + "\\gone"));
    if (listedAsLinks) {
        for (const char* name : {"inside", "outside", "dangling"})
            EXPECT_TRUE(vol.IsSymbolicLink(dst + "\\" + name)) << name;
        EXPECT_EQ(vol.LinkCount(src + "\\real"), 2u) << "the file and its own copy";
        EXPECT_EQ(vol.LinkCount(elsewhere + "\\far"), 1u);
    } else {
        EXPECT_TRUE(vol.SameFile(dst + "\\inside", src + "\\real"));
        EXPECT_TRUE(vol.SameFile(dst + "\\outside", elsewhere + "\\far"));
        EXPECT_FALSE(vol.Exists(dst + "\\dangling"));
    }
    RemoveFileLinks(vol, src);
}

}  // namespace
}  // namespace tessaline::testing
