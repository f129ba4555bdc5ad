// The order in which a Split run meets the source's files, shared by everything that must agree
// on it: the placing, and the collecting of all files for a plan or for first-fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileSystem.h"
#include "core/FolderWalk.h"
#include "core/HardLink.h"
#include "core/Operator.h"
#include "core/TreeWalk.h"

namespace tessaline {

// The folder at relativePath below sourceFolder, ending in a backslash, as the placing names a
// level's folder.
std::string LevelFolderPath(const std::string& sourceFolder, const std::string& relativePath);

// Split's order of a folder's entries: files by SortFileEntries, subfolders by SortFolderNames.
void SortInSplitOrder(FolderListing& listing);

// The walk's rules for a Split run: its order, sizes read, and a folder that cannot be listed
// named as the placing names a level's folder (ending in a backslash) or as the scan of sizes
// names it (the path as it is); and the run's choices.
enum class ListingAlert { kAsPlacing, kAsScan };
WalkRules SplitWalkRules(ListingAlert alert, const WalkChoices* choices = nullptr);

// The open folders from a top down to some folder below it, taken one name at a time, so that
// a run that goes from folder to folder in walk order opens each folder once. On a target it
// makes what is missing, each folder like the source folder it stands for; continuing a layout,
// a folder there already is given its like's mode and times as well.
class FolderChain {
  public:
    FolderChain(FileSystem& fs, Operator& op, const HeldFolder& top,
                LayoutStart start = LayoutStart::kFresh);
    // A run that stopped leaves what it made as it was: nothing more is asked of the system.
    ~FolderChain() {
        while (!held_.empty()) held_.pop_back();
    }
    FolderChain(const FolderChain&) = delete;
    FolderChain& operator=(const FolderChain&) = delete;

    // Names below the top held now.
    std::size_t Depth() const { return held_.size(); }
    const std::string& NameAt(std::size_t depth) const { return held_[depth - 1].name; }
    // 0 for the top.
    const HeldFolder& At(std::size_t depth) const;
    const HeldFolder& Deepest() const { return At(Depth()); }

    // Lets go of the folders below depth, deepest first, giving each one made here its like's
    // mode and times. False after "Unable to set the mode and times of folder <path>".
    bool TrimTo(std::size_t depth);

    enum class Step { kEntered, kRefused, kNotMade };
    // One folder deeper, into name: an existing folder, or (a folder link) the folder it leads
    // to, which must be the folder of identity expected. kRefused after "Unable to enumerate
    // folder <path>" with the system's words, or "Folder <path> changed while it was split."
    Step Enter(const std::string& name, const FileIdentity& expected);
    // One folder deeper on a target, made (like like) where missing. A folder link is followed
    // only when the folder it leads to lies within the folder of identity target, else kRefused
    // after "Folder <shownAs> leads out of the target folder."; kNotMade after "File <path> exists
    // and is not a folder." or "Unable to create folder <path>.", when the job's next link there
    // fails too.
    Step EnterOrMake(const std::string& name, const HeldFolder* like, const FileIdentity& target,
                     const std::string& shownAs);

  private:
    struct Held {
        std::string name;
        HeldFolder folder;
        const HeldFolder* like;  // when made here
    };

    FileSystem& fs_;
    Operator& op_;
    const HeldFolder& top_;
    const bool finishesExisting_;
    std::deque<Held> held_;  // references stay put as it grows
};

// Every file of a source tree in walk order, with its rounded size and, when asked for, its name
// and folder. The names are kept end to end in one text, each folder's path once, so that a
// million files cost little more than their names. The files larger than a disk are always
// named.
class SourceFiles {
  public:
    SourceFiles(bool keepNames, std::uint64_t capacity)
        : keepNames_(keepNames), capacity_(capacity) {}

    // The walk goes into a folder (name in the folder it is in; empty for the top), open as
    // identity, and out of it again; the files added in between are its own.
    void EnterFolder(const std::string& name, const FileIdentity& identity);
    void LeaveFolder();
    // Adds the current folder's files (relativePath below the source) in the order given.
    void AddFolder(const std::string& relativePath, const std::vector<FileEntry>& files);
    // One file of the current folder, its size rounded already.
    void AddFile(std::string_view name, std::uint64_t roundedSize);
    // Room for this many more files and bytes of their names, taken at once.
    void Reserve(std::size_t count, std::size_t nameBytes);

    // Each file's identity as well, for a run that looks for the files already placed.
    void KeepIdentities() { keepIdentities_ = true; }
    bool KeepsIdentities() const { return keepIdentities_; }
    void AddIdentity(const FileIdentity& identity) { identities_.push_back(identity); }
    // In walk order; only when kept.
    const std::vector<FileIdentity>& Identities() const { return identities_; }

    std::size_t Count() const { return sizes_.size(); }
    // The rounded sizes, in walk order.
    const std::vector<std::uint64_t>& Sizes() const { return sizes_; }
    // Their sum; the largest value when it would not fit.
    std::uint64_t Total() const { return total_; }
    // The folder of each file, in walk order: folders are numbered as the walk enters them,
    // from 0 for the top, so the numbers never go down from one file to the next.
    const std::vector<std::uint32_t>& FileFolders() const { return fileFolders_; }
    std::uint32_t FolderOf(std::size_t file) const { return fileFolders_[file]; }
    // The folder each folder lies in; the top's is itself.
    const std::vector<std::uint32_t>& FolderParents() const { return folderParents_; }
    // Below the source, backslashes between the names.
    std::string FolderPath(std::uint32_t folder) const;
    // The folders from the top's first subfolder down to folder, each name in the one above and
    // the identity the walk found it with.
    struct Step {
        std::string name;
        FileIdentity identity;
    };
    std::vector<Step> FolderSteps(std::uint32_t folder) const;
    // A folder's own name; the top's is empty.
    std::string FolderName(std::uint32_t folder) const {
        return folder == 0 ? std::string()
                           : Text(folders_[folder].name.offset, folders_[folder].name.length);
    }
    // Only when names are kept.
    std::string Name(std::size_t file) const;
    // The file's path below the source, backslashes between the names; only when names are kept.
    std::string RelativePath(std::size_t file) const;
    // The paths below the source of the files larger than the capacity, in walk order.
    const std::vector<std::string>& TooLarge() const { return tooLarge_; }

  private:
    struct Span {
        std::size_t offset;
        std::size_t length;
    };
    struct Folder {
        Span name;  // in its parent
        FileIdentity identity;
    };
    struct File {
        std::uint32_t nameLength;
        std::size_t nameOffset;
    };

    void Add(std::string_view name, std::uint64_t size, const std::string* relativePath);
    std::string Text(std::size_t offset, std::size_t length) const {
        return text_.substr(offset, length);
    }

    bool keepNames_;
    std::uint64_t capacity_;
    std::vector<std::uint64_t> sizes_;
    std::uint64_t total_ = 0;
    std::string text_;
    std::vector<Folder> folders_;
    std::vector<std::uint32_t> folderParents_;
    std::vector<std::uint32_t> open_;  // the folders the walk is in, the deepest last
    std::vector<std::uint32_t> fileFolders_;
    std::vector<File> files_;  // only when names are kept
    bool keepIdentities_ = false;
    std::vector<FileIdentity> identities_;
    std::vector<std::string> tooLarge_;
};

// Collects every file below the source in walk order, a folder link into the target (none when
// null or closed) refused as a placing run refuses it. False after the alert of the first failure;
// a folder that cannot be listed is named as the scan of sizes names it. On workers threads the
// walk is shared, fs called from all of them, and files ends as one thread leaves it. The walk
// takes the run's choices.
bool CollectSourceFiles(FileSystem& fs, Operator& op, const HeldFolder& source,
                        const HeldFolder* target, SourceFiles& files, unsigned workers = 1,
                        const WalkChoices* choices = nullptr);

}  // namespace tessaline
