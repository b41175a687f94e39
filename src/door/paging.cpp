/*
 * Pages the sysop until the time runs out, Esc is pressed or "C" on the local keyboard answers. A
 * round of PageSysop's loop draws the bar, fetches one tune line, plays its tone and only then
 * looks at the keys, so a key waits for the tone to end. An answer runs the chat and leaves
 * through FinishDoor; otherwise PageSysop logs the page and returns.
 */
#include "door/paging.h"

#include <algorithm>
#include <string>

#include "console/chat.h"
#include "console/key_readers.h"
#include "console/sysop_actions.h"
#include "door/program_flow.h"
#include "door/tune_script.h"
#include "door_context.h"
#include "platform/keyboard.h"
#include "session/shelling.h"
#include "session/system_log.h"
#include "support/file_access.h"
#include "support/halt.h"
#include "support/helpers.h"
#include "term/display_file.h"
#include "term/key_wait.h"
#include "term/output.h"

namespace veluna {

namespace {

constexpr int32_t kHourCentiseconds = 360000;
constexpr int32_t kExtraCentiseconds = 50;  // a page lasts half a second beyond its seconds

// The next line of the tune: from the file, or from the built-in tune after `previous_rest`.
std::string NextTuneLine(Door& d, TuneFile* file, std::string_view previous_rest) {
  if (!file) return std::string(NextBuiltInTuneLine(previous_rest));
  std::string line;
  bool wrapped = false;
  if (int error = file->NextLine(line, wrapped); error != 0) RunTimeError(d, error);
  return line;
}

void DrawPageBar(Door& d, int32_t start, uint8_t seconds) {
  const PageConfig& c = d.config;
  int32_t elapsed = HourCentiseconds(d) - start;
  // The count starts again each hour: from 359900 to 100 is -359800, which becomes 200, two
  // seconds.
  if (elapsed < 0) elapsed += kHourCentiseconds;
  GotoXY(d, c.page_win_pos.column, c.page_win_pos.row);
  SetColour(d, c.page_win_char_clr.Attribute());
  OutText(d, RepeatChar(c.page_win_char, PageBarLength(elapsed, seconds, c.page_win_length)));
  ParkCursor(d);
}

// The external chat command, split at its first blank into program and parameters.
void RunExternalChat(Door& d) {
  CommandLine command = SplitCommandLine(d.session.external_chat);
  ForceColour(d, 0);
  ClearScreen(d);
  RunExternal(d, command.program, command.arguments);
}

[[noreturn]] void AnswerPage(Door& d) {
  if (d.session.external_chat.empty()) {
    RunChat(d, true);
    if (FileExists(d, d.session.text_dir + "ENDCHT.*")) DisplayFile(d, d.session.text_dir + "ENDCHT");
  } else {
    RunExternalChat(d);
  }
  // RecordPage set this flag; it must be cleared before FinishDoor writes the exit information
  // back.
  d.session.exit_info.SetWantsChat(false);
  WriteSystemLog(d, "Sysop paged (chatted with user)");
  FinishDoor(d);
}

}  // namespace

int PageBarLength(int elapsed, int seconds, int bar_length) {
  if (bar_length <= 0) return 0;
  // 30 seconds over 40 characters give a step of 75, so 1500 hundredths draw 20. More characters
  // than hundredths give step 0, which means a full bar at once and avoids dividing by zero.
  int step = seconds * 100 / bar_length;
  return std::clamp(step == 0 ? bar_length : elapsed / step, 0, 255);
}

void PageSysop(Door& d, std::string_view tune, uint8_t seconds) {
  DisplayFile(d, d.config.paging_ansi);
  bool tune_exists = FileExists(d, tune);
  ParkCursor(d);
  // A page of no length still shows its screen, but plays nothing and logs nothing.
  if (seconds == 0) return;
  TuneFile file;
  if (tune_exists) {
    if (int error = file.Open(*d.host.files, *d.host.clock, tune); error != 0) RunTimeError(d, error);
  }
  int32_t start = HourCentiseconds(d);
  std::string rest;  // what the previous tone line left; picks the built-in tune's next tone
  while (!TimeIsUp(d, start, seconds * 100 + kExtraCentiseconds)) {
    if (d.config.page_win_length > 0) DrawPageBar(d, start, seconds);
    std::optional<ToneStep> tone = ParseToneLine(NextTuneLine(d, tune_exists ? &file : nullptr, rest));
    // A line without a tone skips the keys as well; the time check above still ends the page.
    if (!tone) continue;
    // The built-in tune alternates through this: an empty rest gives "TONE 1000 20", its rest "20"
    // gives "TONE 1200 19", and "19" leads back to the first.
    rest = tone->rest;
    RefreshSysopScreen(d);
    // Scroll Lock only silences the tone; its pause stays, so the pace is the same.
    PlayTone(*d.host.speaker, *d.host.clock, *tone, ScrollLockOn(d));
    KeyEvent event;
    GetKey(d, event);
    if (event.local && (event.character == 'C' || event.character == 'c')) AnswerPage(d);
    if (event.character == key::CharacterOf(key::kEsc)) break;
  }
  file.Close();
  WriteSystemLog(d, "Sysop paged (no response)");
}

}  // namespace veluna
