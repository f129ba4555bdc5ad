// Emptying a folder: every file and subfolder inside it goes, depth first; the folder stays.
#pragma once

#include <cstdint>
#include <string>

#include "core/FileSystem.h"
#include "core/FolderWalk.h"
#include "core/Operator.h"

namespace tessaline {

// What the purge does with a file whose data has no other link: nobody's copy, the data itself.
enum class LastLinks {
    kDeleted,  // it goes like any other file
    kKept,     // the purge stops before it, with the alert of RefuseLastLink
    kCounted,  // it goes, and is counted
};

struct PurgeRules {
    // More than one shares the tree out among that many threads.
    unsigned workers = 1;
    LastLinks lastLinks = LastLinks::kDeleted;
};

// True when the folder held open holds nothing any more. Within each folder its files go first,
// in the platform's order, then each subfolder is emptied and removed. A folder link is removed
// as a link and never entered. The first failure shows one alert ("Unable to enumerate folder
// <f>", "Unable to remove file <path>" or "Unable to remove folder <path>", with the system's
// words) and returns false; what was deleted before it stays deleted. With LastLinks::kKept a
// folder's files are each looked at before the first of them goes, so that the purge stops
// having deleted only files with another link; with kCounted, lastLinks (when given) counts
// them.
bool PurgeFolderContents(FileSystem& fs, Operator& op, const HeldFolder& folder,
                         const PurgeRules& rules = {}, std::uint64_t* lastLinks = nullptr);

}  // namespace tessaline
