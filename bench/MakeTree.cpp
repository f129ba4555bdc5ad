// Makes the benchmark's trees on the host. Files are sparse: their sizes count for a split, their
// data costs no disk space and no time.
//   balanced DIR FILES    FILES files, 100 to a leaf folder, folders ten to a parent
//   flat DIR FILES        FILES files in DIR itself
//   chain DIR MAXPATH     one folder in the other, one file in each, as deep as a file's host
//                         path of at most MAXPATH bytes allows
//   sparse DIR COUNT GB   COUNT files of GB gigabytes each
// DIR must not exist yet; its parent must.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr unsigned kFilesPerLeaf = 100;
constexpr unsigned kFoldersPerParent = 10;

[[noreturn]] void Die(const std::string& what) {
    std::fprintf(stderr, "make-tree: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

void MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) != 0) Die("mkdir " + path);
}

void MakeFile(const std::string& path, std::uint64_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) Die("create " + path);
    if (size != 0 && ::ftruncate(fd, static_cast<off_t>(size)) != 0) Die("truncate " + path);
    ::close(fd);
}

// Small sizes that vary from file to file, the same on every run (a split's disks then hold
// the same files each time).
std::uint64_t SmallSize(std::uint64_t index) {
    std::uint64_t x = index * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    return 1 + x % 16384;
}

// Fills folder with count files (leaves of at most kFilesPerLeaf), numbering them from first.
void Balanced(const std::string& folder, std::uint64_t count, std::uint64_t& first) {
    if (count <= kFilesPerLeaf) {
        for (std::uint64_t i = 0; i < count; ++i, ++first)
            MakeFile(folder + "/f" + std::to_string(i), SmallSize(first));
        return;
    }
    // The smallest subtree size (a power of ten of leaves) that spreads count over at most ten.
    std::uint64_t share = kFilesPerLeaf;
    while (share * kFoldersPerParent < count) share *= kFoldersPerParent;
    for (unsigned i = 0; count != 0; ++i) {
        std::uint64_t here = count < share ? count : share;
        const std::string child = folder + "/d" + std::to_string(i);
        MakeFolder(child);
        Balanced(child, here, first);
        count -= here;
    }
}

std::uint64_t Number(const char* text) {
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0') {
        std::fprintf(stderr, "make-tree: not a number: %s\n", text);
        std::exit(2);
    }
    return value;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: tessaline_make_tree balanced|flat DIR FILES\n"
                 "       tessaline_make_tree chain DIR MAXPATH\n"
                 "       tessaline_make_tree sparse DIR COUNT GB\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return Usage();
    const std::string kind = argv[1];
    const std::string dir = argv[2];
    if (kind == "balanced" && argc == 4) {
        MakeFolder(dir);
        std::uint64_t first = 0;
        Balanced(dir, Number(argv[3]), first);
    } else if (kind == "flat" && argc == 4) {
        MakeFolder(dir);
        const std::uint64_t count = Number(argv[3]);
        for (std::uint64_t i = 0; i < count; ++i)
            MakeFile(dir + "/f" + std::to_string(i), SmallSize(i));
    } else if (kind == "chain" && argc == 4) {
        const std::uint64_t maxPath = Number(argv[3]);
        MakeFolder(dir);
        std::string folder = dir;
        // Each level adds "/d" to the folder; its file "/f" must still fit.
        for (;;) {
            MakeFile(folder + "/f", SmallSize(folder.size()));
            if (folder.size() + 2 + 2 > maxPath) break;
            folder += "/d";
            MakeFolder(folder);
        }
    } else if (kind == "sparse" && argc == 5) {
        MakeFolder(dir);
        const std::uint64_t count = Number(argv[3]);
        const std::uint64_t size = Number(argv[4]) << 30;
        for (std::uint64_t i = 0; i < count; ++i) MakeFile(dir + "/big" + std::to_string(i), size);
    } else {
        return Usage();
    }
    return 0;
}
