// The folders a walk stands in, so that it never follows a folder link back into one of them.
#pragma once

#include <vector>

#include "core/FileSystem.h"
#include "core/FolderWalk.h"
#include "core/Operator.h"

namespace tessaline {

// The open folders from a walk's top down to the level it is at (a job may add others it works
// in, such as the target it fills). Identities are read only when a folder link turns up, so a
// tree without links costs nothing more.
class WalkTrail {
  public:
    explicit WalkTrail(FileSystem& fs) : fs_(fs) {}

    // Adds a folder, which must stay open until it is taken off again; Step does both.
    void Enter(const HeldFolder& folder);
    void Leave();

    // True when the walk may go on into opened, a folder it reached through a folder link, whose
    // identity is leadsTo: it is none of the trail's folders. A link back onto the trail is one
    // alert, "Folder link <path> leads back to a folder already being walked."; an identity that
    // cannot be read is "Unable to enumerate folder <that folder>" with the system's words.
    // False after either.
    bool MayEnter(Operator& op, const HeldFolder& opened, const FileIdentity& leadsTo);

    // One folder on the trail for the life of the scope.
    class Step {
      public:
        Step(WalkTrail& trail, const HeldFolder& folder) : trail_(trail) { trail_.Enter(folder); }
        ~Step() { trail_.Leave(); }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

      private:
        WalkTrail& trail_;
    };

  private:
    struct Stop {
        const HeldFolder* folder;
        bool known = false;
        FileIdentity identity;
    };

    FileSystem& fs_;
    std::vector<Stop> stops_;
};

}  // namespace tessaline
