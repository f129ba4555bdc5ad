// A file's second name: every file a job places is a hard link to its source.
#pragma once

#include <map>
#include <string>

#include "core/FileSystem.h"
#include "core/FolderWalk.h"
#include "core/Operator.h"

namespace tessaline {

// True when newLink now names the existing file. On false fs.GetLastError() tells why, except
// after the alert that the platform offers no hard-link call at all.
bool LinkFile(FileSystem& fs, Operator& op, const std::string& newLink,
              const std::string& existing);

// LinkFile for names in folders the job holds open.
bool LinkFileIn(FileSystem& fs, Operator& op, FileSystem::FolderHandle folder,
                const std::string& name, FileSystem::FolderHandle existingFolder,
                const std::string& existingName);

// Whether a run lays out its target afresh, or finishes a layout that a stopped run left: the
// entries already there that are the run's own (its links, its folders) are kept, and whatever
// else stands in their places is refused as a fresh run refuses it.
enum class LayoutStart { kFresh, kContinue };

// The entries of a target folder that are no folders, by name, as a stopped run left them.
using LeftFiles = std::map<std::string, FileEntry>;

// Lists folder for LeftFiles; false after ListHeldFolder's alert (shownAs names the folder).
bool ListLeftFiles(FileSystem& fs, Operator& op, const HeldFolder& folder, LeftFiles& files,
                   const std::string& shownAs = {});

// Whether name in folder, listed in files, is already a hard link of existingName in
// existingFolder: there, no link of another kind, and the same file. False too when an identity
// cannot be read: the link then tried fails with its own alert.
bool IsLinkOf(FileSystem& fs, const LeftFiles& files, FileSystem::FolderHandle folder,
              const std::string& name, FileSystem::FolderHandle existingFolder,
              const std::string& existingName);

}  // namespace tessaline
