#include "session/shelling.h"

#include <string>

#include "door_context.h"
#include "runner/exec_swapped.h"
#include "session/drop_files.h"
#include "session/exit.h"
#include "session/fossil.h"
#include "session/start_up.h"
#include "session/wait_ends.h"
#include "support/file_access.h"
#include "support/helpers.h"

namespace veluna {

namespace {

constexpr size_t kMaxText = 79;
constexpr size_t kAfterValue = 32;  // what is kept of the text after a replaced macro
constexpr size_t kAfterRemoved = 255;

std::string Cut(std::string_view text, size_t max) {
  return std::string(text.substr(0, std::min(text.size(), max)));
}

// The text with its first `macro` replaced by `value` and at most `keep` characters after it.
void ReplaceFirst(std::string& text, std::string_view macro, std::string_view value, size_t keep) {
  size_t at = text.find(macro);
  if (at == std::string::npos) return;
  std::string after = Cut(std::string_view(text).substr(at + macro.size()), keep);
  text = text.substr(0, at) + std::string(value) + after;
}

bool StartsWithCommandProcessorMacro(std::string_view program) {
  return program.size() >= 2 && program[0] == '*' && (program[1] == 'C' || program[1] == 'c');
}

std::string CommandProcessorValue(Door& d) { return d.host.env->Get("COMSPEC").value_or(""); }

// A child ended by the door's end (a signal, the caller's hang-up, the console's) leaves the door
// to take that end now, the way it would have taken it at its next wait.
uint16_t RunWithSessionSettings(Door& d, std::string_view program, std::string_view parameters, RunFor run_for) {
  const RunnerSettings& r = d.session.runner;
  const uint16_t result =
      ExecSwapped(d, program, parameters, r.swap_methods, r.memory_needed, r.pass_environment, run_for);
  CheckEndsAndCarrier(d);
  return result;
}

// The caller's line and the session's files are the door's again after another program had them.
void TakeBackSession(Door& d) {
  DoorSession& s = d.session;
  if (s.remote) {
    FossilInit(d, s.com_port);
    FossilSetLine(d, s.locked_speed, 8, 'N', 1);
  }
  LoadExitInfo(d);
  RegisterOnline(d, s.activity_text);
  WriteUserDoes(d, s.activity_line);
}

}  // namespace

void ExpandMacros(Door& d, std::string& parameters) {
  const DoorSession& s = d.session;
  ReplaceFirst(parameters, "*B", std::to_string(s.connect_speed), kAfterValue);
  ReplaceFirst(parameters, "*N", std::to_string(s.node), kAfterValue);
  ReplaceFirst(parameters, "*P", ComPortNumber(d), kAfterValue);
  ReplaceFirst(parameters, "*M", "", kAfterRemoved);
}

uint16_t RunExternal(Door& d, std::string_view program_text, std::string_view parameter_text) {
  std::string program = Cut(program_text, kMaxText);
  std::string parameters = Cut(parameter_text, kMaxText);
  if (StartsWithCommandProcessorMacro(program)) {
    parameters = Cut(program.substr(2) + " " + parameters, kMaxText);
    TrimSpaces(parameters);
    program = CommandProcessorValue(d);
  }
  ExpandMacros(d, parameters);
  TrimSpaces(parameters);
  bool use_handle = parameters.find("*A") != std::string::npos;
  if (use_handle) {
    ReplaceFirst(parameters, "*A", "", kAfterValue);
    parameters = Cut(parameters, kMaxText);
  }

  WriteDorinfo(d, use_handle);
  WriteExitInfo(d);
  DeleteUserDoes(d);
  uint16_t result = RunWithSessionSettings(d, program, parameters, RunFor::kCaller);
  TakeBackSession(d);
  return result;
}

uint16_t RunProgram(Door& d, std::string_view program, std::string_view parameters) {
  return RunWithSessionSettings(d, Cut(program, kMaxText), Cut(parameters, kMaxText), RunFor::kSysop);
}

void RunCommandShell(Door& d) {
  WriteExitInfo(d);
  WriteDorinfo(d, false);
  WriteDoorSys(d);
  RunWithSessionSettings(d, CommandProcessorValue(d), "", RunFor::kSysop);
  const std::string exit_info = d.session.exit_info_dir + "EXITINFO.BBS";
  if (FileExists(d, exit_info)) d.host.files->Remove(exit_info);
}

}  // namespace veluna
