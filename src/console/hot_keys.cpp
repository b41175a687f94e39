/*
 * Maps key codes of the local keyboard to the sysop's actions through two constant tables of code
 * and function. Handlers that change the status page, the minutes or a toggle write the session or
 * console state first and call DrawStatusArea last, because the redraw reads that state back. The
 * other handlers pass the work on to a dialogue or a sysop action, some of them after a check of
 * the session.
 */
#include "console/hot_keys.h"

#include "console/status_area.h"
#include "console/status_dialogues.h"
#include "console/sysop_actions.h"
#include "door_context.h"
#include "platform/keyboard.h"
#include "term/key_input.h"

namespace veluna {

namespace {

constexpr uint16_t kMaxMinutesLeft = 32000;

bool HasCaller(const Door& d) { return !d.session.user.Name().empty(); }

void SetStatusPage(Door& d, int page) { d.session.exit_info.SetStatusPage(static_cast<uint8_t>(page)); }

void ShowStatusPage(Door& d, KeyEvent& event) {
  // The page comes from the key's distance to F1, so the scan codes of F1 to F9 must run without a
  // gap: F3 lies two above F1 and gives 2 + 1 = page 3.
  SetStatusPage(d, event.scan_code - key::ScanOf(key::F(1)) + 1);
  DrawStatusArea(d);
}

void RunSysopCommand(Door& d, KeyEvent& event) {
  RunConfiguredProgram(d, event.scan_code - key::ScanOf(key::AltF(1)) + 1);
}

// F10: the status rows are blanked and given to the text window. The cursor stays where it was.
void SwitchStatusAreaOff(Door& d, KeyEvent&) {
  Screen& s = *d.host.screen;
  // Saved in screen coordinates, because the window changes twice below; the last window starts at
  // 1,1, so GotoXY then reaches the same cell.
  const int column = s.CursorColumn(), row = s.CursorRow();
  const uint8_t attr = s.TextAttr();
  SetStatusPage(d, kStatusAreaOff);
  const int status_row = StatusRow(d);
  s.SetWindow(1, status_row, Screen::kColumns, status_row + 1);
  s.SetTextAttr(0x07);
  s.ClrScr();
  s.SetWindow(1, 1, Screen::kColumns, status_row + 1);
  s.SetTextAttr(attr);
  s.GotoXY(column, row);
  DrawStatusArea(d);
}

// Both counts move together or not at all, so the adjustment holds only minutes really given or
// taken: at 0 left a minus changes neither, and at 32000 a plus changes neither.
void AddMinute(Door& d, int delta) {
  DoorSession& s = d.session;
  if (delta > 0 ? s.minutes_left < kMaxMinutesLeft : s.minutes_left > 0) {
    s.minutes_left = static_cast<uint16_t>(s.minutes_left + delta);
    s.time_adjustment = static_cast<int16_t>(s.time_adjustment + delta);
  }
}

// Page 1 shows the minutes left, so the sysop sees the new time at once, whichever page was up and
// even if the area was switched off.
void ChangeTime(Door& d, int delta) {
  if (!HasCaller(d)) return;
  SetStatusPage(d, 1);
  AddMinute(d, delta);
  DrawStatusArea(d);
}

void MoreTime(Door& d, KeyEvent&) { ChangeTime(d, +1); }
void LessTime(Door& d, KeyEvent&) { ChangeTime(d, -1); }

void HangUpKey(Door& d, KeyEvent&) { HangUpAndLeave(d); }

void LockOutKey(Door& d, KeyEvent&) {
  if (!d.session.local_mode) LockOut(d);
}

void ToggleSysopNext(Door& d, KeyEvent&) {
  d.session.exit_info.SetSysopNext(!d.session.exit_info.SysopNext());
  DrawStatusArea(d);
}

void PagingOverrideKey(Door& d, KeyEvent&) { PagingOverrideDialogue(d); }

void TogglePasswordView(Door& d, KeyEvent&) {
  d.console.password_view = !d.console.password_view;
  DrawStatusArea(d);
}

void NewSecurityKey(Door& d, KeyEvent&) {
  if (HasCaller(d)) NewSecurityDialogue(d);
}

void LeaveKey(Door& d, KeyEvent&) { LeaveAtOnce(d); }

void ChatKey(Door& d, KeyEvent&) { SysopChat(d); }
void ShellKey(Door& d, KeyEvent&) { SysopShell(d); }
void EditUserKey(Door& d, KeyEvent&) { SysopEditUser(d); }

constexpr HotKey kSysopHotKeys[] = {
    {key::F(1), ShowStatusPage},      {key::F(2), ShowStatusPage},     {key::F(3), ShowStatusPage},
    {key::F(4), ShowStatusPage},      {key::F(5), ShowStatusPage},     {key::F(6), ShowStatusPage},
    {key::F(7), ShowStatusPage},      {key::F(8), ShowStatusPage},     {key::F(9), ShowStatusPage},
    {key::AltF(1), RunSysopCommand},  {key::AltF(2), RunSysopCommand}, {key::AltF(3), RunSysopCommand},
    {key::AltF(4), RunSysopCommand},  {key::AltF(5), RunSysopCommand}, {key::AltF(6), RunSysopCommand},
    {key::AltF(7), RunSysopCommand},  {key::AltF(8), RunSysopCommand}, {key::AltF(9), RunSysopCommand},
    {key::AltF(10), RunSysopCommand},
    {key::F(10), SwitchStatusAreaOff},
    {key::kCtrlUp, MoreTime},
    {key::kCtrlDown, LessTime},
    {key::Alt('H'), HangUpKey},
    {key::Alt('L'), LockOutKey},
    {key::Alt('N'), ToggleSysopNext},
    {key::Alt('O'), PagingOverrideKey},
    {key::Alt('P'), TogglePasswordView},
    {key::Alt('S'), NewSecurityKey},
    {key::Alt('X'), LeaveKey},
};

// These act only through GetKey: a wait that calls SysopKeyCheck alone does not start the chat,
// the shell or the user editor.
constexpr HotKey kGetKeyHotKeys[] = {
    {key::Alt('C'), ChatKey},
    {key::Alt('J'), ShellKey},
    {key::Alt('E'), EditUserKey},
};

}  // namespace

std::span<const HotKey> SysopHotKeys() { return kSysopHotKeys; }
std::span<const HotKey> GetKeyHotKeys() { return kGetKeyHotKeys; }

}  // namespace veluna
