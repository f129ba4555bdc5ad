// The platform's real file system for the benchmark, with drive Z: as the host root on POSIX
// (as Wine maps it), so that both builds take the same drive paths.
#pragma once

#include <memory>

#include "core/FileSystem.h"

namespace tessaline {

std::unique_ptr<FileSystem> MakeBenchFileSystem();

}  // namespace tessaline
