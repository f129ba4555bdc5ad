// Emptying a folder with its tree shared out among threads, for the command line.
#pragma once

#include <string>

#include "core/FileSystem.h"
#include "core/Operator.h"

namespace tessaline {

// PurgeFolderContents's work and checks over workers threads, fs called from all of them: the
// folder empty in the end, or the alert of the first failure met (only that one), shown on op
// from this thread once every thread has stopped.
bool PurgeFolderContentsShared(FileSystem& fs, Operator& op, const std::string& folder,
                               unsigned workers);

}  // namespace tessaline
