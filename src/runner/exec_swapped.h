#pragma once
// The one entry for running another program. On this host the child is a process of its own and
// the door only waits for it, so nothing is swapped out; the swap settings are taken and ignored.
#include <cstdint>
#include <string_view>

namespace veluna {

struct Door;

// Results other than the child's exit code (0..255).
constexpr uint16_t kExecNotFound = 0x0200;
constexpr uint16_t kExecInvalidDrive = 0x0201;        // a drive letter the drive map does not know
constexpr uint16_t kExecInvalidPath = 0x0202;         // a directory on the way does not exist
constexpr uint16_t kExecInvalidName = 0x0203;         // wildcards, or no name
constexpr uint16_t kExecInvalidDriveLetter = 0x0204;  // something other than a letter before ":"
constexpr uint16_t kExecNoCommandProcessor = 0x0207;
constexpr uint16_t kExecSignalled = 0x0500;           // + the signal that ended the child
constexpr uint16_t kExecBadRedirection = 0x0600;      // also: a redirection file that does not open
constexpr uint16_t kExecStartFailed = 0x0700;         // + the system error starting the program
constexpr uint16_t kExecNoSysopTerminal = 0x0800;     // a sysop's program, and no sysop's terminal here

// Whom a program is run for. The caller's (the external chat program, the BBS's message editor)
// talk to the caller: they get the caller's line and the door's standard streams. The sysop's
// (the shell, the configured tools) get the sysop's own terminal as their standard input, output
// and error and nothing of the caller's line, whatever the line is, so a caller never holds them.
enum class RunFor { kCaller, kSysop };

// Whether the door has the sysop's own terminal to run the sysop's programs on (a tty console).
bool HasSysopTerminal(Door& d);

// Runs the program (its words after the first go in front of the parameters) with the
// parameters split at blanks, and waits for it. The child gets what run_for gives it, the
// terminal's foreground and, with pass_environment, the door's environment; the local display is
// suspended meanwhile. A program of the sysop's is not started without the sysop's terminal.
// A signal that ends the door, the caller's hang-up or the console's end the child (its whole
// process group) before it has finished; the caller then takes the door's end.
uint16_t ExecSwapped(Door& d, std::string_view program, std::string_view parameters,
                     uint16_t swap_methods, uint16_t memory_needed, bool pass_environment, RunFor run_for);

}  // namespace veluna
