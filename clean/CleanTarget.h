// The Clean Target command: empty a job's target folder after the operator's consent.
#pragma once

#include <cstdint>
#include <string>

#include "clean/FolderPurge.h"
#include "core/FileSystem.h"
#include "core/FolderWalk.h"
#include "core/Operator.h"

namespace tessaline {

// How a clean goes about its work beyond the purge; the dialog's clean is the default.
struct CleanOptions {
    PurgeRules purge;
    // The target must be a folder before the question is asked, where the dialog finds out once
    // the purge starts.
    bool checksFirst = false;
    // A drive's root, under any spelling, through a link or a second mount, is refused before the
    // question ("Cannot clean the root folder <path>: name a folder inside it.").
    bool refusesRoot = false;
    // A dry run's file system: the clean counts what it would delete and the files with no other
    // link among them.
    std::uint64_t* lastLinks = nullptr;
};

// Both texts in normal form, target held open where it opened. False after one alert when the
// source names an existing folder and the target lies within it or it within the target; a source
// that is empty, invalid or missing is no objection. Shows nothing otherwise.
bool CheckCleanAgainstSource(FileSystem& fs, Operator& op, const std::string& source,
                             const HeldFolder& target);

// Whether the held folder is its drive's root under another spelling, through a link or as a
// second mount of it.
bool IsDriveRoot(FileSystem& fs, const HeldFolder& folder);

// target in normal form. Refuses an invalid text, a folder link, and as options say a folder
// that does not open or the drive's root; otherwise true, with held open where the folder is
// (else openError says why not). False after one alert.
bool HoldCleanTarget(FileSystem& fs, Operator& op, const std::string& target,
                     const CleanOptions& options, HeldFolder& held, std::uint32_t& openError);

// The command under its busy cursor and after the settings were saved: normalises the target
// text as typed, refuses an invalid one, a folder link, or one nested with the group's source
// (typed as well; empty when there is none), asks, logs the opening line, purges and logs the
// outcome. The folder is held from before the question: it is purged only while its path still
// names it ("Folder <path> changed while it was asked about."). True when the clean ran to its
// completion line.
bool RunCleanCommand(FileSystem& fs, Operator& op, const std::string& targetText,
                     const std::string& sourceText, const CleanOptions& options = {});

}  // namespace tessaline
