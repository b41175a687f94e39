#include "runner/exec_swapped.h"

#include <algorithm>

#include "door_context.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "runner/command_line.h"
#include "runner/program_lookup.h"

namespace veluna {

namespace {

// The program to start, its kind, and the command processor when that runs it.
uint16_t Resolve(Door& d, std::string_view name, FoundProgram& program,
                 CommandProcessor& processor) {
  bool have_processor = FindCommandProcessor(d, processor);
  if (name.empty()) {
    program.kind = ProgramKind::kCommandProcessor;
  } else if (uint16_t error = FindProgram(d, name, program)) {
    return error;
  }
  if (program.kind != ProgramKind::kProgram && !have_processor) return kExecNoCommandProcessor;
  return 0;
}

// The argument vector: a script goes to the command processor as one argument of its own,
// between the processor's options and the parameters. False when the redirections are not valid.
bool BuildArguments(const FoundProgram& program, const CommandProcessor& processor,
                    std::string parameters, Redirections& redirections, ChildProgram& child) {
  size_t option_count = 0;
  if (program.kind == ProgramKind::kProgram) {
    child.program = program.host_path;
  } else {
    child.program = processor.host_path;
    option_count = SplitAtBlanks(processor.options).size();
    parameters = processor.options + parameters;
  }
  if (!SplitRedirections(parameters, redirections)) return false;
  child.args = SplitAtBlanks(parameters);
  if (program.kind == ProgramKind::kScript) {
    auto at = child.args.begin() + std::min(option_count, child.args.size());
    child.args.insert(at, program.host_path);
  }
  return true;
}

bool ResolveRedirections(Door& d, const Redirections& names, ChildProgram& child) {
  struct Stream { const StreamRedirect& name; StreamRedirect& host; };
  const Stream streams[] = {{names.input, child.input},
                            {names.output, child.output},
                            {names.error, child.error}};
  for (const Stream& s : streams) {
    if (s.name.path.empty()) continue;
    if (d.host.files->Resolve(s.name.path, s.host.path) != 0) return false;
    s.host.append = s.name.append;
  }
  return true;
}

uint16_t ResultOf(const ChildOutcome& outcome) {
  switch (outcome.kind) {
    case ChildOutcome::Kind::kExited:
      return static_cast<uint16_t>(outcome.value & 0xFF);
    case ChildOutcome::Kind::kSignalled:
      return static_cast<uint16_t>(kExecSignalled + (outcome.value & 0xFF));
    case ChildOutcome::Kind::kRedirectFailed:
      return kExecBadRedirection;
    case ChildOutcome::Kind::kStartFailed:
      break;
  }
  return static_cast<uint16_t>(kExecStartFailed + std::clamp(outcome.value, 0, 0xFF));
}

// The child ends with the door: on a signal that ends the door, when the caller hangs up, and
// when the console that was there has gone.
ChildWatch EndsOfTheDoor(Door& d, Line* line) {
  Keyboard* keyboard = d.host.keyboard.get();
  const bool console_there = keyboard && !keyboard->Gone();
  ChildWatch watch;
  if (line) watch.hang_ups.push_back(line->Descriptor());
  if (console_there) keyboard->Descriptors(watch.hang_ups);
  watch.must_end = [line, keyboard, console_there] {
    return EndSignalled() || (line && !line->Carrier()) || (console_there && keyboard->Gone());
  };
  return watch;
}

// The child has the terminal to itself, and a program of the caller's the caller's line: the
// door's pending output goes out first, and the local display lets go of the terminal until the
// child is gone. The line has the settings the door found it in meanwhile, and the door's own
// again after.
ChildOutcome RunWithLineAndTerminal(Door& d, ChildProgram& child, RunFor run_for) {
  Line* line = d.host.line && d.host.line->IsOpen() ? d.host.line.get() : nullptr;
  if (line) {
    line->Suspend();
    if (run_for == RunFor::kCaller) child.line_descriptor = line->ChildDescriptor();
  }
  if (d.host.display) d.host.display->Suspend();
  ChildOutcome outcome = RunChild(child, EndsOfTheDoor(d, line));
  if (line) line->Resume();
  if (d.host.display) {
    d.host.display->Resume();
    d.host.display->Refresh(*d.host.screen);
  }
  return outcome;
}

int SysopTerminal(Door& d) { return d.host.display ? d.host.display->Terminal() : -1; }

}  // namespace

bool HasSysopTerminal(Door& d) { return SysopTerminal(d) >= 0; }

uint16_t ExecSwapped(Door& d, std::string_view program, std::string_view parameters,
                     uint16_t /*swap_methods*/, uint16_t /*memory_needed*/,
                     bool pass_environment, RunFor run_for) {
  ChildProgram child;
  if (run_for == RunFor::kSysop) {
    child.terminal = SysopTerminal(d);
    if (child.terminal < 0) return kExecNoSysopTerminal;
  }
  std::vector<std::string> words = SplitAtBlanks(program);
  std::string name = words.empty() ? "" : words.front();
  std::string text;
  for (size_t i = 1; i < words.size(); ++i) text += words[i] + ' ';
  text += parameters;

  FoundProgram found;
  CommandProcessor processor;
  if (uint16_t error = Resolve(d, name, found, processor)) return error;
  Redirections redirections;
  if (!BuildArguments(found, processor, text, redirections, child) ||
      !ResolveRedirections(d, redirections, child)) return kExecBadRedirection;
  if (pass_environment) child.environment = d.host.env->All();
  child.directory = d.host.files->CurrentDirectory();
  return ResultOf(RunWithLineAndTerminal(d, child, run_for));
}

}  // namespace veluna
