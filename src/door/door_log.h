#pragma once
// The door's own log: three-line entries appended to LOGFILE.
#include <string_view>

namespace veluna {

struct Door;

// Appends an entry (date, time, name and handle; the text; an empty line). Nothing in local mode
// or without LOGFILE; a file that cannot be opened or created loses the entry silently.
void WriteDoorLog(Door& d, std::string_view text);

}  // namespace veluna
