// The wait cursor of a running command, and how a modal box lifts it while it is open.
#pragma once

namespace tessaline {

// The platform's cursor as far as the busy cursor needs it.
class CursorDisplay {
  public:
    using Cursor = void*;  // none is nullptr

    virtual ~CursorDisplay() = default;
    // Makes the cursor current; returns the one it replaced, or none.
    virtual Cursor SetCursor(Cursor cursor) = 0;
    // The system's wait cursor.
    virtual Cursor WaitCursor() = 0;
};

// Shows the wait cursor for as long as it lives and then puts the previous cursor back, on every
// way out of the scope. Given the dialog's activeBusyCursor slot, it registers there when the slot
// is empty, so that only the outermost of nested busy cursors registers.
class BusyCursor {
  public:
    explicit BusyCursor(CursorDisplay& display, BusyCursor** slot = nullptr);
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

  private:
    friend CursorDisplay::Cursor LiftBusyCursor(BusyCursor* active);
    friend void ResumeBusyCursor(BusyCursor* active, CursorDisplay::Cursor kept);

    CursorDisplay& display;
    CursorDisplay::Cursor previousCursor = nullptr;  // none while lifted or after restoring
    BusyCursor** registeredSlot = nullptr;
};

// Before a modal box: shows the cursor from before the command and takes it from the registered
// busy cursor. Returns it, or none when no busy cursor is registered or it is already lifted.
CursorDisplay::Cursor LiftBusyCursor(BusyCursor* active);
// After the box: shows the wait cursor again and hands the kept cursor back, unless nothing was
// lifted.
void ResumeBusyCursor(BusyCursor* active, CursorDisplay::Cursor kept);

}  // namespace tessaline
