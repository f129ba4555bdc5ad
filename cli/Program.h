// The console program from its arguments to its exit status.
#pragma once

#include <string>
#include <vector>

namespace tessaline::cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;        // refused, declined or failed: the alert was shown
inline constexpr int kExitBadArguments = 2;  // the reason was shown on standard error
// verify, as diff and cmp have it: 1 when the layout differs, 2 when it could not be read.
inline constexpr int kExitUnread = 2;

// The arguments after the program's name.
int RunProgram(const std::vector<std::string>& arguments);

}  // namespace tessaline::cli
