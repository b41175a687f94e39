#include "console/hot_keys.h"

#include "console/sysop_actions.h"
#include "console/status_area.h"
#include "console/status_dialogues.h"
#include "door_context.h"
#include "term/key_input.h"

namespace veluna {

namespace {

constexpr uint16_t Extended(uint8_t scan) { return static_cast<uint16_t>(scan << 8); }

constexpr uint8_t kScanF1 = 0x3B, kScanF10 = 0x44, kScanAltF1 = 0x68;
constexpr uint16_t kMaxMinutesLeft = 32000;

bool HasCaller(const Door& d) { return !d.session.user.Name().empty(); }

void SetStatusPage(Door& d, int page) { d.session.exit_info.SetStatusPage(static_cast<uint8_t>(page)); }

void ShowStatusPage(Door& d, KeyEvent& event) {
  SetStatusPage(d, event.scan_code - kScanF1 + 1);
  DrawStatusArea(d);
}

void RunSysopCommand(Door& d, KeyEvent& event) { RunConfiguredProgram(d, event.scan_code - kScanAltF1 + 1); }

// F10: the status rows are blanked and given to the text window. The cursor stays where it was.
void SwitchStatusAreaOff(Door& d, KeyEvent&) {
  Screen& s = *d.host.screen;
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

void AddMinute(Door& d, int delta) {
  DoorSession& s = d.session;
  if (delta > 0 ? s.minutes_left < kMaxMinutesLeft : s.minutes_left > 0) {
    s.minutes_left = static_cast<uint16_t>(s.minutes_left + delta);
    s.time_adjustment = static_cast<int16_t>(s.time_adjustment + delta);
  }
}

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
    {Extended(0x3B), ShowStatusPage}, {Extended(0x3C), ShowStatusPage},
    {Extended(0x3D), ShowStatusPage}, {Extended(0x3E), ShowStatusPage},
    {Extended(0x3F), ShowStatusPage}, {Extended(0x40), ShowStatusPage},
    {Extended(0x41), ShowStatusPage}, {Extended(0x42), ShowStatusPage},
    {Extended(0x43), ShowStatusPage},
    {Extended(0x68), RunSysopCommand}, {Extended(0x69), RunSysopCommand},
    {Extended(0x6A), RunSysopCommand}, {Extended(0x6B), RunSysopCommand},
    {Extended(0x6C), RunSysopCommand}, {Extended(0x6D), RunSysopCommand},
    {Extended(0x6E), RunSysopCommand}, {Extended(0x6F), RunSysopCommand},
    {Extended(0x70), RunSysopCommand}, {Extended(0x71), RunSysopCommand},
    {Extended(kScanF10), SwitchStatusAreaOff},
    {Extended(0x8D), MoreTime},            // Ctrl-Up
    {Extended(0x91), LessTime},            // Ctrl-Down
    {Extended(0x23), HangUpKey},           // Alt-H
    {Extended(0x26), LockOutKey},          // Alt-L
    {Extended(0x31), ToggleSysopNext},     // Alt-N
    {Extended(0x18), PagingOverrideKey},   // Alt-O
    {Extended(0x19), TogglePasswordView},  // Alt-P
    {Extended(0x1F), NewSecurityKey},      // Alt-S
    {Extended(0x2D), LeaveKey},            // Alt-X
};

constexpr HotKey kGetKeyHotKeys[] = {
    {Extended(0x2E), ChatKey},      // Alt-C
    {Extended(0x24), ShellKey},     // Alt-J
    {Extended(0x12), EditUserKey},  // Alt-E
};

}  // namespace

std::span<const HotKey> SysopHotKeys() { return kSysopHotKeys; }
std::span<const HotKey> GetKeyHotKeys() { return kGetKeyHotKeys; }

}  // namespace veluna
