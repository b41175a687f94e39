// Virtual time for the tests: local time is the start plus the elapsed virtual milliseconds.
#include <algorithm>

#include "platform/clock.h"

namespace veluna {

namespace {
// Turns calendar dates into a millisecond count from 1970 and back, so the clock works on plain
// integers. Idle, IdleUntil and Pause all end in Pass, which adds to the elapsed count without
// really sleeping; Now adds that count to the base and splits the sum into date and time.
constexpr int64_t kMsPerDay = 86'400'000;

// Days since 1970-01-01 of a civil date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t year, int month, int day) {
  // The year is counted from March, so a leap day falls at its end: January 1970 belongs to 1969.
  year -= month <= 2;
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  int64_t year_of_era = year - era * 400;
  int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

void CivilFromDays(int64_t days, LocalTime& t) {
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t day_of_era = days - era * 146097;
  int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  int64_t mp = (5 * day_of_year + 2) / 153;
  t.day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(year_of_era + era * 400 + (t.month <= 2));
  // Adding 11 keeps the remainder positive before 1970 too: day 0 gives 4, day -1 gives 3.
  t.weekday = static_cast<int>(((days - 719468) % 7 + 11) % 7);  // 1970-01-01 was a Thursday
}

int64_t ToMs(const LocalTime& t) {
  int64_t days = DaysFromCivil(t.year, t.month, t.day);
  return days * kMsPerDay + ((t.hour * 60 + t.minute) * 60 + t.second) * 1000LL + t.hundredths * 10LL;
}
}  // namespace

SimulatedClock::SimulatedClock(LocalTime start) : base_ms_(ToMs(start)) {}

// Subtracting the elapsed time makes Now return start at once, while the elapsed count itself
// never jumps.
void SimulatedClock::Set(LocalTime start) { base_ms_ = ToMs(start) - static_cast<int64_t>(elapsed_ms_); }

LocalTime SimulatedClock::Now() const {
  int64_t ms = base_ms_ + static_cast<int64_t>(elapsed_ms_);
  // Rounds down, not toward zero: -1 ms is day -1 at 23:59:59.99.
  int64_t days = ms >= 0 ? ms / kMsPerDay : (ms - kMsPerDay + 1) / kMsPerDay;
  int64_t in_day = ms - days * kMsPerDay;
  LocalTime t;
  CivilFromDays(days, t);
  t.hour = static_cast<int>(in_day / 3'600'000);
  t.minute = static_cast<int>(in_day / 60'000 % 60);
  t.second = static_cast<int>(in_day / 1000 % 60);
  t.hundredths = static_cast<int>(in_day / 10 % 100);
  return t;
}

void SimulatedClock::Idle(int ms) { Pass(input_waiting_ && input_waiting_() ? 1 : ms); }

void SimulatedClock::IdleUntil(uint64_t until_ms, int turn_ms, WakeOn) {
  // The deadline is only recorded; time moves by turn_ms at most, or 1 ms if that is less.
  last_idle_until_ = until_ms;
  Idle(turn_ms);
}

void SimulatedClock::Pause(int ms) { Pass(ms); }

void SimulatedClock::Pass(int ms) {
  BeforeIdle();
  if (every_pass_) every_pass_();
  ++idle_calls_;
  // At least 1 ms passes, so a loop idling for 0 still reaches its deadline.
  elapsed_ms_ += static_cast<uint64_t>(std::max(ms, 1));
}

}  // namespace veluna
