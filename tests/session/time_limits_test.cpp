/*
 * Checks what can end a session from outside, and the search for the next BBS event. LostCarrier
 * and CheckRaxit run under RunUntilHalt, which hands back the exit code, or nothing if the door
 * goes on; the tests then look at the line, screen, log and EXITINFO.BBS. ReadNextEvent is fed an
 * EVENTS.RA file and judged by the event, distance and weekday it leaves in the session.
 */
#include "session/time_limits.h"

#include <gtest/gtest.h>

#include "bbs_files.h"

namespace veluna {
namespace {

TEST(LostCarrierTest, PurgesDiscardsKeysShowsAndLogs) {
  Started s = Caller();
  s.d().session.log_enabled = true;
  s.t->keys->PushText("abc");
  s.t->line->Send("unsent");
  // Counted just before the call, because start-up may already have purged the line; only the two
  // purges added by LostCarrier matter.
  const int purges = s.t->line->Purges();
  EXPECT_EQ(RunUntilHalt(*s.t, LostCarrier), 6);
  EXPECT_EQ(s.t->line->Purges(), purges + 2);
  EXPECT_EQ(s.t->line->Sent().find("unsent"), std::string::npos);
  EXPECT_EQ(s.t->keys->Pending(), 0u);
  EXPECT_EQ(s.d().host.screen->RowText(1).substr(0, 15), "\xFE Carrier lost!");
  EXPECT_EQ(s.d().host.screen->At(1, 1).attr, 0x0F);
  const std::string log = ReadAll(s.t->system_dir / "RA1.LOG");
  EXPECT_NE(log.find(" Lost carrier\r\n"), std::string::npos) << log;
  // Not an orderly end: EXITINFO.BBS stays as the BBS wrote it.
  EXPECT_EQ(ReadRecordAt<ExitInfoRecord>(s.t->node_dir / "EXITINFO.BBS"), MakeExitInfo({}));
}

TEST(CheckRaxitTest, SemaphoreOfThisNodeEndsTheDoor) {
  struct Case { const char* file; bool ends; };
  // The name matches in either case and with any extension, but the dot must follow the node
  // number directly: for node 1, RAXIT11.ANY belongs to another node.
  const Case cases[] = {{"RAXIT1.ANY", true}, {"raxit1.x", true}, {"RAXIT2.ANY", false},
                        {"RAXIT11.ANY", false}};
  for (const Case& c : cases) {
    Started s = Caller();
    s.d().session.time_adjustment = 2;
    WriteText(s.t->system_dir / c.file, "");
    auto code = RunUntilHalt(*s.t, CheckRaxit);
    EXPECT_EQ(code.has_value(), c.ends) << c.file;
    if (c.ends) {
      EXPECT_EQ(*code, 0);
      // Unlike a lost carrier, this end updates the record: with an adjustment of 2 in the
      // session, the time limit must read 32.
      EXPECT_EQ(ReadRecordAt<ExitInfoRecord>(s.t->node_dir / "EXITINFO.BBS").TimeLimit(), 32);
      EXPECT_TRUE(std::filesystem::exists(s.t->system_dir / c.file));  // not deleted
    }
  }
}

TEST(CheckRaxitTest, LocalSessionIgnoresIt) {
  Started s = Start({}, false);
  WriteText(s.t->system_dir / "RAXIT1.NOW", "");
  EXPECT_FALSE(RunUntilHalt(*s.t, CheckRaxit).has_value());
}

// --- The next event ---

EventRecord Event(uint8_t status, const char* start, uint8_t days, uint8_t level) {
  EventRecord e;
  e.SetStatus(status);
  e.SetStartTime(start);
  e.SetDays(days);
  e.SetErrorLevel(level);
  return e;
}

// `minutes` and `day` count only when an event is chosen. With `chosen` at -1 the test expects
// 1440 minutes, a whole day, and does not look at the day.
struct EventCase {
  const char* what;
  LocalTime now;
  std::vector<EventRecord> events;
  int chosen;  // index into events; -1: none
  uint16_t minutes;
  const char* day;
};

class NextEventTest : public testing::TestWithParam<EventCase> {};

TEST_P(NextEventTest, ChoosesTheSoonestActiveEvent) {
  const EventCase& c = GetParam();
  auto t = MakeDoor(true, c.now);
  std::vector<EventRecord> all = c.events;
  // Fills the file up to its full number of records, since a shorter one is reported as a read
  // error. The added default records must not be chosen, which the case without events shows.
  all.resize(EventRecord::kCount);
  WriteRecords(t->node_dir / "EVENTS.RA", all);
  // ReadNextEvent is called with no event set, so kNone afterwards means that nothing was found.
  t->door.session.next_event.SetStatus(EventRecord::kNone);
  ReadNextEvent(t->door);
  const DoorSession& s = t->door.session;
  if (c.chosen < 0) {
    EXPECT_EQ(s.next_event.Status(), EventRecord::kNone) << c.what;
    EXPECT_EQ(s.minutes_to_next_event, 1440) << c.what;
  } else {
    EXPECT_EQ(s.next_event, c.events[c.chosen]) << c.what;
    EXPECT_EQ(s.minutes_to_next_event, c.minutes) << c.what;
    EXPECT_EQ(s.next_event_day, c.day) << c.what;
  }
}

constexpr LocalTime kTuesday1430 = {2026, 12, 22, 14, 30, 0, 0, 2};
constexpr LocalTime kSaturday2300 = {2026, 12, 26, 23, 0, 0, 0, 6};
// A day's bit number is its weekday in LocalTime, counted from Sunday as 0: Tuesday is 2 in
// kTuesday1430 and bit 2 here. 0x7F sets all seven bits.
constexpr uint8_t kEveryDay = 0x7F, kTuesday = 1 << 2, kWednesday = 1 << 3, kSunday = 1;

// Distances are minutes from now, looking no further than tomorrow. At 14:30, minute 870, an event
// at 16:00 is 960 - 870 = 90 away; one at 14:29 has passed and comes tomorrow, 869 + 1440 - 870 =
// 1439 away. An event must be strictly nearer than the best so far, which starts at 1440: equal
// times keep the earlier record, and 14:30 itself, exactly 1440 away, is not taken. Tomorrow's day
// bit is the one tested for events that have passed, and after Saturday it wraps to Sunday.
INSTANTIATE_TEST_SUITE_P(
    Events, NextEventTest,
    testing::Values(
        EventCase{"later today", kTuesday1430, {Event(1, "16:00", kEveryDay, 3)}, 0, 90, "Tue"},
        EventCase{"sooner of two wins",
                  kTuesday1430,
                  {Event(1, "18:00", kEveryDay, 1), Event(1, "15:00", kEveryDay, 2)},
                  1, 30, "Tue"},
        EventCase{"equal distance keeps the earlier record",
                  kTuesday1430,
                  {Event(1, "15:00", kTuesday, 1), Event(1, "15:00", kEveryDay, 2)},
                  0, 30, "Tue"},
        EventCase{"inactive is skipped", kTuesday1430,
                  {Event(0, "15:00", kEveryDay, 1), Event(1, "20:00", kEveryDay, 2)}, 1, 330, "Tue"},
        // Tomorrow it is a whole day away, which is no sooner than "none within a day".
        EventCase{"this very minute is not today's", kTuesday1430,
                  {Event(1, "14:30", kEveryDay, 1)}, -1, 0, ""},
        EventCase{"a minute ago comes tomorrow", kTuesday1430,
                  {Event(1, "14:29", kEveryDay, 1)}, 0, 1439, "Wed"},
        EventCase{"earlier today comes tomorrow", kTuesday1430,
                  {Event(1, "02:00", kWednesday, 1)}, 0, 1440 - 750, "Wed"},
        EventCase{"not on today's or tomorrow's days", kTuesday1430,
                  {Event(1, "16:00", kSunday, 1)}, -1, 0, ""},
        EventCase{"Saturday's tomorrow is Sunday", kSaturday2300,
                  {Event(1, "01:00", kSunday, 1)}, 0, 120, "Sun"},
        EventCase{"no active event", kTuesday1430, {}, -1, 0, ""}),
    [](const auto& info) {
      // GoogleTest does not accept spaces or punctuation in parameter names, so "later today"
      // becomes later_today. The descriptions must stay distinct after this replacement.
      std::string n = info.param.what;
      for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(ReadNextEventTest, NoFileOrShortFileFindsNothing) {
  auto t = MakeTestDoor();
  t->door.session.next_event.SetStatus(EventRecord::kNone);
  ReadNextEvent(t->door);
  EXPECT_EQ(t->door.session.next_event.Status(), EventRecord::kNone);
  EXPECT_TRUE(t->error_lines.empty());  // a missing file is no error

  // One record where EventRecord::kCount are expected. The error count of 1 below belongs to this
  // call alone, as the missing file before it added none.
  WriteRecords(t->node_dir / "EVENTS.RA", std::vector<EventRecord>{Event(1, "16:00", kEveryDay, 3)});
  ReadNextEvent(t->door);
  EXPECT_EQ(t->door.session.next_event.Status(), EventRecord::kNone);
  ASSERT_EQ(t->error_lines.size(), 1u);  // a short one is reported
  EXPECT_NE(t->error_lines[0].find("READING "), std::string::npos);
}

}  // namespace
}  // namespace veluna
