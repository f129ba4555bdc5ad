// The busy cursor's registration, nesting and lifting.
#include "app/BusyCursor.h"

namespace tessaline {

BusyCursor::BusyCursor(CursorDisplay& display, BusyCursor** slot) : display(display) {
    if (slot != nullptr && *slot == nullptr) {
        registeredSlot = slot;
        *slot = this;
    }
    previousCursor = display.SetCursor(display.WaitCursor());
}

BusyCursor::~BusyCursor() {
    // The slot goes first: a box raised while the cursor changes must not find a dying object.
    if (registeredSlot != nullptr) {
        *registeredSlot = nullptr;
    }
    if (previousCursor != nullptr) {
        display.SetCursor(previousCursor);
        previousCursor = nullptr;
    }
}

CursorDisplay::Cursor LiftBusyCursor(BusyCursor* active) {
    CursorDisplay::Cursor kept = nullptr;
    if (active != nullptr && active->previousCursor != nullptr) {
        kept = active->previousCursor;
        active->display.SetCursor(kept);
        active->previousCursor = nullptr;
    }
    return kept;
}

void ResumeBusyCursor(BusyCursor* active, CursorDisplay::Cursor kept) {
    if (active != nullptr && active->previousCursor == nullptr) {
        active->display.SetCursor(active->display.WaitCursor());
        active->previousCursor = kept;
    }
}

}  // namespace tessaline
