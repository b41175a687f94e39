/*
 * Checks that a simulated clock keeps two readings in step: a local calendar time and a monotonic
 * millisecond counter. The table-driven half starts a clock at a given local time, advances it
 * once and compares every field, weekday included. The remaining tests cover how idling, pausing
 * and setting the time move the counter. No real time has to pass, so the expected values are
 * exact.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"

namespace veluna {
namespace {

struct Crossing {
  const char* name;
  LocalTime start;
  uint64_t advance_ms;
  // Weekdays count from 0 for Sunday, so the Tuesday 2026-12-22 carries 2.
  LocalTime expected;
};

class SimulatedClockCrossing : public ::testing::TestWithParam<Crossing> {};

TEST_P(SimulatedClockCrossing, LocalTimeFollowsTheElapsedTime) {
  const Crossing& c = GetParam();
  SimulatedClock clock(c.start);
  clock.Advance(c.advance_ms);
  LocalTime now = clock.Now();
  EXPECT_EQ(now.year, c.expected.year);
  EXPECT_EQ(now.month, c.expected.month);
  EXPECT_EQ(now.day, c.expected.day);
  EXPECT_EQ(now.hour, c.expected.hour);
  EXPECT_EQ(now.minute, c.expected.minute);
  EXPECT_EQ(now.second, c.expected.second);
  EXPECT_EQ(now.hundredths, c.expected.hundredths);
  EXPECT_EQ(now.weekday, c.expected.weekday);
}

// Each row makes a carry run through different fields. In FullHour, 95 hundredths plus 70 ms is
// 1020 ms: one second carries up to the hour and 2 hundredths remain. 2100 is divisible by 100 but
// not by 400, so February ends on the 28th.
INSTANTIATE_TEST_SUITE_P(
    Crossings, SimulatedClockCrossing,
    ::testing::Values(
        Crossing{"FullHour", {2026, 12, 22, 14, 59, 59, 95, 2}, 70, {2026, 12, 22, 15, 0, 0, 2, 2}},
        Crossing{"Midnight", {2026, 12, 22, 23, 59, 59, 0, 2}, 1500, {2026, 12, 23, 0, 0, 0, 50, 3}},
        Crossing{"MonthEnd", {2026, 4, 30, 23, 0, 0, 0, 4}, 3'600'000, {2026, 5, 1, 0, 0, 0, 0, 5}},
        Crossing{"YearEnd", {2026, 12, 31, 23, 59, 0, 0, 4}, 60'000, {2027, 1, 1, 0, 0, 0, 0, 5}},
        Crossing{"LeapDay", {2028, 2, 28, 12, 0, 0, 0, 1}, 86'400'000, {2028, 2, 29, 12, 0, 0, 0, 2}},
        Crossing{"NoLeapDay", {2100, 2, 28, 12, 0, 0, 0, 0}, 86'400'000, {2100, 3, 1, 12, 0, 0, 0, 1}},
        Crossing{"OldDosDate", {1980, 1, 1, 0, 0, 0, 0, 2}, 0, {1980, 1, 1, 0, 0, 0, 0, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimulatedClockTest, IdleRunsTheHookFirstAndAdvancesVirtualTime) {
  SimulatedClock clock;
  // Starts at a value the clock never shows here, so a hook that did not run cannot pass for one
  // that ran at 0.
  uint64_t seen_at = 99;
  clock.SetBeforeIdle([&] { seen_at = clock.MonotonicMs(); });
  clock.Idle(250);
  EXPECT_EQ(seen_at, 0u);
  EXPECT_EQ(clock.MonotonicMs(), 250u);
  clock.Idle(0);  // a polling loop still moves on
  EXPECT_EQ(clock.MonotonicMs(), 251u);
  EXPECT_EQ(clock.IdleCalls(), 2u);
}

TEST(SimulatedClockTest, WaitingInputEndsAnIdleTurnButNotAPause) {
  SimulatedClock clock;
  bool waiting = true;
  clock.SetInputWaiting([&] { return waiting; });
  clock.Idle(250);
  // With input waiting, the idle turn costs 1 ms instead of 250; the pause below still takes its
  // full 250.
  EXPECT_EQ(clock.MonotonicMs(), 1u);
  clock.Pause(250);
  EXPECT_EQ(clock.MonotonicMs(), 251u);
  waiting = false;
  clock.Idle(250);
  EXPECT_EQ(clock.MonotonicMs(), 501u);
}

TEST(SimulatedClockTest, SetChangesTheLocalTimeButNotTheMonotonicCounter) {
  SimulatedClock clock;
  clock.Advance(5000);
  clock.Set({2027, 3, 1, 8, 0, 0, 0, 1});
  EXPECT_EQ(clock.MonotonicMs(), 5000u);
  // 61 seconds counted from the newly set 8:00:00 give 8:01:01.
  clock.Advance(61'000);
  LocalTime now = clock.Now();
  EXPECT_EQ(now.month, 3);
  EXPECT_EQ(now.hour, 8);
  EXPECT_EQ(now.minute, 1);
  EXPECT_EQ(now.second, 1);
}

}  // namespace
}  // namespace veluna
