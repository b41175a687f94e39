/*
 * Exercises the in-memory text screen: text written through Write and WriteChar moves a cursor,
 * wraps and scrolls within the current window, while Put and At reach cells directly by screen
 * position. Each test starts from a fresh 80 by 25 screen. WhereX, WhereY and GotoXY count from
 * the window's corner, whereas CursorColumn and CursorRow count from the screen's.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace veluna {
namespace {

// On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is empty.
std::string Trimmed(const Screen& screen, int row) {
  std::string text = screen.RowText(row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(ScreenTest, TeletypeControlsMoveTheCursor) {
  struct Case { const char* text; int x, y; const char* row1; const char* row2; };
  // The x and y are where the cursor ends, counted from 1: in the LF case it drops from column 3
  // of row 1 to column 3 of row 2, and C moves it on to 4.
  const Case cases[] = {
      {"AB\rC", 2, 1, "CB", ""},
      {"AB\nC", 4, 2, "AB", "  C"},  // LF goes down only
      {"AB\r\nC", 2, 2, "AB", "C"},
      {"AB\bC", 3, 1, "AC", ""},     // BS moves back without erasing
      {"\bA", 2, 1, "A", ""},        // not past the left edge
      {"A\aB", 3, 1, "AB", ""},
  };
  for (const Case& c : cases) {
    Screen screen;
    screen.Write(c.text);
    EXPECT_EQ(screen.WhereX(), c.x) << c.text;
    EXPECT_EQ(screen.WhereY(), c.y) << c.text;
    EXPECT_EQ(Trimmed(screen, 1), c.row1) << c.text;
    EXPECT_EQ(Trimmed(screen, 2), c.row2) << c.text;
  }
}

TEST(ScreenTest, BellIsCountedAndNotShown) {
  Screen screen;
  screen.Write("\a\a");
  EXPECT_EQ(screen.Bells(), 2);
  EXPECT_EQ(screen.At(1, 1).ch, ' ');
}

TEST(ScreenTest, WritingTheLastColumnWrapsAtOnce) {
  Screen screen;
  screen.Write(std::string(80, 'x'));
  EXPECT_EQ(screen.WhereX(), 1);
  EXPECT_EQ(screen.WhereY(), 2);
  screen.Write("\r\n");  // a line of exactly 80 followed by CR LF leaves an empty row between
  EXPECT_EQ(screen.WhereY(), 3);
}

TEST(ScreenTest, LastCellOfTheScreenScrollsEverythingUp) {
  Screen screen;
  screen.Put(1, 1, Cell{'T', 7});
  screen.Put(2, 1, Cell{'S', 7});
  // Mind the argument order: GotoXY takes column then row, Put and At take row then column.
  screen.GotoXY(80, 25);
  screen.SetTextAttr(0x1F);
  // Z lands in row 25, the cursor wraps past the last column, and the scroll carries Z to row 24
  // and S to row 1, pushing T off the top.
  screen.WriteChar('Z');
  EXPECT_EQ(screen.At(1, 1).ch, 'S');
  EXPECT_EQ(screen.At(24, 80).ch, 'Z');
  EXPECT_EQ(screen.At(25, 1), (Cell{' ', 0x1F}));  // the new row takes the text attribute
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(ScreenTest, WindowKeepsWritingAndScrollingInside) {
  Screen screen;
  // Column 1 lies outside the window below, so these marks would shift if a scroll moved whole
  // rows.
  for (int row = 1; row <= 25; ++row) screen.Put(row, 1, Cell{'#', 7});
  screen.SetWindow(11, 3, 20, 5);
  EXPECT_EQ(screen.CursorColumn(), 11);
  EXPECT_EQ(screen.CursorRow(), 3);
  // Ten digits fill the window's first row and "abc" wraps to the second. "line3" takes the third,
  // and the last line end scrolls the digits away.
  screen.Write("0123456789abc\r\nline3\r\nline4");
  EXPECT_EQ(screen.RowText(3).substr(10, 10), "abc       ");
  EXPECT_EQ(screen.RowText(4).substr(10, 10), "line3     ");
  EXPECT_EQ(screen.RowText(5).substr(10, 10), "line4     ");
  EXPECT_EQ(screen.RowText(2).substr(10, 10), std::string(10, ' '));  // row above the window untouched
  EXPECT_EQ(screen.RowText(6).substr(10, 10), std::string(10, ' '));
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen.At(row, 1).ch, '#') << row;
  EXPECT_EQ(screen.WhereX(), 6);
  EXPECT_EQ(screen.WhereY(), 3);
}

TEST(ScreenTest, GotoOutsideTheWindowIsIgnored) {
  Screen screen;
  screen.SetWindow(5, 5, 14, 9);
  screen.GotoXY(3, 2);
  struct Case { int x, y; };
  // The window is 10 columns by 5 rows, so 11 and 6 are one too far. The cursor stays where it was
  // instead of moving to the nearest edge.
  for (Case c : {Case{0, 1}, Case{11, 1}, Case{1, 6}, Case{1, 0}}) {
    screen.GotoXY(c.x, c.y);
    EXPECT_EQ(screen.WhereX(), 3);
    EXPECT_EQ(screen.WhereY(), 2);
  }
  screen.GotoXY(10, 5);
  EXPECT_EQ(screen.CursorColumn(), 14);
  EXPECT_EQ(screen.CursorRow(), 9);
}

TEST(ScreenTest, InvalidWindowIsIgnored) {
  Screen screen;
  struct Case { int x1, y1, x2, y2; };
  // Each case breaks one rule: left below 1, right past 80, bottom past 25, right before left,
  // bottom above top.
  for (Case c : {Case{0, 1, 80, 25}, Case{1, 1, 81, 25}, Case{1, 1, 80, 26}, Case{10, 1, 9, 25}, Case{1, 5, 80, 4}}) {
    screen.SetWindow(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(screen.WindowLeft(), 1);
    EXPECT_EQ(screen.WindowTop(), 1);
    EXPECT_EQ(screen.WindowRight(), 80);
    EXPECT_EQ(screen.WindowBottom(), 25);
  }
}

TEST(ScreenTest, ClearsUseTheTextAttributeAndStayInTheWindow) {
  Screen screen;
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) screen.Put(row, column, Cell{'.', 7});
  screen.SetWindow(3, 2, 6, 3);
  screen.SetTextAttr(0x4E);
  screen.ClrScr();
  EXPECT_EQ(screen.At(2, 3), (Cell{' ', 0x4E}));
  EXPECT_EQ(screen.At(3, 6), (Cell{' ', 0x4E}));
  EXPECT_EQ(screen.At(2, 7).ch, '.');
  EXPECT_EQ(screen.At(4, 3).ch, '.');
  screen.SetWindow(1, 1, 80, 25);
  screen.GotoXY(78, 10);
  // Clears from the cursor's own cell to column 80 and leaves the cursor in place.
  screen.ClrEol();
  EXPECT_EQ(screen.At(10, 77).ch, '.');
  EXPECT_EQ(screen.At(10, 78), (Cell{' ', 0x4E}));
  EXPECT_EQ(screen.At(10, 80), (Cell{' ', 0x4E}));
  EXPECT_EQ(screen.WhereX(), 78);
}

TEST(ScreenTest, RowsAreClampedAndResetTheWindow) {
  struct Case { int asked, rows; };
  // Requests are held between 25 and 50. Asking for the current 25 still clears the cells and
  // resets the window.
  for (Case c : {Case{10, 25}, Case{25, 25}, Case{43, 43}, Case{50, 50}, Case{60, 50}}) {
    Screen screen;
    screen.SetWindow(2, 2, 10, 10);
    screen.Put(3, 3, Cell{'x', 7});
    screen.SetRows(c.asked);
    EXPECT_EQ(screen.Rows(), c.rows);
    EXPECT_EQ(screen.WindowBottom(), c.rows);
    EXPECT_EQ(screen.WindowLeft(), 1);
    EXPECT_EQ(screen.At(3, 3).ch, ' ');
  }
}

TEST(ScreenTest, DirectCellsOutsideTheScreenAreIgnored) {
  Screen screen;
  uint64_t version = screen.Version();
  screen.Put(26, 1, Cell{'x', 7});
  screen.Put(1, 81, Cell{'x', 7});
  screen.Put(0, 1, Cell{'x', 7});
  EXPECT_EQ(screen.Version(), version);
  EXPECT_EQ(screen.At(26, 1), Cell{});
  // Index 2000 is where row 26, column 1 would sit, so the first Put left no mark past the visible
  // rows either.
  EXPECT_EQ(screen.Cells()[25 * 80].ch, ' ');
}

TEST(ScreenTest, VersionGrowsWithEveryVisibleChange) {
  Screen screen;
  uint64_t version = screen.Version();
  screen.WriteChar('a');
  EXPECT_GT(screen.Version(), version);
  version = screen.Version();
  // Moving the cursor alone counts as a change, though no cell differs.
  screen.GotoXY(5, 5);
  EXPECT_GT(screen.Version(), version);
  version = screen.Version();
  screen.SetCursorShape(0x20, 0);
  EXPECT_GT(screen.Version(), version);
  EXPECT_FALSE(screen.CursorVisible());
}

}  // namespace
}  // namespace veluna
