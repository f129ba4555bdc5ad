// Split's links made by several threads, once every file's disk is chosen: for the command line.
#pragma once

#include <cstdint>
#include <vector>

#include "core/FileSystem.h"
#include "core/Operator.h"
#include "split/SplitTree.h"
#include "split/SplitWalk.h"

namespace tessaline {

// Links every file onto the disk disks gives it (PackDisks, in walk order), the state's disks
// numbered and named as a run on one thread names them, and logs "Creating disk N ..." for each
// disk first. The folders on each disk are those the one-thread run makes, each like its source
// folder, and each folder's files are linked by one thread in walk order; the folders are
// shared out among workers threads, fs called from all of them. Every file fits a disk. The
// state ends as the one-thread run leaves it. False after the alert of the first failure met
// (only that one), shown on op from this thread once every thread has stopped.
bool PlaceOnDisksShared(FileSystem& fs, Operator& op, SplitState& state, const TopFolders& tops,
                        const SourceFiles& files, const std::vector<std::int32_t>& disks,
                        unsigned workers);

}  // namespace tessaline
