#pragma once
// Calendar arithmetic, the local clock as dates and times, and the date and time texts of the
// logs and message bases. All values are local time; no time zone is applied anywhere.
#include <cstdint>
#include <string>
#include <string_view>

namespace veluna {

struct Door;

struct DateTimeRec {
  int16_t year = 0;          // full year from the clock; two digits when parsed from MM-DD-YY
  int16_t month = 0;         // 1..12
  int16_t day = 0;           // 1..31
  int16_t day_of_week = -1;  // 0 = Sunday from the clock; -1 when filled by a conversion
  int16_t hour = 0, minute = 0, second = 0;
};

// Fill only the date fields (with the weekday), or only the time fields, from the local clock.
void ClockDate(Door& d, DateTimeRec& t);
void ClockTime(Door& d, DateTimeRec& t);

// Julian day number of a Gregorian date, and back (the weekday of the result is -1).
int32_t DayNumber(int year, int month, int day);
DateTimeRec DateOfDayNumber(int32_t day_number);

// Month 1..12, year >= 0, day within the month; 29 February in years divisible by 4 (no century
// rule, so two-digit years work).
bool IsValidDate(int year, int month, int day);
// Whole years from the date to today, 0..99 (so two-digit years give ages); 0 for an invalid date.
int YearsSince(Door& d, int year, int month, int day);

// Seconds since 1970-01-01 00:00:00, counting local time as if it were UTC. From 2038-01-19
// 03:14:08 on the count wraps into the negative range: its 32 bits read as unsigned stay right.
DateTimeRec UnixToDateTime(int32_t seconds);
int32_t DateTimeToUnix(const DateTimeRec& t);
int32_t UnixNow(Door& d);

std::string DateText(const DateTimeRec& t);  // MM-DD-YY
std::string TimeText(const DateTimeRec& t);  // HH:MM:SS
// MM-DD-YY (at most 8 characters looked at) to a date with the year as written; a field that is
// not a number is 0.
DateTimeRec ParseDateText(std::string_view text);
int AgeOfDateText(Door& d, std::string_view birth_date);
std::string TodayText(Door& d);  // DateText of the clock
std::string NowText(Door& d);    // TimeText of the clock
// MM-DD-YY to DD.MM.YY.
std::string EuropeanDateText(std::string_view text);

// DOS packed file date (high word) and time (low word).
uint32_t PackDosTime(const DateTimeRec& t);

}  // namespace veluna
