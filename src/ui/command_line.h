// The program's one optional argument: a folder to list, or a report to show.
#pragma once

#include <string>

// True when the argument's extension (from its last "." after the last "\" and ":") is ".rap",
// in any case.
bool NamesReport(const std::string& argument);
