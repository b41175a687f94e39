#pragma once
// The sysop's hot-key actions that run another program, overlay the screen or end the door.
#include <string>
#include <string_view>

namespace veluna {

struct Door;

// A configured command line: the program before the first space, the trimmed rest after it.
struct CommandLine {
  std::string program, arguments;
};
CommandLine SplitCommandLine(std::string_view line);

// Alt-F1 .. Alt-F10: the configured program n (1..10) on the sysop's terminal, the screen saved
// and repainted around it. Without the sysop's terminal a line on the local screen says why.
void RunConfiguredProgram(Door& d, int n);
// Alt-C: the external chat program, or the door's own chat between the STARTCHT and ENDCHT screens.
void SysopChat(Door& d);
// Alt-J: the command processor, the screen saved and repainted around it.
void SysopShell(Door& d);
// The shell itself, on the sysop's terminal: the caller told to wait, the whole local screen
// given to the command processor, the text window restored afterwards. Without the sysop's
// terminal nothing of it happens but a line on the local screen that says why, and it gives false.
bool ShellToDos(Door& d);
// Alt-E: the user record editor, the screen saved and repainted around it.
void SysopEditUser(Door& d);

// Alt-H (and the inactivity time-out): hangs up a caller on the line, ends with exit code 0 and
// nothing written back.
[[noreturn]] void HangUpAndLeave(Door& d);
// Alt-X: ends with exit code 0 at once; the line stays up.
[[noreturn]] void LeaveAtOnce(Door& d);
// Alt-L: security 0 written back, the lockout screen, hang-up, exit code 5.
[[noreturn]] void LockOut(Door& d);

}  // namespace veluna
