// The local text screen: cells, a window, a cursor inside it and teletype writing as a PC console does.
#include "platform/screen.h"

#include <algorithm>
#include <string>

namespace veluna {

namespace {
constexpr uint8_t kBlank = ' ';

int ClampRows(int rows) { return std::clamp(rows, 25, Screen::kMaxRows); }

bool TeletypeControl(uint8_t ch) { return ch == '\r' || ch == '\n' || ch == '\b' || ch == 7; }
}  // namespace

Screen::Screen(int rows) : rows_(ClampRows(rows)), win_y2_(rows_) {
  cells_.fill(Cell{});
}

void Screen::SetRows(int rows) {
  rows_ = ClampRows(rows);
  cells_.fill(Cell{});
  win_x1_ = 1, win_y1_ = 1, win_x2_ = kColumns, win_y2_ = rows_;
  cur_x_ = 1, cur_y_ = 1;
  ++version_;
}

// An impossible window is ignored, as the console's window call did; a valid one homes the cursor.
void Screen::SetWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > kColumns || y2 > rows_) return;
  win_x1_ = x1, win_y1_ = y1, win_x2_ = x2, win_y2_ = y2;
  cur_x_ = x1, cur_y_ = y1;
  ++version_;
}

// A position outside the window leaves the cursor where it is.
void Screen::GotoXY(int x, int y) {
  int column = win_x1_ + x - 1, row = win_y1_ + y - 1;
  if (x < 1 || y < 1 || column > win_x2_ || row > win_y2_) return;
  cur_x_ = column, cur_y_ = row;
  ++version_;
}

// Glyphs up to the window's right edge go into their row at once.
void Screen::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    size_t glyphs = 0;
    size_t room = static_cast<size_t>(std::max(win_x2_ - cur_x_ + 1, 1));
    while (glyphs < bytes.size() && glyphs < room && !TeletypeControl(static_cast<uint8_t>(bytes[glyphs]))) ++glyphs;
    if (glyphs == 0) {
      WriteChar(static_cast<uint8_t>(bytes[0]));
      glyphs = 1;
    } else {
      PutGlyphs(bytes.substr(0, glyphs));
    }
    bytes.remove_prefix(glyphs);
  }
}

void Screen::WriteChar(uint8_t ch) {
  switch (ch) {
    case '\r':
      cur_x_ = win_x1_;
      break;
    case '\n':
      LineFeed();
      break;
    case '\b':
      if (cur_x_ > win_x1_) --cur_x_;
      break;
    case 7:
      ++bells_;
      break;
    default:
      PutGlyphs(std::string_view(reinterpret_cast<const char*>(&ch), 1));
      return;
  }
  ++version_;
}

// Glyphs that fit before the window's right edge, in the text attribute.
void Screen::PutGlyphs(std::string_view glyphs) {
  Cell* cell = &cells_[(cur_y_ - 1) * kColumns + (cur_x_ - 1)];
  for (char c : glyphs) *cell++ = Cell{static_cast<uint8_t>(c), attr_};
  cur_x_ += static_cast<int>(glyphs.size());
  // The cursor wraps as soon as the last column is written, not on the next character.
  if (cur_x_ > win_x2_) {
    cur_x_ = win_x1_;
    LineFeed();
  }
  ++version_;
}

void Screen::LineFeed() {
  if (cur_y_ < win_y2_) {
    ++cur_y_;
  } else {
    ScrollUp(1);
  }
}

void Screen::ClrScr() {
  for (int row = win_y1_; row <= win_y2_; ++row) {
    for (int column = win_x1_; column <= win_x2_; ++column) {
      cells_[(row - 1) * kColumns + (column - 1)] = Cell{kBlank, attr_};
    }
  }
  cur_x_ = win_x1_, cur_y_ = win_y1_;
  ++version_;
}

void Screen::ClrEol() {
  for (int column = cur_x_; column <= win_x2_; ++column) {
    cells_[(cur_y_ - 1) * kColumns + (column - 1)] = Cell{kBlank, attr_};
  }
  ++version_;
}

void Screen::ScrollUp(int lines) {
  int height = win_y2_ - win_y1_ + 1;
  lines = std::clamp(lines, 0, height);
  for (int row = win_y1_; row <= win_y2_; ++row) {
    for (int column = win_x1_; column <= win_x2_; ++column) {
      int source = row + lines;
      Cell cell = source <= win_y2_ ? cells_[(source - 1) * kColumns + (column - 1)] : Cell{kBlank, attr_};
      cells_[(row - 1) * kColumns + (column - 1)] = cell;
    }
  }
  ++version_;
}

Cell Screen::At(int row, int column) const {
  if (row < 1 || row > rows_ || column < 1 || column > kColumns) return Cell{};
  return cells_[(row - 1) * kColumns + (column - 1)];
}

void Screen::Put(int row, int column, Cell cell) {
  if (row < 1 || row > rows_ || column < 1 || column > kColumns) return;
  cells_[(row - 1) * kColumns + (column - 1)] = cell;
  ++version_;
}

std::array<Cell, Screen::kColumns * Screen::kMaxRows>& Screen::MutableCells() {
  ++version_;
  return cells_;
}

std::string Screen::RowText(int row) const {
  std::string text;
  if (row < 1 || row > rows_) return text;
  for (int column = 1; column <= kColumns; ++column) text += static_cast<char>(At(row, column).ch);
  return text;
}

}  // namespace veluna
