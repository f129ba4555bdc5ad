// The entry point and the program's one application object.
#include "app/Application.h"
#include "core/WindowsSupport.h"

namespace {
tessaline::Application theApplication;
}

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    theApplication.InitInstance();
    return 0;
}
