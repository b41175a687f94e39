#include "term/time_check.h"

#include <algorithm>

#include "door_context.h"
#include "session/exit.h"
#include "session/fossil.h"
#include "session/time_limits.h"
#include "session/wait_ends.h"
#include "support/halt.h"
#include "support/helpers.h"
#include "term/online_message.h"
#include "term/output.h"

namespace veluna {

namespace {

constexpr int kPeriodicCentiseconds = 90;
constexpr uint16_t kWarningMinutes = 6;

// The console's status area, when a console is there to draw it.
void RedrawStatusArea(Door& d) {
  if (d.hooks.draw_status_area) d.hooks.draw_status_area(d);
}

void WarnTimeRemaining(Door& d) {
  SetColour(d, 12);
  GotoXY(d, 1, d.session.screen_rows);
  d.host.screen->GotoXY(1, d.host.screen->Rows() - 2);
  OutText(d, "\rTIME REMAINING: " + WordToText(d.session.minutes_left) + " min.!\a\a");
}

// Counts the minutes passed since the last check: off the caller's time, or, while time does
// not count, into the adjustment handed back at exit.
void CountMinutes(Door& d, int now) {
  DoorSession& s = d.session;
  const int last = s.last_time_check_minute;
  const int passed = now > last ? now - last : now + kMinutesPerDay - last;
  if (s.minutes_left < passed) {
    s.minutes_left = 0;
  } else if (s.time_counting) {
    s.minutes_left = static_cast<uint16_t>(s.minutes_left - passed);
  } else {
    s.time_adjustment = static_cast<int16_t>(s.time_adjustment + passed);
  }
  if (s.time_counting) {
    if (s.minutes_left < kWarningMinutes) WarnTimeRemaining(d);
    if (s.minutes_left == 0) {
      WriteExitInfo(d);
      Halt(d, exit_code::kOk);
    }
    RedrawStatusArea(d);
  }
  s.last_time_check_minute = static_cast<uint16_t>(now);
}

void PeriodicChecks(Door& d) {
  DoorSession& s = d.session;
  if (s.remote && !FossilCarrier(d)) LostCarrier(d);
  RedrawStatusArea(d);
  if (s.files_loaded) CheckOnlineMessage(d);
  CheckRaxit(d);
  s.last_periodic_check = HourCentiseconds(d);
}

}  // namespace

// A wait that a hang-up of the line or the console cut short brings the periodic checks at once.
void CheckTimeLeft(Door& d) {
  CheckEnds(d);
  const int now = MinuteOfDay(d.host.clock->Now());
  if (now != d.session.last_time_check_minute) CountMinutes(d, now);
  const bool hung_up = d.host.clock->TakeHangUp();
  if (hung_up || TimeIsUp(d, d.session.last_periodic_check, kPeriodicCentiseconds)) PeriodicChecks(d);
}

// The next minute is counted a hundredth after it has begun, as the periodic checks are.
int TimeCheckDueMs(Door& d) {
  const LocalTime now = d.host.clock->Now();
  const int to_next_minute = (60 - now.second) * 1000 - now.hundredths * 10 + 10;
  return std::min(to_next_minute, MsUntilTimeIsUp(d, d.session.last_periodic_check, kPeriodicCentiseconds));
}

}  // namespace veluna
