// The folders a walk stands in, and the test that keeps it from looping through a folder link.
#include "core/WalkTrail.h"

#include "core/SystemError.h"

namespace tessaline {

void WalkTrail::Enter(const std::string& folder) { stops_.push_back({folder, false, {}}); }

void WalkTrail::Leave() {
    if (!stops_.empty()) stops_.pop_back();
}

bool WalkTrail::IdentityOf(Operator& op, const std::string& folder, FileIdentity& identity) {
    if (fs_.GetFileIdentity(folder, identity)) return true;
    ReportLastError(op, fs_, "Unable to enumerate folder " + op.ShownPath(folder));
    return false;
}

bool WalkTrail::MayEnter(Operator& op, const std::string& path, const FileEntry& entry) {
    // Only a link can lead back up: a plain folder is always a new one below.
    if ((entry.dwFileAttributes & kFileAttributeReparsePoint) == 0) return true;
    FileIdentity leadsTo;
    if (!IdentityOf(op, path, leadsTo)) return false;
    for (Stop& stop : stops_) {
        if (!stop.known) {
            if (!IdentityOf(op, stop.folder, stop.identity)) return false;
            stop.known = true;
        }
        if (stop.identity == leadsTo) {
            op.ShowAlert("Folder link " + op.ShownPath(path) +
                         " leads back to a folder already being walked.");
            return false;
        }
    }
    return true;
}

}  // namespace tessaline
