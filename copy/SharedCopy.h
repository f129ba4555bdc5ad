// Copy with its tree shared out among threads, for the command line.
#pragma once

#include <string>

#include "core/FileSystem.h"
#include "core/Operator.h"

namespace tessaline {

// CopyTree's work and checks over workers threads, fs called from all of them: the same
// folders, links and modes in the end, and the alert of the first failure met (only that one),
// shown on op from this thread once every thread has stopped.
bool CopyTreeShared(FileSystem& fs, Operator& op, const std::string& source,
                    const std::string& target, unsigned workers);

}  // namespace tessaline
