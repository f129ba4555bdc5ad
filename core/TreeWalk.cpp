// The one walk of a folder tree.
#include "core/TreeWalk.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "core/PathFilter.h"
#include "core/SystemError.h"

namespace tessaline {

namespace {

bool IsFolderLink(const FileEntry& entry) {
    return (entry.dwFileAttributes & kFileAttributeReparsePoint) != 0;
}

}  // namespace

class Walk {
  public:
    Walk(FileSystem& fs, Operator& op, const std::vector<const HeldFolder*>& outside,
         const WalkRules& rules, TreeVisitor& visitor)
        : fs_(fs),
          op_(op),
          rules_(rules),
          choices_(rules.choices),
          filter_(choices_ != nullptr && choices_->filter != nullptr && !choices_->filter->Empty()
                      ? choices_->filter
                      : nullptr),
          visitor_(visitor) {
        for (const HeldFolder* folder : outside) outside_.push_back({folder, false, {}});
    }

    ~Walk() {
        // What a stopped walk still holds, the deepest folders first.
        std::vector<WalkLevel*> left;
        for (auto& [level, owned] : levels_) left.push_back(level);
        std::sort(left.begin(), left.end(),
                  [](const WalkLevel* a, const WalkLevel* b) { return a->depth_ > b->depth_; });
        for (WalkLevel* level : left) level->Close();
    }

    bool Run(const HeldFolder& top, const HeldFolder* pairedTop) {
        FileIdentity identity;
        if (!Identity(top, identity)) return false;
        top_ = std::make_unique<WalkLevel>(*this, top, pairedTop, identity);
        std::vector<std::thread> crew;
        // The others start at once and wait for the top's subfolders.
        for (unsigned n = 1; n < rules_.workers; ++n) crew.emplace_back([this] { Work(); });
        if (!Level(*top_)) Fail();
        Work();
        for (std::thread& thread : crew) thread.join();
        return done_ && !Stopped() && passedBy_.load(std::memory_order_relaxed) == 0;
    }

    bool Stopped() const { return stopped_.load(std::memory_order_acquire); }

    // After the alert of what cannot be read or placed below level.
    bool PassBy(WalkLevel& level) {
        if (choices_ == nullptr || !choices_->keepGoing) return false;
        passedBy_.fetch_add(1, std::memory_order_relaxed);
        if (choices_->tally != nullptr) choices_->tally->Failure();
        MarkPartial(level);
        return true;
    }

  private:
    struct Task {
        WalkLevel* parent;
        FileEntry subfolder;
        std::size_t index;
    };
    struct Outside {
        const HeldFolder* folder;
        bool known;
        FileIdentity identity;
    };

    void Fail() {
        stopped_.store(true, std::memory_order_release);
        const std::lock_guard<std::mutex> lock(mutex_);
        wake_.notify_all();
    }

    // Takes tasks until the walk is done or stopped.
    void Work() {
        for (;;) {
            Task task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return done_ || Stopped() || !tasks_.empty(); });
                if (done_ || Stopped()) return;
                task = std::move(tasks_.back());
                tasks_.pop_back();
            }
            if (!Subfolder(*task.parent, task.subfolder, task.index)) {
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

    // Whether a folder link reached from parent, open as opened, leads to none of the folders
    // that are walked or kept out of: those outside, then from the top down to parent, each
    // with its paired folder. Identities not yet known are read here, once.
    bool MayEnter(WalkLevel& parent, const HeldFolder& opened, const FileIdentity& leadsTo) {
        const std::lock_guard<std::mutex> lock(loopMutex_);
        bool back = false;
        for (Outside& stop : outside_) {
            if (!stop.known && !Identity(*stop.folder, stop.identity)) return false;
            stop.known = true;
            back = back || stop.identity == leadsTo;
        }
        std::vector<WalkLevel*> above;
        for (WalkLevel* level = &parent; level != nullptr; level = level->parent_)
            above.push_back(level);
        for (auto level = above.rbegin(); level != above.rend() && !back; ++level) {
            back = (*level)->identity_ == leadsTo;
            if (back || (*level)->paired_ == nullptr) continue;
            if (!(*level)->pairedKnown_ && !Identity(*(*level)->paired_, (*level)->pairedIdentity_))
                return false;
            (*level)->pairedKnown_ = true;
            back = (*level)->pairedIdentity_ == leadsTo;
        }
        if (!back) return true;
        op_.ShowAlert("Folder link " + op_.ShownPath(opened.Path()) +
                      " leads back to a folder already being walked.");
        return false;
    }

    bool Subfolder(WalkLevel& parent, const FileEntry& subfolder, std::size_t index) {
        const bool link = IsFolderLink(subfolder);
        if (link && rules_.links == FolderLinks::kNever)
            return visitor_.AfterFolder(parent, subfolder) && Done(parent);
        HeldFolder child;
        // The folder as it is open, not as the listing saw it a moment ago.
        FileIdentity identity;
        if (!OpenHeldSubfolder(fs_, op_, parent.Folder(), subfolder.cFileName, link, child) ||
            !Identity(child, identity))
            return PassBy(parent) && Done(parent);
        bool unlisted = false;
        if (link) {
            if (!MayEnter(parent, child, identity)) return false;
        } else if (identity.volume != parent.identity_.volume ||
                   identity.mount != parent.identity_.mount) {
            // A mount inside the tree: whatever lies there is not the job's to change.
            if (choices_ == nullptr || !choices_->oneFileSystem) {
                op_.ShowAlert("Folder " + op_.ShownPath(child.Path()) +
                              " is on another file system.");
                return false;
            }
            unlisted = true;
        }
        auto level =
            std::make_unique<WalkLevel>(parent, std::move(child), subfolder, index, identity);
        WalkLevel& held = *level;
        if (filter_ != nullptr)
            held.filterPath_ = parent.filterPath_.empty()
                                   ? subfolder.cFileName
                                   : parent.filterPath_ + '/' + subfolder.cFileName;
        if (unlisted) {
            held.unlisted_ = true;
            if (choices_->tally != nullptr) choices_->tally->Mount(held.relative_);
            MarkPartial(parent);
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            levels_.emplace(&held, std::move(level));
        }
        return Level(held);
    }

    bool Level(WalkLevel& level) {
        if (Stopped() || !visitor_.EnterFolder(level)) return false;
        if (level.passedBy_) return Abandon(level);
        FolderListing listing;
        const std::string shownAs = rules_.namesFolderWithBackslash && level.depth_ > 0
                                        ? level.Folder().PathOf("")
                                        : level.Folder().Path();
        if (!level.unlisted_ &&
            !ListHeldFolder(fs_, op_, level.Folder(), rules_.withSizes, listing, shownAs)) {
            // Passed by as a folder that holds nothing: the job finishes what it began of it.
            if (level.depth_ == 0 || !PassBy(level)) return false;
            listing = FolderListing();
        }
        if (filter_ != nullptr) Filter(level, listing);
        if (rules_.order != nullptr) rules_.order(listing);
        if (!visitor_.VisitFiles(level, listing.files)) return false;
        // Only the subfolders are needed from here on; the file entries go before the walk
        // descends, so that a deep walk holds the entries of one level's files at most.
        std::vector<FileEntry>().swap(listing.files);
        std::vector<FileEntry>& folders = listing.folders;
        if (!folders.empty()) {
            level.pending_.fetch_add(folders.size(), std::memory_order_relaxed);
            const std::lock_guard<std::mutex> lock(mutex_);
            // Taken last first: the first subfolder is the next one taken.
            for (std::size_t index = folders.size(); index-- > 0;)
                tasks_.push_back({&level, std::move(folders[index]), index});
            if (folders.size() > 1)
                wake_.notify_all();
            else
                wake_.notify_one();
        }
        return Done(level);
    }

    // One part of level done; the last one leaves it, and perhaps the folders above it.
    bool Done(WalkLevel& done) {
        for (WalkLevel* level = &done;;) {
            if (level->pending_.fetch_sub(1, std::memory_order_acq_rel) != 1) return true;
            if (Stopped() || !visitor_.LeaveFolder(*level)) return false;
            WalkLevel* parent = level->parent_;
            if (parent == nullptr) {
                const std::lock_guard<std::mutex> lock(mutex_);
                done_ = true;
                wake_.notify_all();
                return true;
            }
            const FileEntry subfolder = level->entry_;
            const bool whole = !level->partial_.load(std::memory_order_acquire);
            level->Close();
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                levels_.erase(level);
            }
            if (Stopped() || (whole && !visitor_.AfterFolder(*parent, subfolder))) return false;
            level = parent;
        }
    }

    // A folder passed by from its EnterFolder: let go, and done as a part of its parent.
    bool Abandon(WalkLevel& level) {
        WalkLevel& parent = *level.parent_;
        level.Close();
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            levels_.erase(&level);
        }
        return Done(parent);
    }

    // Leaves out what the filter excludes; the folder holding it is no longer whole.
    void Filter(WalkLevel& level, FolderListing& listing) {
        const std::size_t before = listing.files.size() + listing.folders.size();
        auto leaveOut = [this, &level](std::vector<FileEntry>& entries, bool isFolder) {
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [&](const FileEntry& entry) {
                                             return filter_->Excludes(level.filterPath_,
                                                                      entry.cFileName, isFolder);
                                         }),
                          entries.end());
        };
        leaveOut(listing.files, false);
        leaveOut(listing.folders, true);
        if (listing.files.size() + listing.folders.size() != before) MarkPartial(level);
    }

    static void MarkPartial(WalkLevel& from) {
        for (WalkLevel* level = &from; level != nullptr; level = level->parent_)
            if (level->partial_.exchange(true, std::memory_order_acq_rel)) return;
    }

    FileSystem& fs_;
    Operator& op_;
    const WalkRules& rules_;
    const WalkChoices* choices_;
    const PathFilter* filter_;  // none when it leaves nothing out
    TreeVisitor& visitor_;
    std::atomic<std::uint64_t> passedBy_{0};
    std::unique_ptr<WalkLevel> top_;
    std::atomic<bool> stopped_{false};

    std::mutex mutex_;  // the tasks, the levels and done_
    std::condition_variable wake_;
    std::vector<Task> tasks_;  // taken last first, so that the walk goes deep before wide
    std::unordered_map<WalkLevel*, std::unique_ptr<WalkLevel>> levels_;
    bool done_ = false;

    std::mutex loopMutex_;  // the identities read for the loop check
    std::vector<Outside> outside_;
};

WalkLevel::WalkLevel(Walk& walk, const HeldFolder& top, const HeldFolder* pairedTop,
                     const FileIdentity& identity)
    : walk_(walk), folder_(&top), paired_(pairedTop), identity_(identity) {}

WalkLevel::WalkLevel(WalkLevel& parent, HeldFolder folder, const FileEntry& entry,
                     std::size_t index, const FileIdentity& identity)
    : walk_(parent.walk_),
      parent_(&parent),
      ownFolder_(std::move(folder)),
      folder_(&ownFolder_),
      entry_(entry),
      relative_(BelowFolder(parent.relative_, entry.cFileName)),
      depth_(parent.depth_ + 1),
      index_(index),
      identity_(identity) {}

void WalkLevel::Pair(HeldFolder paired) {
    ownPaired_ = std::move(paired);
    paired_ = &ownPaired_;
}

bool WalkLevel::Stopped() const { return walk_.Stopped(); }

bool WalkLevel::PassBy() { return walk_.PassBy(*this); }

bool WalkLevel::PassFolderBy() {
    if (parent_ == nullptr || !walk_.PassBy(*parent_)) return false;
    passedBy_ = true;
    return true;
}

void WalkTally::Mount(const std::string& relative) {
    const std::lock_guard<std::mutex> lock(mutex_);
    mounts_.insert(relative);
}

std::uint64_t WalkTally::Mounts() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return mounts_.size();
}

void WalkLevel::Close() {
    ownPaired_.Close();
    ownFolder_.Close();
}

bool WalkTree(FileSystem& fs, Operator& op, const HeldFolder& top, const HeldFolder* pairedTop,
              const std::vector<const HeldFolder*>& outside, const WalkRules& rules,
              TreeVisitor& visitor) {
    WalkRules shared = rules;
    shared.workers = std::max(rules.workers, 1u);
    Walk walk(fs, op, outside, shared, visitor);
    return walk.Run(top, pairedTop);
}

}  // namespace tessaline
