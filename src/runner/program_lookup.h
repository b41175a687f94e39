#pragma once
// Finding a program the way the command line would: the current directory, then PATH; a name
// without extension as given, then .com, .exe, .bat, .sh (any letter case). Scripts (.bat, .sh)
// run through the command processor: COMSPEC, else SHELL, else /bin/sh.
#include <cstdint>
#include <string>
#include <string_view>

namespace veluna {

struct Door;

enum class ProgramKind : uint8_t { kProgram = 1, kScript = 2, kCommandProcessor = 3 };

struct FoundProgram {
  std::string host_path;
  ProgramKind kind = ProgramKind::kProgram;
};

// 0 with the program found, or one of the 0200h results of the runner.
uint16_t FindProgram(Door& d, std::string_view text, FoundProgram& found);

struct CommandProcessor {
  std::string host_path;
  std::string options;  // option text, a blank at its end when not empty
};

// False when there is no command processor.
bool FindCommandProcessor(Door& d, CommandProcessor& processor);

}  // namespace veluna
