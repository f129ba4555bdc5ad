// A Split plan as the person reads it (a table) and as a script reads it (JSON).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "split/SplitPlan.h"

namespace tessaline::cli {

// How paths are shown: the two folders, and a path below the source (names joined with
// backslashes) as it stands and joined to the source.
struct PlanPaths {
    std::string source;
    std::string target;
    std::function<std::string(const std::string&)> relative;
    std::function<std::string(const std::string&)> inSource;
    std::function<std::string(const std::string&)> inTarget;  // for a plan that adds
};

// The lines of the table, for the log: the opening line, one line per disk, the files too large
// for a disk, and the disk counts of both orders.
std::vector<std::string> PlanTable(const SplitPlan& plan, const PlanPaths& paths);

// One JSON object, ending in a line break: the folders, the order, the sizes, every disk with
// its files, the files too large and the disk counts of both orders.
std::string PlanJson(const SplitPlan& plan, const PlanPaths& paths);

// One line of a graft-point path list, as genisoimage -graft-points -path-list and
// xorriso -as mkisofs -graft-points -path-list read it: the path on the disc (from its root,
// names joined with slashes), "=", the file's path on the host. A backslash and an equals sign in
// either are escaped with a backslash. False for a path holding a line break, which no line of
// a list can carry.
bool GraftPointLine(const std::string& onDisc, const std::string& onHost, std::string& line);

// A JSON string with its quotes. Valid UTF-8 passes as it is (the names are the program's own
// narrow texts: UTF-8 on a POSIX host and from Windows 10 1903 on); each byte that is not part
// of it is carried as the escaped lone surrogate U+DC80 + byte (0xFF as U+DCFF), as Python's
// surrogateescape reads it back.
std::string JsonString(const std::string& text);

}  // namespace tessaline::cli
