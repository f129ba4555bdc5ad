// Which code page a run of the suite is for. A run that names a legacy code page in
// TESSALINE_EXPECT_CODE_PAGE ("1252", "932") expects it; every other run has the program's
// manifest and so UTF-8.
#pragma once

#include <cstdlib>
#include <string>

#include "core/Multibyte.h"

namespace tessaline::testing {

// The legacy code page this run names, or null for the program's UTF-8.
inline const char* LegacyCodePageOfThisRun() { return std::getenv("TESSALINE_EXPECT_CODE_PAGE"); }

// Whether this run is the one for that legacy code page.
inline bool IsRunForCodePage(const char* codePage) {
    const char* named = LegacyCodePageOfThisRun();
    return named != nullptr && std::string(named) == codePage;
}

// What the text rules step as one character tells which code page is in effect.
inline bool CodePageIsUtf8() { return CharacterLength("\xC3\xA9", 0) == 2; }
inline bool CodePageIsShiftJis() { return CharacterLength("\x83\x5C", 0) == 2; }

}  // namespace tessaline::testing
