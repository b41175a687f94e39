#pragma once
// Fills the Host with the real services, chosen by the environment:
// VELUNA_DRIVES (drive map), VELUNA_CONSOLE (tty, none, socket:PATH), VELUNA_SPEAKER (default
// auto, named on standard error); the line is made later from VELUNA_LINE through host.make_line.
#include <string>

#include "platform/host.h"

namespace veluna {

// False with an error text when a setting names something that cannot be had.
bool MakeRealHost(Host& host, int argc, char** argv, std::string& error);

// The program's path as it was started, made absolute (a command found on PATH is looked up
// there), without resolving links: a copy or link of the program in another directory is that one.
std::string StartedProgramPath(const char* argv0, const Environment& env);

}  // namespace veluna
