// The benchmark's file system on a POSIX host: Z:\ is the host's root, as under Wine.
#include "bench/BenchFileSystem.h"
#include "core/PosixFileSystem.h"

namespace tessaline {

std::unique_ptr<FileSystem> MakeBenchFileSystem() {
    return std::make_unique<PosixFileSystem>(std::map<char, std::string>{{'Z', "/"}});
}

}  // namespace tessaline
