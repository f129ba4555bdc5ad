// The application object: its start-up step runs the whole program.
#pragma once

namespace tessaline {

class Application {
  public:
    // Initialises the common controls and COM, runs the main dialog and cleans up. Returns false:
    // no message loop follows, the process ends.
    bool InitInstance();
};

}  // namespace tessaline
