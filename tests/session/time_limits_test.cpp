#include "session/time_limits.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <csignal>

#include "bbs_files.h"
#include "session/exit.h"
#include "support/helpers.h"
#include "term/time_check.h"

namespace veluna {
namespace {

constexpr uint64_t kMinuteMs = 60 * 1000;

// A started remote caller, the periodic checks just done.
Started Caller(LocalTime start = {2026, 12, 22, 14, 30, 0, 0, 2}) {
  Started s{MakeDoor(true, start), {}};
  WriteSystemFiles(*s.t);
  WriteRecord(s.t->node_dir / "EXITINFO.BBS", MakeExitInfo({}));
  s.code = RunUntilHalt(*s.t, [](Door& d) {
    InitDoorEnvironment(d);
    StartSession(d, true);
  });
  s.d().session.last_periodic_check = HourCentiseconds(s.d());
  return s;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(CheckTimeLeftTest, MidnightCountsOneMinute) {
  Started s = Caller({2026, 12, 22, 23, 59, 30, 0, 2});
  ASSERT_FALSE(s.code.has_value());
  DoorSession& ses = s.d().session;
  ses.time_counting = true;
  ses.minutes_left = 30;
  s.t->clock->Advance(kMinuteMs);  // 00:00:30 the next day
  EXPECT_FALSE(RunUntilHalt(*s.t, CheckTimeLeft).has_value());
  EXPECT_EQ(ses.minutes_left, 29);
  EXPECT_EQ(ses.last_time_check_minute, 0);
  s.t->clock->Advance(3 * kMinuteMs);  // several minutes between two checks
  EXPECT_FALSE(RunUntilHalt(*s.t, CheckTimeLeft).has_value());
  EXPECT_EQ(ses.minutes_left, 26);
}

TEST(CheckTimeLeftTest, TimeNotCountingIsHandedBack) {
  Started s = Caller();
  DoorSession& ses = s.d().session;
  ses.time_counting = false;  // as the paging door runs
  ses.minutes_left = 3;
  s.t->line->ClearSent();
  for (int i = 0; i < 4; ++i) {
    s.t->clock->Advance(kMinuteMs);
    ASSERT_FALSE(RunUntilHalt(*s.t, CheckTimeLeft).has_value());
  }
  EXPECT_EQ(ses.minutes_left, 3);
  EXPECT_EQ(ses.time_adjustment, 4);
  EXPECT_EQ(s.t->line->Sent().find("TIME REMAINING"), std::string::npos);
  WriteExitInfo(s.d());
  ExitInfoRecord e = ReadRecordAt<ExitInfoRecord>(s.t->node_dir / "EXITINFO.BBS");
  EXPECT_EQ(e.TimeLimit(), 30 + 4);
  EXPECT_EQ(e.User().MinutesUsedToday(), 15 - 4);
}

TEST(CheckTimeLeftTest, ThreeWarningsThenTheTimeUpExit) {
  Started s = Caller();
  DoorSession& ses = s.d().session;
  ses.time_counting = true;
  ses.minutes_left = 4;
  ses.time_adjustment = 1;  // the sysop added a minute: shows the write-back
  s.t->line->ClearSent();
  const auto path = s.t->node_dir / "EXITINFO.BBS";
  std::optional<int> code;
  int checks = 0;
  while (!code && checks < 10) {
    s.t->clock->Advance(kMinuteMs);
    code = RunUntilHalt(*s.t, CheckTimeLeft);
    ++checks;
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(checks, 4);
  const std::string sent = s.t->line->Sent();
  for (int left : {3, 2, 1}) {
    EXPECT_EQ(Count(sent, "\rTIME REMAINING: " + std::to_string(left) + " min.!\a\a"), 1u) << sent;
  }
  EXPECT_EQ(Count(sent, "TIME REMAINING: "), 4u);  // the last one reads 0 as the door ends
  // The caller's cursor goes to the last row of the caller's screen first.
  EXPECT_NE(sent.find("\x1b[24;1H"), std::string::npos);
  EXPECT_EQ(ReadRecordAt<ExitInfoRecord>(path).TimeLimit(), 31);  // written back
  EXPECT_NE(s.d().host.screen->RowText(23).find("TIME REMAINING: 0 min.!"), std::string::npos)
      << s.d().host.screen->RowText(23);
}

TEST(CheckTimeLeftTest, NoWarningAboveFiveMinutes) {
  Started s = Caller();
  s.d().session.time_counting = true;
  s.d().session.minutes_left = 7;
  s.t->line->ClearSent();
  s.t->clock->Advance(kMinuteMs);
  ASSERT_FALSE(RunUntilHalt(*s.t, CheckTimeLeft).has_value());
  EXPECT_EQ(s.t->line->Sent().find("TIME REMAINING"), std::string::npos);
  s.t->clock->Advance(kMinuteMs);
  ASSERT_FALSE(RunUntilHalt(*s.t, CheckTimeLeft).has_value());
  EXPECT_NE(s.t->line->Sent().find("TIME REMAINING: 5 min.!"), std::string::npos);
}

TEST(CheckTimeLeftTest, CarrierIsTestedEveryNinetyHundredths) {
  Started s = Caller();
  s.t->line->DropCarrierAt(s.t->clock->MonotonicMs());
  s.t->clock->Advance(890);
  EXPECT_FALSE(RunUntilHalt(*s.t, CheckTimeLeft).has_value());  // not yet time to look
  s.t->clock->Advance(10);
  EXPECT_EQ(RunUntilHalt(*s.t, CheckTimeLeft), exit_code::kCarrierLost);
}

TEST(LostCarrierTest, PurgesDiscardsKeysShowsAndLogs) {
  Started s = Caller();
  s.d().session.log_enabled = true;
  s.t->keys->PushText("abc");
  s.t->line->Send("unsent");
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

TEST(CheckRaxitTest, LookedForInThePeriodicCheck) {
  Started s = Caller();
  WriteText(s.t->system_dir / "RAXIT1.NOW", "");
  s.t->clock->Advance(900);
  EXPECT_EQ(RunUntilHalt(*s.t, CheckTimeLeft), 0);
}

TEST(CheckTimeLeftTest, BreakEndsTheDoorAtTheNextKeyRead) {
  Started s = Caller();
  struct sigaction saved {};
  sigaction(SIGINT, nullptr, &saved);
  InstallBreakHandler(s.d());
  raise(SIGINT);
  sigaction(SIGINT, &saved, nullptr);
  const auto ready = s.t->system_dir / "RAREADY.1";
  WriteText(ready, "");
  EXPECT_EQ(RunUntilHalt(*s.t, CheckTimeLeft), exit_code::kBreak);
  EXPECT_FALSE(std::filesystem::exists(ready));  // the exit handler ran
  EXPECT_EQ(ReadRecordAt<ExitInfoRecord>(s.t->node_dir / "EXITINFO.BBS"), MakeExitInfo({}));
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
  all.resize(EventRecord::kCount);
  WriteRecords(t->node_dir / "EVENTS.RA", all);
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
constexpr uint8_t kEveryDay = 0x7F, kTuesday = 1 << 2, kWednesday = 1 << 3, kSunday = 1;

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

  WriteRecords(t->node_dir / "EVENTS.RA", std::vector<EventRecord>{Event(1, "16:00", kEveryDay, 3)});
  ReadNextEvent(t->door);
  EXPECT_EQ(t->door.session.next_event.Status(), EventRecord::kNone);
  ASSERT_EQ(t->error_lines.size(), 1u);  // a short one is reported
  EXPECT_NE(t->error_lines[0].find("READING "), std::string::npos);
}

}  // namespace
}  // namespace veluna
