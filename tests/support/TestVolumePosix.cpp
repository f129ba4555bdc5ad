// The temporary volume on a POSIX host: a fresh host folder behind drive T: of a PosixFileSystem,
// with U: on the same host file system and V: standing in for a FAT32 volume.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/PosixFileSystem.h"
#include "tests/support/TestVolume.h"

namespace tessaline::testing {

namespace {

// Removes the entry name of the folder open as parent, through folder descriptors, so that no
// path ever grows past the host's limit.
bool RemoveAt(int parent, const char* name) {
    // Gives true when the entry is gone afterwards, so a name that was never there counts as
    // removed. The look at the entry does not follow links: a link to a folder fails the folder
    // test below and is unlinked itself, and what it leads to stays.
    struct stat st;
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(parent, name, 0) == 0;
    // O_NOFOLLOW makes the open fail if the name has become a link since the look above, so the
    // walk cannot leave the tree.
    int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (folder < 0) return false;
    DIR* dir = ::fdopendir(folder);
    // On success the stream owns the descriptor and closedir closes it; only on failure must it be
    // closed by hand.
    if (dir == nullptr) {
        ::close(folder);
        return false;
    }
    bool removed = true;
    while (struct dirent* entry = ::readdir(dir)) {
        // Following these two would recurse into the folder itself or climb to its parent.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        // The call stands before the && so that one entry that cannot be removed does not keep the
        // others from being tried.
        removed = RemoveAt(::dirfd(dir), entry->d_name) && removed;
    }
    ::closedir(dir);
    // A folder can go only once it is empty, so this comes after the loop.
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 && removed;
}

// Splits at the last slash and lets RemoveAt work from the parent: /tmp/a opens /tmp and removes
// a, while /a has its slash at 0 and opens the root.
bool RemoveHostPath(const std::string& host) {
    std::size_t slash = host.find_last_of('/');
    std::string parent = slash == 0 ? "/" : host.substr(0, slash);
    int folder = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY);
    if (folder < 0) return false;
    bool removed = RemoveAt(folder, host.c_str() + slash + 1);
    ::close(folder);
    return removed;
}

}  // namespace

struct TestVolume::Impl {
    // Stays empty until mkdtemp has succeeded; the destructor takes empty to mean there is nothing
    // to remove.
    std::string hostFolder;
    std::unique_ptr<PosixFileSystem> fs;
    std::string root = "T:\\test";
    // One counter serves both drives: U:\test\f1 may be followed by V:\test\f2.
    unsigned made = 0;  // fresh folders handed out on the other drives

    // A path that cannot be mapped is reported without stopping the test, so the caller goes on
    // with whatever is in host.
    std::string Host(const std::string& path) {
        std::string host;
        if (!fs->HostPath(path, host)) ADD_FAILURE() << "not a path of the test volume: " << path;
        return host;
    }
};

TestVolume::TestVolume() : impl_(std::make_unique<Impl>()) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/tessaline-test-XXXXXX";
    // mkdtemp overwrites the six X in place, so from here pattern is the name of the folder it
    // made.
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed: " << std::strerror(errno);
        return;
    }
    impl_->hostFolder = pattern;
    // mkdir makes one level at a time, so each drive folder comes before its test folder.
    for (const char* drive : {"/t", "/t/test", "/u", "/u/test", "/v", "/v/test"})
        ::mkdir((pattern + drive).c_str(), 0777);
    // V: reports a FAT32 volume: this host cannot mount one for the tests.
    impl_->fs = std::make_unique<PosixFileSystem>(
        std::map<char, std::string>{
            {'T', pattern + "/t"}, {'U', pattern + "/u"}, {'V', pattern + "/v"}},
        std::map<char, std::string>{{'V', "FAT32"}});
}

// All three drives lie below hostFolder, so removing this one tree clears everything made on them.
TestVolume::~TestVolume() {
    if (impl_->hostFolder.empty()) return;
    if (!RemoveHostPath(impl_->hostFolder))
        ADD_FAILURE() << "cannot remove " << impl_->hostFolder << ": " << std::strerror(errno);
}

FileSystem& TestVolume::fs() { return *impl_->fs; }

const std::string& TestVolume::Root() const { return impl_->root; }

// An empty relative path gives the root without a trailing backslash; a\b gives T:\test\a\b.
std::string TestVolume::Path(const std::string& relative) const {
    return relative.empty() ? impl_->root : impl_->root + "\\" + relative;
}

std::string TestVolume::HostPath(const std::string& path) { return impl_->Host(path); }

void TestVolume::WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(impl_->Host(path), std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string TestVolume::ReadFile(const std::string& path) {
    std::ifstream in(impl_->Host(path), std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    std::ostringstream content;
    // An empty file puts content in a failed state here, but str() still gives the empty string.
    content << in.rdbuf();
    return content.str();
}

void TestVolume::MakeFolder(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(impl_->Host(path), error);
    if (error) ADD_FAILURE() << "cannot make folder " << path << ": " << error.message();
}

// lstat looks at the entry itself, so a link whose target is gone still exists.
bool TestVolume::Exists(const std::string& path) {
    struct stat st;
    return ::lstat(impl_->Host(path).c_str(), &st) == 0;
}

// A link to a folder is not a folder here, because lstat does not follow it.
bool TestVolume::IsFolder(const std::string& path) {
    struct stat st;
    return ::lstat(impl_->Host(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// stat follows links, so a link and its target are the same file. Inode numbers are unique only
// within one device, hence both are compared. A missing path gives false.
bool TestVolume::SameFile(const std::string& a, const std::string& b) {
    struct stat sa;
    struct stat sb;
    if (::stat(impl_->Host(a).c_str(), &sa) != 0 || ::stat(impl_->Host(b).c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::uint32_t TestVolume::LinkCount(const std::string& path) {
    struct stat st;
    if (::stat(impl_->Host(path).c_str(), &st) != 0) {
        ADD_FAILURE() << "cannot stat " << path;
        return 0;
    }
    return static_cast<std::uint32_t>(st.st_nlink);
}

void TestVolume::MakeSparseFile(const std::string& path, std::uint64_t size) {
    // truncate does not create a file, so it must exist first; growing it from zero then leaves a
    // hole instead of written data.
    WriteFile(path, "");
    if (::truncate(impl_->Host(path).c_str(), static_cast<off_t>(size)) != 0)
        ADD_FAILURE() << "cannot size " << path << ": " << std::strerror(errno);
}

namespace {

// Adds a DOS flag to those the entry has, where the file system and Wine keep them.
void AddDosFlag(const std::string& host, unsigned flag, const char* what) {
    // One byte is held back from the read, so the text always ends in a zero for sscanf.
    char value[32] = {};
    unsigned flags = 0;
    // An entry without the attribute gives a negative result and leaves flags at 0.
    if (::lgetxattr(host.c_str(), "user.DOSATTRIB", value, sizeof value - 1) > 0)
        std::sscanf(value, "0x%x", &flags);
    // Earlier flags are kept: 0x2 on the entry and 0x4 added are written as 0x6.
    const int length = std::snprintf(value, sizeof value, "0x%x", flags | flag);
    if (::lsetxattr(host.c_str(), "user.DOSATTRIB", value, static_cast<std::size_t>(length), 0) !=
        0)
        ADD_FAILURE() << "cannot mark " << host << " " << what << ": " << std::strerror(errno);
}

}  // namespace

void TestVolume::SetHidden(const std::string& path) {
    AddDosFlag(impl_->Host(path), 0x2, "hidden");
}

void TestVolume::SetSystem(const std::string& path) {
    AddDosFlag(impl_->Host(path), 0x4, "system");
}

void TestVolume::SetReadOnly(const std::string& path) {
    std::string host = impl_->Host(path);
    struct stat st;
    // Clears write permission for owner, group and others: 0644 becomes 0444.
    if (::stat(host.c_str(), &st) != 0 || ::chmod(host.c_str(), st.st_mode & ~0222) != 0)
        ADD_FAILURE() << "cannot make " << path << " read-only: " << std::strerror(errno);
}

void TestVolume::MakeFolderLink(const std::string& link, const std::string& target) {
    // symlink takes the target first and the new link second, the reverse of this method's
    // parameters.
    if (::symlink(impl_->Host(target).c_str(), impl_->Host(link).c_str()) != 0)
        ADD_FAILURE() << "cannot link " << link << " to " << target << ": " << std::strerror(errno);
}

bool TestVolume::RemovesFolderLinks() const { return true; }

bool TestVolume::KeepsTrailingDots() const { return true; }

void TestVolume::Remove(const std::string& path) {
    if (!RemoveHostPath(impl_->Host(path)))
        ADD_FAILURE() << "cannot remove " << path << ": " << std::strerror(errno);
}

// POSIX lets an open file or folder be removed, so there is no held case to answer false for;
// other failures are reported by Remove.
bool TestVolume::RemoveUnlessHeld(const std::string& path) {
    Remove(path);
    return true;
}

// With a host folder of 26 characters and a PATH_MAX of 4096, the result is 4096 - 1 - 26 = 4069.
std::size_t TestVolume::LongestPath() const {
    // T: stands for hostFolder/t, so a drive path is as long on the host as the host folder
    // more, and the host takes PATH_MAX bytes with the terminator.
    return PATH_MAX - 1 - impl_->hostFolder.size();
}

// Each level is made relative to the descriptor of the one above, so the chain can grow longer
// than a path the host would accept in one call. A name that already exists is a failure.
std::string TestVolume::MakeFolderChain(const std::string& folder, const std::string& name,
                                        int depth) {
    int current = ::open(impl_->Host(folder).c_str(), O_RDONLY | O_DIRECTORY);
    std::string path = folder;
    for (int level = 0; level < depth && current >= 0; ++level) {
        int next = -1;
        if (::mkdirat(current, name.c_str(), 0777) == 0)
            next = ::openat(current, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(current);
        current = next;
        // Added even when the level failed, so after a failure the returned path ends in the
        // folder that could not be made.
        path += "\\" + name;
    }
    if (current < 0)
        ADD_FAILURE() << "cannot make a chain below " << folder << ": " << std::strerror(errno);
    else
        ::close(current);
    return path;
}

bool TestVolume::MakeFileLink(const std::string& path, const std::string& target) {
    if (::symlink(impl_->Host(target).c_str(), impl_->Host(path).c_str()) == 0) return true;
    ADD_FAILURE() << "cannot link " << path << ": " << std::strerror(errno);
    return false;
}

bool TestVolume::IsSymbolicLink(const std::string& path) {
    struct stat st;
    return ::lstat(impl_->Host(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Unlike Remove, this reports a link that is already missing.
void TestVolume::RemoveFileLink(const std::string& path) {
    if (::unlink(impl_->Host(path).c_str()) != 0)
        ADD_FAILURE() << "cannot remove " << path << ": " << std::strerror(errno);
}

bool TestVolume::NarrowName(const std::string& utf8Name, std::string& narrow) {
    // The host's narrow names are UTF-8.
    narrow = utf8Name;
    return true;
}

void TestVolume::WriteFileNamedInUtf8(const std::string& folder, const std::string& utf8Name,
                                      const std::string& content) {
    WriteFile(folder + "\\" + utf8Name, content);
}

// Empty means the path has no short name.
std::string TestVolume::ShortName(const std::string&) { return {}; }

std::string TestVolume::OtherDriveFolder() {
    std::string folder = "U:\\test\\f" + std::to_string(++impl_->made);
    MakeFolder(folder);
    return folder;
}

std::string TestVolume::NonNtfsFolder() {
    std::string folder = "V:\\test\\f" + std::to_string(++impl_->made);
    MakeFolder(folder);
    return folder;
}

// The constructor maps only T:, U: and V:, so Q: leads nowhere.
std::string TestVolume::MissingDrive() const { return "Q:"; }

}  // namespace tessaline::testing
