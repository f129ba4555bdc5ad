// The running program's application title, the caption of every message box.
#pragma once

#include <string>

namespace tessaline {

// The executable's file name without its extension ("Tessaline" for Tessaline.exe).
std::string ProgramTitle();

}  // namespace tessaline
