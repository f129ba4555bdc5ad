// Emptying a folder with its tree shared out among threads.
#include "clean/SharedPurge.h"

#include <vector>

#include "core/FolderWalk.h"
#include "core/SharedOperator.h"
#include "core/SharedWalk.h"
#include "core/SystemError.h"

namespace tessaline {

namespace {

// As the one-thread purger: a folder's files go as its unit is listed, a subfolder once
// everything below it is gone, and a folder link as the link it is.
class SharedPurger : public SharedTreeVisitor {
  public:
    SharedPurger(FileSystem& fs, SharedOperator& op) : fs_(fs), op_(op) {}

    bool VisitFiles(WalkUnit& unit, const std::vector<FileEntry>& files) override {
        const HeldFolder& folder = unit.Folder();
        for (const FileEntry& file : files) {
            if (op_.Stopped()) return false;
            if (fs_.DeleteFileIn(folder.Handle(), file.cFileName)) continue;
            ReportLastError(
                op_, fs_, "Unable to remove file " + op_.ShownPath(folder.PathOf(file.cFileName)));
            return false;
        }
        return true;
    }

    bool AfterFolder(WalkUnit& parent, const FileEntry& subfolder) override {
        const HeldFolder& folder = parent.Folder();
        if (fs_.RemoveSubfolder(folder.Handle(), subfolder.cFileName)) return true;
        ReportLastError(
            op_, fs_,
            "Unable to remove folder " + op_.ShownPath(folder.PathOf(subfolder.cFileName)));
        return false;
    }

  private:
    FileSystem& fs_;
    SharedOperator& op_;
};

}  // namespace

bool PurgeFolderContentsShared(FileSystem& fs, Operator& op, const std::string& folder,
                               unsigned workers) {
    HeldFolder top;
    if (!OpenTopFolder(fs, op, folder, top)) return false;
    WalkRules rules;
    rules.links = FolderLinks::kNever;
    SharedOperator shared(op);
    SharedPurger purger(fs, shared);
    const bool purged = WalkTreeShared(fs, shared, top, nullptr, {}, rules, purger, workers);
    return shared.ShowKept() && purged;
}

}  // namespace tessaline
