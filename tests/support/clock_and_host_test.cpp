/*
 * Checks the small helpers that reach the clock, keyboard, screen, speaker and command line
 * through the door's host. Each test gets a fresh rig, sets its clock or other devices by hand,
 * calls a helper and compares the result or the simulated time that passed. No real time is waited
 * for: a delay moves the test clock forward, so its length can be checked to the millisecond.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/date_time.h"
#include "rig/test_door.h"
#include "support/helpers.h"

namespace veluna {
namespace {

LocalTime At(int hour, int minute, int second, int hundredths) {
  return LocalTime{2026, 12, 22, hour, minute, second, hundredths, 2};
}

class HostHelpersTest : public testing::Test {
 protected:
  // `t` must stay declared before `d`: members are initialised in that order, and `d` refers to
  // the door that `t` owns.
  std::unique_ptr<TestDoor> t = MakeTestDoor();
  Door& d = t->door;
};

struct HourCase {
  LocalTime time;
  int32_t value;
};

TEST_F(HostHelpersTest, HourClockIgnoresTheHour) {
  // The value is hundredths of a second since the last full hour: 14:30:15.50 gives (30 * 60 + 15)
  // * 100 + 50 = 181550. It runs from 0 to 359999, whatever the hour.
  const HourCase cases[] = {
      {At(14, 0, 0, 0), 0},
      {At(14, 30, 15, 50), 181550},
      {At(14, 59, 59, 99), 359999},
      {At(0, 59, 59, 99), 359999},
      {At(23, 1, 0, 0), 6000},
  };
  for (const auto& c : cases) {
    t->clock->Set(c.time);
    EXPECT_EQ(HourCentiseconds(d), c.value) << c.time.hour << ":" << c.time.minute;
  }
}

TEST_F(HostHelpersTest, HourClockAcrossTheFullHour) {
  t->clock->Set(At(14, 59, 0, 0));
  for (int step = 0; step <= 12000; ++step) {  // two minutes in steps of one hundredth
    // Starts at 59 minutes, 354000 hundredths, and falls back to 0 at step 6000, when the hour is
    // full. Each Idle(10) below is one hundredth, so any lost or doubled step would stop the test
    // there.
    int32_t expected = (354000 + step) % 360000;
    ASSERT_EQ(HourCentiseconds(d), expected) << "step " << step;
    d.host.clock->Idle(10);
  }
}

struct TimeUpCase {
  int32_t start, duration;
  LocalTime now;
  bool up;
};

TEST_F(HostHelpersTest, TimeIsUpHandlesOneWrap) {
  // A start of 359990 with 50 to wait ends past the full hour: at 15:00:00.39 the clock reads 39
  // and 39 + 360000 - 359990 = 49 have passed, at .40 exactly 50, which counts as up. A duration
  // of 0 is up at once. As the clock repeats every hour, a longer wait cannot be told from a
  // shorter one.
  const TimeUpCase cases[] = {
      {359990, 50, At(14, 59, 59, 99), false},
      {359990, 50, At(15, 0, 0, 39), false},
      {359990, 50, At(15, 0, 0, 40), true},
      {1000, 100, At(14, 0, 10, 99), false},
      {1000, 100, At(14, 0, 11, 0), true},
      {1000, 0, At(14, 0, 10, 0), true},
      {181550, 90, At(14, 30, 16, 39), false},
      {181550, 90, At(14, 30, 16, 40), true},
  };
  for (const auto& c : cases) {
    t->clock->Set(c.now);
    EXPECT_EQ(TimeIsUp(d, c.start, c.duration), c.up)
        << c.start << "+" << c.duration << " at " << HourCentiseconds(d);
  }
}

struct WaitCase {
  int ticks;
  uint64_t ms;
};

TEST_F(HostHelpersTest, DelayTicksWaitsTimerTicks) {
  // A tick lasts 55 ms, so 18 ticks make 990. Zero and negative counts return without waiting.
  // 1191 ticks give 65505 ms, the largest whole number of ticks that still fits 16 bits.
  const WaitCase cases[] = {{0, 0}, {-2, 0}, {1, 55}, {18, 990}, {1191, 65505}};
  for (const auto& c : cases) {
    uint64_t before = t->clock->MonotonicMs();
    DelayTicks(d, c.ticks);
    EXPECT_EQ(t->clock->MonotonicMs() - before, c.ms) << c.ticks;
  }
}

struct TimedWaitCase {
  const char* name;
  void (*wait)(Door&);
  uint64_t ms;
};

// A key or a caller's byte waiting ends an idle turn at once, but never a timed wait.
TEST_F(HostHelpersTest, TimedWaitsLastTheirWholeLengthWhileInputWaits) {
  // The lambdas capture nothing, which lets them convert to the plain function pointer in
  // TimedWaitCase. ErrorBeep should last as long as two RetraceWait calls of 10, one for the tone
  // and one for the silence.
  const TimedWaitCase cases[] = {
      {"DelayTicks", [](Door& door) { DelayTicks(door, 18); }, 18 * 55},
      {"RetraceWait", [](Door& door) { RetraceWait(door, 10); }, 10 * kRetraceUnitMs},
      {"ErrorBeep", [](Door& door) { ErrorBeep(door); }, 2 * 10 * kRetraceUnitMs},
  };
  t->clock->SetInputWaiting([] { return true; });
  for (const auto& c : cases) {
    uint64_t before = t->clock->MonotonicMs();
    c.wait(d);
    EXPECT_EQ(t->clock->MonotonicMs() - before, c.ms) << c.name;
  }
}

TEST_F(HostHelpersTest, ShortWaitsGoThroughTheClock) {
  uint64_t before = t->clock->MonotonicMs();
  RetraceWait(d, 10);
  uint64_t retrace = t->clock->MonotonicMs() - before;
  EXPECT_GE(retrace, 100u);  // 10 to 25 ms a repetition
  EXPECT_LE(retrace, 250u);

  before = t->clock->MonotonicMs();
  uint64_t idle_before = t->clock->IdleCalls();
  GiveTimeSlice(d);
  // A time slice must be exactly one idle call that moves the clock, or loops that wait by giving
  // up slices would make no progress on it.
  EXPECT_EQ(t->clock->IdleCalls() - idle_before, 1u);
  EXPECT_GT(t->clock->MonotonicMs(), before);
  EXPECT_LT(t->clock->MonotonicMs() - before, 55u);  // shorter than a timer tick
}

TEST_F(HostHelpersTest, MultitaskerIsNone) { EXPECT_EQ(DetectMultitasker(), MultitaskerKind::kNone); }

TEST_F(HostHelpersTest, ScrollLockAndCursorShape) {
  EXPECT_FALSE(ScrollLockOn(d));
  t->keys->SetScrollLock(true);
  EXPECT_TRUE(ScrollLockOn(d));

  // Hidden first, so that the visible cursor checked afterwards is the work of CursorUnderline and
  // not the state the screen began in.
  CursorHidden(d);
  EXPECT_FALSE(d.host.screen->CursorVisible());
  CursorUnderline(d);
  EXPECT_TRUE(d.host.screen->CursorVisible());
}

struct OptionCase {
  std::vector<std::string> args;
  const char* name;
  const char* value;
};

TEST_F(HostHelpersTest, OptionValueFromTheCommandLine) {
  // "-" means the option is absent, "+" that it is there without a value. An option needs a
  // leading "-" or "/", so a bare "N5" does not count, and its letter matches in either case. In
  // "-d", "-Dvalue" the first one already answers "+", and the later value is not reached.
  const OptionCase cases[] = {
      {{"/l", "N5"}, "L", "+"},
      {{"-N5"}, "N", "5"},
      {{"/n5"}, "N", "5"},
      {{}, "L", "-"},
      {{"N5", "L"}, "L", "-"},
      {{"-Dfoo-bar"}, "D", "foo"},    // the value ends at a "-"
      {{"-Dfoo/L"}, "D", "foo"},      // or at a "/"
      {{"-d", "-Dvalue"}, "D", "+"},  // the first parameter holding the option decides
      {{"-L", "-D"}, "D", "+"},
      {{"-xCase"}, "X", "Case"},      // the value as typed
  };
  for (const auto& c : cases) {
    d.host.args = c.args;
    EXPECT_EQ(OptionValue(d, c.name), c.value) << c.name << " in " << testing::PrintToString(c.args);
  }
}

TEST_F(HostHelpersTest, ErrorBeepIsToneThenSilence) {
  ErrorBeep(d);
  const auto& events = t->speaker->Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].frequency_hz, 1000u);
  EXPECT_EQ(events[1].frequency_hz, 0u);
  // The clock's total equals twice the tone only because nothing else has waited in this test; a
  // delay added before ErrorBeep would break the comparison.
  EXPECT_EQ(t->clock->MonotonicMs(), 2 * (events[1].at_ms - events[0].at_ms));
}

struct AgeCase {
  LocalTime today;
  const char* birth;
  int age;
};

TEST_F(HostHelpersTest, AgeOfDateTextAgainstTheClock) {
  // Dates are month-day-year. The age rises on the birthday itself: 25 on 12-30-96 and 26 a day
  // later. A date still to come this year is taken from the century before, so 12-23-26 seen on
  // 12-22-26 gives 99. Invalid text gives 0, the same as a child born this year, so callers cannot
  // tell the two apart by the result.
  const AgeCase cases[] = {
      {{1996, 12, 30, 12, 0, 0, 0, 1}, "12-31-70", 25},
      {{1996, 12, 31, 12, 0, 0, 0, 2}, "12-31-70", 26},
      {{2026, 12, 22, 12, 0, 0, 0, 2}, "12-31-70", 55},  // two-digit years across the century
      {{2026, 12, 22, 12, 0, 0, 0, 2}, "01-01-26", 0},
      {{2026, 12, 22, 12, 0, 0, 0, 2}, "12-23-26", 99},
      {{1996, 12, 31, 12, 0, 0, 0, 2}, "13-01-70", 0},  // invalid
      {{1996, 12, 31, 12, 0, 0, 0, 2}, "02-29-71", 0},
      {{1996, 12, 31, 12, 0, 0, 0, 2}, "", 0},
  };
  for (const auto& c : cases) {
    t->clock->Set(c.today);
    EXPECT_EQ(AgeOfDateText(d, c.birth), c.age) << c.birth << " on " << TodayText(d);
  }
}

TEST_F(HostHelpersTest, ClockTextsAndUnixNow) {
  t->clock->Set({1996, 3, 5, 7, 4, 9, 87, 2});
  EXPECT_EQ(TodayText(d), "03-05-96");
  EXPECT_EQ(NowText(d), "07:04:09");
  EXPECT_EQ(EuropeanDateText(TodayText(d)) + " " + NowText(d), "05.03.96 07:04:09");
  // The clock's time is counted as it stands, with no time zone offset: 9560 days * 86400 + 25449
  // seconds = 826009449.
  EXPECT_EQ(UnixNow(d), 826009449);

  // One record is filled in two steps: after ClockDate the hour is still 0, and ClockTime then
  // brings in the time. The 87 hundredths do not round the 9 seconds up.
  DateTimeRec t_rec;
  ClockDate(d, t_rec);
  EXPECT_EQ(t_rec.year, 1996);
  EXPECT_EQ(t_rec.day_of_week, 2);  // a Tuesday
  EXPECT_EQ(t_rec.hour, 0);         // the date alone
  ClockTime(d, t_rec);
  EXPECT_EQ(t_rec.hour, 7);
  EXPECT_EQ(t_rec.second, 9);  // hundredths are dropped
}

}  // namespace
}  // namespace veluna
