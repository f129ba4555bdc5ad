// Folder trees on the test's side of the end-to-end tests: made, read back and removed with the
// platform's own calls, apart from the program under test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/WindowsSupport.h"

namespace tessaline::testing {

// The folder, a backslash unless it is empty or ends in one, and the name.
std::string Join(const std::string& folder, const std::string& name);
std::string Upper(std::string text);
// Every `from` in `text` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to);
// "<what> failed, error <the last error>".
std::string LastErrorText(const std::string& what);

// Entries relative to a root; a name ending in a backslash is a folder, any other a file that
// holds its own name. Parents come before their children.
using Tree = std::vector<std::string>;

bool IsFolderEntry(const std::string& entry);
::testing::AssertionResult MakeTree(const std::string& root, const Tree& tree);
// Every entry below root, folders with a backslash after them, sorted.
Tree TreeOf(const std::string& root);
Tree Sorted(Tree tree);
// Root holds exactly the tree, and each of its files still holds its own name, as MakeTree wrote
// it.
::testing::AssertionResult HoldsTree(const std::string& root, const Tree& tree);
// Removes root and everything in it, read-only files included.
void RemoveTree(const std::string& root);
bool Exists(const std::string& path);
// The file at `link` is a second name of the file at `original`, which has no third; `entry`
// names them in a failure.
::testing::AssertionResult IsSecondNameOf(const std::string& entry, const std::string& link,
                                          const std::string& original);
// The target holds exactly `expected`, given sorted, and each file in it is the second name of
// the source file that `sourceOf` names for its entry.
::testing::AssertionResult IsLinkedTree(
    const std::string& target, const Tree& expected,
    const std::function<std::string(const std::string& entry)>& sourceOf);
// The volume, file index and count of names of what the path opens, a folder too; false (with
// the last error) when it cannot be opened.
bool ReadIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION* info);
// A fresh folder "<prefix>-<process id>" in the temporary folder; empty after a test failure.
std::string MakeScratchFolder(const std::string& prefix);

}  // namespace tessaline::testing
