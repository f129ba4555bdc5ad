// The floor loops on Win32: one FindNextFileA and one CreateHardLinkA or DeleteFileA per file.
#include <cstdio>
#include <vector>

#include "bench/Floor.h"
#include "core/WindowsSupport.h"

namespace tessaline::bench {

namespace {

// Reads the system's error code while the arguments are built, before the print can change it, so
// it has to be called straight after the failed call. It returns false so that a caller can report
// and give up in one statement.
bool Fail(const char* what, const std::string& path) {
    std::fprintf(stderr, "floor: %s %s: error %lu\n", what, path.c_str(), ::GetLastError());
    return false;
}

struct Listing {
    std::vector<std::string> files;
    std::vector<std::string> folders;
};

// The whole folder, its handle closed before anything else happens.
bool List(const std::string& folder, Listing& listing) {
    WIN32_FIND_DATAA data;
    HANDLE find = ::FindFirstFileA((folder + "\\*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return Fail("list", folder);
    // FindFirstFileA has already filled data with the first entry, so the body runs once before
    // FindNextFileA is asked for another.
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            listing.files.emplace_back(data.cFileName);
        else if (std::string(data.cFileName) != "." && std::string(data.cFileName) != "..")
            listing.folders.emplace_back(data.cFileName);
    } while (::FindNextFileA(find, &data));
    ::FindClose(find);
    return true;
}

// The target must already exist. A folder's files are linked before any of its subfolders is
// entered, and the first failure unwinds every level, leaving in counts what was made up to then.
bool Link(const std::string& source, const std::string& target, FloorCounts& counts) {
    Listing listing;
    if (!List(source, listing)) return false;
    for (const std::string& name : listing.files) {
        const std::string from = source + "\\" + name;
        // The new name comes first, the existing file second.
        if (!::CreateHardLinkA((target + "\\" + name).c_str(), from.c_str(), nullptr))
            return Fail("link", from);
        ++counts.files;
    }
    for (const std::string& name : listing.folders) {
        const std::string to = target + "\\" + name;
        // The folder has to exist before the descent, which links straight into it.
        if (!::CreateDirectoryA(to.c_str(), nullptr)) return Fail("mkdir", to);
        ++counts.folders;
        if (!Link(source + "\\" + name, to, counts)) return false;
    }
    return true;
}

bool Delete(const std::string& folder, FloorCounts& counts) {
    Listing listing;
    if (!List(folder, listing)) return false;
    for (const std::string& name : listing.files) {
        const std::string path = folder + "\\" + name;
        if (!::DeleteFileA(path.c_str())) return Fail("delete", path);
        ++counts.files;
    }
    for (const std::string& name : listing.folders) {
        const std::string path = folder + "\\" + name;
        if (!Delete(path, counts)) return false;
        // Windows removes only empty folders, so the recursive call has to clear this one first.
        if (!::RemoveDirectoryA(path.c_str())) return Fail("rmdir", path);
        ++counts.folders;
    }
    return true;
}

}  // namespace

bool FloorLink(const std::string& source, const std::string& target, FloorCounts& counts) {
    return Link(source, target, counts);
}

bool FloorDelete(const std::string& folder, FloorCounts& counts) { return Delete(folder, counts); }

}  // namespace tessaline::bench
