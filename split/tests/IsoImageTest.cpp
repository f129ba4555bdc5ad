// The image count against the sizes genisoimage and xorriso give for the same folders.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "split/IsoImage.h"

namespace tessaline {
namespace {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it at the end.
class ScratchFolder {
  public:
    // mkdtemp overwrites the six X's in place, so pattern holds the real name afterwards. If it
    // fails, path_ stays empty; the test asserts on that and the destructor skips the removal.
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "tessaline-iso-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    // The error_code overload is used because a destructor must not let an exception out: a failed
    // removal leaves files behind rather than ending the test program.
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    // A copy would hold the same path, and the first of the two to be destroyed would delete the
    // folder under the other.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

void MakeFile(const fs::path& path, std::uint64_t size) {
    { std::ofstream(path, std::ios::binary); }
    // The stream above lives in its own block, so the file is closed before it is resized.
    if (size > 0) fs::resize_file(path, size);  // sparse: no data written
}

// The folder as a disk tree: folders numbered parents first, files and links as they are.
DiskTree ReadTree(const fs::path& top) {
    // A folder's number is its index in folderParents, and top is 0. The numbering below relies on
    // a new DiskTree already holding the entry for the top folder.
    DiskTree tree;
    std::vector<std::pair<fs::path, std::uint32_t>> pending = {{top, 0}};
    while (!pending.empty()) {
        // A copy, not a reference: pop_back destroys the element and emplace_back may move the
        // rest. Folders are numbered when their parent is read, not when they are popped, so a
        // parent's number is below those of its children.
        const auto [folder, number] = pending.back();
        pending.pop_back();
        std::vector<fs::directory_entry> entries{fs::directory_iterator(folder),
                                                 fs::directory_iterator()};
        // The standard leaves the order of a directory_iterator open; sorting gives the same
        // numbering for the same tree.
        std::sort(entries.begin(), entries.end());
        for (const fs::directory_entry& entry : entries) {
            const std::string name = entry.path().filename().string();
            // Links must be tested first, since is_directory follows them: a link to a folder
            // would be walked as a folder, and a dangling one would reach file_size, which throws.
            if (entry.is_symlink()) {
                DiskTree::File file;
                file.folder = number;
                file.name = name;
                file.link = true;
                file.linkTarget = fs::read_symlink(entry.path()).string();
                // A link's size is the length of its target text, so a link to "target" has size 6
                // whatever that file holds.
                file.size = file.linkTarget.size();
                tree.files.push_back(file);
            } else if (entry.is_directory()) {
                tree.folderParents.push_back(number);
                tree.folderNames.push_back(name);
                pending.emplace_back(entry.path(),
                                     static_cast<std::uint32_t>(tree.folderParents.size() - 1));
            } else {
                tree.files.push_back({number, name, entry.file_size(), false, ""});
            }
        }
    }
    return tree;
}

// What a program's -print-size gives for the folder, 0 when it cannot master it.
std::uint64_t PrintedSize(const std::string& command, const std::string& folder) {
    // The shell sees the folder in single quotes, so its path must not contain one. Error output
    // is dropped to leave the number alone on the pipe.
    FILE* output = ::popen((command + " -print-size '" + folder + "' 2>/dev/null").c_str(), "r");
    if (output == nullptr) return 0;
    unsigned long long sectors = 0;
    if (std::fscanf(output, "%llu", &sectors) != 1) sectors = 0;
    ::pclose(output);
    return sectors;
}

bool HasProgram(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Cuts by bytes, not characters, so a caller with multi-byte text must ask for whole characters.
// An empty text would loop without end.
std::string Repeat(const std::string& text, std::size_t bytes) {
    std::string out;
    while (out.size() < bytes) out += text;
    out.resize(bytes);
    return out;
}

struct TreeCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool beyondGenisoimage = false;  // a file of 4 GiB or more
};

const std::vector<TreeCase>& TreeCases() {
    static const std::vector<TreeCase> cases = {
        {"one small file", [](const fs::path& top) { MakeFile(top / "a.txt", 3); }},
        {"names of every length",
         [](const fs::path& top) {
             // The number comes first and the filler is cut to fit: 1 gives "1", 12 gives
             // "12n.xn.xn.xn". Each name has its own length, so none repeat.
             for (std::size_t n = 1; n <= 255; ++n)
                 MakeFile(top / (std::to_string(n) + Repeat("n.x", 255)).substr(0, n), n);
             for (std::size_t n = 4; n <= 255; n += 9)
                 fs::create_directory(top /
                                      ("D" + std::to_string(n) + Repeat("q", 255)).substr(0, n));
         }},
        // Names alike in their first 103 characters are one Joliet name, which genisoimage
        // refuses: every name here starts differently.
        {"non-ASCII names",
         [](const fs::path& top) {
             const std::string japanese =
                 "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";  // three characters
             // Each Japanese character takes 3 bytes, so 3 * n bytes are n whole characters. The
             // bound keeps names within 255 bytes: 83 would give 2 + 249 + 4 = 255. The second
             // name repeats an 8-byte unit whole, for the same reason.
             for (std::size_t n = 1; n <= 83; n += 6) {
                 MakeFile(top / (std::to_string(n) + Repeat(japanese, 3 * n) + ".txt"), 100 * n);
                 MakeFile(top / (std::to_string(n) + "\xc3\xbc" +
                                 Repeat("mlaut-\xc3\xb1", 8 * (n % 30 + 1))),
                          n);
             }
             fs::create_directory(top / Repeat(japanese, 252));
             MakeFile(top / Repeat(japanese, 252) / Repeat("\xc3\xa9", 126), 5000);
         }},
        {"chains deeper than eight",
         [](const fs::path& top) {
             fs::path at = top;
             // Each level holds a file, every third has a 60-byte name and every fourth also an
             // empty folder, so deep folders differ in path length and content.
             for (int level = 1; level <= 24; ++level) {
                 at /=
                     level % 3 == 0 ? Repeat("long folder name ", 60) : "d" + std::to_string(level);
                 fs::create_directory(at);
                 MakeFile(at / "f", 100 * level);
                 if (level % 4 == 0) fs::create_directory(at / "empty");
             }
             at = top / "second";
             for (int level = 1; level <= 12; ++level) fs::create_directories(at /= "s");
         }},
        {"thousands of empty files",
         [](const fs::path& top) {
             // Empty files have no data sectors, so nearly all of the image is names and records,
             // and an error there is not hidden by file data.
             for (int i = 0; i < 3000; ++i)
                 MakeFile(top / ("file" + std::to_string(i) + ".dat"), 0);
             fs::create_directory(top / "long");
             for (int i = 0; i < 1000; ++i)
                 MakeFile(top / "long" / (std::to_string(i) + Repeat(" a rather long name", 200)),
                          0);
         }},
        {"empty folders",
         [](const fs::path& top) {
             for (int i = 0; i < 600; ++i)
                 fs::create_directory(top / ("empty folder " + std::to_string(i)));
         }},
        {"symbolic links",
         [](const fs::path& top) {
             MakeFile(top / "target", 10);
             fs::create_symlink("target", top / "short");
             // Link targets need not exist. This one has 75 one-letter components; the next has
             // ten "../" steps and then a single component of 200 bytes.
             fs::create_symlink("/" + Repeat("t/", 150), top / "many components");
             fs::create_symlink(Repeat("../", 30) + Repeat("x", 200), top / "long component");
             for (int i = 0; i < 200; ++i)
                 fs::create_symlink("../some/where/" + std::to_string(i),
                                    top / ("l" + std::to_string(i)));
         }},
        {"sizes at 2 KiB boundaries",
         [](const fs::path& top) {
             const std::uint64_t sizes[] = {0,    1,    2047, 2048,    2049,
                                            4095, 4096, 4097, 1048576, 1048577};
             int i = 0;
             // Five copies of each size multiply a rounding error by five: 2048 bytes fill one
             // sector, while 2049 need two.
             for (std::uint64_t size : sizes)
                 for (int copy = 0; copy < 5; ++copy)
                     MakeFile(top / ("s" + std::to_string(i++)), size);
         }},
        {"names the same in ISO 9660",
         [](const fs::path& top) {
             for (const char* name : {"a.txt", "A.txt", "a.TXT", "a;txt", "a txt", "a_txt"})
                 MakeFile(top / name, 1);
             for (int i = 0; i < 300; ++i)
                 MakeFile(top / ("common prefix " + std::to_string(i) + ".tar.gz"), 1);
             for (int i = 0; i < 40; ++i)
                 fs::create_directory(top / ("same folder " + std::to_string(i)));
         }},
        {"a mixed tree",
         [](const fs::path& top) {
             std::mt19937 random(26);
             std::vector<fs::path> folders = {top};
             const auto name = [&](std::size_t most) {
                 // 24 characters, so the index taken modulo 24 below leaves out the closing null.
                 static const char alphabet[] = "abcdefgXYZ0123456789 ._-";
                 std::string text;
                 const std::size_t length = 1 + random() % most;
                 for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % 24];
                 if (random() % 5 == 0) text += "\xc3\xbc";
                 // The closing number makes repeats rarer and keeps a name from being "." or "..".
                 return text + std::to_string(random() % 1000);
             };
             for (int i = 0; i < 150; ++i) {
                 folders.push_back(folders[random() % folders.size()] / name(40));
                 fs::create_directories(folders.back());
             }
             for (int i = 0; i < 2500; ++i) {
                 const fs::path path =
                     folders[random() % folders.size()] / name(random() % 4 == 0 ? 200 : 30);
                 // A random name can repeat, and may belong to a folder. Making it again would
                 // truncate the file or fail on the folder.
                 if (!fs::exists(path)) MakeFile(path, random() % 3 == 0 ? 0 : random() % 300000);
             }
         }},
        {"a file of 4 GiB and one byte",
         [](const fs::path& top) {
             // The shift is done in 64 bits because 4 << 30 overflows an int. The result,
             // 4294967297, no longer fits the 32-bit length field of an ISO 9660 record.
             MakeFile(top / "large.bin", (std::uint64_t{4} << 30) + 1);
             MakeFile(top / "small.txt", 10);
         },
         true},
    };
    return cases;
}

// The counts of each tree, never below what a program writes and hardly above the larger.
TEST(IsoImageSectors, ComesBetweenWhatTheProgramsWriteAndALittleMore) {
    const bool genisoimage = HasProgram("genisoimage");
    const bool xorriso = HasProgram("xorriso");
    if (!genisoimage || !xorriso)
        GTEST_SKIP() << "genisoimage or xorriso is missing (tools/setup-debian.sh installs both)";
    for (const TreeCase& tree : TreeCases()) {
        SCOPED_TRACE(tree.name);
        // Made anew for each tree and removed at the end of the turn, so no tree sees files of
        // another.
        ScratchFolder scratch;
        ASSERT_FALSE(scratch.path().empty());
        tree.make(scratch.path());
        const DiskTree disk = ReadTree(scratch.path());
        const std::uint64_t counted = IsoImageSectors(disk);
        // ISO level 3 lets a file span several extents, which one of 4 GiB or more needs.
        const std::string options = tree.beyondGenisoimage ? " -iso-level 3" : "";
        const std::uint64_t byXorriso =
            PrintedSize("xorriso -as mkisofs -J -R -joliet-long" + options, scratch.path());
        // Zero means that the program failed, and the lower bound below would hold against it
        // without testing anything.
        ASSERT_GT(byXorriso, 0u);
        EXPECT_GE(IsoImageSectors(disk, IsoMaster::kXorriso), byXorriso);
        std::uint64_t larger = byXorriso;
        if (!tree.beyondGenisoimage) {
            const std::uint64_t byGenisoimage =
                PrintedSize("genisoimage -quiet -J -R -joliet-long", scratch.path());
            ASSERT_GT(byGenisoimage, 0u);
            EXPECT_GE(IsoImageSectors(disk, IsoMaster::kGenisoimage), byGenisoimage);
            larger = std::max(larger, byGenisoimage);
        }
        EXPECT_GE(counted, larger);
        // The allowance is 64 sectors up to 32000 and 0.2% above that: an image of 50000 sectors
        // may be counted 100 too high.
        EXPECT_LE(counted, larger + std::max<std::uint64_t>(64, larger / 500));

        // The same files one by one: never below the whole count, and Undo takes a try back.
        IsoImageCount count(disk.folderParents, disk.folderNames);
        for (const DiskTree::File& file : disk.files) {
            const std::uint64_t before = count.Sectors();
            // The try is undone and then repeated, so the kept count also shows that Undo left
            // nothing behind to disturb the next Try.
            count.Try(file.folder, &file.name, file.size);
            count.Undo();
            ASSERT_EQ(count.Sectors(), before);
            count.Try(file.folder, &file.name, file.size);
            count.Keep();
        }
        // A null name tries the folder by itself, which brings in the folders without files. The
        // top folder, 0, is left out.
        for (std::uint32_t folder = 1; folder < disk.folderParents.size(); ++folder) {
            count.Try(folder, nullptr, 0);
            count.Keep();
        }
        EXPECT_GE(count.Sectors(), counted);
    }
}

}  // namespace
}  // namespace tessaline
