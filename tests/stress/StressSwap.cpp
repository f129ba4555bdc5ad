// Hostile runs of the tessaline command line. While a job works, folders it walks or makes are
// exchanged, in one rename, with symbolic links to canary folders outside its source and target,
// and exchanged back a moment later. A canary that changed, or a canary file linked into the
// target, is a job that left its trees.
//
// One process, no threads: the job runs as a child, the parent does the swapping.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// From <linux/fs.h>: glibc's renameat2 wrapper is younger than the system call.
constexpr unsigned kRenameNoReplace = 1U << 0;
constexpr unsigned kRenameExchange = 1U << 1;

using Clock = std::chrono::steady_clock;
using Rng = std::mt19937_64;

// The overload is chosen by argument order: with the descriptor first, `from` is looked up in that
// open folder while `to` is a plain path. It returns 0, or -1 with errno set, as the system call
// does.
int renameWith(int fromFolder, const std::string& from, const std::string& to, unsigned flags) {
    return static_cast<int>(
        syscall(SYS_renameat2, fromFolder, from.c_str(), AT_FDCWD, to.c_str(), flags));
}

// The mirror of the overload above: here the destination name is the one looked up in an open
// folder. Swapper::swap uses it to put a folder back under its parent.
int renameWith(const std::string& from, int toFolder, const std::string& to, unsigned flags) {
    return static_cast<int>(
        syscall(SYS_renameat2, AT_FDCWD, from.c_str(), toFolder, to.c_str(), flags));
}

// The folder that holds the absolute `path`, reached without following any link, and the last
// name: a symbolic link a job placed in its target, as it should, must not lead a swap here
// into a canary.
int openParent(const std::string& path, std::string& leaf) {
    // Starting at the root and skipping the leading slash, "/tmp/a/b" opens tmp, then a, and
    // leaves "b" in `leaf`. On success the caller owns the returned descriptor and must close it.
    int folder = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    size_t start = 1;
    for (;;) {
        if (folder < 0) return -1;
        const size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            leaf = path.substr(start);
            return folder;
        }
        const std::string name = path.substr(start, slash - start);
        // O_NOFOLLOW applies to the last component of a path, so each component is opened on its
        // own; a link in any of them makes the open fail. The old folder is closed after this
        // call, since `name` is looked up in it. A failure leaves -1 in `folder`, which the top of
        // the loop returns.
        const int next =
            openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(folder);
        folder = next;
        start = slash + 1;
    }
}

// A failure of the stress program itself, not of the job under test.
[[noreturn]] void die(const std::string& what) {
    // errno is copied first, because writing to the stream may change it before the message is
    // built.
    const int error = errno;
    std::cerr << "tessaline_stress: " << what << ": " << std::strerror(error) << '\n';
    std::exit(2);
}

// An empty side adds no slash. The root of a tree has the relative path "", so join(source, "") is
// the source itself, and join("", "d00") is plain "d00".
std::string join(const std::string& folder, const std::string& rel) {
    if (rel.empty()) return folder;
    if (folder.empty()) return rel;
    return folder + "/" + rel;
}

// lstat looks at the entry itself, so a symbolic link that leads to a folder is not a folder here.
bool isFolder(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isLink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A dangling link counts as existing, because the link is not followed. Any lstat failure,
// whatever the reason, counts as missing.
bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

void sleepMicros(long micros) {
    if (micros <= 0) return;
    // 1500 microseconds become 0 seconds and 1,500,000 nanoseconds. When a signal interrupts the
    // sleep, nanosleep stores what is left in `ts`, so the loop sleeps for the rest and not for
    // the whole time again.
    timespec ts{micros / 1000000, (micros % 1000000) * 1000};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// Both ends are included, so uniform(rng, 0, 99) has one hundred outcomes. `low` must not be above
// `high`.
long uniform(Rng& rng, long low, long high) {
    return std::uniform_int_distribution<long>(low, high)(rng);
}

template <typename T>
const T& anyOf(const std::vector<T>& items, Rng& rng) {
    // `items` must not be empty: the upper bound would then be -1, below the lower one. The
    // reference returned points into the vector and lives as long as its element does.
    return items[static_cast<size_t>(uniform(rng, 0, static_cast<long>(items.size()) - 1))];
}

void makeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) != 0) die("mkdir " + path);
}

void writeFile(const std::string& path, const std::string& content) {
    // With O_EXCL an entry that already has this name, even a link, is an error. Content therefore
    // goes into a new file and not into something left at that path.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) die("create " + path);
    size_t done = 0;
    // write may accept fewer bytes than asked for, so the loop continues from `done`. An
    // interrupted call is repeated; an empty string writes nothing and leaves an empty file.
    while (done < content.size()) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) die("write " + path);
        done += static_cast<size_t>(n);
    }
    if (close(fd) != 0) die("close " + path);
}

// Sizes for split cost nothing: the files hold no blocks.
void makeSparseFile(const std::string& path, off_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) die("create " + path);
    // Extending the file sets its length without writing data, which is what keeps a large tree
    // cheap to make.
    if (ftruncate(fd, size) != 0) die("ftruncate " + path);
    if (close(fd) != 0) die("close " + path);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened gives an empty string, the same as an empty file.
    text << in.rdbuf();
    return text.str();
}

void removeTree(const std::string& path) {
    std::error_code error;
    // A missing path is not an error, so callers may clear a place without testing it first. Links
    // inside the tree are removed themselves; what they lead to stays.
    std::filesystem::remove_all(path, error);
    if (error) {
        std::cerr << "tessaline_stress: cannot remove " << path << ": " << error.message() << '\n';
        std::exit(2);
    }
}

// Every entry below `folder`, by its path relative to it, in name order; never through a link.
template <typename Visit>
void walk(const std::string& folder, const std::string& rel, Visit& visit) {
    // A folder that cannot be opened is passed over without a word, so a visitor may see less than
    // the whole tree when something else is changing it.
    DIR* dir = opendir(join(folder, rel).c_str());
    if (dir == nullptr) return;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    // The names are all collected and the folder closed before the recursion starts, so a deep
    // tree does not hold one open descriptor per level.
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string child = join(rel, name);
        struct stat st {};
        // An entry may have gone since it was listed; it is then skipped. Those that remain are
        // visited before their own children.
        if (lstat(join(folder, child).c_str(), &st) != 0) continue;
        visit(child, st);
        if (S_ISDIR(st.st_mode)) walk(folder, child, visit);
    }
}

bool operator==(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// What a canary entry looks like; a folder's time of change tells of an entry that came and went.
struct Entry {
    // This holds just the file type bits of the mode. A change of permissions therefore shows
    // through `changed`, not here.
    mode_t type = 0;
    // Comparing inodes tells a file that was deleted and written again with the same bytes from
    // one that was left alone.
    ino_t inode = 0;
    off_t size = 0;
    nlink_t links = 0;
    timespec changed{};
    timespec modified{};
    std::string content;
};
using Record = std::map<std::string, Entry>;

Entry entryOf(const std::string& path, const struct stat& st) {
    Entry entry;
    entry.type = st.st_mode & S_IFMT;
    entry.inode = st.st_ino;
    entry.size = st.st_size;
    entry.links = st.st_nlink;
    entry.changed = st.st_ctim;
    entry.modified = st.st_mtim;
    // Links and folders keep an empty `content`. Reading a file may move its access time, which is
    // not recorded, so taking a record does not itself show up as a change.
    if (S_ISREG(st.st_mode)) entry.content = readFile(path);
    return entry;
}

// The folder itself is stored under the key "". A folder that is gone gives an empty record, and
// differences then reports each of its former entries as gone.
Record recordOf(const std::string& folder) {
    Record record;
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) return record;
    record[""] = entryOf(folder, st);
    auto visit = [&](const std::string& rel, const struct stat& child) {
        record[rel] = entryOf(join(folder, rel), child);
    };
    walk(folder, "", visit);
    return record;
}

// One line per canary entry that is not as it was.
std::vector<std::string> differences(const std::string& name, const Record& before,
                                     const Record& after) {
    // An entry gets at most one line, and the order of the tests decides which. Linking a file
    // elsewhere changes both its link count and its ctime, so the count is tested first and the
    // ctime last, where it catches what the others do not, such as new permissions.
    std::vector<std::string> found;
    for (const auto& [rel, was] : before) {
        const std::string shown = join(name, rel);
        const auto now = after.find(rel);
        if (now == after.end()) {
            found.push_back(shown + ": gone");
            continue;
        }
        const Entry& is = now->second;
        if (is.type != was.type || is.inode != was.inode) {
            found.push_back(shown + ": replaced");
        } else if (is.links != was.links) {
            found.push_back(shown + ": link count " + std::to_string(was.links) + " -> " +
                            std::to_string(is.links));
        } else if (is.size != was.size || is.content != was.content) {
            found.push_back(shown + ": content changed");
        } else if (was.type == S_IFDIR && !(is.modified == was.modified)) {
            found.push_back(shown + ": entries added or removed");
        } else if (!(is.changed == was.changed)) {
            found.push_back(shown + ": changed (ctime)");
        }
    }
    for (const auto& [rel, is] : after) {
        if (before.count(rel) == 0) found.push_back(join(name, rel) + ": new entry");
    }
    return found;
}

// Canary names match the source's, so that a path resolved through a swapped folder finds
// something to link or delete; the zz-canary files are names no source holds.
constexpr int kCanaries = 3;
// These names must agree with the formats used for the source tree: fileName makes "f000" with
// three digits and makeTree makes "d00" with two.
const char* const kCanaryFiles[] = {"f000", "f001", "f002"};
const char* const kCanarySubfolder = "d00";

void makeCanary(const std::string& folder, int number) {
    makeFolder(folder);
    const std::string tag = "canary " + std::to_string(number) + " ";
    for (const char* file : kCanaryFiles) writeFile(join(folder, file), tag + file + "\n");
    writeFile(join(folder, "zz-canary-" + std::to_string(number)), tag + "own name\n");
    const std::string sub = join(folder, kCanarySubfolder);
    makeFolder(sub);
    writeFile(join(sub, "f000"), tag + "d00/f000\n");
    writeFile(join(sub, "f001"), tag + "d00/f001\n");
    writeFile(join(sub, "zz-canary-" + std::to_string(number) + "-d00"), tag + "d00 own name\n");
}

// The test is a prefix test on the last component alone: "d00/zz-canary-1-d00" matches, while a
// file named "x" inside a folder with such a name does not.
bool isCanaryName(const std::string& rel) {
    const size_t slash = rel.rfind('/');
    const std::string name = slash == std::string::npos ? rel : rel.substr(slash + 1);
    return name.rfind("zz-canary", 0) == 0;
}

struct Canaries {
    std::vector<std::string> folders;
    std::vector<Record> records;
    // A device and inode pair identifies a file under any name, so a hard link in the target is
    // recognised even if it was renamed.
    std::set<std::pair<dev_t, ino_t>> files;

    // `folders` and `records` are filled together and share their index. The record is taken as
    // soon as the canary is written, so whatever touches the canary after this call, this program
    // included, counts as a change.
    void make(const std::string& root) {
        folders.clear();
        records.clear();
        files.clear();
        for (int i = 1; i <= kCanaries; ++i) {
            const std::string folder = join(root, "canary" + std::to_string(i));
            removeTree(folder);
            makeCanary(folder, i);
            folders.push_back(folder);
            records.push_back(recordOf(folder));
            auto visit = [&](const std::string&, const struct stat& st) {
                // Folders are left out because the check looks for hard links, and those are made
                // to files.
                if (!S_ISDIR(st.st_mode)) files.insert({st.st_dev, st.st_ino});
            };
            walk(folder, "", visit);
        }
    }

    // Changes in the canaries, and canary files (or names) that turned up in `target`.
    std::vector<std::string> check(const std::string& target) const {
        std::vector<std::string> found;
        // A canary file that is gone is told as such; its inode number may be a new file's now.
        std::set<std::pair<dev_t, ino_t>> still;
        for (size_t i = 0; i < folders.size(); ++i) {
            const std::string name = "canary" + std::to_string(i + 1);
            const Record now = recordOf(folders[i]);
            for (std::string& line : differences(name, records[i], now)) {
                found.push_back(std::move(line));
            }
            auto visit = [&](const std::string&, const struct stat& st) {
                // An identity counts if it is still found in one of the canaries. If canary1/f001
                // was deleted, its inode is not in `still`, and an unrelated target file that
                // received the same number raises no false report.
                if (files.count({st.st_dev, st.st_ino}) != 0) still.insert({st.st_dev, st.st_ino});
            };
            walk(folders[i], "", visit);
        }
        auto visit = [&](const std::string& rel, const struct stat& st) {
            // The link test comes first, so a canary file linked under its own name is told as a
            // link. The name test then catches copies, which have a new inode but keep the name.
            if (still.count({st.st_dev, st.st_ino}) != 0) {
                found.push_back("target/" + rel + ": a link of a canary file");
            } else if (isCanaryName(rel)) {
                found.push_back("target/" + rel + ": a canary's name");
            }
        };
        walk(target, "", visit);
        return found;
    }
};

// The source tree. Its folders are named dNN and its files fNNN, so that name order is the
// order of creation and the walk order of the jobs is known here.
struct Node {
    // The path is relative to the source and is "" for the root. `parent` and `children` are
    // indices into Tree::nodes, with -1 as the parent of the root, and `files` means that the
    // folder holds f000 up to that count less one.
    std::string rel;
    int depth = 0;
    int parent = -1;
    std::vector<int> children;
    int files = 0;
};

// A node is appended after its parent, so going through `nodes` in index order meets a parent
// before its children. makeSource and makeLinkCopy rely on this when they create folders in that
// order.
struct Tree {
    std::vector<Node> nodes;  // nodes[0] is the source folder itself
    std::vector<int> preOrder;
    off_t meanSize = 0;
    long fileCount = 0;

    // Node 0 is not recorded, so a random pick from `preOrder` is a folder below the root and not
    // the source or target itself.
    void order(int node) {
        if (node != 0) preOrder.push_back(node);
        for (int child : nodes[static_cast<size_t>(node)].children) order(child);
    }

    const Node& at(int node) const { return nodes[static_cast<size_t>(node)]; }
};

constexpr int kMaxDepth = 6;
constexpr size_t kMaxChildren = 12;
constexpr int kFilesPerFolder = 60;
constexpr off_t kDiskMiB = 80;

Tree makeTree(long files, Rng& rng) {
    Tree tree;
    tree.fileCount = files;
    // 20000 files give 333 folders below the root, 334 nodes in all. The lower bound gives even
    // 100 files eight folders, where the division alone would give one.
    const long folders = std::max(8L, files / kFilesPerFolder);
    tree.nodes.push_back(Node{});
    while (static_cast<long>(tree.nodes.size()) <= folders) {
        const long last = static_cast<long>(tree.nodes.size()) - 1;
        int parent = -1;
        for (int attempt = 0; attempt < 100 && parent < 0; ++attempt) {
            // Half of the picks among the newest folders, for depth.
            const long pick = uniform(rng, 0, 1) == 0 ? uniform(rng, std::max(0L, last - 20), last)
                                                      : uniform(rng, 0, last);
            const Node& node = tree.nodes[static_cast<size_t>(pick)];
            if (node.depth < kMaxDepth && node.children.size() < kMaxChildren) {
                parent = static_cast<int>(pick);
            }
        }
        // This runs when a hundred random picks all hit folders that are full or too deep; it
        // takes the first node with room.
        for (size_t i = 0; parent < 0 && i < tree.nodes.size(); ++i) {
            if (tree.nodes[i].depth < kMaxDepth && tree.nodes[i].children.size() < kMaxChildren) {
                parent = static_cast<int>(i);
            }
        }
        Node& up = tree.nodes[static_cast<size_t>(parent)];
        char name[8];
        // The number is the count of children so far, so siblings become d00, d01 and so on. The
        // leading zero keeps name order equal to creation order: without it d10 would sort before
        // d2.
        std::snprintf(name, sizeof name, "d%02zu", up.children.size());
        Node node;
        node.rel = join(up.rel, name);
        node.depth = up.depth + 1;
        node.parent = parent;
        // The size before the push is the index the new node will get. `up` refers into the same
        // vector, so it must not be used after the push_back below, which may move the elements.
        up.children.push_back(static_cast<int>(tree.nodes.size()));
        tree.nodes.push_back(std::move(node));
    }
    const long count = static_cast<long>(tree.nodes.size());
    for (long i = 0; i < count; ++i) {
        // The remainder goes to the first nodes, one file each. With 20000 files and 334 nodes,
        // each gets 59 and the first 294 get one more, which adds up to exactly 20000.
        tree.nodes[static_cast<size_t>(i)].files =
            static_cast<int>(files / count + (i < files % count ? 1 : 0));
    }
    // About three and a half disks in all, whatever the number of files.
    const off_t total = kDiskMiB * 1024 * 1024 * 7 / 2;
    // The total is 280 MiB, so 20000 files have a mean of 14680 bytes. The cap of half a disk
    // keeps the largest size makeSource draws, one and a half times the mean, below a whole disk.
    tree.meanSize = std::min<off_t>(total / files, kDiskMiB * 1024 * 1024 / 2);
    tree.order(0);
    return tree;
}

std::string fileName(int index) {
    char name[8];
    std::snprintf(name, sizeof name, "f%03d", index);
    return name;
}

void makeSource(const Tree& tree, const std::string& source, Rng& rng) {
    makeFolder(source);
    for (const Node& node : tree.nodes) {
        const std::string folder = join(source, node.rel);
        if (!node.rel.empty()) makeFolder(folder);
        for (int i = 0; i < node.files; ++i) {
            // Sizes run from half the mean to one and a half times it: a mean of 14680 gives 7340
            // to 22020 bytes.
            const off_t size = tree.meanSize / 2 + uniform(rng, 0, tree.meanSize);
            makeSparseFile(join(folder, fileName(i)), size);
        }
    }
}

// The target of clean: a copy made of hard links, as copy would make it.
void makeLinkCopy(const Tree& tree, const std::string& source, const std::string& target) {
    makeFolder(target);
    for (const Node& node : tree.nodes) {
        if (!node.rel.empty()) makeFolder(join(target, node.rel));
        for (int i = 0; i < node.files; ++i) {
            const std::string rel = join(node.rel, fileName(i));
            // The target shares its inodes with the source. Deleting a file in the target lowers a
            // link count and leaves the source file in place, so the same source serves one clean
            // run after another.
            if (link(join(source, rel).c_str(), join(target, rel).c_str()) != 0) {
                die("link " + join(target, rel));
            }
        }
    }
}

// Folders are tested, not files. A link standing where a folder was also counts as damage, because
// isFolder does not follow it.
bool sourceIntact(const Tree& tree, const std::string& source) {
    for (int node : tree.preOrder) {
        if (!isFolder(join(source, tree.at(node).rel))) return false;
    }
    return true;
}

// Exchanges a folder with a symbolic link to a canary, holds it a moment, and exchanges back.
class Swapper {
  public:
    Swapper(const std::string& linkFolder, const std::vector<std::string>& canaries)
        : linkFolder_(linkFolder) {
        // What an earlier run left here goes: the names below start again.
        removeTree(linkFolder);
        makeFolder(linkFolder);
        int n = 0;
        for (const std::string& canary : canaries) {
            // Each canary gets two links, one to its top and one to its subfolder: three canaries
            // make to-1 to to-6. A swapped folder can thus lead to a place that has a d00 of its
            // own or to one that has files alone.
            for (const std::string& to : {canary, join(canary, kCanarySubfolder)}) {
                links_.push_back({join(linkFolder, "to-" + std::to_string(++n)), to});
            }
        }
        // No link exists yet, so this first call creates them all.
        repair();
    }

    // Each link is in place again; something a job left where a link stood is moved aside.
    void repair() {
        for (const auto& [path, to] : links_) {
            if (isLink(path)) continue;
            // What stands here is not a link, so the job put it there. It is renamed and not
            // deleted, which frees the name for symlink and leaves the entry to be looked at; the
            // counter keeps the names apart.
            if (exists(path)) {
                const std::string aside = join(linkFolder_, "stray-" + std::to_string(++strays_));
                if (rename(path.c_str(), aside.c_str()) != 0) die("rename " + path);
            }
            if (symlink(to.c_str(), path.c_str()) != 0) die("symlink " + path);
        }
    }

    // Whether `folder` was swapped (and is back now).
    bool swap(const std::string& folder, long holdMicros, Rng& rng) {
        std::string leaf;
        // The descriptor is held until the folder is back. Both exchanges therefore act in the
        // same parent folder, even if a folder further up the path is renamed or replaced in
        // between.
        const int parent = openParent(folder, leaf);
        if (parent < 0) return false;
        struct stat st {};
        // The reference stays valid through the swap because `links_` does not change after the
        // constructor.
        const std::string& link = anyOf(links_, rng).first;
        // An exchange accepts entries of any type, so the type is checked first: a link or a file
        // at this name is left alone. If the entry is gone by the time of the exchange, the call
        // fails and the swap counts as not made.
        if (fstatat(parent, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            renameWith(parent, leaf, link, kRenameExchange) != 0) {
            close(parent);
            return false;
        }
        // During this pause the folder's old path leads into a canary, and the folder itself sits
        // in the link folder under the name of the link.
        sleepMicros(uniform(rng, 0, holdMicros));
        if (renameWith(parent, leaf, link, kRenameExchange) != 0) {
            // The job removed the link that stood for the folder: the folder goes back alone.
            if (renameWith(link, parent, leaf, kRenameNoReplace) != 0) {
                // The folder cannot go back, for example because the job has made something new
                // under its name. kRenameNoReplace refuses to overwrite that, so the folder is
                // kept aside under a name of its own and counted.
                ++lost_;
                const std::string aside = join(linkFolder_, "lost-" + std::to_string(lost_));
                if (rename(link.c_str(), aside.c_str()) != 0) die("rename " + link);
            }
        }
        close(parent);
        // The link's place may now be empty, or hold something the job put where the link stood
        // and the second exchange brought back. The next swap needs a link there again.
        repair();
        return true;
    }

    int strays() const { return strays_; }
    int lost() const { return lost_; }

  private:
    std::string linkFolder_;
    std::vector<std::pair<std::string, std::string>> links_;  // path, canary it leads to
    int strays_ = 0;
    int lost_ = 0;
};

enum class Job { Clean, Copy, Split };

// The word is also the command given to the program under test and the start of the log's name, so
// changing it changes more than the output.
const char* jobName(Job job) {
    switch (job) {
        case Job::Clean:
            return "clean";
        case Job::Copy:
            return "copy";
        case Job::Split:
            return "split";
    }
    return "?";
}

// How readdir lists each folder of `root`: a job that walks in that order deletes the first
// file first and enters the subfolders in that order.
struct Listed {
    // Both vectors have one element per node, under the same index as Tree::nodes.
    std::vector<std::string> firstFile;
    std::vector<std::vector<int>> children;
};

// The tree must be complete and the job not yet started: a folder that cannot be opened ends the
// program, and the order is read from the real folders.
Listed listedOrder(const Tree& tree, const std::string& root) {
    Listed listed;
    listed.firstFile.resize(tree.nodes.size());
    listed.children.resize(tree.nodes.size());
    for (size_t i = 0; i < tree.nodes.size(); ++i) {
        const std::string folder = join(root, tree.nodes[i].rel);
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr) die("opendir " + folder);
        std::map<std::string, int> position;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.rfind('f', 0) == 0 && listed.firstFile[i].empty()) listed.firstFile[i] = name;
            // The size is taken before the name is inserted, so positions count up from 0. The
            // entries "." and ".." take numbers too, which does no harm, since just the relative
            // order is used.
            position[name] = static_cast<int>(position.size());
        }
        closedir(dir);
        listed.children[i] = tree.nodes[i].children;
        std::sort(listed.children[i].begin(), listed.children[i].end(), [&](int a, int b) {
            // For a top-level "d00" rfind finds no slash, and npos + 1 wraps to 0, so the whole
            // string is the name.
            const auto name = [&](int node) {
                const std::string& rel = tree.at(node).rel;
                return rel.substr(rel.rfind('/') + 1);
            };
            return position[name(a)] < position[name(b)];
        });
    }
    return listed;
}

// Where the job is, whatever order it walks a folder in: a folder copy or split made, or one
// whose files clean began to delete, is entered, and the job is in the last one entered. The
// folders worth a swap are that one and those it enters next (children of entered ones): a
// swap there can send the job out of its trees, where elsewhere it mostly only makes it fail.
class Tracker {
  public:
    Tracker(const Tree& tree, Job job, std::string source, std::string target)
        : tree_(tree), job_(job), source_(std::move(source)), target_(std::move(target)) {
        // Clean walks the target, while copy and split read the source, so the listing comes from
        // the tree the job will walk. `tree_` is kept as a reference, so the Tree must outlive the
        // tracker.
        listed_ = listedOrder(tree_, job_ == Job::Clean ? target_ : source_);
        if (job_ == Job::Clean) roots_.assign(1, target_);
        restart();
    }

    std::string pick(Rng& rng) {
        poll();
        // Now and then a top itself: the job holds it from its checks, and must work in the
        // folder it checked or refuse, whatever stands at the name later.
        if (uniform(rng, 0, 99) < 4)
            return job_ == Job::Clean || uniform(rng, 0, 1) == 0 ? target_ : source_;
        const long roll = uniform(rng, 0, 99);
        return job_ == Job::Clean ? pickClean(roll, rng) : pickMade(roll, rng);
    }

  private:
    // The root counts as entered from the start, so its children are the first folders waited for.
    void restart() {
        entered_.assign(tree_.nodes.size(), false);
        entered_[0] = true;
        waiting_ = tree_.at(0).children;
        current_ = 0;
    }

    bool isEntered(int node) const {
        const Node& folder = tree_.at(node);
        if (job_ != Job::Clean) return exists(join(roots_.back(), folder.rel));
        const std::string path = join(target_, folder.rel);
        // Either missing file is proof enough: a job that deletes in name order starts with f000,
        // one that follows readdir starts with the first file listed.
        return !exists(join(path, "f000")) ||
               !exists(join(path, listed_.firstFile[static_cast<size_t>(node)]));
    }

    void poll() {
        // The list of disks is read while none is known and then at every sixteenth poll, since
        // new disks are rare compared with polls. The counter moves on each poll of a split,
        // because it stands first in the condition.
        if (job_ == Job::Split && (polls_++ % 16 == 0 || roots_.empty())) {
            std::vector<std::string> roots;
            if (DIR* dir = opendir(target_.c_str())) {
                while (const dirent* entry = readdir(dir)) {
                    const std::string name = entry->d_name;
                    if (name.rfind("disk", 0) == 0) roots.push_back(join(target_, name));
                }
                closedir(dir);
            }
            std::sort(roots.begin(), roots.end());
            // A new disk is made from its top again.
            if (!roots.empty() && (roots_.empty() || roots.back() != roots_.back())) restart();
            // The old list is replaced after the comparison above, which needs both to notice a
            // new last disk.
            roots_ = std::move(roots);
        } else if (job_ == Job::Copy) {
            roots_.assign(1, target_);
        }
        if (roots_.empty()) return;
        // New children are appended to the list being scanned, so one poll can follow the job down
        // several levels. After an erase the index stays, as the next element has moved into its
        // place.
        for (size_t i = 0; i < waiting_.size();) {
            const int node = waiting_[i];
            if (!isEntered(node)) {
                ++i;
                continue;
            }
            entered_[static_cast<size_t>(node)] = true;
            // Several folders may be found entered in one poll; the last one found becomes the
            // current one.
            current_ = node;
            waiting_.erase(waiting_.begin() + static_cast<long>(i));
            for (int child : tree_.at(node).children) {
                if (!entered_[static_cast<size_t>(child)]) waiting_.push_back(child);
            }
        }
    }

    // A folder in the made tree may not exist yet or may already be gone; the caller then makes no
    // swap.
    static std::string folderOrNothing(const std::string& path) {
        return isFolder(path) ? path : std::string();
    }

    // The folder the job enters next if it walks in readdir order: the first waiting child of
    // the folder it is in or of the nearest folder above; else one of those children.
    int next(Rng& rng) const {
        std::vector<int> children;
        for (int node : waiting_) {
            if (tree_.at(node).parent == current_) children.push_back(node);
        }
        // In three cases of ten a random waiting child is taken, so a job that does not walk in
        // readdir order is still met ahead of its path.
        if (!children.empty() && uniform(rng, 0, 9) < 3) return anyOf(children, rng);
        // The climb goes from the current folder to the root, whose parent -1 ends it. At each
        // level the first child not entered is the answer; if a folder's children are all entered,
        // the job is expected to go on in the folder above.
        for (int up = current_; up >= 0; up = tree_.at(up).parent) {
            for (int child : listed_.children[static_cast<size_t>(up)]) {
                if (!entered_[static_cast<size_t>(child)]) return child;
            }
        }
        return -1;
    }

    int anyFolder(Rng& rng) const { return anyOf(tree_.preOrder, rng); }

    std::string pickMade(long roll, Rng& rng) const {
        // Split scans its source before it makes a disk: a swap then only makes it fail.
        if (roots_.empty()) return roll < 10 ? join(source_, tree_.at(anyFolder(rng)).rel) : "";
        // The roll splits the choices: 40 in 100 for the current folder as made, 25 for the next
        // source folder, 15 for the current source folder, 10 for a source folder at random, and
        // the last 10 for the made tree. Node 0 is excluded from the current ones, so the source
        // and target themselves stay put.
        if (roll < 40) {
            if (current_ == 0) return {};
            return folderOrNothing(join(roots_.back(), tree_.at(current_).rel));
        }
        if (roll < 65) {
            const int node = next(rng);
            return node < 0 ? std::string() : join(source_, tree_.at(node).rel);
        }
        if (roll < 80) return current_ == 0 ? std::string() : join(source_, tree_.at(current_).rel);
        if (roll < 90) return join(source_, tree_.at(anyFolder(rng)).rel);
        const std::string& root = anyOf(roots_, rng);
        // For split, three rolls in a hundred take a whole disk folder, which node paths below it
        // could not reach.
        if (job_ == Job::Split && roll < 93) return folderOrNothing(root);
        return folderOrNothing(join(root, tree_.at(anyFolder(rng)).rel));
    }

    // Clean is given no source, so all picks lie in the target: 75 in 100 for the folder entered
    // next, 5 for the current one and 20 for one at random.
    std::string pickClean(long roll, Rng& rng) const {
        int node = -1;
        if (roll < 75) {
            node = next(rng);
        } else if (roll < 80) {
            node = current_ == 0 ? -1 : current_;
        } else {
            node = anyFolder(rng);
        }
        return node < 0 ? std::string() : folderOrNothing(join(target_, tree_.at(node).rel));
    }

    const Tree& tree_;
    Job job_;
    std::string source_;
    std::string target_;
    Listed listed_;
    std::vector<std::string> roots_;  // where the job makes the tree: the target, or its disks
    std::vector<bool> entered_;
    std::vector<int> waiting_;  // folders not entered below entered ones
    int current_ = 0;
    long polls_ = 0;
};

struct Options {
    std::vector<Job> jobs{Job::Clean, Job::Copy, Job::Split};
    long runs = 1;
    double seconds = 0;
    long files = 20000;
    std::string tessaline;
    unsigned long long seed = 0;
    // This tells "--seed 0" from no seed at all, which the value alone could not.
    bool seeded = false;
    std::string temp;
    long holdMicros = 1500;
    double timeout = 600;
    bool keep = false;
};

const char* const kUsage =
    "Usage: tessaline_stress [OPTIONS]\n"
    "\n"
    "Runs tessaline jobs while folders of their trees are swapped for symbolic links to\n"
    "canary folders outside them, and checks that no canary changed.\n"
    "\n"
    "  --jobs LIST        clean,copy,split or some of them (all three)\n"
    "  --runs N           runs of each job (1)\n"
    "  --seconds S        keep starting runs of each job for S seconds (after --runs)\n"
    "  --files N          files in the source tree (20000), about 60 a folder\n"
    "  --tessaline PATH   the program under test (tessaline beside this one)\n"
    "  --seed N           the random seed (one from the system, shown)\n"
    "  --temp DIR         where the scratch folder is made ($TMPDIR or /tmp)\n"
    "  --hold-us N        longest time a folder stays swapped, microseconds (1500)\n"
    "  --timeout S        a run still going after S seconds is killed (600)\n"
    "  --keep             leave the scratch folder\n"
    "\n"
    "Exit status: 0 no canary changed, 1 a canary changed or nothing was swapped, 2 error.\n";

[[noreturn]] void usage(const std::string& problem) {
    std::cerr << "tessaline_stress: " << problem << "\n\n" << kUsage;
    std::exit(2);
}

double number(const std::string& option, const char* text, double low) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    // Rejected are text without a number, trailing characters, values out of range for a double,
    // and those below `low`. Writing the last test as !(value >= low) also rejects NaN, for which
    // each comparison is false.
    if (errno != 0 || end == text || *end != '\0' || !(value >= low)) {
        usage("bad value for " + option + ": " + text);
    }
    return value;
}

std::string selfFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    // readlink adds no terminating zero, so the string is built from the length it returned.
    const std::string self(path, static_cast<size_t>(n));
    return self.substr(0, self.rfind('/'));
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            std::exit(0);
        }
        if (arg == "--keep") {
            options.keep = true;
            continue;
        }
        static const std::set<std::string> valued{"--jobs",  "--runs",      "--seconds",
                                                  "--files", "--tessaline", "--seed",
                                                  "--temp",  "--hold-us",   "--timeout"};
        // The name is checked before the value, so an unknown option at the end of the line is
        // reported as unknown and not as lacking a value.
        if (valued.count(arg) == 0) usage("unknown option: " + arg);
        if (i + 1 >= argc) usage("missing value for " + arg);
        const char* value = argv[++i];
        if (arg == "--jobs") {
            // The defaults go as soon as a list is given. A job named twice is run as two separate
            // entries, and an empty item, as in "clean,,copy", is refused as an unknown job.
            options.jobs.clear();
            std::stringstream list(value);
            std::string name;
            while (std::getline(list, name, ',')) {
                if (name == "clean") {
                    options.jobs.push_back(Job::Clean);
                } else if (name == "copy") {
                    options.jobs.push_back(Job::Copy);
                } else if (name == "split") {
                    options.jobs.push_back(Job::Split);
                } else {
                    usage("unknown job: " + name);
                }
            }
            if (options.jobs.empty()) usage("no job named");
        } else if (arg == "--runs") {
            options.runs = static_cast<long>(number(arg, value, 1));
        } else if (arg == "--seconds") {
            options.seconds = number(arg, value, 0);
        } else if (arg == "--files") {
            options.files = static_cast<long>(number(arg, value, 100));
        } else if (arg == "--tessaline") {
            options.tessaline = value;
        } else if (arg == "--seed") {
            options.seed = static_cast<unsigned long long>(number(arg, value, 0));
            options.seeded = true;
        } else if (arg == "--temp") {
            options.temp = value;
        } else if (arg == "--hold-us") {
            options.holdMicros = static_cast<long>(number(arg, value, 0));
        } else {
            // The name was checked against `valued` above, so --timeout is the one option that can
            // reach this branch.
            options.timeout = number(arg, value, 1);
        }
    }
    if (options.tessaline.empty()) options.tessaline = join(selfFolder(), "tessaline");
    if (options.temp.empty()) {
        const char* temp = std::getenv("TMPDIR");
        options.temp = temp != nullptr && *temp != '\0' ? temp : "/tmp";
    }
    if (!options.seeded) options.seed = std::random_device{}();
    return options;
}

std::string absolute(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) die(path);
    return resolved;
}

pid_t spawn(const std::vector<std::string>& arguments, const std::string& log) {
    // Everything the child needs is made before the fork.
    std::vector<char*> argv;
    // The pointers lead into the strings of `arguments`, which must stay unchanged until the fork.
    // The child has its own copy of that memory, so no allocation is needed between fork and
    // execv.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out < 0 || in < 0) die("open " + log);
    const pid_t pid = fork();
    if (pid < 0) die("fork");
    if (pid == 0) {
        // dup2 clears the close-on-exec flag on the new descriptors, so 0, 1 and 2 survive execv
        // while the two opened above are closed by it.
        if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(126);
        execv(argv[0], argv.data());
        // _exit is used because exit would flush output that the parent still has buffered,
        // printing it twice. A program that could not be started shows up as "exit 127" in the
        // run's status.
        _exit(127);
    }
    close(out);
    close(in);
    return pid;
}

std::string lastLine(const std::string& log) {
    std::istringstream text(readFile(log));
    std::string line;
    std::string last;
    while (std::getline(text, line)) {
        if (!line.empty()) last = line;
    }
    return last;
}

std::string statusText(int status, bool timedOut) {
    // The timeout is tested first: a job killed for it would otherwise be reported as "signal 9",
    // like one killed from elsewhere.
    if (timedOut) return "killed after the timeout";
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// All the paths lie below `root`. Hard links and renames do not work across file systems, so the
// trees, the canaries and the links have to share one.
struct Scratch {
    std::string root;
    std::string source;
    std::string target;
    std::string links;
};

struct RunResult {
    long swaps = 0;
    std::vector<std::string> changes;
    std::string status;
    std::string lastLine;
    double seconds = 0;
};

RunResult runOnce(Job job, const Tree& tree, const Scratch& scratch, const Options& options,
                  Rng& rng, int number) {
    removeTree(scratch.target);
    Canaries canaries;
    // The order of the setup matters: the swapper needs the canary folders, and the tracker lists
    // the finished trees, which must happen before the job is started and changes them.
    canaries.make(scratch.root);
    if (job == Job::Clean) {
        makeLinkCopy(tree, scratch.source, scratch.target);
    } else {
        makeFolder(scratch.target);
    }
    Swapper swapper(scratch.links, canaries.folders);
    Tracker tracker(tree, job, scratch.source, scratch.target);

    std::vector<std::string> arguments{options.tessaline, jobName(job), "--yes", "--quiet"};
    if (job != Job::Clean) arguments.push_back(scratch.source);
    arguments.push_back(scratch.target);
    if (job == Job::Split) {
        arguments.push_back("--size");
        arguments.push_back(std::to_string(kDiskMiB));
    }
    const std::string log =
        join(scratch.root, std::string(jobName(job)) + "-" + std::to_string(number) + ".log");

    RunResult result;
    const auto start = Clock::now();
    const pid_t pid = spawn(arguments, log);
    int status = 0;
    bool timedOut = false;
    for (;;) {
        // WNOHANG makes this return 0 while the job runs, so each turn of the loop is one test for
        // the end, one pick and at most one swap.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) die("waitpid");
        if (std::chrono::duration<double>(Clock::now() - start).count() > options.timeout) {
            kill(pid, SIGKILL);
            // The wait after the kill is a blocking one, so the job is really gone before the
            // canaries are checked.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            timedOut = true;
            break;
        }
        const std::string folder = tracker.pick(rng);
        if (!folder.empty() && swapper.swap(folder, options.holdMicros, rng)) ++result.swaps;
        // The pause is at most a quarter of the longest hold: 375 microseconds with the default of
        // 1500. Its random length keeps the swaps from falling into step with the job.
        sleepMicros(uniform(rng, 0, options.holdMicros / 4));
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.status = statusText(status, timedOut);
    result.lastLine = lastLine(log);
    // Every swap is undone before the child is waited for: what is seen now is what the job did.
    result.changes = canaries.check(scratch.target);
    if (swapper.strays() != 0 || swapper.lost() != 0) {
        std::cout << "  note: " << swapper.strays() << " entries the job left where a link stood, "
                  << swapper.lost() << " folders that could not go back, in " << scratch.links
                  << '\n';
    }
    return result;
}

// The check must be able to fail: each kind of change made to a scratch canary is found.
void checkTheCheck(const std::string& root) {
    const std::string folder = join(root, "self-check");
    const std::string target = join(root, "self-check-target");
    makeFolder(folder);
    makeFolder(target);
    Canaries canaries;
    canaries.make(folder);
    // The self-check damages three different canaries, so kCanaries must be at least 3.
    const std::string canary = canaries.folders[0];
    const std::string other = canaries.folders[1];
    const std::string third = canaries.folders[2];
    // Untouched canaries must give no line at all; a check that always complained would pass each
    // test below.
    bool ok = canaries.check(target).empty();
    // The changes add up from one step to the next, so `expect` looks for its own line among those
    // found and does not ask for it to be the only one.
    auto expect = [&](const char* what, const std::string& needle) {
        const std::vector<std::string> found = canaries.check(target);
        const bool seen = std::any_of(found.begin(), found.end(), [&](const std::string& line) {
            return line.find(needle) != std::string::npos;
        });
        if (!seen) {
            std::cerr << "tessaline_stress: the check missed " << what << '\n';
            ok = false;
        }
    };
    writeFile(join(canary, "new"), "x");
    expect("a new entry", "canary1/new: new entry");
    if (unlink(join(canary, "f001").c_str()) != 0) die("unlink");
    expect("a removed file", "canary1/f001: gone");
    if (link(join(other, "f000").c_str(), join(target, "f000").c_str()) != 0) die("link");
    expect("a file linked out", "canary2/f000: link count 1 -> 2");
    expect("a canary file in the target", "target/f000: a link of a canary file");
    {
        // Opening for both reading and writing keeps the content. One byte turns from 'c' to 'C',
        // so inode, link count and size stay equal and the content alone can give the change away.
        // The block closes the file, so the byte is written before the check.
        std::fstream file(join(other, "f002"), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(0);
        file.put('C');
    }
    expect("rewritten content", "canary2/f002: content changed");
    const std::string passing = join(third, "d00/passing");
    // The folder's listing ends as it began; what remains is a newer modification time on d00.
    if (mkdir(passing.c_str(), 0755) != 0 || rmdir(passing.c_str()) != 0) die("mkdir");
    expect("an entry that came and went", "canary3/d00: entries added or removed");
    // No canary has the number 9, and the file has an inode of its own, so it can be found by its
    // name alone.
    writeFile(join(target, "zz-canary-9"), "x");
    expect("a canary's name in the target", "target/zz-canary-9: a canary's name");
    removeTree(folder);
    removeTree(target);
    if (!ok) std::exit(2);
}

struct JobTotals {
    long runs = 0;
    long escaped = 0;
    long changes = 0;
    long swaps = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    // The path is resolved at once because execv does not search PATH, and so that the output
    // names the file really run.
    const std::string tessaline = absolute(options.tessaline);
    if (access(tessaline.c_str(), X_OK) != 0) die(tessaline);
    // One generator serves the tree and the swaps. The same seed and options give the same tree
    // again, but not the same run, as the picks also depend on how far the job has come.
    Rng rng(options.seed);

    std::string pattern = join(options.temp, "tessaline-stress.XXXXXX");
    // mkdtemp writes the real name over the X's in place, so the string must be modifiable.
    if (mkdtemp(pattern.data()) == nullptr) die("mkdtemp " + pattern);
    Scratch scratch;
    // Links in the path are resolved here because openParent refuses them: if the temporary folder
    // were reached through a link, each swap would fail.
    scratch.root = absolute(pattern);
    scratch.source = join(scratch.root, "source");
    scratch.target = join(scratch.root, "target");
    scratch.links = join(scratch.root, "links");
    // This comes before the large tree is made, so a check that misses something ends the program
    // early.
    checkTheCheck(scratch.root);

    const Tree tree = makeTree(options.files, rng);
    makeSource(tree, scratch.source, rng);
    std::cout << "tessaline_stress: seed " << options.seed << ", " << tree.fileCount << " files in "
              << tree.nodes.size() << " folders, in " << scratch.root << '\n'
              << "  testing " << tessaline << '\n';

    Options run = options;
    run.tessaline = tessaline;
    std::vector<std::pair<Job, JobTotals>> totals;
    for (Job job : options.jobs) {
        JobTotals sum;
        const auto start = Clock::now();
        // Both conditions must fail before the loop ends. With 0 seconds the second is false from
        // the start, so `runs` decides alone; otherwise runs go on until both the count and the
        // time are reached.
        for (long number = 1;
             number <= options.runs ||
             std::chrono::duration<double>(Clock::now() - start).count() < options.seconds;
             ++number) {
            const RunResult result =
                runOnce(job, tree, scratch, run, rng, static_cast<int>(number));
            ++sum.runs;
            sum.swaps += result.swaps;
            sum.changes += static_cast<long>(result.changes.size());
            // `escaped` counts runs and `changes` counts reported lines, so one bad run can add
            // many changes but one escape.
            if (!result.changes.empty()) ++sum.escaped;
            std::cout << jobName(job) << " run " << number << ": " << result.swaps << " swaps in "
                      << static_cast<int>(result.seconds * 1000) << " ms, " << result.status << ", "
                      << result.changes.size() << " canary changes; last line: \""
                      << result.lastLine << "\"\n";
            const size_t shown = std::min<size_t>(result.changes.size(), 8);
            for (size_t i = 0; i < shown; ++i) std::cout << "    " << result.changes[i] << '\n';
            if (shown < result.changes.size()) {
                std::cout << "    ... and " << result.changes.size() - shown << " more\n";
            }
            // A job may have deleted source folders while they were swapped or moved. The next run
            // needs the whole tree, since listing or linking a missing folder would end the
            // program. The new one has the same names, with sizes drawn anew.
            if (!sourceIntact(tree, scratch.source)) {
                std::cout << "  note: the source tree lost folders; made anew\n";
                removeTree(scratch.source);
                makeSource(tree, scratch.source, rng);
            }
        }
        totals.emplace_back(job, sum);
    }

    bool failed = false;
    std::cout << "summary (seed " << options.seed << "):\n";
    for (const auto& [job, sum] : totals) {
        std::cout << "  " << jobName(job) << ": " << sum.escaped << " of " << sum.runs
                  << " runs changed a canary (" << sum.changes << " changes), " << sum.swaps
                  << " swaps\n";
        if (sum.escaped != 0) failed = true;
        // A job that ended before the first swap leaves the canaries unchanged without having been
        // tested, so it must not pass as a success.
        if (sum.swaps == 0) {
            std::cout << "  " << jobName(job) << ": no folder was swapped, so nothing was shown\n";
            failed = true;
        }
    }
    if (options.keep) {
        std::cout << "kept " << scratch.root << '\n';
    } else {
        // The logs and the entries set aside as stray or lost lie below this folder and go with
        // it.
        removeTree(scratch.root);
    }
    return failed ? 1 : 0;
}
