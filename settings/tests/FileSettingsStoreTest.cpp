// The settings file: where it lives, what a damaged one reads as, and how it is replaced.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "settings/FileSettingsStore.h"
#include "settings/tests/ScratchStore.h"

namespace tessaline::testing {
namespace {

// Tests the file-backed store on real files, from the choice of its path to the replacement of its
// content. The fixture gives each test a scratch location, puts raw bytes there and reads them
// back, so that the store's own reading and writing are checked against the file itself. Damaged
// contents run as parameters through one read, write and read again. The remaining tests cover a
// path that is empty, taken by a folder or impossible to create.
struct PathCase {
    const char* xdgConfigHome;
    const char* home;
    std::string path;
};

TEST(UserSettingsFilePath, FollowsTheConfigurationHome) {
    const PathCase cases[] = {
        {"/cfg", "/home/ann", "/cfg/tessaline/UserSettings"},
        {nullptr, "/home/ann", "/home/ann/.config/tessaline/UserSettings"},
        {"", "/home/ann", "/home/ann/.config/tessaline/UserSettings"},
        {"relative/cfg", "/home/ann", "/home/ann/.config/tessaline/UserSettings"},
        {"/cfg", nullptr, "/cfg/tessaline/UserSettings"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(UserSettingsFilePath(c.xdgConfigHome, c.home), c.path)
            << (c.xdgConfigHome ? c.xdgConfigHome : "(unset)") << " "
            << (c.home ? c.home : "(unset)");
    }
}

// The empty path is what UserSettingsFilePath returns when there is no home; reads then find no
// values and writes stop before touching the disk.
TEST(FileSettingsStoreNoPath, ReadsEmptyAndRefusesWrites) {
    FileSettingsStore store("");
    EXPECT_FALSE(store.WriteSetting("CopyFrom", "C:\\"));
    EXPECT_EQ(store.ReadSetting("CopyFrom"), "");
}

class FileSettingsStoreTest : public ::testing::Test {
  protected:
    // Put opens the file directly and creates no folders, so the parent has to exist first.
    void SetUp() override {
        std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
    }
    void Put(const std::string& content) {
        // The temporary stream closes at the end of the statement, so the content is in the file
        // before the store opens it.
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << content;
    }
    std::string Content() const {
        std::ifstream file(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    // Must stay the first member: the path and the store below are initialized from it, in order
    // of declaration.
    ScratchStore scratch_;
    std::string path_ = scratch_.Location();
    std::unique_ptr<SettingsStore> store_ = scratch_.MakeStore();
};

struct DamagedFile {
    const char* label;
    std::string content;
    std::string copyFrom;  // what CopyFrom reads as
};

// Test names and failures show the case by its label.
void PrintTo(const DamagedFile& c, std::ostream* os) { *os << c.label; }

class FileSettingsDamaged : public FileSettingsStoreTest,
                            public ::testing::WithParamInterface<DamagedFile> {};

// CopyFrom is read again after CopyTo is written, since the write rewrites the whole file and must
// not change what the other value reads as.
TEST_P(FileSettingsDamaged, ReadsWhatSurvivesAndWritesOver) {
    Put(GetParam().content);
    EXPECT_EQ(store_->ReadSetting("CopyFrom"), GetParam().copyFrom);
    EXPECT_EQ(store_->ReadSetting("CopyTo"), "");
    ASSERT_TRUE(store_->WriteSetting("CopyTo", "D:\\"));
    EXPECT_EQ(store_->ReadSetting("CopyTo"), "D:\\");
    EXPECT_EQ(store_->ReadSetting("CopyFrom"), GetParam().copyFrom);
}

// "Garbage" passes its length, 13, because a plain literal would end at the zero byte. "C:%4" has
// only two characters left from the "%" where an escape takes three, so the value reads as empty.
// In "Copy%46rom=ab%00cd", 46 is the hex code of "F" and the zero byte ends the text after "ab".
// The oversized file holds 3 << 20 filler bytes against a limit of 1 << 20, so even its valid
// first line is ignored.
INSTANTIATE_TEST_SUITE_P(
    Contents, FileSettingsDamaged,
    ::testing::Values(
        DamagedFile{"Empty", "", ""},
        DamagedFile{"Garbage", std::string("\xFF\x00\x01\n\n\r===\n%%%", 13), ""},
        DamagedFile{"NoEquals", "CopyFrom\nSplitTo=x\n", ""},
        DamagedFile{"CutShortEscape", "CopyFrom=C:%4", ""},
        DamagedFile{"BadEscape", "CopyFrom=C:%ZZ\n", ""},
        DamagedFile{"LastLineUnterminated", "SplitTo=x\nCopyFrom=C:\\In", "C:\\In"},
        DamagedFile{"WindowsLineEnds", "CopyFrom=C:\\In\r\nSplitTo=x\r\n", "C:\\In"},
        DamagedFile{"LaterLineWins", "CopyFrom=C:\\Old\nCopyFrom=C:\\New\n", "C:\\New"},
        DamagedFile{"LowerCaseEscape", "CopyFrom=a%0ab\n", "a\nb"},
        DamagedFile{"EscapedNameAndZero", "Copy%46rom=ab%00cd\n", "ab"},
        DamagedFile{"OversizedValue", "CopyFrom=" + std::string(3000, 'x') + "\n", ""},
        DamagedFile{"OversizedFile", "CopyFrom=C:\\In\n" + std::string(3 << 20, '#'), ""}),
    [](const ::testing::TestParamInfo<DamagedFile>& info) { return info.param.label; });

// 3000 characters exceed kSettingTextLimit, so the value reads as empty, yet a write carries its
// encoded text over undecoded.
TEST_F(FileSettingsStoreTest, KeepsValuesItCannotReadAsTheyWere) {
    const std::string oversized = "SplitSizeList=" + std::string(3000, '7') + "\n";
    Put(oversized);
    ASSERT_TRUE(store_->WriteSetting("CopyFrom", "C:\\"));
    EXPECT_EQ(Content(), oversized + "CopyFrom=C:\\\n");
}

TEST_F(FileSettingsStoreTest, ReplacesTheFileWholeAndLeavesNothingElse) {
    ASSERT_TRUE(store_->WriteSetting("CopyFrom", "C:\\Old"));
    // Opened before the second write, the descriptor stays with the old file even after the rename
    // puts a new one under its name.
    const int before = open(path_.c_str(), O_RDONLY);
    ASSERT_GE(before, 0);
    ASSERT_TRUE(store_->WriteSetting("CopyFrom", "C:\\A much longer new value"));

    // The old file was never written into: a crash mid-write would have left it intact.
    char buffer[64] = {};
    const ssize_t got = read(before, buffer, sizeof buffer);
    close(before);
    EXPECT_EQ(std::string(buffer, got > 0 ? got : 0), "CopyFrom=C:\\Old\n");

    const auto folder = std::filesystem::path(path_).parent_path();
    const auto entries = std::distance(std::filesystem::directory_iterator(folder),
                                       std::filesystem::directory_iterator());
    // One entry means that the temporary file was renamed into place and not left beside the
    // settings file.
    EXPECT_EQ(entries, 1);
}

TEST_F(FileSettingsStoreTest, AFileThatCannotBeReadIsNeitherReadNorReplaced) {
    // Makes the settings path itself a folder. It can be opened but is not a regular file, so the
    // store counts it as unreadable and refuses to write.
    std::filesystem::create_directories(path_ + "/in-the-way");
    EXPECT_EQ(store_->ReadSetting("CopyFrom"), "");
    EXPECT_FALSE(store_->WriteSetting("CopyFrom", "C:\\"));
    EXPECT_TRUE(std::filesystem::exists(path_ + "/in-the-way"));
}

TEST_F(FileSettingsStoreTest, AFolderThatCannotBeMadeFailsTheWrite) {
    Put("");
    // Uses a regular file as a parent folder. Opening below it fails with ENOTDIR, which counts as
    // no values, so the write goes on until mkdir fails.
    FileSettingsStore store(path_ + "/tessaline/UserSettings");
    EXPECT_FALSE(store.WriteSetting("CopyFrom", "C:\\"));
    EXPECT_EQ(store.ReadSetting("CopyFrom"), "");
}

}  // namespace
}  // namespace tessaline::testing
