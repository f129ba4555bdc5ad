// The checks on a source and target folder pair, in the order the jobs rely on.
#include "core/FolderPair.h"

#include "core/FolderWalk.h"
#include "core/Multibyte.h"
#include "core/PathRules.h"
#include "core/SystemError.h"
#include "core/TargetPreparation.h"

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

// The folder held open or, where it is missing, the nearest folder above it that exists.
HeldFolder OpenNearestFolder(FileSystem& fs, const std::string& folder) {
    std::vector<std::string> names = SplitAtCharacter(folder, '\\');
    while (!names.empty() && names.back().empty()) names.pop_back();
    for (; !names.empty(); names.pop_back()) {
        std::string path = names.front() + '\\';
        for (std::size_t i = 1; i < names.size(); ++i) path = JoinPath(path, names[i]);
        const FileSystem::FolderHandle handle = fs.OpenFolder(path);
        if (handle != FileSystem::kInvalidFolderHandle) return HeldFolder(fs, handle, path);
    }
    return {};
}

// Whether the folder at inner (or the nearest that exists above it) lies in the open folder outer.
bool LiesWithinHeld(FileSystem& fs, const std::string& inner, const HeldFolder& outer) {
    FileIdentity identity;
    if (!outer.IsOpen() || !fs.GetFolderIdentity(outer.Handle(), identity)) return false;
    const HeldFolder nearest = OpenNearestFolder(fs, inner);
    return nearest.IsOpen() && LiesWithin(fs, nearest.Handle(), identity);
}

}  // namespace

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

bool CheckFoldersApart(FileSystem& fs, Operator& op, const std::string& source,
                       const std::string& target) {
    // Decided on the folders themselves: "..", trailing dots, short names, letter case and
    // folder links can make two different texts name one folder, or one inside the other.
    std::string resolvedSource;
    std::string resolvedTarget;
    if (!ResolveFolder(fs, op, source, resolvedSource) ||
        !ResolveFolder(fs, op, target, resolvedTarget))
        return false;
    if (IsFolderWithin(resolvedSource, resolvedTarget)) {
        op.ShowAlert("Target folder cannot reside under source.");
        return false;
    }
    if (IsFolderWithin(resolvedTarget, resolvedSource)) {
        op.ShowAlert("Source folder cannot reside under target.");
        return false;
    }
    // What no spelling shows, identities do: a folder mounted a second time is that folder.
    const HeldFolder heldSource = OpenNearestFolder(fs, source);
    if (LiesWithinHeld(fs, target, heldSource)) {
        op.ShowAlert("Target folder cannot reside under source.");
        return false;
    }
    // A missing target holds nothing.
    const HeldFolder heldTarget(fs, fs.OpenFolder(target), target);
    if (LiesWithinHeld(fs, source, heldTarget)) {
        op.ShowAlert("Source folder cannot reside under target.");
        return false;
    }
    return true;
}

bool CheckFolderVolumes(FileSystem& fs, Operator& op, const std::string& source,
                        const std::string& target) {
    return CheckVolumes(fs, op, source, target, fs.CheckHostVolume(source, target));
}

bool CheckFolderTexts(FileSystem& fs, Operator& op, const std::string& source,
                      const std::string& target) {
    if (!IsValidFolderName(op, source) || !IsValidFolderName(op, target)) return false;
    if (!FolderExists(fs, source)) {
        op.ShowAlert("Source folder does not exist.");
        return false;
    }
    return CheckFoldersApart(fs, op, source, target);
}

bool CheckExistingFolders(FileSystem& fs, Operator& op, const std::string& source,
                          const std::string& target) {
    if (!CheckFolderTexts(fs, op, source, target)) return false;
    if (FolderExists(fs, target)) return true;
    op.ShowAlert("Target folder does not exist.");
    return false;
}

bool CheckFolderPair(FileSystem& fs, Operator& op, const std::string& source,
                     const std::string& target) {
    if (!CheckFolderTexts(fs, op, source, target)) return false;
    const HostVolume volume = fs.CheckHostVolume(source, target);
    if (volume != HostVolume::kNotHostPaths) {
        // Asked before the target is prepared: a target on another mount is refused before
        // anything is made there.
        return CheckVolumes(fs, op, source, target, volume) &&
               PrepareTargetFolder(fs, op, target, false);
    }
    return PrepareTargetFolder(fs, op, target, false) &&
           CheckVolumes(fs, op, source, target, volume);
}

}  // namespace tessaline
