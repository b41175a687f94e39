#pragma once
// The ends of a run that every layer may take: Halt and the run-time error, both through the exit
// handler the session registered in d.hooks.
#include <cstdint>

namespace veluna {

struct Door;

// The one way the door ends: runs the exit handler, then throws DoorHalt{code}.
[[noreturn]] void Halt(Door& d, int code);

// An unrecoverable run-time error: the exit handler shows it and appends it to the error file,
// and the door ends with the error number as its exit code.
[[noreturn]] void RunTimeError(Door& d, int number, uint32_t address = 0);

}  // namespace veluna
