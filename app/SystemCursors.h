// The system's cursors behind the busy cursor's seam.
#pragma once

#include "app/BusyCursor.h"

namespace tessaline {

class SystemCursors : public CursorDisplay {
  public:
    Cursor SetCursor(Cursor cursor) override;
    Cursor WaitCursor() override;
};

}  // namespace tessaline
