// A scratch folder on another device than a given host folder, for the tests of the host's own
// volume rules (POSIX only).
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

namespace tessaline::testing {

// A fresh folder under /dev/shm when that lies on another device than besides (the caller
// removes it), or empty when the host has no such device at hand.
inline std::string MakeFolderOnOtherDevice(const std::string& besides) {
    struct stat mine;
    struct stat other;
    if (::stat(besides.c_str(), &mine) != 0 || ::stat("/dev/shm", &other) != 0 ||
        mine.st_dev == other.st_dev)
        return {};
    std::string pattern = "/dev/shm/tessaline-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

}  // namespace tessaline::testing
