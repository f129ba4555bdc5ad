// The one door to <windows.h>: every Win32 source includes this instead, so that the build's
// WIN32_LEAN_AND_MEAN, NOMINMAX and _WIN32_WINNT hold everywhere.
#pragma once

#include <windows.h>
