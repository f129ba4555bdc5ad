// The one walk of a folder tree that every job drives, over folders it holds open, each folder
// listed whole and its listing closed before the job changes anything in it. On one thread it
// goes depth first; the command line may share it among threads, where each folder, once opened
// and listed, is a unit of work: its files are done by the thread that listed it, and each of its
// subfolders waits for any thread to take it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/FolderWalk.h"
#include "core/Operator.h"

namespace tessaline {

enum class FolderLinks {
    kEnterUnlessLoop,  // a folder link is followed, unless it leads back to a folder walked
    kNever,            // a folder link is passed by, never entered
};

class PathFilter;

// What a run's walks passed by, over all of them and all their threads.
class WalkTally {
  public:
    // A folder on another file system, by its path below the top: one that several walks of a
    // run meet counts once.
    void Mount(const std::string& relative);
    void Failure() { failures_.fetch_add(1, std::memory_order_relaxed); }
    std::uint64_t Mounts() const;
    std::uint64_t Failures() const { return failures_.load(std::memory_order_relaxed); }

  private:
    mutable std::mutex mutex_;
    std::set<std::string> mounts_;
    std::atomic<std::uint64_t> failures_{0};
};

// What the person chose of the trees a run walks, the same for each of its walks.
struct WalkChoices {
    // What is left out; none takes everything. An excluded folder is not entered.
    const PathFilter* filter = nullptr;
    // A plain folder below the top on another file system is met as one that holds nothing,
    // where it would end the walk.
    bool oneFileSystem = false;
    // A subfolder that cannot be opened or listed is passed by after its alert, as is what a
    // hook passes by (WalkLevel::PassBy); the walk goes on, and ends false once done. On one
    // worker only: several stop at the first alert.
    bool keepGoing = false;
    WalkTally* tally = nullptr;  // where they are counted; may be none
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
    // Threads sharing the walk, this one among them. With more than one, the layer and the
    // operator are called from all of them at once and must take that.
    unsigned workers = 1;
    const WalkChoices* choices = nullptr;  // none: everything, and the first failure ends it
};

class Walk;

// A folder the walk stands in, held from the moment it is opened until everything below it is
// done.
class WalkLevel {
  public:
    WalkLevel(Walk& walk, const HeldFolder& top, const HeldFolder* pairedTop,
              const FileIdentity& identity);
    WalkLevel(WalkLevel& parent, HeldFolder folder, const FileEntry& entry, std::size_t index,
              const FileIdentity& identity);
    WalkLevel(const WalkLevel&) = delete;
    WalkLevel& operator=(const WalkLevel&) = delete;

    const HeldFolder& Folder() const { return *folder_; }
    // The folder a job keeps beside this one (Copy: its copy), once it has one: the top's is
    // given to the walk, the others' are given by the job's EnterFolder. A folder link must not
    // lead back into it either.
    const HeldFolder* Paired() const { return paired_; }
    void Pair(HeldFolder paired);
    // Its path below the top, names joined with backslashes; empty for the top.
    const std::string& Relative() const { return relative_; }
    // In its parent; empty for the top.
    const std::string& Name() const { return entry_.cFileName; }
    std::size_t Depth() const { return depth_; }
    // Its place among its parent's subfolders in the walk's order, from 0; 0 for the top. On
    // several workers the subfolders are entered in any order: this is where each one stands.
    std::size_t Index() const { return index_; }
    // As the walk opened it.
    const FileIdentity& Identity() const { return identity_; }
    WalkLevel* Parent() const { return parent_; }
    // Whether the walk has met a failure; a long hook looks, so that it stops soon after.
    bool Stopped() const;
    // After the alert of an entry of this folder that cannot be read or placed: true, counted,
    // where the run goes on past it; false where the walk is to end.
    bool PassBy();
    // The same from EnterFolder for the folder itself: where it is passed by, nothing more of
    // it is walked and no other hook is called for it.
    bool PassFolderBy();

  private:
    friend class Walk;
    void Close();

    Walk& walk_;
    WalkLevel* parent_ = nullptr;
    HeldFolder ownFolder_;
    HeldFolder ownPaired_;
    const HeldFolder* folder_;
    const HeldFolder* paired_ = nullptr;
    FileEntry entry_;
    std::string relative_;
    std::size_t depth_ = 0;
    std::size_t index_ = 0;
    FileIdentity identity_;
    // Its path below the top with "/" between the names, for the filter.
    std::string filterPath_;
    // Met where it would have ended the walk: its contents are not walked.
    bool unlisted_ = false;
    bool passedBy_ = false;
    // Something below it was left out or passed by: it is not whole.
    std::atomic<bool> partial_{false};
    // Its own listing plus each subfolder still to be done.
    std::atomic<std::size_t> pending_{1};
    // For the loop check of a folder link, read only when one turns up, under the walk's lock.
    bool pairedKnown_ = false;
    FileIdentity pairedIdentity_;
};

// What a job does as the walk meets a tree. Every hook may end the walk by returning false, after
// its own alert. With several workers, hooks run on any thread, for different folders at once;
// those of one folder never overlap, and a folder's LeaveFolder comes after every hook of the
// folders below it.
class TreeVisitor {
  public:
    virtual ~TreeVisitor() = default;
    // A folder the walk has opened and checked, the top included, before it is listed.
    virtual bool EnterFolder(WalkLevel& level) {
        (void)level;
        return true;
    }
    // The folder's files, in the walk's order, before any of its subfolders is entered.
    virtual bool VisitFiles(WalkLevel& level, const std::vector<FileEntry>& files) = 0;
    // After the folder's contents, while it is still open, the top included.
    virtual bool LeaveFolder(WalkLevel& level) {
        (void)level;
        return true;
    }
    // After a subfolder has been left and closed, where nothing in it was left out or passed by;
    // also for a folder link the rule passes by. On several workers, for different subfolders of
    // one folder at once.
    virtual bool AfterFolder(WalkLevel& parent, const FileEntry& subfolder) {
        (void)parent;
        (void)subfolder;
        return true;
    }
};

// Walks top and everything below it. A subfolder listed as a folder is opened without following
// a link, so one swapped in since the listing is refused; a listed folder link is followed only
// as the rule says, and then only where it does not lead back to a folder above it, to one of
// their paired folders, or to one of outside. A plain folder on another file system than its
// parent is not entered: "Folder <path> is on another file system.", unless the choices make it
// one that holds nothing. An entry the choices' filter leaves out is never met. On one thread the
// folders held open are those from the top to the level the walk is at, and subfolders are met
// in the listing's order. Failures end as soon as each thread is done with the call it is in: no
// folder is taken after the first. False after the alert of the first failure, or a hook's
// false, or once done when anything was passed by; everything the walk held is closed by then.
bool WalkTree(FileSystem& fs, Operator& op, const HeldFolder& top, const HeldFolder* pairedTop,
              const std::vector<const HeldFolder*>& outside, const WalkRules& rules,
              TreeVisitor& visitor);

}  // namespace tessaline
