#pragma once
// Handing the caller's line to another program and taking it back: files out (EXITINFO.BBS,
// drop files), the program, files in (EXITINFO.BBS, USERON.BBS, USERDOES); and the sysop's own
// programs, which run on the sysop's terminal and never get the caller's line.
#include <cstdint>
#include <string>
#include <string_view>

namespace veluna {

struct Door;

// Replaces *B (connect speed), *N (node), *P (COM port number, 0 when local) and removes *M,
// each at its first occurrence.
void ExpandMacros(Door& d, std::string& parameters);

// Runs a program of the caller's (on the caller's line) with the drop files written and the
// session re-read afterwards; "*C" at the start of the program runs the command processor; "*A"
// in the parameters names the caller by handle in DORINFO1.DEF. Gives the runner's result.
uint16_t RunExternal(Door& d, std::string_view program, std::string_view parameters);

// Runs a program and nothing else: the sysop's own tools, on the sysop's terminal. Gives the
// runner's result (kExecNoSysopTerminal where the door has no such terminal).
uint16_t RunProgram(Door& d, std::string_view program, std::string_view parameters);

// The command processor for the sysop's shell, on the sysop's terminal, with EXITINFO.BBS,
// DORINFO1.DEF and DOOR.SYS written for it; EXITINFO.BBS is removed afterwards and the session
// is not re-read.
void RunCommandShell(Door& d);

}  // namespace veluna
