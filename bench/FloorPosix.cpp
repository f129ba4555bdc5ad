// The floor loops on a POSIX host: the entry type from the listing (no stat), one linkat or
// unlinkat per file on open folder handles, a path walk only once per folder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "bench/Floor.h"

namespace tessaline::bench {

namespace {

// Z:\ is the host's root, as under Wine.
std::string HostPath(const std::string& drivePath) {
    std::string host =
        drivePath.size() >= 2 && drivePath[1] == ':' ? drivePath.substr(2) : drivePath;
    for (char& c : host)
        if (c == '\\') c = '/';
    return host.empty() ? "/" : host;
}

bool Fail(const char* what, const std::string& path) {
    std::fprintf(stderr, "floor: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    return false;
}

struct Listing {
    std::vector<std::string> files;
    std::vector<std::string> folders;
};

// Reads the folder whole on its open handle, which stays open for the caller.
bool List(int fd, const std::string& path, Listing& listing) {
    int copy = ::dup(fd);
    DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (dir == nullptr) return Fail("list", path);
    while (struct dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (entry->d_type == DT_DIR) {
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
                listing.folders.emplace_back(name);
        } else {
            listing.files.emplace_back(name);
        }
    }
    ::closedir(dir);
    return true;
}

bool Link(const std::string& source, const std::string& target, FloorCounts& counts) {
    int from = ::open(source.c_str(), O_RDONLY | O_DIRECTORY);
    if (from < 0) return Fail("open", source);
    int to = ::open(target.c_str(), O_RDONLY | O_DIRECTORY);
    if (to < 0) {
        ::close(from);
        return Fail("open", target);
    }
    Listing listing;
    bool ok = List(from, source, listing);
    for (const std::string& name : listing.files) {
        if (!ok) break;
        if (::linkat(from, name.c_str(), to, name.c_str(), 0) != 0) ok = Fail("link", name);
        ++counts.files;
    }
    for (const std::string& name : listing.folders) {
        if (!ok) break;
        if (::mkdirat(to, name.c_str(), 0777) != 0) ok = Fail("mkdir", name);
    }
    // The handles go before the descent, so that depth costs no descriptors.
    ::close(from);
    ::close(to);
    for (const std::string& name : listing.folders) {
        if (!ok) break;
        ++counts.folders;
        ok = Link(source + "/" + name, target + "/" + name, counts);
    }
    return ok;
}

bool Delete(const std::string& folder, FloorCounts& counts) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return Fail("open", folder);
    Listing listing;
    bool ok = List(fd, folder, listing);
    for (const std::string& name : listing.files) {
        if (!ok) break;
        if (::unlinkat(fd, name.c_str(), 0) != 0) ok = Fail("unlink", name);
        ++counts.files;
    }
    ::close(fd);
    for (const std::string& name : listing.folders) {
        if (!ok) break;
        const std::string path = folder + "/" + name;
        ok = Delete(path, counts);
        if (ok && ::rmdir(path.c_str()) != 0) ok = Fail("rmdir", path);
        ++counts.folders;
    }
    return ok;
}

}  // namespace

bool FloorLink(const std::string& source, const std::string& target, FloorCounts& counts) {
    return Link(HostPath(source), HostPath(target), counts);
}

bool FloorDelete(const std::string& folder, FloorCounts& counts) {
    return Delete(HostPath(folder), counts);
}

}  // namespace tessaline::bench
