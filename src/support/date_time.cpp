/*
 * Converts between calendar dates, Julian day numbers, Unix seconds, DOS packed times and short
 * texts. DayNumber and DateOfDayNumber are inverses, and the Unix conversions are built on them by
 * shifting the day count to 1970. The clock is read through d.host.clock into a DateTimeRec, which
 * the text and packing functions then take. Parsed texts are not checked for range until
 * YearsSince passes them to IsValidDate.
 */
#include "support/date_time.h"

#include <array>

#include "door_context.h"
#include "support/helpers.h"

namespace veluna {

namespace {

// February holds 29; the leap-year test is separate.
constexpr std::array<int, 13> kDaysPerMonth = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int32_t kUnixEpochDay = 2440588;  // Julian day number of 1970-01-01
constexpr int32_t kSecondsPerDay = 86400;
constexpr size_t kDateTextLength = 8;

// A field of a date text: leading blanks, then decimal digits; anything else is 0.
int DecimalField(std::string_view text, size_t from, size_t length) {
  std::string_view field = from < text.size() ? text.substr(from, length) : std::string_view();
  size_t pos = field.find_first_not_of(' ');
  if (pos == std::string_view::npos) return 0;
  int value = 0;
  for (; pos < field.size(); ++pos) {
    if (field[pos] < '0' || field[pos] > '9') return 0;
    value = value * 10 + (field[pos] - '0');
  }
  return value;
}

std::string_view Chars(std::string_view text, size_t from, size_t length) {
  return from < text.size() ? text.substr(from, length) : std::string_view();
}

std::string Join(int16_t a, char separator, int16_t b, int16_t c) {
  auto two = [](int16_t v) { return TwoDigitText(static_cast<uint16_t>(v)); };
  return two(a) + separator + two(b) + separator + two(c);
}

}  // namespace

void ClockDate(Door& d, DateTimeRec& t) {
  LocalTime now = d.host.clock->Now();
  t.year = static_cast<int16_t>(now.year);
  t.month = static_cast<int16_t>(now.month);
  t.day = static_cast<int16_t>(now.day);
  t.day_of_week = static_cast<int16_t>(now.weekday);
}

void ClockTime(Door& d, DateTimeRec& t) {
  LocalTime now = d.host.clock->Now();
  t.hour = static_cast<int16_t>(now.hour);
  t.minute = static_cast<int16_t>(now.minute);
  t.second = static_cast<int16_t>(now.second);
}

// Counts the year from March, so the leap day falls at its end and month lengths follow one
// formula. 1970-01-01 becomes month 13 of 1969: 693960 days for the centuries, 25202 for the
// years, 306 for the months, 1 for the day, plus 1721119, gives 2440588. The divisions must stay
// whole-number divisions.
int32_t DayNumber(int year, int month, int day) {
  if (month <= 2) {
    year -= 1;
    month += 12;
  }
  int32_t century = year / 100, year_in_century = year % 100;
  return (146097 * century) / 4 + (1461 * year_in_century) / 4 + (153 * (month - 3) + 2) / 5 + day +
         1721119;
}

// Undoes DayNumber by peeling off centuries, years, months and days in turn. For 2440588 this
// gives century 19, year 69, month index 10 and day 1.
DateTimeRec DateOfDayNumber(int32_t day_number) {
  int32_t j = 4 * (day_number - 1721119) - 1;
  int32_t century = j / 146097;
  int32_t d = (j % 146097) / 4;
  j = (4 * d + 3) / 1461;
  d = (4 * d + 3) % 1461;
  d = (d + 4) / 4;
  int32_t m = (5 * d - 3) / 153;
  d = ((5 * d - 3) % 153 + 5) / 5;
  // Indexes 10 and 11 are January and February, which belong to the next calendar year: index 10
  // of 1969 becomes month 1 of 1970.
  if (m > 9) {
    m -= 12;
    j += 1;
  }
  DateTimeRec t;
  t.year = static_cast<int16_t>(100 * century + j);
  t.month = static_cast<int16_t>(m + 3);
  t.day = static_cast<int16_t>(d);
  t.day_of_week = -1;
  return t;
}

bool IsValidDate(int year, int month, int day) {
  // The month is tested before it is used as an index into kDaysPerMonth.
  if (month < 1 || month > 12 || year < 0 || day < 1 || day > kDaysPerMonth[month]) return false;
  return !(month == 2 && day == 29 && year % 4 != 0);
}

int YearsSince(Door& d, int year, int month, int day) {
  if (!IsValidDate(year, month, day)) return 0;
  DateTimeRec today;
  ClockDate(d, today);
  int years = today.year - year;
  // The birthday has not come yet this year, so the last year is not whole.
  if (today.month < month || (today.month == month && today.day < day)) --years;
  // The remainder lets two-digit years work: from 95 to 2024 is 1929, which gives 29.
  years %= 100;
  return years < 0 ? years + 100 : years;
}

DateTimeRec UnixToDateTime(int32_t seconds) {
  // Days round down, so a time before 1970 still gets a time of day of 0..86399 seconds.
  int32_t days = seconds / kSecondsPerDay - (seconds % kSecondsPerDay < 0 ? 1 : 0);
  // The product needs 64 bits: for the lowest input, days is -24856, and that many days in seconds
  // no longer fits 32 bits. For -1 the day is -1 and the rest 86399, the last second of 1969.
  int32_t rest = static_cast<int32_t>(seconds - static_cast<int64_t>(days) * kSecondsPerDay);
  DateTimeRec t = DateOfDayNumber(days + kUnixEpochDay);
  t.hour = static_cast<int16_t>(rest / 3600);
  t.minute = static_cast<int16_t>(rest % 3600 / 60);
  t.second = static_cast<int16_t>(rest % 60);
  return t;
}

int32_t DateTimeToUnix(const DateTimeRec& t) {
  int64_t seconds = static_cast<int64_t>(DayNumber(t.year, t.month, t.day) - kUnixEpochDay) * kSecondsPerDay +
                    t.hour * 3600 + t.minute * 60 + t.second;
  // Going through uint32_t keeps the low 32 bits, which is the wrap the header describes.
  return static_cast<int32_t>(static_cast<uint32_t>(seconds));
}

int32_t UnixNow(Door& d) {
  DateTimeRec now;
  ClockDate(d, now);
  ClockTime(d, now);
  return DateTimeToUnix(now);
}

std::string DateText(const DateTimeRec& t) {
  return Join(t.month, '-', t.day, static_cast<int16_t>(t.year % 100));
}

std::string TimeText(const DateTimeRec& t) { return Join(t.hour, ':', t.minute, t.second); }

// Fields are taken by position and the separators are not looked at, so "06-15-95" and "06/15/95"
// both give month 6, day 15, year 95.
DateTimeRec ParseDateText(std::string_view text) {
  text = text.substr(0, kDateTextLength);
  DateTimeRec t;
  t.month = static_cast<int16_t>(DecimalField(text, 0, 2));
  t.day = static_cast<int16_t>(DecimalField(text, 3, 2));
  t.year = static_cast<int16_t>(DecimalField(text, 6, 2));
  t.day_of_week = -1;
  return t;
}

int AgeOfDateText(Door& d, std::string_view birth_date) {
  DateTimeRec birth = ParseDateText(birth_date);
  return YearsSince(d, birth.year, birth.month, birth.day);
}

std::string TodayText(Door& d) {
  DateTimeRec today;
  ClockDate(d, today);
  return DateText(today);
}

std::string NowText(Door& d) {
  DateTimeRec now;
  ClockTime(d, now);
  return TimeText(now);
}

std::string EuropeanDateText(std::string_view text) {
  text = text.substr(0, kDateTextLength);
  return std::string(Chars(text, 3, 2)) + "." + std::string(Chars(text, 0, 2)) + "." +
         std::string(Chars(text, 6, 2));
}

// Needs a full year from 1980 to 2107, as the year has seven bits. Seconds are stored in pairs, so
// an odd second is lost. 1995-06-15 13:45:30 packs to 0x1ECF for the date and 0x6DAF for the time.
uint32_t PackDosTime(const DateTimeRec& t) {
  uint32_t date = static_cast<uint32_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day) & 0xFFFF;
  uint32_t time = static_cast<uint32_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2)) & 0xFFFF;
  return date << 16 | time;
}

}  // namespace veluna
