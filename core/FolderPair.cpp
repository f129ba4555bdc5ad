// The checks on a source and target folder pair, in the order the jobs rely on.
#include "core/FolderPair.h"

#include "core/FolderWalk.h"
#include "core/Multibyte.h"
#include "core/PathRules.h"
#include "core/SystemError.h"

#include <cstddef>
#include <utility>

namespace tessaline {

namespace {

std::string WithBackslash(const std::string& folder) {
    return EndsWithCharacter(folder, '\\') ? folder : folder + '\\';
}

bool IsSameDrive(const std::string& source, const std::string& target) {
    return source.size() >= 2 && target.size() >= 2 && source[1] == ':' &&
           EqualIgnoringCase(source.substr(0, 2), target.substr(0, 2));
}

// The host's own volume rules, in the order of the drive-letter ones they stand for.
bool AcceptHostVolume(FileSystem& fs, Operator& op, HostVolume volume) {
    switch (volume) {
        case HostVolume::kNotHostPaths:
        case HostVolume::kSame:
            return true;
        case HostVolume::kOtherDevice:
            op.ShowAlert("Source and target folders should be on the same volume.");
            return false;
        case HostVolume::kNoHardLinks:
            op.ShowAlert("Folders should be located on a file system that has hard links.");
            return false;
        case HostVolume::kUnreadable:
            break;
    }
    ReportLastError(op, fs, "Cannot check file system type for the specified folder.");
    return false;
}

bool CheckVolumes(FileSystem& fs, Operator& op, const std::string& source,
                  const std::string& target, HostVolume volume) {
    if (volume != HostVolume::kNotHostPaths) return AcceptHostVolume(fs, op, volume);
    if (!IsSameDrive(source, target)) {
        op.ShowAlert("Source and target folders should be on the same volume.");
        return false;
    }
    std::string fileSystem;
    if (!fs.GetFileSystemName(source.substr(0, 3), fileSystem)) {
        ReportLastError(op, fs, "Cannot check file system type for the specified folder.");
        return false;
    }
    if (!EqualIgnoringCase(fileSystem, "NTFS")) {
        op.ShowAlert("Folders should be located on NTFS volume.");
        return false;
    }
    return true;
}

// The names of a folder text after its drive root, in order.
std::vector<std::string> NamesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (std::string& name : SplitAtCharacter(folder, '\\'))
        if (!name.empty()) names.push_back(std::move(name));
    return names;
}

// The text of the first count names of a folder text, as JoinPath joins them.
std::string PrefixOf(const std::vector<std::string>& names, std::size_t count) {
    std::string path = names.front() + '\\';
    for (std::size_t i = 1; i < count; ++i) path = JoinPath(path, names[i]);
    return path;
}

// Whether a folder path failed to open for want of a folder there (missing, or a file), not for a
// failed call.
bool IsNoFolderThere(std::uint32_t code) {
    return code == kErrorFileNotFound || code == kErrorPathNotFound || code == kErrorDirectory ||
           code == kErrorInvalidName;
}

bool HoldSource(FileSystem& fs, Operator& op, const std::string& source, HeldFolder& held) {
    const FileSystem::FolderHandle handle = fs.OpenFolder(source, false);
    if (handle != FileSystem::kInvalidFolderHandle) {
        held = HeldFolder(fs, handle, source);
        return true;
    }
    const std::uint32_t code = fs.GetLastError();
    if (code == kErrorCantResolveFilename) {
        RefuseFolderLink(op, source);
    } else if (IsNoFolderThere(code)) {
        AlertDetail detail;
        detail.path = source;
        op.ShowDetailedAlert("Source folder does not exist.", detail);
    } else {
        ReportSystemError(op, fs, "Unable to enumerate folder " + op.ShownPath(source), code);
    }
    return false;
}

// Whether the held folder (or the nearest that exists above it) lies in the held folder outer.
bool LiesWithinHeld(FileSystem& fs, const HeldFolder& inner, const HeldFolder& outer) {
    FileIdentity identity;
    return inner.IsOpen() && outer.IsOpen() && fs.GetFolderIdentity(outer.Handle(), identity) &&
           LiesWithin(fs, inner.Handle(), identity);
}

// Makes the missing names of tops in its nearest folder, one below the other, each opened
// without following a link; tops then holds the target. False after "Unable to create folder
// <the first that could not be made>."
bool MakeMissingTarget(FileSystem& fs, Operator& op, TopFolders& tops) {
    for (std::size_t i = 0; i < tops.missing.size(); ++i) {
        const std::string& name = tops.missing[i];
        // With no folder of the way there, the first name is the drive itself.
        const std::string path = tops.target.IsOpen() ? tops.target.PathOf(name)
                                 : i == 0             ? name
                                                      : PrefixOf(tops.missing, i + 1);
        FileSystem::FolderHandle made = FileSystem::kInvalidFolderHandle;
        std::uint32_t code = kErrorPathNotFound;
        if (tops.target.IsOpen()) {
            if (fs.MakeSubfolder(tops.target.Handle(), name, FileSystem::kInvalidFolderHandle))
                code = 0;
            else
                code = fs.GetLastError();
            // Made meanwhile by another program, it is taken as made here, if it is a folder.
            if (code == 0 || code == kErrorAlreadyExists) {
                made = fs.OpenSubfolder(tops.target.Handle(), name, false);
                if (made == FileSystem::kInvalidFolderHandle && code == 0) code = fs.GetLastError();
            }
        }
        if (made == FileSystem::kInvalidFolderHandle) {
            AlertDetail detail;
            detail.reason = SystemErrorText(fs, code);
            op.ShowDetailedAlert("Unable to create folder " + op.ShownPath(path) + ".", detail);
            return false;
        }
        tops.target = HeldFolder(fs, made, path);
    }
    tops.missing.clear();
    tops.targetError = 0;
    return true;
}

}  // namespace

bool HoldTargetFolder(FileSystem& fs, Operator& op, const std::string& target, TopFolders& tops) {
    tops.missing.clear();
    tops.targetError = 0;
    const FileSystem::FolderHandle handle = fs.OpenFolder(target, false);
    if (handle != FileSystem::kInvalidFolderHandle) {
        tops.target = HeldFolder(fs, handle, target);
        return true;
    }
    tops.targetError = fs.GetLastError();
    if (tops.targetError == kErrorCantResolveFilename) {
        RefuseFolderLink(op, target);
        return false;
    }
    const std::vector<std::string> names = NamesOf(target);
    // Above the target every link is a part of the way the operator named.
    for (std::size_t count = names.size(); count-- > 1;) {
        const std::string path = PrefixOf(names, count);
        const FileSystem::FolderHandle above = fs.OpenFolder(path, true);
        if (above == FileSystem::kInvalidFolderHandle) continue;
        tops.target = HeldFolder(fs, above, path);
        tops.missing.assign(names.begin() + static_cast<std::ptrdiff_t>(count), names.end());
        return true;
    }
    tops.target = HeldFolder();
    tops.missing = names;
    return true;
}

// Neither top within the other: first as the system resolves the two texts, then by the
// identities of the folders held, which no spelling (a second mount of a folder, a link on the
// way) can hide.
bool CheckHeldApart(FileSystem& fs, Operator& op, const std::string& source,
                    const std::string& target, const HeldFolder& heldSource,
                    const HeldFolder& heldTarget, bool targetExists) {
    std::string resolvedSource;
    std::string resolvedTarget;
    if (!ResolveFolder(fs, op, source, resolvedSource) ||
        !ResolveFolder(fs, op, target, resolvedTarget))
        return false;
    if (IsFolderWithin(resolvedSource, resolvedTarget) ||
        LiesWithinHeld(fs, heldTarget, heldSource)) {
        op.ShowAlert("Target folder cannot reside under source.");
        return false;
    }
    // A missing target holds nothing.
    if (IsFolderWithin(resolvedTarget, resolvedSource) ||
        (targetExists && LiesWithinHeld(fs, heldSource, heldTarget))) {
        op.ShowAlert("Source folder cannot reside under target.");
        return false;
    }
    return true;
}

bool ResolveFolder(FileSystem& fs, Operator& op, const std::string& folder, std::string& resolved) {
    if (fs.ResolvePath(folder, resolved)) return true;
    ReportLastError(op, fs, "Unable to resolve folder " + op.ShownPath(folder));
    return false;
}

bool IsFolderWithin(const std::string& outer, const std::string& inner) {
    std::string a = WithBackslash(outer);
    std::string b = WithBackslash(inner);
    if (b.size() < a.size()) return false;
    return StartsWithIgnoringCase(b, a);
}

bool StillNamedBy(FileSystem& fs, Operator& op, const HeldFolder& folder, bool followLink) {
    FileIdentity held;
    FileIdentity named;
    const HeldFolder again(fs, fs.OpenFolder(folder.Path(), followLink), folder.Path());
    if (!again.IsOpen()) {
        const std::uint32_t code = fs.GetLastError();
        // Gone, or something else in its place: not what the operator was asked about.
        if (!IsNoFolderThere(code) && code != kErrorCantResolveFilename) {
            ReportSystemError(op, fs, "Unable to enumerate folder " + op.ShownPath(folder.Path()),
                              code);
            return false;
        }
    } else if (!fs.GetFolderIdentity(folder.Handle(), held) ||
               !fs.GetFolderIdentity(again.Handle(), named)) {
        ReportLastError(op, fs, "Unable to enumerate folder " + op.ShownPath(folder.Path()));
        return false;
    } else if (held == named) {
        return true;
    }
    op.ShowAlert("Folder " + op.ShownPath(folder.Path()) + " changed while it was asked about.");
    return false;
}

bool CheckFolderVolumes(FileSystem& fs, Operator& op, const std::string& source,
                        const std::string& target, const TopFolders& tops) {
    const HostVolume volume = tops.target.IsOpen()
                                  ? fs.CheckHostVolume(tops.source.Handle(), tops.target.Handle())
                                  : HostVolume::kNotHostPaths;
    return CheckVolumes(fs, op, source, target, volume);
}

bool CheckFolderTexts(FileSystem& fs, Operator& op, const std::string& source,
                      const std::string& target, TopFolders& tops) {
    if (!IsValidFolderName(op, source) || !IsValidFolderName(op, target)) return false;
    return HoldSource(fs, op, source, tops.source) && HoldTargetFolder(fs, op, target, tops) &&
           CheckHeldApart(fs, op, source, target, tops.source, tops.target, tops.TargetExists());
}

bool CheckExistingFolders(FileSystem& fs, Operator& op, const std::string& source,
                          const std::string& target, TopFolders& tops) {
    if (!CheckFolderTexts(fs, op, source, target, tops)) return false;
    if (tops.TargetExists()) return true;
    if (tops.targetError == kErrorDirectory)
        op.ShowAlert("File " + op.ShownPath(target) + " exists and is not a folder.");
    else
        op.ShowAlert("Target folder does not exist.");
    return false;
}

bool PrepareTargetFolder(FileSystem& fs, Operator& op, const std::string& target,
                         TopFolders& tops) {
    if (tops.TargetExists()) return true;
    if (tops.targetError == kErrorDirectory) {
        op.ShowAlert("File " + op.ShownPath(target) + " exists and is not a folder.");
        return false;
    }
    if (op.AskUser(
            "Folder " + op.ShownPath(target) + " does not exist.\r\nDo you want to create it?",
            kAskCreateFolderFlags) != kIdYes)
        return false;
    // What the operator agreed to is what the paths named when asked.
    if ((tops.source.IsOpen() && !StillNamedBy(fs, op, tops.source, false)) ||
        (tops.target.IsOpen() && !StillNamedBy(fs, op, tops.target, true)) ||
        !MakeMissingTarget(fs, op, tops))
        return false;
    // Made where the check found it apart from the source: still so.
    if (!LiesWithinHeld(fs, tops.target, tops.source)) return true;
    op.ShowAlert("Target folder cannot reside under source.");
    return false;
}

bool CheckFolderPair(FileSystem& fs, Operator& op, const std::string& source,
                     const std::string& target, TopFolders& tops) {
    if (!CheckFolderTexts(fs, op, source, target, tops)) return false;
    const HostVolume volume = tops.target.IsOpen()
                                  ? fs.CheckHostVolume(tops.source.Handle(), tops.target.Handle())
                                  : HostVolume::kNotHostPaths;
    // Asked before the target is prepared: a target on another mount is refused before anything
    // is made there.
    if (volume != HostVolume::kNotHostPaths && !CheckVolumes(fs, op, source, target, volume))
        return false;
    if (!PrepareTargetFolder(fs, op, target, tops)) return false;
    return volume != HostVolume::kNotHostPaths || CheckVolumes(fs, op, source, target, volume);
}

}  // namespace tessaline
