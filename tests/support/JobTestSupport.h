// Pieces shared by the tests of the three jobs: a probe for open enumerations, the fixtures'
// volume and folders, a walk of a tree as the test sees it, the typed forms of a folder text and
// the scaffolding of a fault sweep.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/FolderWalk.h"
#include "core/Operator.h"
#include "core/SystemError.h"
#include "tests/support/FaultFileSystem.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TestVolume.h"

namespace tessaline::testing {

// The fault-injecting file system, also noting the most enumerations ever open at once.
class ProbeFileSystem : public FaultFileSystem {
  public:
    using FaultFileSystem::FaultFileSystem;

    FindHandle FindFirstFileA(const std::string& pattern, FileEntry& entry) override {
        const std::lock_guard<CallMutex> lock(CallLock());
        FindHandle handle = FaultFileSystem::FindFirstFileA(pattern, entry);
        mostOpen_ = std::max(mostOpen_, OpenEnumerations());
        return handle;
    }
    int MostOpenEnumerations() const { return mostOpen_; }

  private:
    int mostOpen_ = 0;
};

// After a run: every enumeration it opened was closed, each once.
inline void ExpectEnumerationsClosed(const FaultFileSystem& fs) {
    EXPECT_EQ(fs.OpenEnumerations(), 0);
    EXPECT_EQ(fs.OpenFolders(), 0);
    EXPECT_EQ(fs.BadCloses(), 0);
}

// The same, and never more than one enumeration was open at a time.
inline void ExpectEnumerationsOneAtATime(const ProbeFileSystem& fs) {
    ExpectEnumerationsClosed(fs);
    EXPECT_LE(fs.MostOpenEnumerations(), 1);
}

// A test of a job on a fresh volume through the fault-injecting file system Fs; at the end no
// enumeration is left open.
template <typename Fs>
class JobTest : public ::testing::Test {
  protected:
    void TearDown() override { ExpectEnumerationsClosed(fs); }

    std::string Text(std::uint32_t code) { return SystemErrorText(vol.fs(), code); }

    TestVolume vol;
    Fs fs{vol.fs()};
};

// Copy or Split as a command, from the texts typed: the source src holds one file "a", the
// target dst is not made.
template <typename Fs>
class CommandPairTest : public JobTest<Fs> {
  protected:
    void SetUp() override {
        // Blanks and printf directives inside names must reach the log unchanged.
        src = this->vol.Path("from %s 1");
        dst = this->vol.Path("to %d");
        this->vol.MakeFolder(src);
        this->vol.WriteFile(src + "\\a", "a");
    }

    std::string src;
    std::string dst;
};

// A job's walk between two empty folders src and dst that exist, one enumeration at a time.
template <typename Fs = ProbeFileSystem>
class TreePairTest : public JobTest<Fs> {
  protected:
    void SetUp() override {
        src = this->vol.Path("src");
        dst = this->vol.Path("dst");
        this->vol.MakeFolder(src);
        this->vol.MakeFolder(dst);
    }

    void TearDown() override { ExpectEnumerationsOneAtATime(this->fs); }

    std::string src;
    std::string dst;
};

// The question for a target folder that does not exist.
inline OperatorEvent AskedToCreate(const std::string& folder) {
    return Question("Folder " + folder + " does not exist.\r\nDo you want to create it?",
                    kAskCreateFolderFlags);
}

// The alert for a hard link that could not be made, before the system's words.
inline std::string LinkAlert(const std::string& link, const std::string& source) {
    return "Unable to create hard link " + link + " for source file " + source;
}

// The names of a folder's files, or of its sub-folders, in the order this platform lists them.
inline std::vector<std::string> ListedNames(TestVolume& vol, const std::string& folder,
                                            bool folders) {
    ScriptedOperator quiet;
    FolderListing listing;
    EXPECT_TRUE(ListFolder(vol.fs(), quiet, folder, listing));
    std::vector<std::string> names;
    for (const FileEntry& entry : folders ? listing.folders : listing.files)
        names.push_back(entry.cFileName);
    return names;
}
inline std::vector<std::string> FileOrder(TestVolume& vol, const std::string& folder) {
    return ListedNames(vol, folder, false);
}
inline std::vector<std::string> FolderOrder(TestVolume& vol, const std::string& folder) {
    return ListedNames(vol, folder, true);
}

// An entry that VisitTree meets.
struct VisitedEntry {
    std::string relative;    // below the walked folder, backslashes between names
    std::string path;        // the drive path
    const FileEntry* entry;  // null for a folder that cannot be listed, named "?" below it
    bool folder;
};

// Visits every entry below a folder, read through the real file system apart from the jobs'
// walk, so that it sees what a job left. A folder is entered where visit returns true.
template <typename Visit>
void VisitTree(TestVolume& vol, const std::string& folder, const Visit& visit,
               const std::string& prefix = {}) {
    ScriptedOperator quiet;
    FolderListing listing;
    if (!ListFolder(vol.fs(), quiet, folder, listing)) {
        visit(VisitedEntry{prefix + "?", folder, nullptr, true});
        return;
    }
    for (const FileEntry& file : listing.files)
        visit(
            VisitedEntry{prefix + file.cFileName, JoinPath(folder, file.cFileName), &file, false});
    for (const FileEntry& sub : listing.folders) {
        const std::string path = JoinPath(folder, sub.cFileName);
        if (visit(VisitedEntry{prefix + sub.cFileName, path, &sub, true}))
            VisitTree(vol, path, visit, prefix + sub.cFileName + "\\");
    }
}

// Every entry below a folder by its relative path: "dir" for a folder, "file:" and the content
// for a file.
inline std::map<std::string, std::string> TreePicture(TestVolume& vol, const std::string& folder) {
    std::map<std::string, std::string> picture;
    VisitTree(vol, folder, [&](const VisitedEntry& found) {
        if (found.entry == nullptr)
            picture[found.relative] = "unreadable";
        else if (found.folder)
            picture[found.relative] = "dir";
        else
            picture[found.relative] = "file:" + vol.ReadFile(found.path);
        return true;
    });
    return picture;
}

// The text with each `from` written as `to`.
inline std::string Replaced(const std::string& text, char from, const std::string& to) {
    std::string out;
    for (char c : text) {
        if (c == from)
            out += to;
        else
            out += c;
    }
    return out;
}

// A way to type a folder text, made from the text in normal form.
struct TypedCase {
    const char* name;
    std::function<std::string(const std::string&)> typed;
    friend void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }
};

// The spellings that every folder field takes for the same folder.
inline std::vector<TypedCase> TypedForms() {
    return {
        TypedCase{"AsIs", [](const std::string& p) { return p; }},
        TypedCase{"Slashes", [](const std::string& p) { return Replaced(p, '\\', "/"); }},
        TypedCase{"Blanks", [](const std::string& p) { return "  \t" + p + " \t "; }},
        TypedCase{"TrailingBackslash", [](const std::string& p) { return p + "\\"; }},
        TypedCase{"DoubledSeparators",
                  [](const std::string& p) { return Replaced(p, '\\', "\\/"); }},
    };
}

// A fault sweep fails each call of a clean run in turn: those that can fail are all but
// FindClose and CloseFolder, as FaultFileSystem counts them.
inline std::vector<CallRecord> Failable(const std::vector<CallRecord>& calls) {
    std::vector<CallRecord> failable;
    for (const CallRecord& record : calls)
        if (record.call != FsCall::FindClose && record.call != FsCall::CloseFolder)
            failable.push_back(record);
    return failable;
}

// Whether the call makes, links or deletes anything.
inline bool ChangesTheVolume(const CallRecord& record) {
    return record.call == FsCall::MakeDirectory || record.call == FsCall::CreateHardLinkA ||
           record.call == FsCall::DeleteFileA || record.call == FsCall::RemoveDirectoryA;
}

// Runs a check that comes before the command's work on a file system of its own, and notes how
// many calls that can fail it made: a sweep leaves those to the check's own tests. False when
// the check refused.
template <typename Check>
bool CallsOfCheck(FileSystem& real, std::size_t& calls, const Check& check) {
    FaultFileSystem fs(real);
    ScriptedOperator op;
    const bool passed = check(fs, op);
    calls = fs.FailableCalls();
    return passed;
}

// The trace of the sweep's n-th run, which fails that call; phase, when given, says where in the
// run it falls.
inline std::string SweptCall(std::size_t n, const CallRecord& failed,
                             const std::string& phase = {}) {
    return "call " + std::to_string(n) + (phase.empty() ? "" : " (" + phase + ")") + ": " +
           FsCallName(failed.call) + " " + failed.path;
}

}  // namespace tessaline::testing
