// Re-creating a folder tree under an empty target, every file a hard link to its source.
#pragma once

#include <string>

#include "core/FileSystem.h"
#include "core/FolderPair.h"
#include "core/FolderWalk.h"
#include "core/HardLink.h"
#include "core/Operator.h"

namespace tessaline {

// True when the folder holds no entry but "." and ".."; otherwise one alert and false.
bool RequireEmptyFolder(FileSystem& fs, Operator& op, const std::string& folder);
// The same of a folder the job holds open.
bool RequireEmptyHeldFolder(FileSystem& fs, Operator& op, const HeldFolder& folder);

// True when the whole tree below source has been reproduced under target; false after one alert.
// Continued, the target need not be empty: a folder of the copy there is used (and given its
// source's mode and times like one made), a file that is already the hard link of its source
// is kept. Before anything is made, every entry there must be one the copy makes, else one alert
// naming the first that is not ("File <path> is not what the copy being continued made there:
// verify it, or clean and copy again.").
// More than one worker shares the tree out among that many threads (CopyTreeShared); a copy
// that continues goes on one.
// tops as CheckFolderPair holds them, the target existing.
bool CopyTree(FileSystem& fs, Operator& op, const TopFolders& tops,
              LayoutStart start = LayoutStart::kFresh, unsigned workers = 1);

// The Copy command after the settings were saved and under its busy cursor: normalises the two
// folder texts as typed, checks the pair, logs the opening line, copies and logs the outcome.
// True when the copy ran to its completion line.
// closingCheck, where given, runs on the tops once everything is copied, before the last line.
bool RunCopyCommand(FileSystem& fs, Operator& op, const std::string& sourceText,
                    const std::string& targetText, LayoutStart start = LayoutStart::kFresh,
                    unsigned workers = 1, const ClosingCheck& closingCheck = {});

}  // namespace tessaline
