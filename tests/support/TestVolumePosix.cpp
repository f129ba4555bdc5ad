// The temporary volume on a POSIX host: a fresh host folder behind drive T: of a PosixFileSystem,
// with U: on the same host file system and V: standing in for a FAT32 volume.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/PosixFileSystem.h"
#include "tests/support/TestVolume.h"

namespace tessaline::testing {

struct TestVolume::Impl {
    std::string hostFolder;
    std::unique_ptr<PosixFileSystem> fs;
    std::string root = "T:\\test";
    unsigned made = 0;  // fresh folders handed out on the other drives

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
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed: " << std::strerror(errno);
        return;
    }
    impl_->hostFolder = pattern;
    for (const char* drive : {"/t", "/t/test", "/u", "/u/test", "/v", "/v/test"})
        ::mkdir((pattern + drive).c_str(), 0777);
    // V: reports a FAT32 volume: this host cannot mount one for the tests.
    impl_->fs = std::make_unique<PosixFileSystem>(
        std::map<char, std::string>{
            {'T', pattern + "/t"}, {'U', pattern + "/u"}, {'V', pattern + "/v"}},
        std::map<char, std::string>{{'V', "FAT32"}});
}

TestVolume::~TestVolume() {
    if (impl_->hostFolder.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(impl_->hostFolder, error);
    if (error) ADD_FAILURE() << "cannot remove " << impl_->hostFolder << ": " << error.message();
}

FileSystem& TestVolume::fs() { return *impl_->fs; }

const std::string& TestVolume::Root() const { return impl_->root; }

std::string TestVolume::Path(const std::string& relative) const {
    return relative.empty() ? impl_->root : impl_->root + "\\" + relative;
}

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
    content << in.rdbuf();
    return content.str();
}

void TestVolume::MakeFolder(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(impl_->Host(path), error);
    if (error) ADD_FAILURE() << "cannot make folder " << path << ": " << error.message();
}

bool TestVolume::Exists(const std::string& path) {
    struct stat st;
    return ::lstat(impl_->Host(path).c_str(), &st) == 0;
}

bool TestVolume::IsFolder(const std::string& path) {
    struct stat st;
    return ::lstat(impl_->Host(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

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
    WriteFile(path, "");
    if (::truncate(impl_->Host(path).c_str(), static_cast<off_t>(size)) != 0)
        ADD_FAILURE() << "cannot size " << path << ": " << std::strerror(errno);
}

void TestVolume::SetHidden(const std::string& path) {
    // Where the file system and Wine keep the DOS flags.
    const char value[] = "0x2";
    if (::lsetxattr(impl_->Host(path).c_str(), "user.DOSATTRIB", value, sizeof value - 1, 0) != 0)
        ADD_FAILURE() << "cannot mark " << path << " hidden: " << std::strerror(errno);
}

void TestVolume::SetReadOnly(const std::string& path) {
    std::string host = impl_->Host(path);
    struct stat st;
    if (::stat(host.c_str(), &st) != 0 || ::chmod(host.c_str(), st.st_mode & ~0222) != 0)
        ADD_FAILURE() << "cannot make " << path << " read-only: " << std::strerror(errno);
}

void TestVolume::MakeFolderLink(const std::string& link, const std::string& target) {
    if (::symlink(impl_->Host(target).c_str(), impl_->Host(link).c_str()) != 0)
        ADD_FAILURE() << "cannot link " << link << " to " << target << ": " << std::strerror(errno);
}

bool TestVolume::RemovesFolderLinks() const { return true; }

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

std::string TestVolume::MissingDrive() const { return "Q:"; }

}  // namespace tessaline::testing
