// Emptying a folder: every file and subfolder inside it goes, depth first; the folder stays.
#pragma once

#include <string>

#include "core/FileSystem.h"
#include "core/Operator.h"
#include "core/TreeWalk.h"

namespace tessaline {

// True when the folder holds nothing any more. Within each folder its files go first, in the
// platform's order, then each subfolder is emptied and removed. A folder link is removed as a
// link and never entered. The first failure shows one alert ("Unable to enumerate folder <f>",
// "Unable to remove file <path>" or "Unable to remove folder <path>", with the system's words)
// and returns false; what was deleted before it stays deleted. More than one worker shares the
// tree out among that many threads. With choices, the walk's: what their filter leaves out stays,
// and so does each folder on its way.
bool PurgeFolderContents(FileSystem& fs, Operator& op, const std::string& folder,
                         unsigned workers = 1, const WalkChoices* choices = nullptr);

}  // namespace tessaline
