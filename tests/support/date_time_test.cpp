/*
 * Checks the conversions between calendar dates, day numbers, Unix seconds, packed DOS times and
 * fixed-column texts. Small builders make the input records, and one shared check compares the
 * date fields of every record a conversion returns. Conversions with an inverse are run both ways,
 * so an error in either direction shows up. The case tables concentrate on leap days, century
 * years and the ends of the 32-bit ranges.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/date_time.h"

namespace veluna {
namespace {

DateTimeRec Date(int year, int month, int day) {
  DateTimeRec t;
  t.year = static_cast<int16_t>(year);
  t.month = static_cast<int16_t>(month);
  t.day = static_cast<int16_t>(day);
  return t;
}

DateTimeRec At(int year, int month, int day, int hour, int minute, int second) {
  DateTimeRec t = Date(year, month, day);
  t.hour = static_cast<int16_t>(hour);
  t.minute = static_cast<int16_t>(minute);
  t.second = static_cast<int16_t>(second);
  return t;
}

void ExpectDate(const DateTimeRec& t, int year, int month, int day) {
  EXPECT_EQ(t.year, year);
  EXPECT_EQ(t.month, month);
  EXPECT_EQ(t.day, day);
  // The conversions checked here work out no weekday and must leave -1 in its field.
  EXPECT_EQ(t.day_of_week, -1);
}

TEST(DayNumber, UnixEpochAndRoundTrips) {
  // The count is the Julian day number, so differences between two results are plain days.
  EXPECT_EQ(DayNumber(1970, 1, 1), 2440588);
  ExpectDate(DateOfDayNumber(2440588), 1970, 1, 1);
  const int dates[][3] = {{1996, 2, 29}, {2000, 3, 1}, {2000, 2, 29}, {1999, 12, 31},
                          {2100, 3, 1}, {1980, 1, 1}, {2038, 1, 19}};
  for (const auto& date : dates) {
    SCOPED_TRACE(testing::Message() << date[0] << "-" << date[1] << "-" << date[2]);
    ExpectDate(DateOfDayNumber(DayNumber(date[0], date[1], date[2])), date[0], date[1], date[2]);
  }
  EXPECT_EQ(DayNumber(1996, 3, 1) - DayNumber(1996, 2, 28), 2);  // leap day between
  EXPECT_EQ(DayNumber(1900, 3, 1) - DayNumber(1900, 2, 28), 1);  // a century year without one
}

struct UnixCase {
  DateTimeRec time;
  int32_t seconds;
};

TEST(UnixTime, BothDirections) {
  const UnixCase cases[] = {
      {At(1970, 1, 1, 0, 0, 0), 0},
      {At(2000, 1, 1, 0, 0, 0), 946684800},
      {At(1996, 3, 5, 7, 4, 9), 826009449},
      {At(2038, 1, 19, 3, 14, 7), 2147483647},
      {At(1969, 12, 31, 23, 59, 59), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(DateTimeToUnix(c.time), c.seconds);
    // Negative seconds must round down to the earlier day: -1 is 23:59:59 on 1969-12-31, not a
    // negative time on 1970-01-01.
    DateTimeRec back = UnixToDateTime(c.seconds);
    ExpectDate(back, c.time.year, c.time.month, c.time.day);
    EXPECT_EQ(back.hour, c.time.hour);
    EXPECT_EQ(back.minute, c.time.minute);
    EXPECT_EQ(back.second, c.time.second);
  }
}

TEST(UnixTime, PastTheSignedRangeTheBitsStillCount) {
  // This is one second past the largest int32_t. The result comes back negative, but read as
  // unsigned it is 2147483648.
  int32_t seconds = DateTimeToUnix(At(2038, 1, 19, 3, 14, 8));
  EXPECT_EQ(static_cast<uint32_t>(seconds), 2147483648u);
}

struct ValidCase {
  int year, month, day;
  bool valid;
};

// Years are accepted in short or full form. 0 and 1900 both allow February 29 here, although
// DayNumber counts no leap day in 1900; a date valid here may therefore not survive a round trip
// through the day number.
TEST(IsValidDate, MonthsDaysAndLeapYears) {
  const ValidCase cases[] = {
      {96, 13, 1, false}, {96, 0, 1, false}, {96, 1, 0, false},  {96, 4, 31, false},
      {97, 2, 29, false}, {96, 2, 29, true}, {0, 2, 29, true},   {1900, 2, 29, true},
      {96, 12, 31, true}, {96, 1, 32, false}, {-1, 1, 1, false}, {1996, 4, 30, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidDate(c.year, c.month, c.day), c.valid) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(DateTexts, ZeroPaddedFields) {
  EXPECT_EQ(DateText(Date(1996, 3, 5)), "03-05-96");
  EXPECT_EQ(DateText(Date(2000, 12, 31)), "12-31-00");
  EXPECT_EQ(TimeText(At(1996, 3, 5, 7, 4, 9)), "07:04:09");
  EXPECT_EQ(TimeText(At(1996, 3, 5, 23, 59, 0)), "23:59:00");
  EXPECT_EQ(EuropeanDateText("03-05-96"), "05.03.96");
  EXPECT_EQ(EuropeanDateText("03-05-96 and more"), "05.03.96");
  // The text is rearranged by column, not by separator: day from columns 4-5, month from 1-2, year
  // from 7-8. A short text simply leaves the year empty.
  EXPECT_EQ(EuropeanDateText("03-05"), "05.03.");
}

struct ParseCase {
  const char* text;
  int month, day, year;
};

// Month, day and year are read from columns 1-2, 4-5 and 7-8, each on its own, so a bad field
// becomes 0 without spoiling the others.
TEST(ParseDateText, FixedColumnsAndZeroForNonNumbers) {
  const ParseCase cases[] = {
      {"12-31-70", 12, 31, 70},
      {"03/05/96", 3, 5, 96},      // the separators are not looked at
      {" 3- 5-96", 3, 5, 96},      // leading blanks are allowed
      {"xx-05-96", 0, 5, 96},
      {"3 -05-96", 0, 5, 96},      // a trailing blank is not a number
      {"12-31", 12, 31, 0},
      {"", 0, 0, 0},
      {"01-02-0312", 1, 2, 3},     // only 8 characters count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ExpectDate(ParseDateText(c.text), c.year, c.month, c.day);
  }
}

struct PackCase {
  DateTimeRec time;
  uint32_t packed;
};

// From the top: year since 1980, month, day, hour, minute, and seconds halved. For 1996 the year
// field is 16, and 9 seconds are stored as 4. 2107 is the last year that seven bits can hold, 1980
// + 127.
TEST(PackDosTime, FieldsInTheirBits) {
  const PackCase cases[] = {
      {At(1980, 1, 1, 0, 0, 0), 0x00210000},
      {At(1996, 3, 5, 7, 4, 9), (16u << 25) | (3u << 21) | (5u << 16) | (7u << 11) | (4u << 5) | 4u},
      {At(2107, 12, 31, 23, 59, 59), 0xFF9FBF7D},
  };
  for (const auto& c : cases) EXPECT_EQ(PackDosTime(c.time), c.packed) << std::hex << c.packed;
}

}  // namespace
}  // namespace veluna
