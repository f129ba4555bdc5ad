// The benchmark's file system on Win32: the platform's own calls and drives.
#include "bench/BenchFileSystem.h"
#include "core/Win32FileSystem.h"

namespace tessaline {

std::unique_ptr<FileSystem> MakeBenchFileSystem() { return std::make_unique<Win32FileSystem>(); }

}  // namespace tessaline
