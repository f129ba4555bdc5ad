// The one walk of a folder tree.
#include "core/TreeWalk.h"

#include <cstdint>
#include <utility>

#include "core/SystemError.h"

namespace tessaline {

namespace {

bool IsFolderLink(const FileEntry& entry) {
    return (entry.dwFileAttributes & kFileAttributeReparsePoint) != 0;
}

std::string BelowTop(const std::string& relative, const std::string& name) {
    return relative.empty() ? name : relative + "\\" + name;
}

class Walk {
  public:
    Walk(FileSystem& fs, Operator& op, WalkTrail& trail, const WalkRules& rules,
         TreeVisitor& visitor)
        : fs_(fs), op_(op), trail_(trail), rules_(rules), visitor_(visitor) {}

    bool Top(const HeldFolder& top) {
        FileIdentity identity;
        if (!Identity(top, identity)) return false;
        WalkTrail::Step step(trail_, top);
        return Level({top, empty_, empty_, 0, identity});
    }

  private:
    bool Identity(const HeldFolder& folder, FileIdentity& identity) {
        if (fs_.GetFolderIdentity(folder.Handle(), identity)) return true;
        ReportLastError(op_, fs_, "Unable to enumerate folder " + op_.ShownPath(folder.Path()));
        return false;
    }

    bool Level(const WalkLevel& level) {
        if (!visitor_.EnterFolder(level)) return false;
        FolderListing listing;
        const std::string shownAs = rules_.namesFolderWithBackslash && level.depth > 0
                                        ? level.folder.PathOf("")
                                        : level.folder.Path();
        if (!ListHeldFolder(fs_, op_, level.folder, rules_.withSizes, listing, shownAs))
            return false;
        if (rules_.order != nullptr) rules_.order(listing);
        if (!visitor_.VisitFiles(level, listing.files)) return false;
        // Only the subfolders are needed from here on; the file entries go before the walk
        // descends, so that a deep walk holds the entries of one level's files at most.
        std::vector<FileEntry>().swap(listing.files);
        const std::vector<FileEntry> folders = std::move(listing.folders);
        for (const FileEntry& subfolder : folders) {
            if (!Subfolder(level, subfolder)) return false;
            if (!visitor_.AfterFolder(level, subfolder)) return false;
        }
        return visitor_.LeaveFolder(level);
    }

    bool Subfolder(const WalkLevel& parent, const FileEntry& subfolder) {
        const FileIdentity& above = parent.identity;
        const bool link = IsFolderLink(subfolder);
        if (link && rules_.links == FolderLinks::kNever) return true;
        HeldFolder child;
        if (!OpenHeldSubfolder(fs_, op_, parent.folder, subfolder.cFileName, link, child))
            return false;
        // The folder as it is open, not as the listing saw it a moment ago.
        FileIdentity identity;
        if (!Identity(child, identity)) return false;
        if (link) {
            if (!trail_.MayEnter(op_, child, identity)) return false;
        } else if (identity.volume != above.volume || identity.mount != above.mount) {
            // A mount inside the tree: whatever lies there is not the job's to change.
            op_.ShowAlert("Folder " + op_.ShownPath(child.Path()) + " is on another file system.");
            return false;
        }
        WalkTrail::Step step(trail_, child);
        const std::string relative = BelowTop(parent.relative, subfolder.cFileName);
        return Level({child, relative, subfolder.cFileName, parent.depth + 1, identity});
    }

    FileSystem& fs_;
    Operator& op_;
    WalkTrail& trail_;
    const WalkRules& rules_;
    TreeVisitor& visitor_;
    const std::string empty_;
};

}  // namespace

bool WalkTree(FileSystem& fs, Operator& op, const HeldFolder& top, WalkTrail& trail,
              const WalkRules& rules, TreeVisitor& visitor) {
    return Walk(fs, op, trail, rules, visitor).Top(top);
}

}  // namespace tessaline
