// The screen on a terminal of another size: the status rows always on the terminal's last two
// rows, the rows above around the cursor, and a notice where 80 columns do not fit.
#include "platform/terminal_layout.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace veluna {
namespace {

struct LayoutCase {
  const char* name;
  int screen_rows, terminal_rows, terminal_columns, cursor_row, previous_first_row;
  // Terminal row and the screen row it shows (0: blank), for rows that tell the layout apart.
  std::vector<std::pair<int, int>> rows;
};

const LayoutCase kLayouts[] = {
    {"SameHeight", 25, 25, 80, 10, 1, {{1, 1}, {23, 23}, {24, 24}, {25, 25}}},
    {"OneRowShortCursorInView", 25, 24, 80, 14, 1, {{1, 1}, {22, 22}, {23, 24}, {24, 25}}},
    {"OneRowShortCursorOnTheLastUpperRow", 25, 24, 80, 23, 1, {{1, 2}, {22, 23}, {23, 24}, {24, 25}}},
    {"ViewStaysWhileTheCursorIsInIt", 25, 24, 80, 10, 2, {{1, 2}, {22, 23}}},
    {"CursorAboveTheView", 25, 24, 80, 1, 2, {{1, 1}, {22, 22}}},
    {"CursorInTheStatusRowsMovesNothing", 25, 24, 80, 24, 2, {{1, 2}, {22, 23}, {23, 24}}},
    {"PreviousViewBeyondTheEnd", 25, 24, 80, 24, 9, {{1, 2}, {22, 23}}},
    {"Taller", 25, 30, 100, 5, 1, {{1, 1}, {23, 23}, {24, 0}, {28, 0}, {29, 24}, {30, 25}}},
    {"FiftyRowsOnTwentyFour", 50, 24, 80, 48, 1, {{1, 27}, {22, 48}, {23, 49}, {24, 50}}},
    {"ThreeRows", 25, 3, 80, 12, 1, {{1, 12}, {2, 24}, {3, 25}}},
};

class TerminalLayoutRows : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TerminalLayoutRows, StatusRowsLastAndTheCursorInSight) {
  const LayoutCase& c = GetParam();
  const TerminalLayout layout =
      LayOutScreen(c.screen_rows, c.terminal_rows, c.terminal_columns, c.cursor_row, c.previous_first_row);
  ASSERT_TRUE(layout.fits);
  for (const auto& [terminal_row, screen_row] : c.rows) {
    EXPECT_EQ(layout.ScreenRow(terminal_row), screen_row) << "terminal row " << terminal_row;
    if (screen_row != 0) {
      EXPECT_EQ(layout.TerminalRow(screen_row), terminal_row) << "screen row " << screen_row;
    }
  }
  EXPECT_NE(layout.TerminalRow(c.cursor_row), 0);
  EXPECT_EQ(layout.TerminalRow(c.screen_rows), c.terminal_rows);
  EXPECT_EQ(layout.ScreenRow(c.terminal_rows + 1), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalLayoutRows, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalLayout, RowsOutOfViewAreNotShown) {
  const TerminalLayout layout = LayOutScreen(25, 24, 80, 23, 1);
  EXPECT_EQ(layout.TerminalRow(1), 0);
  EXPECT_EQ(layout.TerminalRow(2), 1);
}

struct TooSmallCase {
  const char* name;
  int terminal_rows, terminal_columns;
  const char* notice;
};

const TooSmallCase kTooSmall[] = {
    {"Narrow", 25, 70, "Terminal 70x25 is too small: the console needs 80 columns and 3 rows"},
    {"OneColumnShort", 50, 79, "Terminal 79x50 is too small: the console needs 80 columns and 3 rows"},
    {"TwoRows", 2, 132, "Terminal 132x2 is too small: the console needs 80 columns and 3 rows"},
};

class TerminalLayoutTooSmall : public ::testing::TestWithParam<TooSmallCase> {};

TEST_P(TerminalLayoutTooSmall, SaysSoAndShowsNoRow) {
  const TooSmallCase& c = GetParam();
  const TerminalLayout layout = LayOutScreen(25, c.terminal_rows, c.terminal_columns, 1, 1);
  EXPECT_FALSE(layout.fits);
  EXPECT_EQ(layout.notice, c.notice);
  for (int row = 1; row <= c.terminal_rows; ++row) EXPECT_EQ(layout.ScreenRow(row), 0);
  EXPECT_EQ(layout.TerminalRow(25), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TerminalLayoutTooSmall, ::testing::ValuesIn(kTooSmall),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal that fits but is too short says how many rows it cannot show; one that shows all,
// or too small to show any (it says so otherwise), says nothing of hidden rows.
TEST(TerminalLayout, SaysHowManyRowsAreHidden) {
  struct Case { int screen_rows, terminal_rows, terminal_columns; const char* notice; };
  const Case cases[] = {
      {25, 25, 80, ""},
      {25, 40, 132, ""},
      {25, 24, 80, "1 of the door's 25 rows hidden: a taller terminal shows them"},
      {25, 23, 80, "2 of the door's 25 rows hidden: a taller terminal shows them"},
      {50, 23, 80, "27 of the door's 50 rows hidden: a taller terminal shows them"},
      {25, 3, 80, "22 of the door's 25 rows hidden: a taller terminal shows them"},
      {25, 24, 79, ""},
  };
  for (const Case& c : cases) {
    const TerminalLayout layout = LayOutScreen(c.screen_rows, c.terminal_rows, c.terminal_columns, 1, 1);
    EXPECT_EQ(layout.HiddenRowsNotice(), c.notice) << c.screen_rows << " on " << c.terminal_rows;
  }
}

}  // namespace
}  // namespace veluna
