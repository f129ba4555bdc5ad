// The Clean Target command: empty a job's target folder after the operator's consent.
#pragma once

#include <string>

#include "core/FileSystem.h"
#include "core/Operator.h"

namespace tessaline {

// Both texts in normal form. False after one alert when the source names an existing folder and
// the target lies within it or it within the target; a source that is empty, invalid or missing
// is no objection. Shows nothing otherwise.
bool CheckCleanAgainstSource(FileSystem& fs, Operator& op, const std::string& source,
                             const std::string& target);

// The command under its busy cursor and after the settings were saved: normalises the target
// text as typed, refuses an invalid one or one nested with the group's source (typed as well;
// empty when there is none), asks, logs the opening line, purges and logs the outcome. True when
// the clean ran to its completion line. workers as for PurgeFolderContents.
bool RunCleanCommand(FileSystem& fs, Operator& op, const std::string& targetText,
                     const std::string& sourceText, unsigned workers = 1);

}  // namespace tessaline
