// Emptying a folder depth first, one enumeration open at a time.
#include "clean/FolderPurge.h"

#include <vector>

#include "clean/SharedPurge.h"
#include "core/FolderWalk.h"
#include "core/SystemError.h"
#include "core/TreeWalk.h"
#include "core/WalkTrail.h"

namespace tessaline {

namespace {

// Each folder's files go as the walk lists it; a subfolder goes once the walk has emptied and
// closed it. A folder link is passed by unentered and goes as the link it is: emptying it would
// delete what it leads to.
class Purger : public TreeVisitor {
  public:
    Purger(FileSystem& fs, Operator& op) : fs_(fs), op_(op) {}

    bool VisitFiles(const WalkLevel& level, const std::vector<FileEntry>& files) override {
        for (const FileEntry& file : files) {
            if (fs_.DeleteFileIn(level.folder.Handle(), file.cFileName)) continue;
            ReportLastError(
                op_, fs_,
                "Unable to remove file " + op_.ShownPath(level.folder.PathOf(file.cFileName)));
            return false;
        }
        return true;
    }

    bool AfterFolder(const WalkLevel& parent, const FileEntry& subfolder) override {
        if (fs_.RemoveSubfolder(parent.folder.Handle(), subfolder.cFileName)) return true;
        ReportLastError(
            op_, fs_,
            "Unable to remove folder " + op_.ShownPath(parent.folder.PathOf(subfolder.cFileName)));
        return false;
    }

  private:
    FileSystem& fs_;
    Operator& op_;
};

}  // namespace

bool PurgeFolderContents(FileSystem& fs, Operator& op, const std::string& folder,
                         unsigned workers) {
    if (workers > 1) return PurgeFolderContentsShared(fs, op, folder, workers);
    HeldFolder top;
    if (!OpenTopFolder(fs, op, folder, top)) return false;
    WalkTrail trail(fs);
    WalkRules rules;
    rules.links = FolderLinks::kNever;
    Purger purger(fs, op);
    return WalkTree(fs, op, top, trail, rules, purger);
}

}  // namespace tessaline
