// Page hours: windows within a day, past midnight, equal start and end, the previous day's
// overflow; the page-hours screen.
#include "door/page_hours.h"

#include <gtest/gtest.h>

#include "door/door_fixture.h"

namespace veluna {
namespace {

// Days count from Sunday as 0, so each constant is both the index given to SetPageStart and
// SetPageEnd and an offset from Sunday, 20 December, in the test's start date.
constexpr int kSun = 0, kMon = 1, kSat = 6;

struct HoursCase {
  const char* name;
  int day;                 // the day whose window is set; every other day has none (00:00-00:00)
  const char* start;
  const char* end;
  // The minute under test begins at second 30, so 22:00 here means 22:00:30. Day 6 gives 26
  // December, which keeps date and weekday in step.
  int now_day, now_hour, now_minute;
  bool inside;
};

void PrintTo(const HoursCase& c, std::ostream* os) { *os << c.name; }

class PageHours : public ::testing::TestWithParam<HoursCase> {};

TEST_P(PageHours, TellsWhetherPagingIsAllowed) {
  const HoursCase& c = GetParam();
  // 2026-12-20 is a Sunday.
  auto t = MakePagingDoor({.start = {2026, 12, 20 + c.now_day, c.now_hour, c.now_minute, 30, 0, c.now_day}});
  // Equal start and end leave a day without hours. Clearing all seven first means that only the
  // case's own window can let a page through; with the fixture's all-day hours left in place,
  // OtherDayIsOutside would find Tuesday open.
  for (int day = 0; day < 7; ++day) {
    t->door.session.config.SetPageStart(day, "00:00");
    t->door.session.config.SetPageEnd(day, "00:00");
  }
  t->door.session.config.SetPageStart(c.day, c.start);
  t->door.session.config.SetPageEnd(c.day, c.end);
  EXPECT_EQ(InsidePageHours(t->door), c.inside);
}

// The start minute belongs to the window and the end minute does not. A window past midnight
// belongs to the day it starts on: Saturday 22:00 to 06:00 covers Sunday 05:59 although Sunday has
// no hours, but not Saturday 05:00, which only a Friday window could cover.
const HoursCase kHoursCases[] = {
    {"StartMinuteIsInside", kMon, "08:00", "22:00", kMon, 8, 0, true},
    {"EndMinuteIsOutside", kMon, "08:00", "22:00", kMon, 22, 0, false},
    {"BeforeStartIsOutside", kMon, "08:00", "22:00", kMon, 7, 59, false},
    {"OtherDayIsOutside", kMon, "08:00", "22:00", 2, 12, 0, false},
    {"SaturdayLateInPastMidnightWindow", kSat, "22:00", "06:00", kSat, 23, 30, true},
    {"SundayEarlyFromSaturdaysWindow", kSat, "22:00", "06:00", kSun, 5, 59, true},
    {"SundayAtSaturdaysEndIsOutside", kSat, "22:00", "06:00", kSun, 6, 0, false},
    {"SaturdayBeforeItsLateStart", kSat, "22:00", "06:00", kSat, 5, 0, false},
    {"EqualStartAndEndNeverInside", kMon, "08:00", "08:00", kMon, 8, 0, false},
    {"AllDayLeavesTheLastMinute", kMon, "00:00", "23:59", kMon, 23, 59, false},
    {"AllDayFromMidnight", kMon, "00:00", "23:59", kMon, 0, 0, true},
    {"MalformedStartCountsAsMidnight", kMon, "xx:yy", "10:00", kMon, 0, 1, true},
};

INSTANTIATE_TEST_SUITE_P(Windows, PageHours, ::testing::ValuesIn(kHoursCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The hours alone decide, so the answer stays true for each of the three state characters.
TEST(PageHours, PagingStateDoesNotTakePart) {
  for (char state : {'1', '2', '3'}) {
    auto t = MakePagingDoor();  // all-day hours on a Tuesday afternoon
    t->door.session.paging_state = state;
    EXPECT_TRUE(InsidePageHours(t->door)) << state;
  }
}

TEST(PageHoursScreen, ListsMondayToSundayAtThePosition) {
  auto t = MakePagingDoor();
  const char* starts[7] = {"10:00", "08:00", "09:00", "08:30", "07:00", "12:00", "22:00"};  // Sun..Sat
  for (int day = 0; day < 7; ++day) {
    t->door.session.config.SetPageStart(day, starts[day]);
    t->door.session.config.SetPageEnd(day, "23:00");
  }
  t->door.config.page_hours_pos = {20, 5};
  t->door.config.page_hours_clr = {14, 1};
  t->line->Script("\r", 100);
  EXPECT_EQ(RunUntilHalt(*t, [](Door& d) { ShowPageHours(d); }), std::nullopt);
  const Screen& screen = *t->door.host.screen;
  // The array above is indexed from Sunday; this is the same list turned by one, so Sunday's 10:00
  // comes last.
  const char* monday_first[7] = {"08:00", "09:00", "08:30", "07:00", "12:00", "22:00", "10:00"};
  for (int k = 0; k < 7; ++k) {
    // Positions are column first and count from 1, so column 20 is offset 19 in the row text.
    // "08:00 - 23:00" is 13 characters long.
    EXPECT_EQ(screen.RowText(5 + k).substr(19, 13), std::string(monday_first[k]) + " - 23:00") << k;
    // Foreground 14 on background 1 gives 1 * 16 + 14 = 0x1E.
    EXPECT_EQ(screen.At(5 + k, 20).attr, 0x1E);
  }
  // The caller's terminal gets the cursor move first, then the colour, then Monday's line.
  const std::string& sent = t->line->Sent();
  // The terminal sequence names the row before the column, the reverse of the configured {20, 5}.
  size_t cursor = sent.find("\x1b[5;20H");
  size_t monday = sent.find("08:00 - 23:00");
  ASSERT_NE(cursor, std::string::npos);
  ASSERT_NE(monday, std::string::npos);
  // The length computed below is unsigned and would wrap if Monday's text came first.
  ASSERT_LT(cursor, monday);
  // The cursor sequence is 7 bytes long, so this keeps only what was sent between it and Monday's
  // line.
  std::string between = sent.substr(cursor + 7, monday - cursor - 7);
  ASSERT_FALSE(between.empty());
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(between.rfind("\x1b[", 0), 0u) << between;
  EXPECT_EQ(between.back(), 'm') << between;
}

}  // namespace
}  // namespace veluna
