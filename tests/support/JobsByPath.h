// The jobs by the paths of their top folders, for tests that drive a job apart from its command:
// each call opens the tops by path, as the commands hold them from their checks on.
#pragma once

#include <cstdint>
#include <string>

#include "clean/CleanTarget.h"
#include "clean/FolderPurge.h"
#include "copy/CopyTree.h"
#include "core/FolderPair.h"
#include "core/FolderWalk.h"
#include "split/SplitTree.h"
#include "split/SplitWalk.h"

namespace tessaline {

// The pair's checks with the tops let go at once.
inline bool CheckFolderPair(FileSystem& fs, Operator& op, const std::string& source,
                            const std::string& target) {
    TopFolders tops;
    return CheckFolderPair(fs, op, source, target, tops);
}

// Both tops opened, the target first, as the jobs opened them; false after the alert.
inline bool OpenTops(FileSystem& fs, Operator& op, const std::string& source,
                     const std::string& target, TopFolders& tops) {
    return OpenTopFolder(fs, op, target, tops.target) && OpenTopFolder(fs, op, source, tops.source);
}

inline bool CopyTree(FileSystem& fs, Operator& op, const std::string& source,
                     const std::string& target, LayoutStart start = LayoutStart::kFresh,
                     unsigned workers = 1) {
    TopFolders tops;
    return OpenTops(fs, op, source, target, tops) && CopyTree(fs, op, tops, start, workers);
}

inline bool PurgeFolderContents(FileSystem& fs, Operator& op, const std::string& folder,
                                unsigned workers = 1) {
    HeldFolder top;
    PurgeRules rules;
    rules.workers = workers;
    return OpenTopFolder(fs, op, folder, top) && PurgeFolderContents(fs, op, top, rules);
}

inline bool RunCleanCommand(FileSystem& fs, Operator& op, const std::string& targetText,
                            const std::string& sourceText, unsigned workers) {
    CleanOptions options;
    options.purge.workers = workers;
    return RunCleanCommand(fs, op, targetText, sourceText, options);
}

inline bool ScanSourceSize(FileSystem& fs, Operator& op, const std::string& folder,
                           std::uint64_t& total, std::uint32_t unit) {
    HeldFolder top;
    return OpenTopFolder(fs, op, folder, top) && ScanSourceSize(fs, op, top, total, unit);
}

inline bool PlaceFolderFiles(FileSystem& fs, Operator& op, SplitState& state,
                             bool& announceFirstDisk, const SplitOptions& options = {}) {
    TopFolders tops;
    return OpenTops(fs, op, state.sourceFolder, state.targetFolder, tops) &&
           PlaceFolderFiles(fs, op, state, tops, announceFirstDisk, options);
}

// The clean's checks before its question, the target held as the command holds it.
inline bool CheckCleanAgainstSource(FileSystem& fs, Operator& op, const std::string& source,
                                    const std::string& target) {
    const HeldFolder held(fs, fs.OpenFolder(target, false), target);
    return CheckCleanAgainstSource(fs, op, source, held);
}

// target empty for none.
inline bool CollectSourceFiles(FileSystem& fs, Operator& op, const std::string& source,
                               const std::string& target, SourceFiles& files,
                               unsigned workers = 1) {
    HeldFolder sourceTop;
    HeldFolder targetTop;
    return OpenTopFolder(fs, op, source, sourceTop) &&
           (target.empty() || OpenTopFolder(fs, op, target, targetTop)) &&
           CollectSourceFiles(fs, op, sourceTop, target.empty() ? nullptr : &targetTop, files,
                              workers);
}

}  // namespace tessaline
