#pragma once
// The BBS's system log, shared by all nodes: one appended line per event, in the BBS's format.
#include <string_view>

#include "door_context.h"

namespace veluna {

// Appends one line (message cut to 80 characters; empty: an empty line). Nothing before the
// main program's start is complete, nothing in local mode.
void WriteSystemLog(Door& d, std::string_view message);

}  // namespace veluna
