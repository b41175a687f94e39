#pragma once
// A Door with test services in a temporary directory: simulated clock, loopback line, headless
// screen, scripted keyboard, recording speaker, a map environment.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door_context.h"
#include "mkbbs/sample_bbs.h"

namespace veluna {

struct TestDoorOptions {
  int rows = 25;
  LocalTime start = {2026, 12, 22, 14, 30, 0, 0, 2};
  bool remote = true;  // false: the line cannot be opened (no caller on it)
};

// The temporary directory holds system/ (the BBS system directory, env RA), node/ (the node's
// current directory, the Files cwd) and door/ (the program directory: program_path is door/veluna).
struct TestDoor {
  Door door;
  SimulatedClock* clock = nullptr;
  LoopbackLine* line = nullptr;
  ScriptedKeyboard* keys = nullptr;
  RecordingSpeaker* speaker = nullptr;
  MapEnvironment* env = nullptr;
  std::filesystem::path dir, system_dir, node_dir, program_dir;
  std::optional<SampleBbsLayout> sample;  // the sample BBS of MakeSampleTestDoor
  std::vector<std::string> error_lines;  // what the door wrote to its error output (UTF-8)
  int sysop_terminal = -1;  // the test's end of the sysop's terminal, once GiveSysopTerminal gave one

  TestDoor() = default;
  TestDoor(const TestDoor&) = delete;
  TestDoor& operator=(const TestDoor&) = delete;
  ~TestDoor();
};

std::unique_ptr<TestDoor> MakeTestDoor(const TestDoorOptions& options = {});

// A test door on the sample BBS of veluna-mkbbs, written into the temporary directory: RA, the
// drive map, the Files cwd and the program path point at its system, node and door directories,
// and system_dir, node_dir and program_dir name them.
std::unique_ptr<TestDoor> MakeSampleTestDoor(const SampleBbsOptions& sample = {},
                                             const TestDoorOptions& options = {});

// Points the door at a sample BBS already written (RA, the drive map, the Files cwd, the program
// path), as MakeSampleTestDoor does with the one it writes.
void UseSampleBbs(TestDoor& t, const SampleBbsLayout& layout);

// Gives the door's display a terminal of the sysop's, as the tty console has: the standard
// streams of the sysop's programs (the shell, the Alt-F programs). It is one end of a socket pair;
// the test's end, in sysop_terminal, takes what the sysop types and gives what the programs wrote.
void GiveSysopTerminal(TestDoor& t);
// What the sysop's programs wrote to the terminal so far.
std::string SysopTerminalOutput(TestDoor& t);

// Runs body; returns the exit code when the door halted inside it, nothing when body returned.
// The line is flushed afterwards, as the end of the program flushes it.
std::optional<int> RunUntilHalt(TestDoor& t, const std::function<void(Door&)>& body);

}  // namespace veluna
