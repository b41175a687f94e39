#include "console/sysop_actions.h"

#include "console/chat.h"
#include "console/status_area.h"
#include "console/user_editor.h"
#include "door_context.h"
#include "platform/cp437.h"
#include "runner/exec_swapped.h"
#include "session/exit.h"
#include "session/shelling.h"
#include "support/file_access.h"
#include "support/halt.h"
#include "support/helpers.h"
#include "term/codes.h"
#include "term/display_file.h"
#include "term/output.h"
#include "term/screen_image.h"

namespace veluna {

namespace {

constexpr uint16_t kLockoutTextFirst = 74, kLockoutTextSecond = 75;
constexpr uint8_t kLightRed = 12;
constexpr int kLockoutDelayTicks = 25;

constexpr std::string_view kShellingLine = " \xFE Shelling to DOS...";
constexpr std::string_view kShellExitLine = "   Type exit to come back to the door.";
constexpr std::string_view kNoSysopTerminal = " not started: it runs only on the sysop's terminal (console tty)";

// A line of the shell's note on the local screen, and on the sysop's terminal itself, where the
// shell runs once the display has given it up.
void ShowShellLine(Door& d, std::string_view line) {
  Screen& screen = *d.host.screen;
  screen.Write(std::string(line) + "\r\n");
  if (d.host.display) d.host.display->Note(Cp437ToUtf8(line), screen.TextAttr());
}

// The sysop's shell and tools run on the sysop's own terminal only. Where the door has none they
// are not started: the sysop reads why on the local screen, and the caller sees nothing of it.
bool SysopTerminalOrNote(Door& d, std::string_view what) {
  if (HasSysopTerminal(d)) return true;
  Screen& screen = *d.host.screen;
  const uint8_t attr = screen.TextAttr();
  if (screen.WhereX() != 1) screen.Write("\r\n");
  screen.SetTextAttr(kLightRed);
  screen.Write("! " + std::string(what) + std::string(kNoSysopTerminal) + "\r\n");
  screen.SetTextAttr(attr);
  return false;
}

// The text mode the door found at its start; setting it clears the screen, as a mode change does.
void RestoreStartupVideoMode(Door& d) { d.host.screen->SetRows(d.session.startup_screen_rows); }

// Shows the named display file of the text directory when any variant of it exists.
void ShowTextFileIfThere(Door& d, std::string_view base, std::string_view pattern) {
  const std::string dir = d.session.text_dir;
  if (FileExists(d, dir + std::string(pattern))) DisplayFile(d, dir + std::string(base));
}

void WriteUserRecord(Door& d) {
  SharedFile users;
  if (!OpenShared(d, users, d.session.message_base_dir + "USERS.BBS", UserRecord::kSize, OpenMode::kReadWrite)) {
    return;
  }
  const uint64_t offset = uint64_t{d.session.exit_info.UserRecordNumber()} * UserRecord::kSize;
  // The record goes in whole or not at all; a failure is shown and the lockout goes on.
  int error = users.file.Seek(offset);
  if (error == 0) error = users.file.Write(d.session.user.Data(), UserRecord::kSize);
  ReportFileError(d, users.name, error, 0);
}

}  // namespace

CommandLine SplitCommandLine(std::string_view line) {
  std::string text(line);
  TrimSpaces(text);
  const size_t space = text.find(' ');
  if (space == std::string::npos) return {text, ""};
  CommandLine command{text.substr(0, space), text.substr(space + 1)};
  TrimSpaces(command.arguments);
  return command;
}

void RunConfiguredProgram(Door& d, int n) {
  const std::string line = d.session.config.SysopCommand(n);
  if (line.empty() || !SysopTerminalOrNote(d, "Alt-F" + std::to_string(n))) return;
  const CommandLine command = SplitCommandLine(line);
  ScreenImage image;
  SaveScreen(d, image);
  ForceColour(d, 0);
  ClearScreen(d);
  RunProgram(d, command.program, command.arguments);
  RepaintAll(d, image);
  DrawStatusArea(d);
}

void SysopChat(Door& d) {
  ScreenImage image;
  SaveScreen(d, image);
  d.session.exit_info.SetWantsChat(false);
  const bool time_counting = d.session.time_counting;
  if (d.session.config.FreezeChatTime()) d.session.time_counting = false;
  ShowTextFileIfThere(d, "STARTCHT", "STARTCHT.*");
  if (!d.session.external_chat.empty()) {
    const CommandLine command = SplitCommandLine(d.session.external_chat);
    ForceColour(d, 0);
    ClearScreen(d);
    RunExternal(d, command.program, command.arguments);
  } else {
    RunChat(d, true);
    ShowTextFileIfThere(d, "ENDCHT", "ENDCHT.*");
  }
  d.session.time_counting = time_counting;
  RepaintAll(d, image);
}

void SysopShell(Door& d) {
  ScreenImage image;
  SaveScreen(d, image);
  if (!ShellToDos(d)) return;  // the screen keeps the line that says why
  RepaintAll(d, image);
  DrawStatusArea(d);
}

bool ShellToDos(Door& d) {
  if (!SysopTerminalOrNote(d, "Shell")) return false;
  Screen& screen = *d.host.screen;
  SetColour(d, 15);
  const int left = screen.WindowLeft(), top = screen.WindowTop();
  const int right = screen.WindowRight(), bottom = screen.WindowBottom();
  if (d.session.remote) {
    GotoXY(d, 1, d.session.screen_rows);
    SetColour(d, 15);
    OutText(d, "Sysop shelled to DOS, please wait...");
    ClearToEndOfLine(d);
    screen.SetTextAttr(7);
  }
  screen.SetWindow(1, 1, Screen::kColumns, screen.Rows());
  screen.ClrScr();
  for (std::string_view line : {kShellingLine, kShellExitLine, std::string_view()}) ShowShellLine(d, line);
  RunCommandShell(d);
  screen.SetWindow(left, top, right, bottom);
  return true;
}

void SysopEditUser(Door& d) {
  if (d.session.local_mode) return;
  ScreenImage image;
  SaveScreen(d, image);
  EditUserRecord(d);
  RepaintAll(d, image);
}

void HangUpAndLeave(Door& d) {
  if (d.session.remote) HangUp(d);
  RestoreStartupVideoMode(d);
  Halt(d, exit_code::kOk);
}

void LeaveAtOnce(Door& d) {
  RestoreStartupVideoMode(d);
  Screen& s = *d.host.screen;
  s.SetTextAttr(0x07);
  s.ClrScr();
  s.Write("\xFE EXITING...\r\n");
  Halt(d, exit_code::kOk);
}

void LockOut(Door& d) {
  d.session.user.SetSecurity(0);
  if (d.session.files_loaded) {
    WriteExitInfo(d);
  } else {
    WriteUserRecord(d);
  }
  if (FileExists(d, d.session.text_dir + "LOCKOUT.A??")) {
    DisplayFile(d, d.session.text_dir + "lockout");
  } else {
    ClearScreen(d);
    SetColour(d, kLightRed);
    OutLine(d, LanguageText(d, kLockoutTextFirst));
    OutLine(d, LanguageText(d, kLockoutTextSecond));
  }
  OutText(d, "\a");
  DelayTicks(d, kLockoutDelayTicks);
  if (d.session.remote) HangUp(d);
  Halt(d, exit_code::kLockout);
}

}  // namespace veluna
