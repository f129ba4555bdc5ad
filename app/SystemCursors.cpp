// SetCursor and the system wait cursor.
#include "app/SystemCursors.h"

#include "core/WindowsSupport.h"

namespace tessaline {

CursorDisplay::Cursor SystemCursors::SetCursor(Cursor cursor) {
    return ::SetCursor(static_cast<HCURSOR>(cursor));
}

CursorDisplay::Cursor SystemCursors::WaitCursor() { return LoadCursorA(nullptr, IDC_WAIT); }

}  // namespace tessaline
