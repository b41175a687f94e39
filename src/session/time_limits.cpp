/*
 * Works out when the next BBS event is due, and ends the door on a RAXIT semaphore or a lost line.
 * Clock times and the event table's start texts are both turned into minutes since midnight, so
 * that they can be subtracted. The event found is left in d.session. Both endings finish in Halt,
 * which throws, so whatever must be purged, written or logged comes before it.
 */
#include "session/time_limits.h"

#include <array>

#include "session/exit.h"
#include "session/fossil.h"
#include "session/system_log.h"
#include "support/file_access.h"
#include "support/halt.h"
#include "support/helpers.h"

namespace veluna {

int MinuteOfDay(const LocalTime& t) { return t.hour * 60 + t.minute; }

int TimeTextMinutes(std::string_view time_text) {
  std::string_view hours = time_text.substr(0, 2);
  std::string_view minutes = time_text.size() > 3 ? time_text.substr(3, 2) : std::string_view();
  return TextToWord(hours) * 60 + TextToWord(minutes);
}

// The node number is part of the pattern: node 3 reacts to RAXIT3.* and not to another node's
// file.
void CheckRaxit(Door& d) {
  const DoorSession& s = d.session;
  if (s.local_mode) return;
  if (!FileExists(d, s.semaphore_dir + "RAXIT" + WordToText(s.node) + ".*")) return;
  WriteExitInfo(d);
  Halt(d, exit_code::kOk);
}

void ReadNextEvent(Door& d) {
  DoorSession& s = d.session;
  const std::string name = s.events_dir + "EVENTS.RA";
  // Without the file the session's event fields keep their earlier values.
  if (!FileExists(d, name)) return;
  std::array<uint8_t, EventRecord::kSize * EventRecord::kCount> table{};
  ReadFirstRecord(d, name, table);

  const LocalTime clock = d.host.clock->Now();
  const int now = MinuteOfDay(clock);
  const int today = clock.weekday;
  const int tomorrow = (today + 1) % 7;
  const uint8_t today_bit = static_cast<uint8_t>(1u << today);
  const uint8_t tomorrow_bit = static_cast<uint8_t>(1u << tomorrow);

  // Starting at a full day means that only events less than 24 hours ahead can win.
  int best = kMinutesPerDay;
  const EventRecord* chosen = nullptr;
  EventRecord records[EventRecord::kCount];
  s.minutes_to_next_event = kMinutesPerDay;
  for (int i = 0; i < EventRecord::kCount; ++i) {
    EventRecord& e = records[i];
    std::copy_n(table.begin() + i * EventRecord::kSize, EventRecord::kSize, e.bytes.begin());
    if (e.Status() != EventRecord::kActive) continue;
    const int start = TimeTextMinutes(e.StartTime());
    // An event at this very minute has passed for today; it may come again tomorrow.
    if (start - now > 0 && start - now < best && (e.Days() & today_bit)) {
      best = start - now;
      chosen = &e;
      s.next_event_day = std::string(kDayNames[today]);
    }
    // Tomorrow's start lies a day further on: at 23:00 (1380) an event at 01:00 (60) is 60 + 1440
    // - 1380 = 120 minutes away.
    if (start + kMinutesPerDay - now < best && (e.Days() & tomorrow_bit)) {
      best = start + kMinutesPerDay - now;
      chosen = &e;
      s.next_event_day = std::string(kDayNames[tomorrow]);
    }
  }
  if (chosen) {
    s.next_event = *chosen;
    s.minutes_to_next_event = static_cast<uint16_t>(best);
  } else {
    s.next_event.SetStatus(EventRecord::kNone);
  }
}

void LostCarrier(Door& d) {
  FossilPurgeOutput(d);
  FossilPurgeInput(d);
  while (d.host.keyboard->KeyPressed()) d.host.keyboard->ReadKey();
  Screen& screen = *d.host.screen;
  screen.SetTextAttr(0x0F);
  screen.ClrScr();
  screen.Write("\xFE Carrier lost!\r\n");
  WriteSystemLog(d, "Lost carrier");
  Halt(d, exit_code::kCarrierLost);
}

}  // namespace veluna
