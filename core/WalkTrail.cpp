// The folders a walk stands in, and the test that keeps it from looping through a folder link.
#include "core/WalkTrail.h"

#include "core/SystemError.h"

namespace tessaline {

void WalkTrail::Enter(const HeldFolder& folder) { stops_.push_back({&folder, false, {}}); }

void WalkTrail::Leave() {
    if (!stops_.empty()) stops_.pop_back();
}

bool WalkTrail::MayEnter(Operator& op, const HeldFolder& opened, const FileIdentity& leadsTo) {
    for (Stop& stop : stops_) {
        if (!stop.known) {
            if (!fs_.GetFolderIdentity(stop.folder->Handle(), stop.identity)) {
                ReportLastError(op, fs_,
                                "Unable to enumerate folder " + op.ShownPath(stop.folder->Path()));
                return false;
            }
            stop.known = true;
        }
        if (stop.identity == leadsTo) {
            op.ShowAlert("Folder link " + op.ShownPath(opened.Path()) +
                         " leads back to a folder already being walked.");
            return false;
        }
    }
    return true;
}

}  // namespace tessaline
