// Comparing a target tree with its source by file identity.
#include "cli/VerifyTree.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "cli/Counted.h"
#include "core/FolderPair.h"
#include "core/FolderWalk.h"
#include "core/PathRules.h"
#include "core/SystemError.h"
#include "core/TargetPreparation.h"
#include "core/WalkTrail.h"

namespace tessaline::cli {

namespace {

// Checks that a target tree holds one hard link for each source file, in two passes that share one
// Verification. The first pass walks the target, or each disk folder of a split, and notes in
// placed_ the relative paths that have a source; the second walks the source and reports files
// whose path was not noted, so it must run after the first. A difference is logged and counted and
// the walk goes on, while a failed listing or identity ends the run with false. DetectLayout
// decides beforehand, from top-level names, which kind of target it is.
bool IsDiskFolderName(const std::string& name) {
    if (name.size() <= 4 || name.compare(0, 4, "disk") != 0) return false;
    return std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Names in byte order, so that the report reads the same on every run and platform.
void SortByName(std::vector<FileEntry>& entries) {
    std::sort(entries.begin(), entries.end(),
              [](const FileEntry& a, const FileEntry& b) { return a.cFileName < b.cFileName; });
}

// The top of a walk is the empty text, so its files get a bare name without a leading backslash;
// placed_ is keyed by this exact spelling in both passes.
std::string JoinRelative(const std::string& relative, const std::string& name) {
    return relative.empty() ? name : relative + "\\" + name;
}

class Verification {
  public:
    Verification(FileSystem& fs, Operator& op, const std::string& source)
        : fs_(fs), op_(op), source_(source) {}

    // The target folder's files and those below it, which stand for the source's at relative.
    bool CheckTarget(WalkTrail& trail, const std::string& folder, const std::string& relative);
    // Every source file below relative that no target file was a link of.
    bool FindMissing(WalkTrail& trail, const std::string& folder, const std::string& relative);

    std::uint64_t Differences() const { return differences_; }
    std::uint64_t SourceFiles() const { return sourceFiles_; }

  private:
    // Reports the failure itself, so a caller has only to return false.
    bool Identity(const std::string& path, FileIdentity& identity) {
        if (fs_.GetFileIdentity(path, identity)) return true;
        ReportLastError(op_, fs_, "Unable to read file " + op_.ShownPath(path));
        return false;
    }
    void Differs(const std::string& what, const std::string& path) {
        ++differences_;
        op_.AppendLog(what + op_.ShownPath(path));
    }
    bool CheckFile(const std::string& targetPath, const std::string& relative);
    // Each file below folder (its path, and its path below the walk's top as relative names it),
    // in name order, then each subfolder; false once a visit or a listing failed.
    using FileVisit = std::function<bool(const std::string& path, const std::string& relative)>;
    bool Walk(WalkTrail& trail, const std::string& folder, const std::string& relative,
              const FileVisit& visit);

    FileSystem& fs_;
    Operator& op_;
    std::string source_;
    // Source-relative paths met below the target: true once a link of the source was met.
    std::unordered_map<std::string, bool> placed_;
    std::uint64_t differences_ = 0;
    std::uint64_t sourceFiles_ = 0;
};

bool Verification::CheckFile(const std::string& targetPath, const std::string& relative) {
    const std::string sourcePath = JoinPath(source_, relative);
    FileIdentity linkIdentity;
    FileIdentity sourceIdentity;
    if (!Identity(targetPath, linkIdentity)) return false;
    // By identity alone, never by attributes: those of a symbolic link are its target's.
    if (!fs_.GetFileIdentity(sourcePath, sourceIdentity)) {
        // Read at once, before another call on the file system can replace it. Path not found
        // counts as extra too: the target may have a whole folder that the source lacks.
        const std::uint32_t code = fs_.GetLastError();
        if (code != kErrorFileNotFound && code != kErrorPathNotFound) {
            ReportSystemError(op_, fs_, "Unable to read file " + op_.ShownPath(sourcePath), code);
            return false;
        }
        Differs("Extra: ", targetPath);
        return true;
    }
    // A source with a copy in the target is reported for the copy, not as missing too.
    if (linkIdentity != sourceIdentity) {
        // emplace leaves an entry that is already there, so a copy on a later disk does not undo
        // the true left by a link on an earlier one.
        Differs("Not a hard link of its source: ", targetPath);
        placed_.emplace(relative, false);
    } else if (bool& linked = placed_[relative]; linked) {
        Differs("Linked twice: ", targetPath);
    } else {
        // The lookup above made the entry as false, or found one left by a copy; either way this
        // is the first link for the path.
        linked = true;
    }
    return true;
}

bool Verification::CheckTarget(WalkTrail& trail, const std::string& folder,
                               const std::string& relative) {
    return Walk(trail, folder, relative, [this](const std::string& path, const std::string& name) {
        return CheckFile(path, name);
    });
}

bool Verification::FindMissing(WalkTrail& trail, const std::string& folder,
                               const std::string& relative) {
    return Walk(trail, folder, relative, [this](const std::string& path, const std::string& name) {
        ++sourceFiles_;
        // The presence of the key is enough here, whatever its value: false means that a copy was
        // already reported in the first pass.
        if (placed_.count(name) == 0) Differs("Missing: ", path);
        return true;
    });
}

bool Verification::Walk(WalkTrail& trail, const std::string& folder, const std::string& relative,
                        const FileVisit& visit) {
    FolderListing listing;
    // A folder is listed in full before anything below it is visited. Its files come before its
    // subfolders whatever their names, so z.txt is reported before a\b.txt.
    if (!ListFolder(fs_, op_, folder, listing)) return false;
    SortByName(listing.files);
    SortByName(listing.folders);
    const FolderPrefix prefix(folder);
    for (const FileEntry& file : listing.files)
        if (!visit(prefix.Join(file.cFileName), JoinRelative(relative, file.cFileName)))
            return false;
    for (const FileEntry& subfolder : listing.folders) {
        const std::string path = prefix.Join(subfolder.cFileName);
        if (!trail.MayEnter(op_, path, subfolder)) return false;
        // Made after MayEnter has agreed, and kept until the recursive call below returns.
        WalkTrail::Step step(trail, path);
        if (!Walk(trail, path, JoinRelative(relative, subfolder.cFileName), visit)) return false;
    }
    return true;
}

}  // namespace

bool DetectLayout(FileSystem& fs, Operator& op, const std::string& source,
                  const std::string& target, Layout& layout) {
    // Set first, so that the early returns below mean a copy. An empty target therefore counts as
    // a copy, and its source files are reported as missing.
    layout = Layout::kCopy;
    FolderListing top;
    if (!ListFolder(fs, op, target, top)) return false;
    if (!top.files.empty() || top.folders.empty()) return true;
    for (const FileEntry& folder : top.folders)
        if (!IsDiskFolderName(folder.cFileName)) return true;
    // A source with a disk-like name of its own makes the names ambiguous: a copy of a source that
    // holds just disk1 looks like a split. Such a target is read as a copy.
    FolderListing sourceTop;
    if (!ListFolder(fs, op, source, sourceTop)) return false;
    for (const std::vector<FileEntry>* entries : {&sourceTop.files, &sourceTop.folders})
        for (const FileEntry& entry : *entries)
            if (IsDiskFolderName(entry.cFileName)) return true;
    layout = Layout::kSplit;
    return true;
}

bool RunVerifyCommand(FileSystem& fs, Operator& op, const std::string& sourceText,
                      const std::string& targetText) {
    // Working copies, since normalizing changes the text in place.
    std::string source = sourceText;
    std::string target = targetText;
    NormalizeFolderPath(source);
    NormalizeFolderPath(target);
    if (!CheckFolderTexts(fs, op, source, target)) return false;
    if (!FolderExists(fs, target)) {
        op.ShowAlert("Target folder does not exist.");
        return false;
    }

    op.AppendLog("");
    op.AppendLog("Verifying folder " + op.ShownPath(target) + " against source folder " +
                 op.ShownPath(source) + " ...");
    Layout layout = Layout::kCopy;
    if (!DetectLayout(fs, op, source, target, layout)) return false;
    op.AppendLog(layout == Layout::kCopy ? "Laid out as a copy."
                                         : "Laid out as a split into disk folders.");

    Verification verification(fs, op, source);
    {
        WalkTrail trail(fs);
        WalkTrail::Step top(trail, target);
        if (layout == Layout::kCopy) {
            if (!verification.CheckTarget(trail, target, "")) return false;
        } else {
            FolderListing disks;
            if (!ListFolder(fs, op, target, disks)) return false;
            // Sorted, so that of two links of one file the one on the later disk name is the one
            // reported.
            SortByName(disks.folders);
            const FolderPrefix prefix(target);
            for (const FileEntry& disk : disks.folders) {
                const std::string path = prefix.Join(disk.cFileName);
                if (!trail.MayEnter(op, path, disk)) return false;
                WalkTrail::Step step(trail, path);
                // The relative path starts empty on each disk: disk2\more\c.bin is compared with
                // more\c.bin of the source. All disks share one Verification, which is how a
                // second link on another disk is noticed.
                if (!verification.CheckTarget(trail, path, "")) return false;
            }
        }
    }
    {
        // A new trail for the source, after the block above has ended the target's.
        WalkTrail trail(fs);
        WalkTrail::Step top(trail, source);
        if (!verification.FindMissing(trail, source, "")) return false;
    }

    const std::string files = Counted(verification.SourceFiles(), "source file");
    if (verification.Differences() == 0) {
        op.AppendLog("Verified " + files + ": every one is linked once, and nothing else.");
        return true;
    }
    const std::string differences = Counted(verification.Differences(), "difference");
    op.AppendLog("Verified " + files + ": " + differences + ".");
    op.ShowAlert("Folder " + op.ShownPath(target) + " does not match source folder " +
                 op.ShownPath(source) + ": " + differences + ".");
    // A mismatch and a run that could not finish both answer false; the summary line and this
    // alert come with the mismatch alone.
    return false;
}

}  // namespace tessaline::cli
