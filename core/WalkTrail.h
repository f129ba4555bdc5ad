// The folders a walk stands in, so that it never follows a folder link back into one of them.
#pragma once

#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/Operator.h"

namespace tessaline {

// The folders from a walk's top down to the level it is at (a job may add others it works in,
// such as the target it fills). Identities are read only when a folder link turns up, so a
// tree without links costs nothing more.
class WalkTrail {
  public:
    explicit WalkTrail(FileSystem& fs) : fs_(fs) {}

    // Adds a folder, and takes the last one added off again; Step does both.
    void Enter(const std::string& folder);
    void Leave();

    // True when the walk may descend into entry, a folder of the level it is at, by path: it is
    // no folder link, or a link that leads to none of the trail's folders. A link back onto the
    // trail is one alert, "Folder link <path> leads back to a folder already being walked.";
    // an identity that cannot be read is "Unable to enumerate folder <that folder>" with the
    // system's words. False after either.
    bool MayEnter(Operator& op, const std::string& path, const FileEntry& entry);

    // One folder on the trail for the life of the scope.
    class Step {
      public:
        Step(WalkTrail& trail, const std::string& folder) : trail_(trail) { trail_.Enter(folder); }
        ~Step() { trail_.Leave(); }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

      private:
        WalkTrail& trail_;
    };

  private:
    struct Stop {
        std::string folder;
        bool known = false;
        FileIdentity identity;
    };

    bool IdentityOf(Operator& op, const std::string& folder, FileIdentity& identity);

    FileSystem& fs_;
    std::vector<Stop> stops_;
};

}  // namespace tessaline
