// The About box: the program's name and version, opened from the system menu.
#pragma once

#include "app/ModalDialog.h"

namespace tessaline {

// Ends with IDOK (OK, Enter) or IDCANCEL (Escape, the close box); nothing else happens.
class AboutDialog : public ModalDialog {
  public:
    explicit AboutDialog(HWND owner);
};

}  // namespace tessaline
