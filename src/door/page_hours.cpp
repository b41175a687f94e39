/*
 * Compares the clock's minute of the day with the BBS's page window for the weekday, then with the
 * day before's if that one runs past midnight, and lists the seven windows for the caller.
 */
#include "door/page_hours.h"

#include "door_context.h"
#include "session/time_limits.h"
#include "term/display_file.h"
#include "term/output.h"
#include "term/prompt_file.h"

namespace veluna {

namespace {

struct Window {
  int start, end;
  bool PastMidnight() const { return end < start; }
};

Window PageWindow(const Door& d, int day) {
  return {TimeTextMinutes(d.session.config.PageStart(day)),
          TimeTextMinutes(d.session.config.PageEnd(day))};
}

}  // namespace

bool InsidePageHours(Door& d) {
  LocalTime now = d.host.clock->Now();
  int minute = MinuteOfDay(now);
  Window today = PageWindow(d, now.weekday);
  // The end minute is already outside, so a window with equal start and end is never open.
  if (today.start <= minute && minute < today.end) return true;
  if (today.PastMidnight() && minute >= today.start) return true;
  // Tuesday 01:00 is minute 60: Monday's window 22:00 to 02:00 (1320 to 120) still admits it.
  // Sunday is 0, and + 6 steps back to 6.
  Window yesterday = PageWindow(d, (now.weekday + 6) % 7);
  return yesterday.PastMidnight() && minute < yesterday.end;
}

void ShowPageHours(Door& d) {
  const PageConfig& c = d.config;
  DisplayFile(d, c.page_hours_ansi);
  GotoXY(d, c.page_hours_pos.column, c.page_hours_pos.row);
  SetColour(d, c.page_hours_clr.Attribute());
  for (int k = 0; k < 7; ++k) {
    int day = (k + 1) % 7;  // Monday first, Sunday last
    if (k > 0) GotoXY(d, c.page_hours_pos.column, c.page_hours_pos.row + k);
    OutText(d, d.session.config.PageStart(day) + " - " + d.session.config.PageEnd(day));
  }
  GotoXY(d, 1, 23);
  ShowPrompt(d, 1, true, 50);
}

}  // namespace veluna
