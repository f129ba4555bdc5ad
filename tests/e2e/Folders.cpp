// Folder trees on the test's side of the end-to-end tests.
#include "tests/e2e/Folders.h"

#include <algorithm>
#include <cctype>

#include "core/WindowsSupport.h"

namespace tessaline::testing {

namespace {

// Makes folder trees on disk, lists them again and compares them with what a test expects. A tree
// is a flat list of paths below a root: MakeTree writes each file with its own entry as content,
// TreeOf gets the list back through the recursive CollectTree, and HoldsTree and IsLinkedTree set
// it against the expected one. Failed system calls in these checks are reported through
// LastErrorText, which reads the thread's last error and so has to run before another call
// replaces it.
void CollectTree(const std::string& root, const std::string& relative, Tree* tree) {
    WIN32_FIND_DATAA found{};
    const HANDLE find = FindFirstFileA(Join(Join(root, relative), "*.*").c_str(), &found);
    // A folder that is missing ends here too, so TreeOf gives the same empty list for it as for an
    // empty folder; Exists tells them apart.
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = found.cFileName;
        // Following these two entries would recurse without end.
        if (name == "." || name == "..") continue;
        // `relative` is empty or ends in a backslash, so appending is enough: "a\" and "b" give
        // "a\b".
        const std::string entry = relative + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            tree->push_back(entry + "\\");
            CollectTree(root, entry + "\\", tree);
        } else {
            tree->push_back(entry);
        }
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

}  // namespace

std::string Join(const std::string& folder, const std::string& name) {
    // The whole `||` is the condition, and its first half keeps back() from being called on an
    // empty string. "C:\a" and "b" give "C:\a\b", and a backslash at the end of `name` is kept.
    return folder.empty() || folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// Works byte by byte, so a character of several bytes in UTF-8 is not raised as a whole. The
// lambda takes unsigned char because toupper is undefined for negative values.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
    // again: "a" to "aa" turns "aba" into "aabaa". `from` must not be empty, as an empty string is
    // found everywhere and the loop would not end.
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string LastErrorText(const std::string& what) {
    return what + " failed, error " + std::to_string(GetLastError());
}

bool IsFolderEntry(const std::string& entry) { return !entry.empty() && entry.back() == '\\'; }

::testing::AssertionResult MakeTree(const std::string& root, const Tree& tree) {
    // Entries are made in the given order and CreateDirectoryA makes one level only, so the root
    // must exist and each folder must stand before its content.
    for (const std::string& entry : tree) {
        const std::string path = Join(root, entry);
        if (IsFolderEntry(entry)) {
            if (!CreateDirectoryA(path.c_str(), nullptr)) {
                return ::testing::AssertionFailure() << LastErrorText("making folder " + path);
            }
            continue;
        }
        // CREATE_NEW refuses an existing file, so a repeated entry or a leftover from an earlier
        // tree fails instead of being overwritten.
        const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return ::testing::AssertionFailure() << LastErrorText("making file " + path);
        }
        DWORD written = 0;
        const BOOL wrote =
            WriteFile(file, entry.data(), static_cast<DWORD>(entry.size()), &written, nullptr);
        CloseHandle(file);
        if (!wrote) return ::testing::AssertionFailure() << LastErrorText("writing " + path);
    }
    return ::testing::AssertionSuccess();
}

Tree TreeOf(const std::string& root) {
    Tree tree;
    CollectTree(root, "", &tree);
    // The system's listing order depends on the file system. Sorted by bytes, a folder still
    // precedes its content, because "a\" is the beginning of "a\b".
    std::sort(tree.begin(), tree.end());
    return tree;
}

Tree Sorted(Tree tree) {
    std::sort(tree.begin(), tree.end());
    return tree;
}

::testing::AssertionResult HoldsTree(const std::string& root, const Tree& tree) {
    const Tree found = TreeOf(root);
    if (found != Sorted(tree)) {
        auto failure = ::testing::AssertionFailure() << root << " holds:";
        for (const std::string& entry : found) failure << "\n  " << entry;
        return failure;
    }
    for (const std::string& entry : found) {
        if (IsFolderEntry(entry)) continue;
        const std::string path = Join(root, entry);
        const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return ::testing::AssertionFailure() << LastErrorText("opening " + path);
        }
        // One byte more than it should hold, to see a longer content.
        std::string content(entry.size() + 1, '\0');
        DWORD read = 0;
        const BOOL ok =
            ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &read, nullptr);
        CloseHandle(file);
        if (!ok) return ::testing::AssertionFailure() << LastErrorText("reading " + path);
        // For the entry "a.txt" up to 6 bytes are read: a longer file leaves 6 and a shorter one
        // fewer than 5, and both differ from the entry.
        content.resize(read);
        if (content != entry) {
            return ::testing::AssertionFailure() << path << " holds \"" << content << "\"";
        }
    }
    return ::testing::AssertionSuccess();
}

void RemoveTree(const std::string& folder) {
    // Files go first, since RemoveDirectoryA takes only empty folders. Results are not checked, so
    // what cannot be deleted stays without a report.
    for (const std::string& entry : TreeOf(folder)) {
        if (!IsFolderEntry(entry)) {
            const std::string path = Join(folder, entry);
            // DeleteFileA refuses read-only files. Hard links share their attributes, so this also
            // clears the flag for the file's other names.
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(path.c_str());
        }
    }
    Tree folders = TreeOf(folder);
    // Deepest first: a folder sorts before everything inside it.
    std::sort(folders.rbegin(), folders.rend());
    // "a\b\" comes before "a\", so each folder is empty by its turn.
    for (const std::string& entry : folders) RemoveDirectoryA(Join(folder, entry).c_str());
    RemoveDirectoryA(folder.c_str());
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ReadIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
    // Asking for attributes only and sharing everything lets this open files that are in use;
    // without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened.
    const HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const BOOL read = GetFileInformationByHandle(file, info);
    CloseHandle(file);
    return read != 0;
}

::testing::AssertionResult IsSecondNameOf(const std::string& entry, const std::string& link,
                                          const std::string& original) {
    BY_HANDLE_FILE_INFORMATION from{}, to{};
    if (!ReadIdentity(original, &from) || !ReadIdentity(link, &to)) {
        return ::testing::AssertionFailure() << LastErrorText("reading the identity of " + entry);
    }
    if (to.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        return ::testing::AssertionFailure() << entry << " is a folder in the target";
    }
    // A file index is unique only within its volume, so the serial number has to match as well. A
    // copy with equal content has another index and fails here.
    if (from.dwVolumeSerialNumber != to.dwVolumeSerialNumber ||
        from.nFileIndexHigh != to.nFileIndexHigh || from.nFileIndexLow != to.nFileIndexLow) {
        return ::testing::AssertionFailure() << entry << " is not a link to its source file";
    }
    // The source and its link make 2, so the source file must have had a single name before the
    // program ran.
    if (to.nNumberOfLinks != 2) {
        return ::testing::AssertionFailure()
               << entry << " has " << to.nNumberOfLinks << " names instead of 2";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult IsLinkedTree(
    const std::string& target, const Tree& expected,
    const std::function<std::string(const std::string& entry)>& sourceOf) {
    const Tree made = TreeOf(target);
    if (made != expected) {
        auto failure = ::testing::AssertionFailure() << "the target holds:";
        for (const std::string& entry : made) failure << "\n  " << entry;
        return failure;
    }
    for (const std::string& entry : expected) {
        if (IsFolderEntry(entry)) continue;
        const ::testing::AssertionResult linked =
            IsSecondNameOf(entry, Join(target, entry), sourceOf(entry));
        // Stops at the first file that is not linked as expected and hands on its message.
        if (!linked) return linked;
    }
    return ::testing::AssertionSuccess();
}

std::string MakeScratchFolder(const std::string& prefix) {
    char temp[MAX_PATH] = {};
    const DWORD length = GetTempPathA(sizeof temp, temp);
    // On success the length leaves out the terminating zero; if the buffer is too small, it is the
    // size needed, hence `>=`.
    if (length == 0 || length >= sizeof temp) {
        ADD_FAILURE() << LastErrorText("GetTempPathA");
        return {};
    }
    // The process id keeps test processes running side by side apart. A second call with the same
    // prefix in one process fails while the first folder exists. ADD_FAILURE does not end the
    // test, so callers must check for an empty result.
    const std::string folder = Join(temp, prefix + "-" + std::to_string(GetCurrentProcessId()));
    if (!CreateDirectoryA(folder.c_str(), nullptr)) {
        ADD_FAILURE() << LastErrorText("making " + folder);
        return {};
    }
    return folder;
}

}  // namespace tessaline::testing
