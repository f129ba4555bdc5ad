// The order in which a Split run meets the source's files, shared by everything that must agree
// on it: the placing, and the collecting of all files for a plan or for first-fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/FolderWalk.h"
#include "core/Operator.h"
#include "core/WalkTrail.h"

namespace tessaline {

// The path of name in the folder at relativePath below the source (empty for the source itself),
// backslashes between the names.
std::string BelowFolder(const std::string& relativePath, const std::string& name);

// The folder at relativePath below sourceFolder, ending in a backslash, as the placing names a
// level's folder.
std::string LevelFolderPath(const std::string& sourceFolder, const std::string& relativePath);

// What a walk in Split's order does with the files of one folder.
class SplitLevelVisitor {
  public:
    virtual ~SplitLevelVisitor() = default;
    // The folder's files, sorted; relativePath is the folder below the source (empty for the
    // source itself), sourceFolder the folder ready to take a file's name. False ends the walk,
    // after an alert.
    virtual bool VisitFiles(const std::string& relativePath, const FolderPrefix& sourceFolder,
                            const std::vector<FileEntry>& files) = 0;
};

// How the alert for a folder that cannot be listed names it: as the placing names a level's
// folder (ending in a backslash), or as the scan of sizes names it (the path as it is).
enum class ListingAlert { kAsPlacing, kAsScan };

// Walks the source folder at relativePath and everything below it: a folder's files, sorted with
// SortFileEntries, go to the visitor; then its subfolders, sorted with SortFolderNames, are
// walked one after the other, depth first. The trail must hold the folders a link must not lead
// back into, the source's down to relativePath among them. One listing is open at a time, and
// only the entries of the folders on the current path are held. False after the alert of the
// first failure (a listing, a folder link leading back) or the visitor's false.
bool WalkInSplitOrder(FileSystem& fs, Operator& op, WalkTrail& trail,
                      const std::string& sourceFolder, const std::string& relativePath,
                      ListingAlert alert, SplitLevelVisitor& visitor);

// Puts the target (unless empty) and the source's folders down to relativePath on the trail, as
// a placing walk from there needs them.
void EnterSplitTrail(WalkTrail& trail, const std::string& sourceFolder,
                     const std::string& targetFolder, const std::string& relativePath);

// Every file of a source tree in walk order, with its rounded size and, when asked for, its name
// and folder. The names are kept end to end in one text, each folder's path once, so that a
// million files cost little more than their names. The files larger than a disk are always
// named.
class SourceFiles {
  public:
    SourceFiles(bool keepNames, std::uint64_t capacity)
        : keepNames_(keepNames), capacity_(capacity) {}

    // Adds a folder's files (relativePath below the source) in the order given.
    void AddFolder(const std::string& relativePath, const std::vector<FileEntry>& files);

    std::size_t Count() const { return sizes_.size(); }
    // The rounded sizes, in walk order.
    const std::vector<std::uint64_t>& Sizes() const { return sizes_; }
    // Their sum; the largest value when it would not fit.
    std::uint64_t Total() const { return total_; }
    // Only when names are kept. The folder is an index that differs between folders.
    std::uint32_t FolderOf(std::size_t file) const;
    std::string FolderPath(std::uint32_t folder) const;
    std::string Name(std::size_t file) const;
    // The file's path below the source, backslashes between the names.
    std::string RelativePath(std::size_t file) const;
    // The paths below the source of the files larger than the capacity, in walk order.
    const std::vector<std::string>& TooLarge() const { return tooLarge_; }

  private:
    struct Span {
        std::size_t offset;
        std::size_t length;
    };
    struct File {
        std::uint32_t folder;
        std::uint32_t nameLength;
        std::size_t nameOffset;
    };

    std::string Text(std::size_t offset, std::size_t length) const {
        return text_.substr(offset, length);
    }

    bool keepNames_;
    std::uint64_t capacity_;
    std::vector<std::uint64_t> sizes_;
    std::uint64_t total_ = 0;
    std::string text_;
    std::vector<Span> folders_;
    std::vector<File> files_;
    std::vector<std::string> tooLarge_;
};

// Collects every file below the source in walk order, with the trail of a placing run into the
// target (none when empty). False after the alert of the first failure; a folder that cannot be
// listed is named as the scan of sizes names it.
bool CollectSourceFiles(FileSystem& fs, Operator& op, const std::string& sourceFolder,
                        const std::string& targetFolder, SourceFiles& files);

}  // namespace tessaline
