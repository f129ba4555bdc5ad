// The walk of a folder tree shared by several threads.
#include "core/SharedWalk.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "core/SystemError.h"

namespace tessaline {

namespace {

// Walks a folder tree with several threads that share one stack of subfolders still to be opened.
// A worker takes a task, opens and checks the folder, lets the visitor enter it and visit its
// files, then queues its subfolders. Each folder counts its unfinished parts; the thread that
// finishes the last one leaves the folder and goes on to its parent, until the top is left and the
// walk is done. A failure stops the shared operator, which the workers look at between steps.
bool IsFolderLink(const FileEntry& entry) {
    return (entry.dwFileAttributes & kFileAttributeReparsePoint) != 0;
}

// Below the top, where relative is empty, "a" stays "a"; "b" inside it becomes "a\b".
std::string BelowTop(const std::string& relative, const std::string& name) {
    return relative.empty() ? name : relative + "\\" + name;
}

}  // namespace

// The top folders are borrowed: Close touches just the unit's own members, so these stay open for
// the caller.
WalkUnit::WalkUnit(const HeldFolder& top, const HeldFolder* pairedTop, const FileIdentity& identity)
    : folder_(&top), paired_(pairedTop), identity_(identity) {}

// folder_ points into the unit itself, so a unit must stay at its address once built.
WalkUnit::WalkUnit(WalkUnit& parent, HeldFolder folder, const FileEntry& entry,
                   const FileIdentity& identity)
    : parent_(&parent),
      ownFolder_(std::move(folder)),
      folder_(&ownFolder_),
      entry_(entry),
      relative_(BelowTop(parent.relative_, entry.cFileName)),
      depth_(parent.depth_ + 1),
      identity_(identity) {}

void WalkUnit::Pair(HeldFolder paired) {
    ownPaired_ = std::move(paired);
    paired_ = &ownPaired_;
}

void WalkUnit::Close() {
    ownPaired_.Close();
    ownFolder_.Close();
}

class SharedWalk {
  public:
    SharedWalk(FileSystem& fs, SharedOperator& op, const std::vector<const HeldFolder*>& outside,
               const WalkRules& rules, SharedTreeVisitor& visitor)
        : fs_(fs), op_(op), rules_(rules), visitor_(visitor) {
        // The identity is read when the first link is met, so a walk without links never asks for
        // it.
        for (const HeldFolder* folder : outside) outside_.push_back({folder, false, {}});
    }

    ~SharedWalk() {
        // What a stopped walk still holds, the deepest folders first.
        std::vector<WalkUnit*> left;
        for (auto& [unit, owned] : units_) left.push_back(unit);
        std::sort(left.begin(), left.end(),
                  [](const WalkUnit* a, const WalkUnit* b) { return a->depth_ > b->depth_; });
        for (WalkUnit* unit : left) unit->Close();
    }

    bool Run(const HeldFolder& top, const HeldFolder* pairedTop, unsigned workers) {
        FileIdentity identity;
        if (!Identity(top, identity)) return false;
        top_ = std::make_unique<WalkUnit>(top, pairedTop, identity);
        // The calling thread is one of the workers: for 4, three are started here, and for 1 it
        // walks alone.
        std::vector<std::thread> crew;
        // The others start at once and wait for the top's subfolders.
        for (unsigned n = 1; n < workers; ++n) crew.emplace_back([this] { Work(); });
        if (!Level(*top_)) Fail();
        Work();
        for (std::thread& thread : crew) thread.join();
        // Once the others are joined, done_ can be read without the mutex.
        return done_ && !op_.Stopped();
    }

  private:
    struct Task {
        WalkUnit* parent;
        FileEntry subfolder;
    };
    struct Outside {
        const HeldFolder* folder;
        bool known;
        FileIdentity identity;
    };

    // Stop comes before the lock. A worker that tested the condition too early is then already
    // waiting when the mutex is free, and gets the notice.
    void Fail() {
        op_.Stop();
        const std::lock_guard<std::mutex> lock(mutex_);
        wake_.notify_all();
    }

    // Takes tasks until the walk is done or stopped.
    void Work() {
        for (;;) {
            Task task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // An empty stack is not the end: a folder still being listed by another worker may
                // add tasks.
                wake_.wait(lock, [this] { return done_ || op_.Stopped() || !tasks_.empty(); });
                if (done_ || op_.Stopped()) return;
                task = std::move(tasks_.back());
                tasks_.pop_back();
            }
            if (!Subfolder(*task.parent, task.subfolder)) {
                Fail();
                return;
            }
        }
    }

    bool Identity(const HeldFolder& folder, FileIdentity& identity) {
        if (fs_.GetFolderIdentity(folder.Handle(), identity)) return true;
        ReportLastError(op_, fs_, "Unable to enumerate folder " + op_.ShownPath(folder.Path()));
        return false;
    }

    // As WalkTrail::MayEnter, over the folders above parent and those kept out of.
    bool MayEnter(WalkUnit& parent, const HeldFolder& opened, const FileIdentity& leadsTo) {
        // Workers in different branches share the folders above them, so the identities filled in
        // below need the lock.
        const std::lock_guard<std::mutex> lock(loopMutex_);
        bool back = false;
        for (Outside& stop : outside_) {
            if (!stop.known && !Identity(*stop.folder, stop.identity)) return false;
            stop.known = true;
            back = back || stop.identity == leadsTo;
        }
        // From the parent up to the top, each folder and its pair are compared. A link in a\b that
        // leads to a passes b and is refused at a.
        for (WalkUnit* unit = &parent; unit != nullptr && !back; unit = unit->parent_) {
            back = unit->identity_ == leadsTo;
            if (back || unit->paired_ == nullptr) continue;
            if (!unit->pairedKnown_ && !Identity(*unit->paired_, unit->pairedIdentity_))
                return false;
            unit->pairedKnown_ = true;
            back = unit->pairedIdentity_ == leadsTo;
        }
        if (!back) return true;
        op_.ShowAlert("Folder link " + op_.ShownPath(opened.Path()) +
                      " leads back to a folder already being walked.");
        return false;
    }

    bool Subfolder(WalkUnit& parent, const FileEntry& subfolder) {
        const bool link = IsFolderLink(subfolder);
        HeldFolder child;
        if (!OpenHeldSubfolder(fs_, op_, parent.Folder(), subfolder.cFileName, link, child))
            return false;
        FileIdentity identity;
        if (!Identity(child, identity)) return false;
        if (link) {
            // A link may lead to another file system; only a loop is refused. Plain folders below
            // it are then compared with the link's target, their parent, not with the top.
            if (!MayEnter(parent, child, identity)) return false;
        } else if (identity.volume != parent.identity_.volume ||
                   identity.mount != parent.identity_.mount) {
            op_.ShowAlert("Folder " + op_.ShownPath(child.Path()) + " is on another file system.");
            return false;
        }
        auto unit = std::make_unique<WalkUnit>(parent, std::move(child), subfolder, identity);
        WalkUnit& held = *unit;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            // Tasks and child units hold plain pointers to the unit; the map owns it until Done
            // erases it.
            units_.emplace(&held, std::move(unit));
        }
        return Level(held);
    }

    bool Level(WalkUnit& unit) {
        if (op_.Stopped() || !visitor_.EnterFolder(unit)) return false;
        FolderListing listing;
        const std::string shownAs = rules_.namesFolderWithBackslash && unit.depth_ > 0
                                        ? unit.Folder().PathOf("")
                                        : unit.Folder().Path();
        if (!ListHeldFolder(fs_, op_, unit.Folder(), rules_.withSizes, listing, shownAs))
            return false;
        if (rules_.order != nullptr) rules_.order(listing);
        if (!visitor_.VisitFiles(unit, listing.files)) return false;
        // Frees the memory of the file list, which clear() would keep.
        std::vector<FileEntry>().swap(listing.files);
        std::vector<Task> tasks;
        for (FileEntry& subfolder : listing.folders) {
            if (IsFolderLink(subfolder) && rules_.links == FolderLinks::kNever) {
                // A link that is not entered gets this call alone, without EnterFolder or
                // LeaveFolder.
                if (!visitor_.AfterFolder(unit, subfolder)) return false;
                continue;
            }
            tasks.push_back({&unit, std::move(subfolder)});
        }
        if (!tasks.empty()) {
            // Counted before the tasks can be seen: otherwise a quick worker could finish one and
            // leave the folder while its others are still queued.
            unit.pending_.fetch_add(tasks.size(), std::memory_order_relaxed);
            const std::lock_guard<std::mutex> lock(mutex_);
            // Taken last first: the first subfolder is the next one taken.
            for (auto task = tasks.rbegin(); task != tasks.rend(); ++task)
                tasks_.push_back(std::move(*task));
            if (tasks.size() > 1)
                wake_.notify_all();
            else
                wake_.notify_one();
        }
        // The level itself is one part: with 3 subfolders the fourth call of Done leaves the
        // folder. After this call the unit may be gone.
        return Done(unit);
    }

    // One part of unit done; the last one leaves it, and perhaps the folders above it.
    bool Done(WalkUnit& done) {
        // A loop, not recursion: if c is the last part of b and b of a, one thread leaves all
        // three in turn.
        for (WalkUnit* unit = &done;;) {
            if (unit->pending_.fetch_sub(1, std::memory_order_acq_rel) != 1) return true;
            if (op_.Stopped() || !visitor_.LeaveFolder(*unit)) return false;
            WalkUnit* parent = unit->parent_;
            if (parent == nullptr) {
                const std::lock_guard<std::mutex> lock(mutex_);
                done_ = true;
                wake_.notify_all();
                return true;
            }
            // Copied because erasing the unit destroys its entry, which AfterFolder still needs.
            const FileEntry subfolder = unit->entry_;
            unit->Close();
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                units_.erase(unit);
            }
            // The folder is closed by now, and the parent cannot be left yet: this part of it is
            // taken off in the next round.
            if (op_.Stopped() || !visitor_.AfterFolder(*parent, subfolder)) return false;
            unit = parent;
        }
    }

    FileSystem& fs_;
    SharedOperator& op_;
    const WalkRules& rules_;
    SharedTreeVisitor& visitor_;
    // Kept out of units_, so that Done never erases it.
    std::unique_ptr<WalkUnit> top_;

    std::mutex mutex_;  // the tasks, the units and done_
    std::condition_variable wake_;
    std::vector<Task> tasks_;  // taken last first, so that the walk goes deep before wide
    std::unordered_map<WalkUnit*, std::unique_ptr<WalkUnit>> units_;
    bool done_ = false;

    // Apart from mutex_, so that reading identities does not hold up workers taking tasks.
    std::mutex loopMutex_;  // the identities read for the loop check
    std::vector<Outside> outside_;
};

bool WalkTreeShared(FileSystem& fs, SharedOperator& op, const HeldFolder& top,
                    const HeldFolder* pairedTop, const std::vector<const HeldFolder*>& outside,
                    const WalkRules& rules, SharedTreeVisitor& visitor, unsigned workers) {
    SharedWalk walk(fs, op, outside, rules, visitor);
    return walk.Run(top, pairedTop, std::max(workers, 1u));
}

}  // namespace tessaline
