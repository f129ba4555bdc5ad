// Spreading a folder tree's files over numbered disk folders as hard links.
#include "split/SplitTree.h"

#include <limits>
#include <utility>
#include <vector>

#include "core/FolderPair.h"
#include "core/FolderWalk.h"
#include "core/HardLink.h"
#include "core/PathRules.h"
#include "core/SystemError.h"
#include "core/TargetPreparation.h"
#include "split/DiskOrder.h"
#include "split/SplitRules.h"

namespace tessaline {

namespace {

void AnnounceDisk(Operator& op, std::int32_t diskNumber) {
    op.AppendLog("Creating disk " + std::to_string(diskNumber) + " ...");
}

// Only the subfolders are needed once a level's files are dealt with; the file entries go before
// the walk descends.
std::vector<FileEntry> TakeFolders(FolderListing& listing) {
    std::vector<FileEntry> folders = std::move(listing.folders);
    std::vector<FileEntry>().swap(listing.files);
    return folders;
}

}  // namespace

bool ScanSourceSize(FileSystem& fs, Operator& op, const std::string& folder, std::uint64_t& total,
                    std::uint32_t unit) {
    FolderListing listing;
    if (!ListFolder(fs, op, folder, listing)) return false;
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    for (const FileEntry& file : listing.files) {
        const std::uint64_t size = RoundedSize(file, unit);
        total = size > kMost - total ? kMost : total + size;
    }
    const FolderPrefix prefix(folder);
    for (const FileEntry& subfolder : TakeFolders(listing))
        if (!ScanSourceSize(fs, op, prefix.Join(subfolder.cFileName), total, unit)) return false;
    return true;
}

bool PlaceFolderFiles(FileSystem& fs, Operator& op, SplitState& state,
                      const std::string& relativePath, bool& announceFirstDisk) {
    // Ends in a backslash, which the enumeration alert shows as well.
    const std::string folderPath =
        JoinPath(state.sourceFolder, relativePath.empty() ? relativePath : relativePath + "\\");
    FolderListing listing;
    if (!ListFolder(fs, op, folderPath, listing)) return false;
    SortFileEntries(listing.files);
    SortFolderNames(listing.folders);

    // This level's folder on the open disk; made sure of before the first link there.
    std::string diskPath = JoinPath(JoinPath(state.targetFolder, state.diskFolder), relativePath);
    FolderPrefix diskFolder(diskPath);
    const FolderPrefix sourceFolder(folderPath);
    bool folderEnsured = false;
    for (const FileEntry& file : listing.files) {
        if (announceFirstDisk) {
            AnnounceDisk(op, state.diskNumber);
            announceFirstDisk = false;
        }
        const std::uint64_t size = RoundedSize(file, SplitBlockSize);
        const std::string sourcePath = sourceFolder.Join(file.cFileName);
        switch (DecideDiskFit(state.diskBytesUsed, size, state.diskCapacity)) {
            case DiskFit::TooLarge:
                op.ShowAlert("File " + sourcePath +
                             " exceeds specified disk size and cannot fit on a disk.");
                return false;
            case DiskFit::OpensNewDisk:
                ++state.diskNumber;
                state.diskFolder = DiskFolderName(state.diskNumber, state.numberDigits);
                state.diskBytesUsed = 0;
                AnnounceDisk(op, state.diskNumber);
                diskPath = JoinPath(JoinPath(state.targetFolder, state.diskFolder), relativePath);
                diskFolder = FolderPrefix(diskPath);
                folderEnsured = false;
                break;
            case DiskFit::FitsOpenDisk:
                break;
        }
        if (!folderEnsured) {
            // A folder that cannot be made has shown its alert; the link below then fails too
            // and ends the run with its own.
            PrepareTargetFolder(fs, op, diskPath, true);
            folderEnsured = true;
        }
        const std::string linkPath = diskFolder.Join(file.cFileName);
        if (!LinkFile(fs, op, linkPath, sourcePath)) {
            const std::uint32_t code = fs.GetLastError();
            ReportSystemError(
                op, fs, "Unable to create hard link " + linkPath + " for source file " + sourcePath,
                code);
            return false;
        }
        state.diskBytesUsed += size;
    }

    for (const FileEntry& subfolder : TakeFolders(listing)) {
        const std::string& name = subfolder.cFileName;
        const std::string childPath = relativePath.empty() ? name : relativePath + "\\" + name;
        if (!PlaceFolderFiles(fs, op, state, childPath, announceFirstDisk)) return false;
    }
    return true;
}

void RunSplitCommand(FileSystem& fs, Operator& op, const std::string& sourceText,
                     const std::string& targetText, const std::string& sizeText,
                     SplitState& state) {
    std::string source = sourceText;
    std::string target = targetText;
    NormalizeFolderPath(source);
    NormalizeFolderPath(target);
    if (!CheckFolderPair(fs, op, source, target)) return;
    std::uint32_t megabytes = 0;
    if (!ParseSplitSize(op, sizeText, megabytes)) return;
    const std::uint64_t capacity = megabytes * kBytesPerMegabyte;

    op.AppendLog("");
    op.AppendLog("Scanning source folder " + source + " ...");
    std::uint64_t total = 0;
    if (!ScanSourceSize(fs, op, source, total, SplitBlockSize)) return;
    const std::int32_t estimate = EstimateDiskCount(total, capacity);
    op.AppendLog("Estimated approximate number of disks required is " + std::to_string(estimate));
    op.AppendLog("Splitting folder " + source + " to " + target + " ...");

    // Set only now: a run stopped before placing leaves the previous run's state.
    state.sourceFolder = source;
    state.targetFolder = target;
    state.diskNumber = 1;
    state.numberDigits = DiskNumberDigits(estimate);
    state.diskFolder = DiskFolderName(state.diskNumber, state.numberDigits);
    state.diskBytesUsed = 0;
    state.diskCapacity = capacity;
    bool announceFirstDisk = true;
    if (!PlaceFolderFiles(fs, op, state, "", announceFirstDisk)) {
        op.AppendLog("FAILED TO SPLIT.");
        return;
    }
    op.AppendLog(
        "Completed splitting into " + std::to_string(state.diskNumber) + " disks, last disk is " +
        std::to_string(LastDiskPercent(state.diskBytesUsed, state.diskCapacity)) + "% full.");
}

}  // namespace tessaline
