/*
 * Runs the door for one caller from start-up to exit. Start-up opens the session and fills
 * d.config, which the later steps read. A caller who passes the gate gives a reason, which is
 * recorded in the exit information before the sysop is paged. The menu follows when the page got
 * no answer, and also when the gate was closed. FinishDoor is the ordinary way out and does not
 * return; it writes the exit information back, so changes to that record must come before it.
 */
#include "door/program_flow.h"

#include <algorithm>
#include <array>

#include "console/console_hooks.h"
#include "console/key_readers.h"
#include "console/status_area.h"
#include "door/configuration.h"
#include "door/door_log.h"
#include "door/page_hours.h"
#include "door/page_notify.h"
#include "door/paging.h"
#include "door_context.h"
#include "message/leave_message.h"
#include "platform/keyboard.h"
#include "session/exit.h"
#include "session/start_up.h"
#include "session/system_log.h"
#include "session/wait_ends.h"
#include "support/halt.h"
#include "support/helpers.h"
#include "term/char_set.h"
#include "term/display_file.h"
#include "term/key_wait.h"
#include "term/line_input.h"
#include "term/output.h"
#include "term/prompt_file.h"

namespace veluna {

namespace {

constexpr std::string_view kNoReason = "CONFIGURED FOR NO PAGEREASON.";
constexpr std::string_view kEmergencyLogText = "EMERGENCY PAGED SYSOP !";
constexpr size_t kReasonMax = 80;
constexpr size_t kMaxEntryWidth = 255;
constexpr uint8_t kStatusPaging = 6, kStatusNormal = 1;
constexpr uint8_t kEnter = key::CharacterOf(key::kEnter);
constexpr uint8_t kScanUp = key::ScanOf(key::kUp), kScanDown = key::ScanOf(key::kDown);

void SetInputColours(Door& d, const ColourSet& colours, ColourPair pattern) {
  d.term.field.colours = colours;
  // Foreground in the low byte, background in the high one: 14 on 1 gives 0x010E.
  d.term.field.pattern_colour = static_cast<uint16_t>(pattern.foreground | pattern.background << 8);
}

void GotoPosition(Door& d, ScreenPosition p) { GotoXY(d, p.column, p.row); }

using MenuEntries = std::array<std::string, 3>;

// Every non-empty entry centred in exactly SELECTWINWIDTH characters.
MenuEntries PrepareEntries(const Door& d) {
  MenuEntries entries;
  size_t width = std::min<size_t>(d.config.select_win_width, kMaxEntryWidth);
  for (size_t k = 0; k < entries.size(); ++k) {
    const std::string& text = d.config.select_entries[k];
    if (text.empty()) continue;
    // An 11-character text in a width of 20 gets 4 blanks before it and 5 after; a longer text is
    // cut at the right. Width 0 leaves the entry empty, so it counts as missing.
    size_t lead = text.size() < width ? (width - text.size()) / 2 : 0;
    std::string entry = std::string(lead, ' ') + text;
    entry.resize(width, ' ');
    entries[k] = entry;
  }
  return entries;
}

// The next non-empty entry (1..3) from `from` in steps of `direction`, wrapping; 0 when none.
int StepToEntry(const MenuEntries& entries, int from, int direction) {
  int s = from;
  for (int steps = 0; steps < 6; ++steps) {
    if (!entries[s - 1].empty()) return s;
    // The + 2 keeps the sum from going negative and turns 1..3 into a ring: 3 going down gives 1,
    // 1 going up gives 3. `from` must itself be 1 to 3.
    s = (s + direction + 2) % 3 + 1;
  }
  return 0;
}

bool IsGateOpen(Door& d) {
  // Page priority lifts the hours only; the count of pages made below applies to that caller too.
  if (!InsidePageHours(d) && !d.session.user.PagePriority()) {
    ShowPageHours(d);
    return false;
  }
  if (d.session.exit_info.PagesMade() > d.session.config.MaxPages()) {
    DisplayFile(d, d.config.overtry_ansi);
    ShowPrompt(d, 1, true, 50);
    return false;
  }
  return true;
}

// The caller's reason; ends the door on Esc or a reason shorter than two characters.
std::string AskReason(Door& d) {
  // The fixed text is returned before the two log calls, so it reaches the exit information and
  // the notify program but neither log.
  if (!d.session.config.AskPageReason()) return std::string(kNoReason);
  const PageConfig& c = d.config;
  DisplayFile(d, c.input_ansi);
  SetInputColours(d, c.input_clr, c.input_patt_clr);
  GotoPosition(d, c.input_pos);
  std::string reason;
  if (LineInput(d, c.input_length, c.input_patt, reason, PrintableCharacters()) == kInputEsc) {
    FinishDoor(d);
  }
  if (reason.size() < 2) {
    FlashMessage(d, "Reason too short!", false, c.input_pos.column, c.input_pos.row);
    FinishDoor(d);
  }
  // Logged before the page is made, because an answered page ends the door and never comes back
  // here.
  WriteSystemLog(d, "Reason for chat : " + reason);
  WriteDoorLog(d, reason);
  return reason;
}

void RecordPage(Door& d, std::string_view reason) {
  ExitInfoRecord& info = d.session.exit_info;
  info.SetPagesMade(static_cast<uint16_t>(info.PagesMade() + 1));
  info.SetPageReason(reason.substr(0, kReasonMax));
  // Stays set when nobody answers; AnswerPage is what clears it.
  info.SetWantsChat(true);
  info.SetStatusPage(kStatusPaging);
}

const std::string& PageTune(Door& d) {
  bool vip = IsVipName(d, d.session.user.Name(), "VIP.CTL") ||
             IsVipName(d, d.session.user.Handle(), "VIP.CTL");
  // The result refers into d.config, so it holds only as long as the configuration is not read
  // again.
  return vip ? d.config.vip_tune : d.config.page_tune;
}

uint8_t PageLengthSeconds(const Door& d) {
  // PageSysop takes a byte: 300 seconds become 255 here, where a bare cast would make them 44.
  return static_cast<uint8_t>(std::min<uint16_t>(d.session.config.PageLength(), 255));
}

// A page that lasts is announced to a sysop who is not at a console, then made.
void Page(Door& d, std::string_view tune, uint8_t seconds, std::string_view reason) {
  // The notice has to go first, since PageSysop does not return once the sysop answers.
  if (seconds > 0) NotifyPage(d, reason);
  PageSysop(d, tune, seconds);
}

void EmergencyPage(Door& d) {
  const PageConfig& c = d.config;
  DisplayFile(d, c.emergency_ansi);
  GotoPosition(d, c.em_pwd_input_pos);
  SetInputColours(d, c.em_pwd_input_clr, c.em_pwd_patt_clr);
  d.term.field.style = kFieldMasked;
  std::string password;
  if (LineInput(d, c.em_pwd_input_len, c.em_pwd_patt, password, PrintableCharacters()) == kInputEsc) {
    // Esc drops what was typed, so it leaves by the same silent way as an empty entry.
    password.clear();
  }
  // The field style is shared by later inputs; it is put back before any return so that they are
  // not masked.
  d.term.field.style = kFieldPlain;
  if (password.empty()) return;
  // Letter case does not count. An empty entry has already left above, so with no EMERGENCYPWD set
  // nothing typed here matches.
  if (UpperText(password) != UpperText(c.emergency_pwd)) {
    GotoPosition(d, c.em_pwd_input_pos);
    SetColour(d, 15);
    OutText(d, c.em_pwd_false);
    RefreshSysopScreen(d);
    DelayTicks(d, 18);
    return;
  }
  // The menu leads here without the gate, and RecordPage is not called: this page works outside
  // page hours and does not raise the count.
  WriteSystemLog(d, kEmergencyLogText);
  WriteDoorLog(d, kEmergencyLogText);
  Page(d, c.emergency_tune, c.em_page_duration, kEmergencyLogText);
}

void ShowMenu(Door& d, int selected) {
  // The display file comes first, as the entries are drawn on top of it.
  DisplayFile(d, d.config.select_ansi);
  DrawSelectMenu(d, selected);
}

// The menu's message entry: a private letter from the caller to the sysop.
bool LeaveMessageToSysop(Door& d) {
  LeaveMessageRequest request;
  request.area = d.config.leave_msg_area;
  request.from = d.session.user.Name();
  request.to = d.session.config.SysopName();
  request.is_private = true;
  request.program_id = "BrAxO!VELUNA v1.0";
  request.allow_external_editor = true;
  return LeaveMessage(d, request);
}

}  // namespace

void RunVeluna(Door& d) {
  InstallFatalSignalHandlers(d);
  InstallBreakHandler(d);
  DetectMultitasker();
  StartVeluna(d);
  InstallFatalSignalHandlers(d);  // again, now that the node's files are known
  RunPageDialogue(d);
  FinishDoor(d);
}

void StartVeluna(Door& d) {
  // The layers above the session start afresh before it reads the BBS's files.
  RegisterConsoleHooks(d);
  d.hooks.door_log = WriteDoorLog;
  ResetOutputChannel(d);
  // Off while the session starts; StartPagingDoor turns the area on afterwards.
  d.console.status_area_enabled = false;
  InitDoorEnvironment(d);
  StartPagingDoor(d);
}

void StartPagingDoor(Door& d) {
  StartSession(d, true);
  RegisterOnline(d, "BrAxO!PAGE");
  SetInputColours(d, ColourSet{14, 10, 15, 7, 11, 0}, ColourPair{15, 0});
  EnableStatusArea(d);
  d.session.time_counting = false;
  ReadConfiguration(d, "DEFINITIONS");
  // These notes have to wait for the configuration: without LOGFILE, WriteDoorLog drops its text.
  for (const std::string& note : d.host.log_notes) WriteDoorLog(d, note);
  d.host.log_notes.clear();
  if (!d.config.chat_program.empty()) {
    // An empty CHATPROGRAM keeps the command the session already has. INTERNAL in any letter case
    // empties it, which AnswerPage takes as the built-in chat.
    d.session.external_chat = d.config.chat_program;
    if (UpperText(d.config.chat_program) == "INTERNAL") d.session.external_chat.clear();
  }
  d.session.log_enabled = true;
}

void RunPageDialogue(Door& d) {
  if (IsGateOpen(d)) {
    std::string reason = AskReason(d);
    RecordPage(d, reason);
    Page(d, PageTune(d), PageLengthSeconds(d), reason);
  }
  RunSelectMenu(d);
}

void RunSelectMenu(Door& d) {
  MenuEntries entries = PrepareEntries(d);
  int selected = StepToEntry(entries, 1, 1);
  // Without an entry there is nothing to select and no quit to leave by, so the loop must not
  // start.
  if (selected == 0) return;
  ShowMenu(d, selected);
  for (;;) {
    KeyEvent event;
    GetMenuKey(d, event);
    if (event.Empty()) {
      IdleTurn(d);
    } else if (event.character == 0 && (event.scan_code == kScanDown || event.scan_code == kScanUp)) {
      int direction = event.scan_code == kScanDown ? 1 : -1;
      // The search starts one place beyond the selection: Down on 1 with entry 2 empty looks at 2,
      // then takes 3. A lone entry comes round to itself.
      selected = StepToEntry(entries, (selected + direction + 2) % 3 + 1, direction);
      DrawSelectMenu(d, selected);
    } else if (event.character == kEnter && selected == 1) {
      EmergencyPage(d);
      ShowMenu(d, selected);
    } else if (event.character == kEnter && selected == 2 && d.config.leave_msg_area > 0) {
      // True ends the door; false redraws the menu. With message area 0, Enter on this entry does
      // nothing.
      if (LeaveMessageToSysop(d)) FinishDoor(d);
      ShowMenu(d, selected);
    } else if (event.character == kEnter && selected == 3) {
      return;
    }
  }
}

void DrawSelectMenu(Door& d, int selected) {
  MenuEntries entries = PrepareEntries(d);
  const PageConfig& c = d.config;
  int row = c.select_win_pos.row;
  for (int k = 1; k <= 3; ++k) {
    GotoXY(d, c.select_win_pos.column, row);
    d.term.field.colours = k == selected ? c.select_lbar_clr : c.select_norm_clr;
    OutClassColoured(d, entries[k - 1]);
    // An empty entry takes no row: with entry 2 missing and the menu at row 10, entry 3 stands on
    // row 11.
    if (!entries[k - 1].empty()) ++row;
  }
  ParkCursor(d);
}

bool IsVipName(Door& d, std::string_view name, std::string_view file_name) {
  // A blank line names nobody: a caller without a handle is not a VIP through it.
  if (name.empty()) return false;
  HostFile file;
  // Without the file nobody is a VIP, and the ordinary page tune is used.
  if (d.host.files->Open(d.session.system_dir + std::string(file_name), OpenMode::kReadOnly, file) != 0) {
    return false;
  }
  std::string wanted = UpperText(name);
  std::string line;
  while (file.ReadLine(line)) {
    if (UpperText(line) == wanted) return true;
  }
  return false;
}

void ParkCursor(Door& d) {
  int last_row = d.session.screen_rows;
  GotoXY(d, 1, last_row);
  Screen& screen = *d.host.screen;
  // The local window can end above the caller's last row. Its rows count from its own top, so a
  // window from 3 to 24 parks at row 22.
  if (screen.WindowBottom() < last_row) screen.GotoXY(1, screen.WindowBottom() - screen.WindowTop() + 1);
  ForceColour(d, 0);
  // The blank is written in black and the backspace returns to column 1.
  OutText(d, " \b");
}

void FlashMessage(Door& d, std::string_view text, bool bell, int column, int row) {
  GotoXY(d, column, row);
  SetColour(d, 15);
  OutText(d, text);
  SetColour(d, 0);
  OutText(d, " \b");
  if (bell) Bell(d);
  RefreshSysopScreen(d);
  DelayTicks(d, 18);
  // The last pass writes in black and so wipes the text; nothing that stood there before is
  // restored.
  for (uint8_t colour : {7, 8, 0}) {
    GotoXY(d, column, row);
    SetColour(d, colour);
    OutText(d, text);
    RefreshSysopScreen(d);
    DelayTicks(d, 3);
  }
}

void FinishDoor(Door& d) {
  // Set before the write below, so that the paging status page does not outlast the door in the
  // exit information.
  d.session.exit_info.SetStatusPage(kStatusNormal);
  WriteExitInfo(d);
  ClearScreen(d);
  Halt(d, exit_code::kOk);
}

}  // namespace veluna
