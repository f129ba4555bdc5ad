// What only Win32 can show: the run-time lookup of the hard-link call, the system's own texts,
// links across volumes and the handles that pin open folders.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "core/FolderWalk.h"
#include "core/SystemError.h"
#include "core/Win32FileSystem.h"
#include "core/WindowsSupport.h"
#include "tests/support/TestVolume.h"
#include "tests/support/Win32FolderLink.h"

namespace tessaline::testing {
namespace {

// Exercises the Win32 file system on real folders, first by path and then through open folder
// handles. The handle tests share a fixture that opens the volume's root as the top folder;
// subfolders, listings, links and deletions then go by a handle and a name in it. A failed call is
// judged by its last error, which has to be read before another call can change it. Hard links
// need their system call looked up first, and an open folder stays pinned until it is closed or
// its file system object goes.
TEST(Win32FileSystem, CreateHardLinkAIsLookedUpOnceWhenFound) {
    Win32FileSystem fs;
    ASSERT_TRUE(fs.FindCreateHardLinkA());
    // The count is shared by the objects, and other tests in the process may have added to it.
    // What matters is that it stays the same from here on, even for a second object.
    unsigned lookups = Win32FileSystem::HardLinkLookups();
    EXPECT_GE(lookups, 1u);
    EXPECT_TRUE(fs.FindCreateHardLinkA());
    Win32FileSystem other;
    EXPECT_TRUE(other.FindCreateHardLinkA());
    EXPECT_EQ(Win32FileSystem::HardLinkLookups(), lookups);
}

TEST(Win32FileSystem, ASystemTextWithInsertsComesAsItStands) {
    // Asked without inserts, the system has no words for such a code at all, or reads
    // arguments that were never passed.
    Win32FileSystem fs;
    std::string text;
    ASSERT_TRUE(fs.FormatSystemMessage(ERROR_DISK_CHANGE, text));
    // The placeholder must still be in the text, which shows that no insert was filled in.
    EXPECT_NE(text.find("%1"), std::string::npos) << text;
    // System texts commonly end in a carriage return and line feed; the text made for messages
    // must keep no carriage return.
    EXPECT_EQ(SystemErrorText(fs, ERROR_DISK_CHANGE).find('\r'), std::string::npos);
}

TEST(Win32FileSystem, ALinkToAnotherVolumeIsNotSameDevice) {
    // Under Wine, Z:\dev\shm is the host's memory file system, another volume than the
    // temporary folder's.
    std::string other = "Z:\\dev\\shm\\tessaline-" + std::to_string(::GetCurrentProcessId());
    // Where there is no such path, as on a Windows machine without that drive, the folder cannot
    // be made and there is nothing to test. The process id in its name keeps parallel runs apart.
    if (!::CreateDirectoryA(other.c_str(), nullptr)) GTEST_SKIP() << "no second volume";
    TestVolume volume;
    volume.WriteFile(volume.Path("file.txt"), "x");
    Win32FileSystem fs;
    ASSERT_TRUE(fs.FindCreateHardLinkA());
    bool linked = fs.CreateHardLinkA(other + "\\link", volume.Path("file.txt"));
    // Taken before the clean-up, whose calls can set the last error themselves. The clean-up
    // deletes the link first, since a folder must be empty to be removed.
    std::uint32_t error = fs.GetLastError();
    ::DeleteFileA((other + "\\link").c_str());
    ::RemoveDirectoryA(other.c_str());
    // Skipping returns from the test at once, so it has to wait until the clean-up is done.
    if (linked) GTEST_SKIP() << "Z:\\dev\\shm shares the temporary folder's volume here";
    EXPECT_EQ(error, static_cast<std::uint32_t>(ERROR_NOT_SAME_DEVICE));
}

using Folder = FileSystem::FolderHandle;
// Stands both for the result of an open that failed and for a folder argument that names no open
// folder.
constexpr Folder kNoFolder = FileSystem::kInvalidFolderHandle;
constexpr std::uint32_t kInvalidHandle = ERROR_INVALID_HANDLE;

// Tells Wine by a function that the link helper finds there; null is taken to mean Windows itself.
bool UnderWine() { return folder_link_detail::WineUnixFileName() != nullptr; }

// A tree with a folder, a file and a folder link to the folder (a junction on Windows, a host
// link under Wine). The file system goes first, with the pins it may still hold.
class Win32Folders : public ::testing::Test {
  protected:
    void SetUp() override {
        volume.MakeFolder(volume.Path("dir\\sub"));
        volume.WriteFile(volume.Path("file.txt"), "12345");
        volume.MakeFolderLink(volume.Path("link"), volume.Path("dir"));
        top = fs.OpenFolder(volume.Root(), false);
        // A fatal failure in the set-up keeps the test body from running, so the tests can rely on
        // an open top folder.
        ASSERT_NE(top, kNoFolder) << "error " << fs.GetLastError();
    }

    // Gives the identity by path, to compare with the one got through a handle. The check is not
    // fatal because gtest's fatal ones need a function returning void.
    FileIdentity IdentityOfPath(const std::string& path) {
        FileIdentity identity;
        EXPECT_TRUE(fs.GetFileIdentity(path, identity)) << path;
        return identity;
    }

    TestVolume volume;
    Win32FileSystem fs;
    Folder top = kNoFolder;
};

TEST_F(Win32Folders, OpensPlainFoldersAndRefusesWhatIsNone) {
    // A drive root's path ends in a backslash already: its subfolder's path must not get two.
    const std::string driveRoot = volume.Root().substr(0, 3);
    // The first name below the drive: for a root of C:\temp\vol the next backslash is at 7, so 7 -
    // 3 = 4 characters from position 3 give temp. With no further backslash the count is huge and
    // the rest of the string is taken.
    const std::string firstName = volume.Root().substr(3, volume.Root().find('\\', 3) - 3);
    struct Case {
        const char* what;
        // Kept as a function so that the open happens in its own turn of the loop, right before
        // its error is read.
        std::function<Folder()> open;
        std::string folder;  // whose identity the open folder has; empty when refused
        // Looked at for refused opens only; rows that succeed carry 0.
        std::uint32_t error;
    };
    // Not following applies to the last name alone: link is refused, while link\sub opens dir\sub.
    // A file is refused as no folder whether links are followed or not.
    const Case cases[] = {
        {"the top folder", [&] { return fs.OpenFolder(volume.Root(), false); }, volume.Root(), 0},
        {"a top folder named by a link, followed",
         [&] { return fs.OpenFolder(volume.Path("link"), true); }, volume.Path("dir"), 0},
        {"a top folder named by a link, not followed",
         [&] { return fs.OpenFolder(volume.Path("link"), false); }, "", kErrorCantResolveFilename},
        {"a top folder through a link",
         [&] { return fs.OpenFolder(volume.Path("link\\sub"), false); }, volume.Path("dir\\sub"),
         0},
        {"a drive root, not followed", [&] { return fs.OpenFolder(driveRoot, false); }, driveRoot,
         0},
        {"a folder of a drive root",
         [&] { return fs.OpenSubfolder(fs.OpenFolder(driveRoot, false), firstName, false); },
         driveRoot + firstName, 0},
        {"a subfolder", [&] { return fs.OpenSubfolder(top, "dir", false); }, volume.Path("dir"), 0},
        {"a link, followed", [&] { return fs.OpenSubfolder(top, "link", true); },
         volume.Path("dir"), 0},
        {"a link, not followed", [&] { return fs.OpenSubfolder(top, "link", false); }, "",
         kErrorCantResolveFilename},
        {"a file", [&] { return fs.OpenSubfolder(top, "file.txt", false); }, "", kErrorDirectory},
        {"a file, links followed", [&] { return fs.OpenSubfolder(top, "file.txt", true); }, "",
         kErrorDirectory},
        {"a file as the top folder", [&] { return fs.OpenFolder(volume.Path("file.txt"), false); },
         "", kErrorDirectory},
        {"a missing name", [&] { return fs.OpenSubfolder(top, "missing", false); }, "",
         kErrorFileNotFound},
        {"a name in no open folder", [&] { return fs.OpenSubfolder(kNoFolder, "dir", false); }, "",
         kInvalidHandle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Folder folder = c.open();
        if (c.folder.empty()) {
            EXPECT_EQ(folder, kNoFolder);
            EXPECT_EQ(fs.GetLastError(), c.error);
            continue;
        }
        ASSERT_NE(folder, kNoFolder) << "error " << fs.GetLastError();
        FileIdentity identity;
        ASSERT_TRUE(fs.GetFolderIdentity(folder, identity));
        // Identities are compared instead of paths, since a followed link must give the very
        // folder it leads to under another name.
        EXPECT_EQ(identity, IdentityOfPath(c.folder));
        fs.CloseFolder(folder);
    }
}

TEST_F(Win32Folders, ListsAndChangesTheEntriesOfAnOpenFolder) {
    const Folder dir = fs.OpenSubfolder(top, "dir", false);
    ASSERT_NE(dir, kNoFolder) << "error " << fs.GetLastError();

    FileEntry entry;
    std::set<std::string> names;
    FileSystem::FindHandle find = fs.FindFirstInFolder(top, false, entry);
    ASSERT_NE(find, FileSystem::kInvalidFindHandle) << "error " << fs.GetLastError();
    // The first entry is already filled in by the call that starts the listing, so it is handled
    // before the next one is asked for.
    do {
        names.insert(entry.cFileName);
        if (entry.cFileName == "file.txt") {
            EXPECT_EQ(entry.nFileSizeLow, 5u);
        } else if (entry.cFileName == "link") {
            // Both bits have to be set, 0x400 for a reparse point and 0x10 for a folder; comparing
            // with the whole mask turns down an entry that has just one.
            EXPECT_EQ(entry.dwFileAttributes & 0x410u, 0x410u) << "a link lists as a link";
        }
    } while (fs.FindNextFileA(find, entry));
    // The loop ends in the same way on a failure and at the end of the folder; this error tells
    // them apart and is read before the listing is closed.
    EXPECT_EQ(fs.GetLastError(), kErrorNoMoreFiles);
    fs.FindClose(find);
    // A set, because the order in which a volume lists its entries is not fixed.
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "dir", "file.txt", "link"}));

    ASSERT_TRUE(fs.FindCreateHardLinkA());
    // The new name's folder comes first, then the folder and name of the existing file.
    EXPECT_TRUE(fs.CreateHardLinkIn(dir, "placed.txt", top, "file.txt")) << fs.GetLastError();
    EXPECT_TRUE(volume.SameFile(volume.Path("dir\\placed.txt"), volume.Path("file.txt")));
    // A name already taken is an error; the link there is not replaced.
    EXPECT_FALSE(fs.CreateHardLinkIn(dir, "placed.txt", top, "file.txt"));
    EXPECT_EQ(fs.GetLastError(), kErrorAlreadyExists);

    FileIdentity identity;
    ASSERT_TRUE(fs.GetEntryIdentity(dir, "placed.txt", identity));
    EXPECT_EQ(identity, IdentityOfPath(volume.Path("file.txt")));
    ASSERT_TRUE(fs.GetEntryIdentity(top, "link", identity));
    EXPECT_EQ(identity, IdentityOfPath(volume.Path("dir"))) << "links are followed";

    EXPECT_TRUE(fs.DeleteFileIn(dir, "placed.txt")) << fs.GetLastError();
    EXPECT_FALSE(volume.Exists(volume.Path("dir\\placed.txt")));
    // The count was 2 while placed.txt existed. Back at 1, it shows that one name was removed and
    // the file itself kept.
    EXPECT_EQ(volume.LinkCount(volume.Path("file.txt")), 1u);

    EXPECT_TRUE(fs.MakeSubfolder(dir, "made", top)) << fs.GetLastError();
    EXPECT_TRUE(volume.IsFolder(volume.Path("dir\\made")));
    EXPECT_FALSE(fs.MakeSubfolder(dir, "made", kNoFolder));
    EXPECT_EQ(fs.GetLastError(), kErrorAlreadyExists);
    const Folder made = fs.OpenSubfolder(dir, "made", false);
    ASSERT_NE(made, kNoFolder);
    EXPECT_TRUE(fs.FinishFolder(made, top));
    // The handle in made is still open, so the removal is refused with a sharing violation; the
    // same call succeeds once that handle is closed.
    EXPECT_FALSE(fs.RemoveSubfolder(dir, "made")) << "a held folder stays";
    EXPECT_EQ(fs.GetLastError(), static_cast<std::uint32_t>(ERROR_SHARING_VIOLATION));
    fs.CloseFolder(made);
    EXPECT_TRUE(fs.RemoveSubfolder(dir, "made")) << fs.GetLastError();
    EXPECT_FALSE(volume.Exists(volume.Path("dir\\made")));
}

TEST_F(Win32Folders, CallsOnAFolderThatIsNotOpenFailWithAnInvalidHandle) {
    // The value is kept after closing, to stand for a handle that was good once.
    const Folder closed = fs.OpenSubfolder(top, "dir", false);
    ASSERT_NE(closed, kNoFolder);
    fs.CloseFolder(closed);
    // Done beforehand, so that the two link rows fail for their folder and not for want of the
    // system call.
    ASSERT_TRUE(fs.FindCreateHardLinkA());
    FileEntry entry;
    FileIdentity identity;
    struct Case {
        const char* what;
        std::function<bool(Folder)> call;
    };
    // Each call is reduced to whether it succeeded. The two link rows put the bad folder once on
    // each side, with the open top folder on the other.
    const Case cases[] = {
        {"open", [&](Folder f) { return fs.OpenSubfolder(f, "sub", true) != kNoFolder; }},
        {"list",
         [&](Folder f) {
             return fs.FindFirstInFolder(f, true, entry) != FileSystem::kInvalidFindHandle;
         }},
        {"make", [&](Folder f) { return fs.MakeSubfolder(f, "new", kNoFolder); }},
        {"link into", [&](Folder f) { return fs.CreateHardLinkIn(f, "new", top, "file.txt"); }},
        {"link from", [&](Folder f) { return fs.CreateHardLinkIn(top, "new", f, "file.txt"); }},
        {"delete", [&](Folder f) { return fs.DeleteFileIn(f, "file.txt"); }},
        {"remove", [&](Folder f) { return fs.RemoveSubfolder(f, "sub"); }},
        {"identity", [&](Folder f) { return fs.GetFolderIdentity(f, identity); }},
        {"entry identity", [&](Folder f) { return fs.GetEntryIdentity(f, "sub", identity); }},
    };
    for (const Case& c : cases) {
        // Both a handle that was closed and one that never was a folder must give the same error.
        for (Folder folder : {closed, kNoFolder}) {
            SCOPED_TRACE(std::string(c.what) + (folder == closed ? " (closed)" : " (none)"));
            EXPECT_FALSE(c.call(folder));
            EXPECT_EQ(fs.GetLastError(), kInvalidHandle);
        }
    }
    // A bad handle must not fall back to another folder: the top folder still has its file.txt and
    // gained no entry called new.
    EXPECT_TRUE(volume.Exists(volume.Path("file.txt")));
    EXPECT_FALSE(volume.Exists(volume.Path("new")));
}

// Windows opens a junction itself; Wine opens the folder a host link leads to, on a handle
// that shows no link: the folder's own name tells.
TEST_F(Win32Folders, ALinkSwappedInForAListedFolderIsNotEntered) {
    volume.Remove(volume.Path("dir\\sub"));
    volume.MakeFolder(volume.Path("elsewhere\\sub"));
    // The link leads to a folder that is also called sub, so the last name alone cannot give the
    // swap away.
    volume.MakeFolderLink(volume.Path("dir\\sub"), volume.Path("elsewhere\\sub"));
    const Folder dir = fs.OpenSubfolder(top, "dir", false);
    ASSERT_NE(dir, kNoFolder);
    // The name was a plain folder when the volume was set up; what counts is what it is at the
    // moment of opening.
    EXPECT_EQ(fs.OpenSubfolder(dir, "sub", false), kNoFolder);
    EXPECT_EQ(fs.GetLastError(), kErrorCantResolveFilename);
}

// While the job holds a folder, Windows' sharing rules keep it where it is.
TEST_F(Win32Folders, APinnedFolderAndTheFoldersAboveItStayInPlace) {
    const Folder dir = fs.OpenSubfolder(top, "dir", false);
    ASSERT_NE(dir, kNoFolder);
    const Folder sub = fs.OpenSubfolder(dir, "sub", false);
    ASSERT_NE(sub, kNoFolder);
    // From here the pin on sub is the one thing that can keep dir in place, which the second case
    // tests.
    fs.CloseFolder(dir);
    struct Case {
        const char* what;
        std::string path;
        DWORD error;  // 0: any
        // Wine checks the sharing of a folder's own handles only, not of those below it.
        bool underWine;
    };
    const Case cases[] = {
        {"the pinned folder", volume.Path("dir\\sub"), ERROR_SHARING_VIOLATION, true},
        {"its parent, not held itself", volume.Path("dir"), 0, false},
    };
    // Remembered and reported at the end, because skipping inside the loop would leave the test
    // before the remaining checks.
    bool skipped = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (UnderWine() && !c.underWine) {
            skipped = true;
            continue;
        }
        const std::string moved = c.path + "-moved";
        const bool renamed = ::MoveFileA(c.path.c_str(), moved.c_str()) != 0;
        // Read straight after the rename, before the checks or the move back can change it.
        const DWORD error = ::GetLastError();
        EXPECT_FALSE(renamed);
        // Puts the folder back, so that the later case and the last rename still find their paths.
        if (renamed) ::MoveFileA(moved.c_str(), c.path.c_str());
        if (!renamed && c.error != 0) {
            EXPECT_EQ(error, c.error);
        }
    }
    fs.CloseFolder(sub);
    // The same kind of rename now works, so it was the pin that prevented it. The top folder is
    // still open: holding a folder does not fix the ones below it.
    EXPECT_TRUE(::MoveFileA(volume.Path("dir").c_str(), volume.Path("moved").c_str()))
        << "closed, the folders are free: error " << ::GetLastError();
    if (skipped) GTEST_SKIP() << "Wine lets a folder above a held one be renamed";
}

TEST(Win32FolderPins, GoWithTheFileSystem) {
    TestVolume volume;
    volume.MakeFolder(volume.Path("dir"));
    {
        Win32FileSystem fs;
        // The handle is not kept, so nothing but the end of the file system object can release it.
        ASSERT_NE(fs.OpenFolder(volume.Path("dir"), false), kNoFolder);
        // Shows first that the pin holds; without this, the rename after the block would prove
        // nothing.
        ASSERT_FALSE(::MoveFileA(volume.Path("dir").c_str(), volume.Path("moved").c_str()));
    }
    EXPECT_TRUE(::MoveFileA(volume.Path("dir").c_str(), volume.Path("moved").c_str()))
        << "error " << ::GetLastError();
}

}  // namespace
}  // namespace tessaline::testing
