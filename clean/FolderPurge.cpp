// Emptying a folder, one enumeration open at a time on each thread.
#include "clean/FolderPurge.h"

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
    Purger(FileSystem& fs, Operator& op) : fs_(fs), op_(op) {}

    bool VisitFiles(WalkLevel& level, const std::vector<FileEntry>& files) override {
        const HeldFolder& folder = level.Folder();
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

  private:
    FileSystem& fs_;
    Operator& op_;
};

}  // namespace

bool PurgeFolderContents(FileSystem& fs, Operator& op, const std::string& folder, unsigned workers,
                         const WalkChoices* choices) {
    HeldFolder top;
    if (!OpenTopFolder(fs, op, folder, top)) return false;
    WalkRules rules;
    rules.links = FolderLinks::kNever;
    rules.workers = workers;
    rules.choices = choices;
    return WithSharedOperator(op, workers, [&](Operator& jobOp) {
        Purger purger(fs, jobOp);
        return WalkTree(fs, jobOp, top, nullptr, {}, rules, purger);
    });
}

}  // namespace tessaline
