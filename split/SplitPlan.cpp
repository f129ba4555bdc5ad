// Planning a Split run from the same walk and the same packing the run uses.
#include "split/SplitPlan.h"

#include <cstddef>

#include "core/FolderPair.h"
#include "core/PathRules.h"
#include "core/TargetPreparation.h"
#include "split/DiskOrder.h"
#include "split/SplitRules.h"
#include "split/SplitWalk.h"

namespace tessaline {

namespace {

void DescribeDisks(const SourceFiles& files, const std::vector<std::int32_t>& disks,
                   std::int32_t numberDigits, bool listFiles, SplitPlan& plan) {
    plan.disks.assign(static_cast<std::size_t>(CountDisks(disks)), PlannedDisk{});
    for (std::size_t d = 0; d < plan.disks.size(); ++d)
        plan.disks[d].folderName = DiskFolderName(static_cast<std::int32_t>(d) + 1, numberDigits);
    for (std::size_t file = 0; file < disks.size(); ++file) {
        if (disks[file] == kNoDisk) continue;
        PlannedDisk& disk = plan.disks[static_cast<std::size_t>(disks[file])];
        ++disk.fileCount;
        disk.bytesUsed += files.Sizes()[file];
        if (listFiles) disk.files.push_back(files.RelativePath(file));
    }
    for (PlannedDisk& disk : plan.disks)
        disk.percentFull = LastDiskPercent(disk.bytesUsed, plan.capacity);
}

}  // namespace

bool RunSplitPlanCommand(FileSystem& fs, Operator& op, const std::string& sourceText,
                         const std::string& targetText, const SplitSize& size, SplitOrder order,
                         bool listFiles, SplitPlan& plan, const WalkChoices* choices) {
    std::string source = sourceText;
    std::string target = targetText;
    NormalizeFolderPath(source);
    NormalizeFolderPath(target);
    TopFolders tops;
    if (!CheckFolderTexts(fs, op, source, target, tops)) return false;
    // What the run would refuse about its target, found without making it.
    if (tops.targetError == kErrorDirectory) {
        op.ShowAlert("File " + op.ShownPath(target) + " exists and is not a folder.");
        return false;
    }
    if (!CheckFolderVolumes(fs, op, source, target, tops)) return false;
    std::uint64_t capacity = 0;
    if (!SplitCapacity(op, size, capacity)) return false;

    plan = SplitPlan{};
    plan.order = order;
    plan.capacity = capacity;
    SourceFiles files(listFiles, plan.capacity);
    // No link can lead into a target that is not there yet.
    if (!CollectSourceFiles(fs, op, tops.source, tops.TargetExists() ? &tops.target : nullptr,
                            files, 1, choices))
        return false;
    plan.fileCount = files.Count();
    plan.totalBytes = files.Total();
    plan.estimate = EstimateDiskCount(plan.totalBytes, plan.capacity);
    plan.tooLarge = files.TooLarge();
    const std::int32_t numberDigits = DiskNumberDigits(plan.estimate);
    for (SplitOrder each : {SplitOrder::kKeep, SplitOrder::kFewest}) {
        const std::vector<std::int32_t> disks = PackDisks(each, files.Sizes(), plan.capacity);
        (each == SplitOrder::kKeep ? plan.keepDiskCount : plan.fewestDiskCount) = CountDisks(disks);
        if (each == order) DescribeDisks(files, disks, numberDigits, listFiles, plan);
    }
    const FolderPacking folders =
        PackFolders(files.Sizes(), files.FileFolders(), files.FolderParents(), plan.capacity);
    plan.foldersDiskCount = CountDisks(folders.disks);
    for (std::uint32_t folder : folders.spread)
        plan.spreadFolders.push_back(files.FolderPath(folder));
    if (order == SplitOrder::kFolders)
        DescribeDisks(files, folders.disks, numberDigits, listFiles, plan);
    return true;
}

}  // namespace tessaline
