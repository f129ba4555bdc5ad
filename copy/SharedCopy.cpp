// Copy with its tree shared out among threads.
#include "copy/SharedCopy.h"

#include <cstdint>

#include "copy/CopyTree.h"
#include "core/FolderWalk.h"
#include "core/HardLink.h"
#include "core/SharedOperator.h"
#include "core/SharedWalk.h"
#include "core/SystemError.h"

namespace tessaline {

namespace {

// As the one-thread copier: each source folder's copy is made, opened and checked empty as its
// unit is taken, and given its source's mode and times once everything below it is done.
class SharedCopier : public SharedTreeVisitor {
  public:
    // One copier serves all the threads. It holds two references and nothing that changes during
    // the walk, so it needs no lock of its own.
    SharedCopier(FileSystem& fs, SharedOperator& op) : fs_(fs), op_(op) {}

    // The top unit comes already paired with the target folder. A deeper one is made inside its
    // parent's copy, so the parent must have been entered and paired first.
    bool EnterFolder(WalkUnit& unit) override {
        if (unit.Depth() > 0) {
            const HeldFolder& parent = *unit.Parent()->Paired();
            if (!fs_.MakeSubfolder(parent.Handle(), unit.Name(), unit.Folder().Handle())) {
                op_.ShowAlert("Unable to create folder " +
                              op_.ShownPath(parent.PathOf(unit.Name())) + ".");
                return false;
            }
            HeldFolder made;
            if (!OpenHeldSubfolder(fs_, op_, parent, unit.Name(), false, made)) return false;
            // VisitFiles, LeaveFolder and the units below reach the copy through this pairing.
            unit.Pair(std::move(made));
        }
        return RequireEmptyHeldFolder(fs_, op_, *unit.Paired());
    }

    bool VisitFiles(WalkUnit& unit, const std::vector<FileEntry>& files) override {
        const HeldFolder& target = *unit.Paired();
        const HeldFolder& source = unit.Folder();
        for (const FileEntry& file : files) {
            // Asked before each file, so a failure on another thread ends this one too, without a
            // second alert.
            if (op_.Stopped()) return false;
            if (LinkFileIn(fs_, op_, target.Handle(), file.cFileName, source.Handle(),
                           file.cFileName))
                continue;
            // Read at once, before a further call on fs_ can replace it.
            const std::uint32_t code = fs_.GetLastError();
            ReportSystemError(
                op_, fs_,
                "Unable to create hard link " + op_.ShownPath(target.PathOf(file.cFileName)) +
                    " for source file " + op_.ShownPath(source.PathOf(file.cFileName)),
                code);
            return false;
        }
        return true;
    }

    // Adding entries changes a folder's modification time, so times set any earlier would be lost.
    // The top target keeps its own mode and times.
    bool LeaveFolder(WalkUnit& unit) override {
        if (unit.Depth() == 0) return true;
        const HeldFolder& target = *unit.Paired();
        if (fs_.FinishFolder(target.Handle(), unit.Folder().Handle())) return true;
        ReportLastError(
            op_, fs_, "Unable to set the mode and times of folder " + op_.ShownPath(target.Path()));
        return false;
    }

  private:
    FileSystem& fs_;
    SharedOperator& op_;
};

}  // namespace

bool CopyTreeShared(FileSystem& fs, Operator& op, const std::string& source,
                    const std::string& target, unsigned workers) {
    HeldFolder sourceTop;
    HeldFolder targetTop;
    // The target is opened first, and if that fails the source is not tried, so there is one
    // alert. No thread runs yet, so op is used directly.
    if (!OpenTopFolder(fs, op, target, targetTop) || !OpenTopFolder(fs, op, source, sourceTop))
        return false;
    SharedOperator shared(op);
    SharedCopier copier(fs, shared);
    const bool copied =
        WalkTreeShared(fs, shared, sourceTop, &targetTop, {}, WalkRules{}, copier, workers);
    // ShowKept stands on the left because && would skip it after a failed copy, and the kept alert
    // would never be shown.
    return shared.ShowKept() && copied;
}

}  // namespace tessaline
