// The one walk of a folder tree that every job drives: depth first over folders it holds open,
// each folder listed whole and its listing closed before the job changes anything in it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/FolderWalk.h"
#include "core/Operator.h"
#include "core/WalkTrail.h"

namespace tessaline {

enum class FolderLinks {
    kEnterUnlessLoop,  // a folder link is followed, unless it leads back onto the trail
    kNever,            // a folder link is passed by, never entered
};

struct WalkRules {
    // Puts a folder's files and subfolders in the order the job meets them; none keeps the
    // listing's order.
    void (*order)(FolderListing& listing) = nullptr;
    FolderLinks links = FolderLinks::kEnterUnlessLoop;
    // Whether the files' sizes are read (a call per file on some layers).
    bool withSizes = false;
    // A folder below the top that cannot be listed is named with a closing backslash.
    bool namesFolderWithBackslash = false;
};

// Where the walk stands: an open folder and its path below the top (names joined with
// backslashes, empty for the top itself).
struct WalkLevel {
    const HeldFolder& folder;
    const std::string& relative;
    const std::string& name;  // in its parent; empty for the top
    std::size_t depth;
    const FileIdentity& identity;  // as the walk opened it
};

// What a job does as the walk meets a tree. Every hook may end the walk by returning false,
// after its own alert.
class TreeVisitor {
  public:
    virtual ~TreeVisitor() = default;
    // A folder the walk has opened and checked, the top included, before it is listed.
    virtual bool EnterFolder(const WalkLevel& level) {
        (void)level;
        return true;
    }
    // The folder's files, in the walk's order, before any of its subfolders.
    virtual bool VisitFiles(const WalkLevel& level, const std::vector<FileEntry>& files) = 0;
    // After the folder's contents, while it is still open, the top included.
    virtual bool LeaveFolder(const WalkLevel& level) {
        (void)level;
        return true;
    }
    // After a subfolder has been left and closed; also for a folder link the rule passes by.
    virtual bool AfterFolder(const WalkLevel& parent, const FileEntry& subfolder) {
        (void)parent;
        (void)subfolder;
        return true;
    }
};

// Walks top and everything below it. A subfolder listed as a folder is opened without following
// a link, so one swapped in since the listing is refused; a listed folder link is followed only
// as the rule says, and then through the trail's loop check. A plain folder on another file
// system than its parent is not entered: "Folder <path> is on another file system." One listing
// is open at a time; the folders held open are those from the top to the level the walk is at.
// The trail must hold any folder besides the walk's own that a link must not lead back into.
// False after the alert of the first failure, or a hook's false.
bool WalkTree(FileSystem& fs, Operator& op, const HeldFolder& top, WalkTrail& trail,
              const WalkRules& rules, TreeVisitor& visitor);

}  // namespace tessaline
