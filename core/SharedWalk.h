// The walk of a folder tree shared by several threads, for the command line (the dialog walks
// with WalkTree on its one thread). Each folder, once opened and listed, is a unit of work: its
// files are done by the thread that listed it, and each of its subfolders waits for any thread
// to take it. A folder is left only when everything below it is done.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/FolderWalk.h"
#include "core/SharedOperator.h"
#include "core/TreeWalk.h"

namespace tessaline {

// A folder of the shared walk, held from the moment a thread takes it until everything below
// it is done.
class WalkUnit {
  public:
    WalkUnit(const HeldFolder& top, const HeldFolder* pairedTop, const FileIdentity& identity);
    WalkUnit(WalkUnit& parent, HeldFolder folder, const FileEntry& entry,
             const FileIdentity& identity);
    WalkUnit(const WalkUnit&) = delete;
    WalkUnit& operator=(const WalkUnit&) = delete;

    const HeldFolder& Folder() const { return *folder_; }
    // The folder a job keeps beside this one (Copy: its copy), once it has one; the top's is
    // given to the walk, the others' are made by the job's EnterFolder.
    const HeldFolder* Paired() const { return paired_; }
    void Pair(HeldFolder paired);
    const std::string& Relative() const { return relative_; }
    const std::string& Name() const { return entry_.cFileName; }
    std::size_t Depth() const { return depth_; }
    const FileIdentity& Identity() const { return identity_; }
    WalkUnit* Parent() const { return parent_; }
    // The entry its parent listed it by.
    const FileEntry& Entry() const { return entry_; }

  private:
    friend class SharedWalk;
    void Close();

    WalkUnit* parent_ = nullptr;
    HeldFolder ownFolder_;
    HeldFolder ownPaired_;
    const HeldFolder* folder_;
    const HeldFolder* paired_ = nullptr;
    FileEntry entry_;
    std::string relative_;
    std::size_t depth_ = 0;
    FileIdentity identity_;
    // Its own listing plus each subfolder still to be done.
    std::atomic<std::size_t> pending_{1};
    // For the loop check of a folder link, read only when one turns up, under the walk's lock.
    bool pairedKnown_ = false;
    FileIdentity pairedIdentity_;
};

// What a job does with the units of a shared walk, with the meaning TreeVisitor's hooks have.
// Hooks run on any thread, for different folders at once; those of one folder never overlap,
// and a folder's LeaveFolder comes after every hook of the folders below it. A hook that fails
// shows its alert on the shared operator, which stops the walk; a long hook looks at Stopped().
class SharedTreeVisitor {
  public:
    virtual ~SharedTreeVisitor() = default;
    virtual bool EnterFolder(WalkUnit& unit) {
        (void)unit;
        return true;
    }
    virtual bool VisitFiles(WalkUnit& unit, const std::vector<FileEntry>& files) = 0;
    virtual bool LeaveFolder(WalkUnit& unit) {
        (void)unit;
        return true;
    }
    // After a subfolder is done and closed, or passed by; for different subfolders of one
    // folder at once.
    virtual bool AfterFolder(WalkUnit& parent, const FileEntry& subfolder) {
        (void)parent;
        (void)subfolder;
        return true;
    }
};

// WalkTree's walk and checks over workers threads (this one among them), the layer's calls
// made from all of them at once: fs must take that. The folders a link must not lead back into
// are those above it and their paired ones, the top's paired one, and outside. Failures end as
// soon as each thread is done with the call it is in: no unit is taken after the first. False
// after the first failure, whose alert op keeps; everything the walk held is closed by then.
bool WalkTreeShared(FileSystem& fs, SharedOperator& op, const HeldFolder& top,
                    const HeldFolder* pairedTop, const std::vector<const HeldFolder*>& outside,
                    const WalkRules& rules, SharedTreeVisitor& visitor, unsigned workers);

}  // namespace tessaline
