// Pieces shared by the tests that run the jobs on trees made to break them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/JobTestSupport.h"

namespace tessaline::testing {

// base extended by folders of at most 200 characters to a path exactly length characters long
// (length > base.size() + 1).
inline std::string PathOfLength(const std::string& base, std::size_t length) {
    std::string path = base;
    while (path.size() + 1 < length) {
        const std::size_t remaining = length - path.size();
        std::size_t component = remaining - 1;
        // The last component keeps at least one character.
        if (component > 200) component = remaining - 201 >= 2 ? 200 : 100;
        path += "\\" + std::string(component, 'p');
    }
    return path;
}

// Each level of a chain of folders named name below base, the deepest last.
inline std::vector<std::string> ChainLevels(const std::string& base, const std::string& name,
                                            int depth) {
    std::vector<std::string> levels;
    std::string path = base;
    for (int level = 0; level < depth; ++level) levels.push_back(path += "\\" + name);
    return levels;
}

// The first of the paths longer than limit, or empty when none is.
inline std::string FirstLongerThan(const std::vector<std::string>& paths, std::size_t limit) {
    for (const std::string& path : paths)
        if (path.size() > limit) return path;
    return {};
}

// Whether a job's calls on a folder it holds open name an entry relative to it, so that no path
// limit binds how deep it goes: the POSIX layer's do, Win32's still name the whole path.
#ifdef _WIN32
inline constexpr bool kHeldFoldersPassThePathLimit = false;
#else
inline constexpr bool kHeldFoldersPassThePathLimit = true;
#endif

// How many levels of the chain folder\name\name\... the file system reaches through folders
// held open, each opened in the one above: levels past the path limit too.
inline int ChainLevelsReached(FileSystem& fs, const std::string& folder, const std::string& name,
                              int depth) {
    FileSystem::FolderHandle at = fs.OpenFolder(folder, true);
    int reached = 0;
    while (at != FileSystem::kInvalidFolderHandle && reached < depth) {
        const FileSystem::FolderHandle next = fs.OpenSubfolder(at, name, false);
        fs.CloseFolder(at);
        at = next;
        if (at != FileSystem::kInvalidFolderHandle) ++reached;
    }
    if (at != FileSystem::kInvalidFolderHandle) fs.CloseFolder(at);
    return reached;
}

// The identity of the entry name of folder, read through the folder held open; false when
// either cannot be reached.
inline bool EntryIdentity(FileSystem& fs, const std::string& folder, const std::string& name,
                          FileIdentity& identity) {
    const FileSystem::FolderHandle at = fs.OpenFolder(folder, true);
    if (at == FileSystem::kInvalidFolderHandle) return false;
    const bool read = fs.GetEntryIdentity(at, name, identity);
    fs.CloseFolder(at);
    return read;
}

// Names beyond ASCII, in UTF-8: one that the Western code page spells, two that it cannot, and
// one that it folds onto a plain ASCII name ("lx").
struct ForeignName {
    const char* utf8;
    const char* label;
};
inline const ForeignName kForeignNames[] = {
    {"Gr\xC3\xBC\xC3\x9F"
     "e",
     "German"},
    {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "Japanese"},
    {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", "Greek"},
};
inline constexpr char kFoldedName[] = "\xC5\x82x";  // l with stroke, then x
inline constexpr char kFoldedOnto[] = "lx";

// The listing pattern of a folder.
inline std::string Pattern(const std::string& folder) { return folder + "\\*.*"; }

// How deep a chain of folders named `name` must go to pass the longest path by some levels.
inline int DepthPastTheLimit(TestVolume& vol, const std::string& name) {
    return static_cast<int>(vol.LongestPath() / (name.size() + 1)) + 3;
}

// A run between a folder of a long path and one of a short path, with a file in the source: its
// name fits in the limit when the long folder leaves room for its listing pattern ("\*.*").
struct LimitRow {
    const char* label;
    bool longSource;  // else the long folder is the target
    const char* name;
};
inline const LimitRow kLimitRows[] = {
    {"target-at-limit", false, "abc"},
    {"source-at-limit", true, "abc"},
    {"target-past-limit", false, "abcde"},
};

// Makes in folder a file "real" and three symbolic links to files: "inside" to it, "outside" to
// the file "far" of the folder elsewhere, "dangling" to a file that does not exist.
inline ::testing::AssertionResult MakeFileLinks(TestVolume& vol, const std::string& folder,
                                                const std::string& elsewhere) {
    vol.MakeFolder(elsewhere);
    vol.WriteFile(elsewhere + "\\far", "far");
    vol.MakeFolder(folder);
    vol.WriteFile(folder + "\\real", "real");
    const std::pair<const char*, std::string> links[] = {{"inside", folder + "\\real"},
                                                         {"outside", elsewhere + "\\far"},
                                                         {"dangling", folder + "\\gone"}};
    for (const auto& [name, leadsTo] : links) {
        if (!vol.MakeFileLink(folder + "\\" + name, leadsTo))
            return ::testing::AssertionFailure() << "no file link " << name << " here";
    }
    return ::testing::AssertionSuccess();
}

// Removes the links MakeFileLinks made: Wine would remove what they lead to, and cannot see the
// dangling one.
inline void RemoveFileLinks(TestVolume& vol, const std::string& folder) {
    for (const char* name : {"inside", "outside", "dangling"})
        vol.RemoveFileLink(folder + "\\" + name);
}

// A change to a source tree of a, s\ and s\c at a chosen moment of a run from src to dst.
struct SourceChange {
    const char* label;
    FsCall call;  // the change comes just before the n-th such call on this path
    std::size_t n;
    std::function<std::string(const std::string& src, const std::string& dst)> path;
    std::function<void(TestVolume& vol, const std::string& src)> change;
    std::function<std::string(const std::string& src, const std::string& dst)> alert;
    std::uint32_t code;
    friend void PrintTo(const SourceChange& c, std::ostream* os) { *os << c.label; }
};

// The moments and the changes of the tables of SourceChange.
inline std::string ListingOfS(const std::string& src, const std::string&) {
    return Pattern(src + "\\s");
}
// The opening of s, from which on the job holds it.
inline std::string OpeningOfS(const std::string& src, const std::string&) { return src + "\\s"; }
// Where s is held open, Windows keeps it, emptied.
inline void RemoveS(TestVolume& vol, const std::string& src) { vol.RemoveUnlessHeld(src + "\\s"); }
inline void ReplaceSByAFile(TestVolume& vol, const std::string& src) {
    vol.Remove(src + "\\s");
    vol.WriteFile(src + "\\s", "s");
}
// s exchanged for a link to the folder "outside" beside the tree, where s can be removed.
inline bool SwapSForALinkOutside(TestVolume& vol, const std::string& folder) {
    if (!vol.RemoveUnlessHeld(folder + "\\s")) return false;
    vol.MakeFolderLink(folder + "\\s", vol.Path("outside"));
    return true;
}
inline void ReplaceAByAFolder(TestVolume& vol, const std::string& src) {
    vol.Remove(src + "\\a");
    vol.MakeFolder(src + "\\a");
}

// Makes the source tree of a change and has the change come at its moment, when the picture of
// the source as the change left it is taken.
class ArmedChange {
  public:
    ArmedChange(TestVolume& vol, FaultFileSystem& fs, const SourceChange& c, const std::string& src,
                const std::string& dst) {
        vol.MakeFolder(src + "\\s");
        vol.WriteFile(src + "\\a", "a");
        vol.WriteFile(src + "\\s\\c", "c");
        fs.BeforeCall(
            c.call, c.path(src, dst),
            [this, &vol, &c, src] {
                c.change(vol, src);
                sourceAfter_ = TreePicture(vol, src);
                came_ = true;
            },
            c.n);
    }
    ArmedChange(const ArmedChange&) = delete;
    ArmedChange& operator=(const ArmedChange&) = delete;

    bool Came() const { return came_; }
    const std::map<std::string, std::string>& SourceAfter() const { return sourceAfter_; }

  private:
    bool came_ = false;
    std::map<std::string, std::string> sourceAfter_;
};

// A job's run through the file system Fs on a tree made to break it, beside a folder `outside`
// whose file "keep" comes out of every run as it went in.
template <typename Fs>
class HostileTreeTest : public JobTest<Fs> {
  protected:
    void SetUp() override {
        this->vol.MakeFolder(outside);
        this->vol.WriteFile(outside + "\\keep", "keep");
    }

    void TearDown() override {
        JobTest<Fs>::TearDown();
        EXPECT_EQ(this->vol.ReadFile(outside + "\\keep"), "keep");
    }

    // The end of an alert: a blank line, then the system's words for the code.
    std::string Words(std::uint32_t code) { return "\r\n\r\n" + this->Text(code); }

    // The level of a chain that the alert refuses to list as too long, or empty: the first past
    // the limit as the platform counts it (the host the folder, Windows and Wine the listing
    // pattern as well, Wine one character more).
    std::string RefusedLevel(const std::vector<std::string>& levels, const std::string& alert) {
        std::string refused;
        const std::size_t longest = this->vol.LongestPath();
        for (std::size_t limit = longest - 4; limit <= longest + 1; ++limit) {
            const std::string level = FirstLongerThan(levels, limit);
            if (alert == "Unable to enumerate folder " + level + Words(kErrorFilenameExcedRange))
                refused = level;
        }
        return refused;
    }

    // Makes the folder from, "from-" and the name's label, holding one file of that name, for a
    // run to the folder to, "to-" and the label; listed is the file's name as this platform lists
    // it. Fails unless the folder lists that one file.
    ::testing::AssertionResult MakeForeignSource(const ForeignName& name, std::string& from,
                                                 std::string& to, std::string& listed) {
        from = this->vol.Path(std::string("from-") + name.label);
        to = this->vol.Path(std::string("to-") + name.label);
        this->vol.MakeFolder(from);
        this->vol.WriteFileNamedInUtf8(from, name.utf8, "x");
        const std::vector<std::string> files = FileOrder(this->vol, from);
        if (files.size() != 1)
            return ::testing::AssertionFailure() << from << " lists " << files.size() << " files";
        listed = files[0];
        return ::testing::AssertionSuccess();
    }

    // Makes the folders of a row, the long one of folderLength characters, and the file in the
    // source.
    void MakeLimitRow(const LimitRow& row, std::size_t folderLength, std::string& from,
                      std::string& to) {
        const std::string folder = PathOfLength(this->vol.Path(row.label), folderLength);
        from = row.longSource ? folder : this->vol.Path(row.label + std::string("-s"));
        to = row.longSource ? this->vol.Path(row.label + std::string("-t")) : folder;
        this->vol.MakeFolder(from);
        this->vol.WriteFile(from + "\\" + row.name, "x");
    }

    ScriptedOperator op;
    std::string outside = this->vol.Path("outside");
};

}  // namespace tessaline::testing
