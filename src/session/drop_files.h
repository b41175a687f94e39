#pragma once
// Files that tell another program about the caller: DORINFO1.DEF and DOOR.SYS in the current
// directory, and the node's USERDOES activity file in the semaphore directory. A local session
// writes none of them.
#include <string>
#include <string_view>

namespace veluna {

struct Door;

// The COM port number another program is told; 0 when nobody is on the line.
std::string ComPortNumber(const Door& d);

// The 12 lines of DORINFO1.DEF; use_handle names the caller by handle instead of by name.
void WriteDorinfo(Door& d, bool use_handle);
// The 52 lines of DOOR.SYS.
void WriteDoorSys(Door& d);
// USERDOES.n: the activity line and CR LF, the two cut to 70 characters, replacing the contents.
void WriteUserDoes(Door& d, std::string_view activity_line);
// Deletes USERDOES.n, trying up to 20 times a tick apart; nothing in a local session.
void DeleteUserDoes(Door& d);

}  // namespace veluna
