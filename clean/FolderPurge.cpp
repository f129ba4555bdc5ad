// Emptying a folder, one enumeration open at a time on each thread.
#include "clean/FolderPurge.h"

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/FolderWalk.h"
#include "core/SharedOperator.h"
#include "core/SystemError.h"
#include "core/TreeWalk.h"

namespace tessaline {

namespace {

// Each folder's files go as the walk lists it; a subfolder goes once the walk has emptied and
// closed it. A folder link is passed by unentered and goes as the link it is: emptying it would
// delete what it leads to.
class Purger : public TreeVisitor {
  public:
    Purger(FileSystem& fs, Operator& op, const HeldFolder& top, LastLinks lastLinks)
        : fs_(fs), op_(op), top_(top), lastLinks_(lastLinks) {}

    bool VisitFiles(WalkLevel& level, const std::vector<FileEntry>& files) override {
        const HeldFolder& folder = level.Folder();
        if (lastLinks_ != LastLinks::kDeleted && !LookAtLinks(level, files)) return false;
        for (const FileEntry& file : files) {
            if (level.Stopped()) return false;
            if (fs_.DeleteFileIn(folder.Handle(), file.cFileName)) continue;
            ReportLastError(
                op_, fs_, "Unable to remove file " + op_.ShownPath(folder.PathOf(file.cFileName)));
            return false;
        }
        return true;
    }

    bool AfterFolder(WalkLevel& parent, const FileEntry& subfolder) override {
        const HeldFolder& folder = parent.Folder();
        if (fs_.RemoveSubfolder(folder.Handle(), subfolder.cFileName)) return true;
        ReportLastError(
            op_, fs_,
            "Unable to remove folder " + op_.ShownPath(folder.PathOf(subfolder.cFileName)));
        return false;
    }

    std::uint64_t LastLinksMet() const { return lastLinksMet_; }

  private:
    // A file's link count is read before any file of its folder goes, so that a purge that
    // stops has deleted only files whose data lives on elsewhere.
    bool LookAtLinks(const WalkLevel& level, const std::vector<FileEntry>& files) {
        const HeldFolder& folder = level.Folder();
        for (const FileEntry& file : files) {
            if (level.Stopped()) return false;
            FileIdentity identity;
            if (!fs_.GetEntryIdentity(folder.Handle(), file.cFileName, identity)) {
                ReportLastError(
                    op_, fs_,
                    "Unable to read file " + op_.ShownPath(folder.PathOf(file.cFileName)));
                return false;
            }
            if (identity.links != 1) continue;
            if (lastLinks_ == LastLinks::kCounted) {
                ++lastLinksMet_;
                continue;
            }
            op_.ShowAlert("Folder " + op_.ShownPath(top_.Path()) + " holds the only link of file " +
                          op_.ShownPath(folder.PathOf(file.cFileName)) +
                          ": give --force to delete it.");
            return false;
        }
        return true;
    }

    FileSystem& fs_;
    Operator& op_;
    const HeldFolder& top_;
    const LastLinks lastLinks_;
    std::atomic<std::uint64_t> lastLinksMet_{0};
};

}  // namespace

bool PurgeFolderContents(FileSystem& fs, Operator& op, const HeldFolder& folder,
                         const PurgeRules& rules, std::uint64_t* lastLinks) {
    WalkRules walk;
    walk.links = FolderLinks::kNever;
    walk.workers = rules.workers;
    return WithSharedOperator(op, rules.workers, [&](Operator& jobOp) {
        Purger purger(fs, jobOp, folder, rules.lastLinks);
        const bool purged = WalkTree(fs, jobOp, folder, nullptr, {}, walk, purger);
        if (lastLinks != nullptr) *lastLinks = purger.LastLinksMet();
        return purged;
    });
}

}  // namespace tessaline
