// Planning a Split run from the same walk and the same packing the run uses.
#include "split/SplitPlan.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "core/FolderPair.h"
#include "core/PathRules.h"
#include "core/TargetPreparation.h"
#include "split/DiskOrder.h"
#include "split/ImagePacking.h"
#include "split/IsoImage.h"
#include "split/SplitRules.h"
#include "split/SplitWalk.h"

namespace tessaline {

namespace {

// Works out a Split layout by walking the source and packing its files, without making a folder or
// a link. RunSplitPlanCommand checks the folders and the size, collects the files, then packs them
// once per order so that the plan can give a disk count for each. Only the requested order's
// assignment is kept, one disk index per file in walk order, and DescribeDisks turns it into named
// disks with their totals. By image, a last pass replaces the percentages with ones taken from
// image sectors.
void DescribeDisks(const SourceFiles& files, const std::vector<std::int32_t>& disks,
                   std::int32_t numberDigits, bool listFiles, SplitPlan& plan) {
    plan.disks.assign(static_cast<std::size_t>(CountDisks(disks)), PlannedDisk{});
    for (std::size_t d = 0; d < plan.disks.size(); ++d)
        plan.disks[d].folderName = DiskFolderName(static_cast<std::int32_t>(d) + 1, numberDigits);
    for (std::size_t file = 0; file < disks.size(); ++file) {
        // A file that got no disk must not index plan.disks; it stays out of the counts and bytes
        // here.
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
                         bool listFiles, SplitPlan& plan, bool emptyFolders,
                         const WalkChoices* choices) {
    std::string source = sourceText;
    std::string target = targetText;
    NormalizeFolderPath(source);
    NormalizeFolderPath(target);
    TopFolders tops;
    // Fills tops, whose target error and folder handles the steps below read, so it has to come
    // first.
    if (!CheckFolderTexts(fs, op, source, target, tops)) return false;
    // What the run would refuse about its target, found without making it.
    if (tops.targetError == kErrorDirectory) {
        op.ShowAlert("File " + op.ShownPath(target) + " exists and is not a folder.");
        return false;
    }
    if (!CheckFolderVolumes(fs, op, source, target, tops)) return false;
    std::uint64_t capacity = 0;
    if (!SplitCapacity(op, size, capacity)) return false;

    // A refusal above leaves the caller's plan as it was; a walk that fails below leaves it reset,
    // with only order, capacity and image set.
    plan = SplitPlan{};
    plan.order = order;
    plan.capacity = capacity;
    plan.image = size.image;
    SourceFiles files(listFiles || size.image, plan.capacity);
    // No link can lead into a target that is not there yet.
    if (!CollectSourceFiles(fs, op, tops.source, tops.TargetExists() ? &tops.target : nullptr,
                            files, 1, choices))
        return false;
    plan.fileCount = files.Count();
    plan.totalBytes = files.Total();
    plan.estimate = EstimateDiskCount(plan.totalBytes, plan.capacity);
    plan.tooLarge = files.TooLarge();
    std::vector<std::int32_t> chosen;
    const SourceNames names = size.image ? NamesOf(files) : SourceNames{};
    // Indexed by the enum's value below, so the pointers must stand in the order of SplitOrder's
    // values.
    std::int32_t* counts[] = {&plan.keepDiskCount, &plan.fewestDiskCount, &plan.foldersDiskCount};
    for (SplitOrder each : {SplitOrder::kKeep, SplitOrder::kFewest, SplitOrder::kFolders}) {
        FolderPacking packing;
        if (size.image) {
            ImagePacking images =
                PackSourceImages(each, files, plan.capacity, emptyFolders, &names);
            packing.disks = std::move(images.disks);
            packing.spread = std::move(images.spread);
        } else if (each == SplitOrder::kFolders) {
            packing = PackFolders(files.Sizes(), files.FileFolders(), files.FolderParents(),
                                  plan.capacity);
        } else {
            packing.disks = PackDisks(each, files.Sizes(), plan.capacity);
        }
        *counts[static_cast<int>(each)] = CountDisks(packing.disks);
        if (each == SplitOrder::kFolders)
            for (std::uint32_t folder : packing.spread)
                plan.spreadFolders.push_back(files.FolderPath(folder));
        // Moved only after CountDisks has read the list; nothing may use packing.disks past this
        // point.
        if (each == order) chosen = std::move(packing.disks);
    }
    // The digits follow the chosen order's real count, not plan.estimate: 9 disks give one digit,
    // 10 give two. A source without files counts as one disk.
    const std::int32_t numberDigits =
        DiskCountDigits(std::max<std::int32_t>(CountDisks(chosen), 1));
    DescribeDisks(files, chosen, numberDigits, listFiles, plan);
    if (size.image) {
        // A file whose size fits a disk but whose image does not is as much too large.
        plan.tooLarge.clear();
        for (std::size_t file = 0; file < chosen.size(); ++file)
            if (chosen[file] == kNoDisk) plan.tooLarge.push_back(files.RelativePath(file));
        const std::vector<std::uint64_t> sectors = PackedImageSectors(
            {files.Sizes(), files.FileFolders(), names.files, files.FolderParents(), names.folders},
            chosen,
            emptyFolders ? EmptyFolderDisks(chosen, files.FileFolders(), files.FolderParents())
                         : std::vector<std::int32_t>());
        for (std::size_t d = 0; d < plan.disks.size() && d < sectors.size(); ++d) {
            plan.disks[d].imageSectors = sectors[d];
            // Overwrites the share DescribeDisks took from the files' bytes: 500 sectors are
            // 1,024,000 bytes, so a capacity of 2,048,000 gives 50. bytesUsed still holds the
            // files' sizes alone.
            plan.disks[d].percentFull = LastDiskPercent(sectors[d] * kIsoSectorSize, plan.capacity);
        }
    }
    return true;
}

}  // namespace tessaline
