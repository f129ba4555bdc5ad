// Split's links made by several threads.
#include "split/SharedPlacement.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/FolderWalk.h"
#include "core/HardLink.h"
#include "core/SharedOperator.h"
#include "core/SystemError.h"
#include "split/DiskOrder.h"

namespace tessaline {

namespace {

// One folder to be on a disk: a disk folder itself, or a folder below one standing for a source
// folder, with the files it takes there.
struct DiskNode {
    DiskNode* parent = nullptr;
    std::string name;
    bool disk = false;
    std::uint32_t folder = 0;  // the source folder, below a disk folder
    std::string relative;      // below the source
    FileIdentity identity;     // of the source folder, as the walk found it
    std::vector<std::size_t> files;
    std::map<std::string, std::unique_ptr<DiskNode>> children;
    // Its own part plus each child still to be done.
    std::atomic<std::size_t> pending{1};
    // While the node is in work: the source folder, then the folder on the disk.
    std::unique_ptr<FolderChain> source;
    std::unique_ptr<FolderChain> made;
};

class SharedPlacer {
  public:
    SharedPlacer(FileSystem& fs, SharedOperator& op, const SplitState& state,
                 const SourceFiles& files, const HeldFolder& target,
                 const FileIdentity& targetIdentity, const HeldFolder& sourceTop)
        : fs_(fs),
          op_(op),
          state_(state),
          files_(files),
          target_(target),
          targetIdentity_(targetIdentity),
          sourceTop_(sourceTop) {}

    ~SharedPlacer() {
        // A stopped run leaves what it made as it stands, the deepest folders let go first.
        Release(root_);
    }

    DiskNode& AddDisk(const std::string& name) {
        auto node = std::make_unique<DiskNode>();
        node->parent = &root_;
        node->name = name;
        node->disk = true;
        DiskNode& added = *node;
        root_.children.emplace(name, std::move(node));
        return added;
    }

    // The node of a source folder on a disk, with the folders above it; the disk's own for the
    // source itself.
    DiskNode& NodeOf(DiskNode& disk, std::uint32_t folder) {
        DiskNode* node = &disk;
        for (const SourceFiles::Step& step : files_.FolderSteps(folder)) {
            std::unique_ptr<DiskNode>& child = node->children[step.name];
            if (!child) {
                child = std::make_unique<DiskNode>();
                child->parent = node;
                child->name = step.name;
                // From the parent's path, so that a deep chain costs its depth once per folder.
                child->relative = BelowFolder(node->relative, step.name);
                child->identity = step.identity;
            }
            node = child.get();
        }
        node->folder = folder;
        return *node;
    }

    bool Run(unsigned workers) {
        root_.pending.fetch_add(root_.children.size(), std::memory_order_relaxed);
        for (auto& [name, disk] : root_.children) tasks_.push_back(disk.get());
        std::reverse(tasks_.begin(), tasks_.end());
        std::vector<std::thread> crew;
        for (unsigned n = 1; n < workers; ++n) crew.emplace_back([this] { Work(); });
        if (!Done(root_)) op_.Stop();
        Work();
        for (std::thread& thread : crew) thread.join();
        return !op_.Stopped();
    }

  private:
    void Work() {
        for (;;) {
            DiskNode* node = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return done_ || op_.Stopped() || !tasks_.empty(); });
                if (done_ || op_.Stopped()) return;
                node = tasks_.back();
                tasks_.pop_back();
            }
            if (!Place(*node)) {
                op_.Stop();
                const std::lock_guard<std::mutex> lock(mutex_);
                wake_.notify_all();
                return;
            }
        }
    }

    const HeldFolder& SourceOf(const DiskNode& node) const {
        return node.disk || node.source == nullptr ? sourceTop_ : node.source->Deepest();
    }
    const HeldFolder& MadeOf(const DiskNode& node) const {
        return node.made == nullptr ? target_ : node.made->Deepest();
    }
    std::string DiskPathOf(const DiskNode& node) const {
        const DiskNode* disk = &node;
        while (!disk->disk) disk = disk->parent;
        return JoinPath(JoinPath(state_.targetFolder, disk->name), node.relative);
    }

    bool Place(DiskNode& node) {
        if (op_.Stopped()) return false;
        // The source folder first: the folder on the disk is made like it.
        if (!node.disk) {
            node.source = std::make_unique<FolderChain>(fs_, op_, SourceOf(*node.parent));
            if (node.source->Enter(node.name, node.identity) != FolderChain::Step::kEntered)
                return false;
        }
        const std::string shownAs = DiskPathOf(node);
        node.made = std::make_unique<FolderChain>(fs_, op_, MadeOf(*node.parent));
        if (node.made->EnterOrMake(node.name, node.disk ? nullptr : &SourceOf(node),
                                   targetIdentity_, shownAs) != FolderChain::Step::kEntered)
            return false;
        const HeldFolder& made = MadeOf(node);
        const HeldFolder& source = SourceOf(node);
        for (std::size_t file : node.files) {
            if (op_.Stopped()) return false;
            const std::string name = files_.Name(file);
            if (LinkFileIn(fs_, op_, made.Handle(), name, source.Handle(), name)) continue;
            const std::uint32_t code = fs_.GetLastError();
            ReportSystemError(op_, fs_,
                              "Unable to create hard link " +
                                  op_.ShownPath(FolderPrefix(shownAs).Join(name)) +
                                  " for source file " + op_.ShownPath(source.PathOf(name)),
                              code);
            return false;
        }
        if (!node.children.empty()) {
            node.pending.fetch_add(node.children.size(), std::memory_order_relaxed);
            const std::lock_guard<std::mutex> lock(mutex_);
            for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
                tasks_.push_back(child->second.get());
            wake_.notify_all();
        }
        return Done(node);
    }

    // One part of node done; the last one finishes it, and perhaps the folders above it.
    bool Done(DiskNode& done) {
        for (DiskNode* node = &done;;) {
            if (node->pending.fetch_sub(1, std::memory_order_acq_rel) != 1) return true;
            if (node == &root_) {
                const std::lock_guard<std::mutex> lock(mutex_);
                done_ = true;
                wake_.notify_all();
                return true;
            }
            if (op_.Stopped()) return false;
            // Its mode and times once nothing more is made in it; then the source goes.
            if (!node->made->TrimTo(0)) return false;
            node->made.reset();
            node->source.reset();
            node = node->parent;
        }
    }

    static void Release(DiskNode& node) {
        for (auto& [name, child] : node.children) Release(*child);
        node.made.reset();
        node.source.reset();
    }

    FileSystem& fs_;
    SharedOperator& op_;
    const SplitState& state_;
    const SourceFiles& files_;
    const HeldFolder& target_;
    const FileIdentity& targetIdentity_;
    const HeldFolder& sourceTop_;
    DiskNode root_;

    std::mutex mutex_;  // the tasks and done_
    std::condition_variable wake_;
    std::vector<DiskNode*> tasks_;  // taken last first: deep before wide
    bool done_ = false;
};

}  // namespace

bool PlaceOnDisksShared(FileSystem& fs, Operator& op, SplitState& state, const TopFolders& tops,
                        const SourceFiles& files, const std::vector<std::int32_t>& disks,
                        unsigned workers) {
    const HeldFolder& target = tops.target;
    const HeldFolder& source = tops.source;
    FileIdentity targetIdentity;
    if (!fs.GetFolderIdentity(target.Handle(), targetIdentity)) {
        ReportLastError(op, fs, "Unable to enumerate folder " + op.ShownPath(state.targetFolder));
        return false;
    }

    SharedOperator shared(op);
    SharedPlacer placer(fs, shared, state, files, target, targetIdentity, source);
    const std::int32_t diskCount = CountDisks(disks);
    std::vector<DiskNode*> diskNodes;
    for (std::int32_t disk = 0; disk < diskCount; ++disk)
        diskNodes.push_back(&placer.AddDisk(DiskFolderName(disk + 1, state.numberDigits)));
    std::vector<std::uint64_t> diskBytes(static_cast<std::size_t>(diskCount), 0);
    // Walk order within each disk, and each folder's files in it.
    std::map<std::pair<std::int32_t, std::uint32_t>, DiskNode*> nodes;
    for (std::size_t file = 0; file < disks.size(); ++file) {
        const std::int32_t disk = disks[file];
        const std::uint32_t folder = files.FolderOf(file);
        DiskNode*& node = nodes[{disk, folder}];
        if (node == nullptr)
            node = &placer.NodeOf(*diskNodes[static_cast<std::size_t>(disk)], folder);
        node->files.push_back(file);
        diskBytes[static_cast<std::size_t>(disk)] += files.Sizes()[file];
    }
    // The lines the one-thread run logs as it opens each disk.
    for (std::int32_t disk = 1; disk <= diskCount; ++disk)
        op.AppendLog("Creating disk " + std::to_string(disk) + " ...");
    if (diskCount > 0) {
        state.diskNumber = diskCount;
        state.diskFolder = DiskFolderName(diskCount, state.numberDigits);
        state.diskBytesUsed = diskBytes.back();
    }
    const bool placed = placer.Run(workers);
    return shared.ShowKept() && placed;
}

}  // namespace tessaline
