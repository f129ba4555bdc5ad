// The checks every job runs on its source and target folders before it starts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/FolderWalk.h"
#include "core/Operator.h"

namespace tessaline {

// The folder as the system finds it (FileSystem::ResolvePath), only for comparing with another
// such form; false after one alert, "Unable to resolve folder <folder>" with the system's words.
bool ResolveFolder(FileSystem& fs, Operator& op, const std::string& folder, std::string& resolved);

// True when inner lies in outer or is outer itself (whole components, ignoring case).
bool IsFolderWithin(const std::string& outer, const std::string& inner);

// The folders a job works in, held from their check to the job's end: what the checks looked at
// is what the job works in, whatever another program renames or links in their place meanwhile.
struct TopFolders {
    HeldFolder source;
    // The target once it exists; before that, the nearest folder above it that does (closed when
    // none does), and the names still to be made in it.
    HeldFolder target;
    std::vector<std::string> missing;
    // Why the target itself did not open, when it did not: kErrorDirectory for a file there.
    std::uint32_t targetError = 0;
    bool TargetExists() const { return missing.empty() && target.IsOpen(); }
};

// Run on the folders a job worked in once it has laid out everything, before its last line:
// false after the alert of what it found.
using ClosingCheck = std::function<bool(const TopFolders& tops)>;

// Both texts in normal form, held as heldSource and heldTarget (or, while the target is missing,
// its nearest folder, or none). True when neither lies in the other or is the other, decided on
// the texts as the system resolves them (FileSystem::ResolvePath) and on the identities of the
// folders held. Otherwise one alert, "Target folder cannot reside under source." or "Source
// folder cannot reside under target." (or "Unable to resolve folder <folder>" with the system's
// words), and false.
bool CheckHeldApart(FileSystem& fs, Operator& op, const std::string& source,
                    const std::string& target, const HeldFolder& heldSource,
                    const HeldFolder& heldTarget, bool targetExists);

// Holds target in tops without following a link at its last name, or where it does not open,
// the nearest folder above it that does, with the names below that one (none open when no
// folder of the way is there). False after RefuseFolderLink's alert only.
bool HoldTargetFolder(FileSystem& fs, Operator& op, const std::string& target, TopFolders& tops);

// target held in tops (HoldTargetFolder). True when it exists, or was missing and has been made
// after the operator said Yes, one name after the other in the nearest folder held, each opened
// without following a link; tops then holds it. Only while every folder held is still the one
// its path names ("Folder <path> changed while it was asked about."). A file in its place:
// "File <path> exists and is not a folder." A name that cannot be made: "Unable to create folder
// <the first not made>." Folders made before a failure stay. False after one alert, or none
// when the operator said No.
bool PrepareTargetFolder(FileSystem& fs, Operator& op, const std::string& target, TopFolders& tops);

// Both texts in normal form. The pair's first checks, which make nothing: both texts valid, the
// source an existing folder and no link ("Source folder does not exist.", RefuseFolderLink),
// neither folder within the other, decided on the folders as the system resolves them and by
// identity ("Target folder cannot reside under source.", "Source folder cannot reside under
// target."). tops holds the source and the target, or its nearest existing folder. False after
// one alert.
bool CheckFolderTexts(FileSystem& fs, Operator& op, const std::string& source,
                      const std::string& target, TopFolders& tops);

// CheckFolderTexts, then the target must be an existing folder too ("Target folder does not
// exist.", or for a file "File <path> exists and is not a folder."), for a job that reads a
// layout made before. Nothing is made.
bool CheckExistingFolders(FileSystem& fs, Operator& op, const std::string& source,
                          const std::string& target, TopFolders& tops);

// Both texts in normal form, held in tops, the target possibly missing. True when the two folders
// can hold links of each other's files: one drive and an NTFS source volume or, where the file
// system speaks host paths, one device (a missing target's nearest folder) and a file system that
// keeps hard links. Nothing is made. Otherwise false after one alert.
bool CheckFolderVolumes(FileSystem& fs, Operator& op, const std::string& source,
                        const std::string& target, const TopFolders& tops);

// Both texts in normal form. True when the pair is accepted, with tops holding both folders; a
// missing target is made on the way if the operator agrees, in its nearest folder held since
// the check, and only while every top is still the folder its path named before the question
// ("Folder <path> changed while it was asked about."). On a layer of host paths
// (FileSystem::CheckHostVolume) the host's volume rules take the place of the drive letter and
// NTFS checks and come before the target is made or asked about.
// False after exactly one alert, or none when the operator said No.
bool CheckFolderPair(FileSystem& fs, Operator& op, const std::string& source,
                     const std::string& target, TopFolders& tops);

// Whether the held folder is still the one its path names (as it was opened: a link at the last
// name not followed, unless followLink). False after "Folder <path> changed while it was asked
// about.", or "Unable to enumerate folder <path>" with the system's words where it could not be
// told.
bool StillNamedBy(FileSystem& fs, Operator& op, const HeldFolder& folder, bool followLink);

}  // namespace tessaline
