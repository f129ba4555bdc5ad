// The checks every job runs on its source and target folders before it starts.
#pragma once

#include <string>

#include "core/FileSystem.h"
#include "core/Operator.h"

namespace tessaline {

// The folder as the system finds it (FileSystem::ResolvePath), only for comparing with another
// such form; false after one alert, "Unable to resolve folder <folder>" with the system's words.
bool ResolveFolder(FileSystem& fs, Operator& op, const std::string& folder, std::string& resolved);

// True when inner lies in outer or is outer itself (whole components, ignoring case).
bool IsFolderWithin(const std::string& outer, const std::string& inner);

// True when neither folder lies in the other or is the other, decided on the folders as the
// system resolves them (FileSystem::ResolvePath); nothing is made. Otherwise one alert,
// "Target folder cannot reside under source." or "Source folder cannot reside under target."
// (or "Unable to resolve folder <folder>" with the system's words), and false.
bool CheckFoldersApart(FileSystem& fs, Operator& op, const std::string& source,
                       const std::string& target);

// Both texts in normal form. The pair's first checks, which make nothing: both texts valid, the
// source an existing folder, neither folder within the other (CheckFoldersApart). False after
// one alert.
bool CheckFolderTexts(FileSystem& fs, Operator& op, const std::string& source,
                      const std::string& target);

// CheckFolderTexts, then the target must be an existing folder too ("Target folder does not
// exist."), for a job that reads a layout made before. Nothing is made.
bool CheckExistingFolders(FileSystem& fs, Operator& op, const std::string& source,
                          const std::string& target);

// Both texts in normal form, the target possibly missing. True when the two folders can hold
// links of each other's files: one drive and an NTFS source volume or, where the file system
// speaks host paths, one device (a missing target's nearest folder) and a file system that keeps
// hard links. Nothing is made. Otherwise false after one alert.
bool CheckFolderVolumes(FileSystem& fs, Operator& op, const std::string& source,
                        const std::string& target);

// Both texts in normal form. True when the pair is accepted; the target is made on the way if
// the operator agrees. Whether one folder lies in the other is decided on the folders as the
// system resolves them (FileSystem::ResolvePath), so a pair refused for that makes nothing. On a
// layer of host paths (FileSystem::CheckHostVolume) the host's volume rules take the place of the
// drive letter and NTFS checks and come before the target is made or asked about.
// False after exactly one alert, or none when the operator said No.
bool CheckFolderPair(FileSystem& fs, Operator& op, const std::string& source,
                     const std::string& target);

}  // namespace tessaline
