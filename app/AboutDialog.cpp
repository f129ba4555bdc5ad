// The About box: template 100 with the framework's default handling.
#include "app/AboutDialog.h"

#include "resources/resource.h"

namespace tessaline {

AboutDialog::AboutDialog(HWND owner) : ModalDialog(IDD_ABOUTBOX, owner) {}

}  // namespace tessaline
