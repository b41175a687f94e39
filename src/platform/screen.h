#pragma once
// The local text screen as cells, with what the console code expects of a PC text console:
// a text window, a cursor relative to it, a text attribute and teletype writing.
#include <array>
#include <cstdint>
#include <string_view>

namespace veluna {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kMaxRows = 50;

  explicit Screen(int rows = 25);

  int Rows() const { return rows_; }
  void SetRows(int rows);  // 25..50; clears the screen and resets the window

  // Window in absolute 1-based coordinates, inclusive. An impossible window is ignored; a new one
  // puts the cursor at its top left.
  void SetWindow(int x1, int y1, int x2, int y2);
  int WindowLeft() const { return win_x1_; }
  int WindowTop() const { return win_y1_; }
  int WindowRight() const { return win_x2_; }
  int WindowBottom() const { return win_y2_; }

  // Cursor relative to the window, 1-based; a position outside the window is ignored.
  void GotoXY(int x, int y);
  int WhereX() const { return cur_x_ - win_x1_ + 1; }
  int WhereY() const { return cur_y_ - win_y1_ + 1; }
  // Absolute cursor, 1-based.
  int CursorColumn() const { return cur_x_; }
  int CursorRow() const { return cur_y_; }

  uint8_t TextAttr() const { return attr_; }
  void SetTextAttr(uint8_t attr) { attr_ = attr; }

  // Teletype writing inside the window: CR, LF (down only), BS (back, not erasing), BEL (counted,
  // no sound); writing the last column wraps at once; below the window's bottom it scrolls, the new
  // row blank in the text attribute.
  void Write(std::string_view bytes);
  void WriteChar(uint8_t ch);
  void ClrScr();  // the window, with the text attribute; cursor home
  void ClrEol();  // from the cursor to the window's right edge
  void ScrollUp(int lines = 1);  // the window's contents

  // Direct cell access, absolute 1-based row and column (video memory).
  Cell At(int row, int column) const;
  void Put(int row, int column, Cell cell);
  // The whole buffer as video memory: row-major pairs of character and attribute, 80 x 50.
  // Direct access counts as one change when it is taken: take it again for each later change.
  // Put and At leave cells beyond Rows() alone; this buffer reaches all 50 rows.
  const std::array<Cell, kColumns * kMaxRows>& Cells() const { return cells_; }
  std::array<Cell, kColumns * kMaxRows>& MutableCells();

  // Text of one row (characters only), for tests and the display.
  std::string RowText(int row) const;

  // Cursor shape as the BIOS knew it: start and end scan lines (0x20 start hides it).
  void SetCursorShape(uint8_t start, uint8_t end) { cursor_start_ = start; cursor_end_ = end; ++version_; }
  bool CursorVisible() const { return (cursor_start_ & 0x20) == 0; }

  uint64_t Version() const { return version_; }  // grows with every change, for redraws
  int Bells() const { return bells_; }

 private:
  void LineFeed();
  void PutGlyphs(std::string_view glyphs);
  int rows_;
  int win_x1_ = 1, win_y1_ = 1, win_x2_ = kColumns, win_y2_;
  int cur_x_ = 1, cur_y_ = 1;
  uint8_t attr_ = 7;
  uint8_t cursor_start_ = 6, cursor_end_ = 7;
  uint64_t version_ = 0;
  int bells_ = 0;
  std::array<Cell, kColumns * kMaxRows> cells_{};
};

}  // namespace veluna
