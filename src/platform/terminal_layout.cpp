// The screen's rows on a terminal of another size.
#include "platform/terminal_layout.h"

#include <algorithm>

#include "platform/screen.h"

namespace veluna {

namespace {
// Fits the screen's rows to a terminal's height in one pass, then answers row lookups in both
// directions from the stored result. LayOutScreen fills the layout; ScreenRow and TerminalRow are
// inverses over the rows shown and give 0 elsewhere.
constexpr int kLowerRows = 2;  // the status area
constexpr int kLeastRows = kLowerRows + 1;
}  // namespace

TerminalLayout LayOutScreen(int screen_rows, int terminal_rows, int terminal_columns, int cursor_row,
                            int previous_first_row) {
  TerminalLayout layout;
  layout.terminal_rows = terminal_rows;
  layout.screen_rows = screen_rows;
  if (terminal_columns < Screen::kColumns || terminal_rows < kLeastRows) {
    layout.fits = false;
    layout.notice = "Terminal " + std::to_string(terminal_columns) + "x" + std::to_string(terminal_rows) +
                    " is too small: the console needs " + std::to_string(Screen::kColumns) + " columns and " +
                    std::to_string(kLeastRows) + " rows";
    // The view position stays at its default of 1, so a caller that passes it back later starts
    // again from the top.
    return layout;
  }
  const int upper = screen_rows - kLowerRows;
  layout.upper_rows = std::min(upper, terminal_rows - kLowerRows);
  // A resize can leave the old position out of range: 25 screen rows on 20 terminal rows give 18
  // upper rows, so first stays within 1..6.
  int first = std::clamp(previous_first_row, 1, upper - layout.upper_rows + 1);
  // A cursor in the status area is in sight anyway, so it doesn't scroll the view.
  if (cursor_row <= upper) {
    first = std::min(first, cursor_row);
    first = std::max(first, cursor_row - layout.upper_rows + 1);
  }
  layout.first_row = first;
  return layout;
}

int TerminalLayout::ScreenRow(int terminal_row) const {
  if (!fits) return 0;
  if (terminal_row >= 1 && terminal_row <= upper_rows) return first_row + terminal_row - 1;
  const int lower_start = terminal_rows - kLowerRows + 1;
  if (terminal_row >= lower_start && terminal_row <= terminal_rows) {
    return screen_rows - kLowerRows + 1 + terminal_row - lower_start;
  }
  // On a taller terminal the rows between the two areas stay blank.
  return 0;
}

int TerminalLayout::HiddenRows() const { return fits ? screen_rows - kLowerRows - upper_rows : 0; }

std::string TerminalLayout::HiddenRowsNotice() const {
  if (HiddenRows() == 0) return "";
  return std::to_string(HiddenRows()) + " of the door's " + std::to_string(screen_rows) +
         " rows hidden: a taller terminal shows them";
}

int TerminalLayout::TerminalRow(int screen_row) const {
  if (!fits) return 0;
  const int upper = screen_rows - kLowerRows;
  // Counted from the bottom: row 24 of 25 lands on row 19 of 20.
  if (screen_row > upper && screen_row <= screen_rows) return terminal_rows - (screen_rows - screen_row);
  if (screen_row >= first_row && screen_row < first_row + upper_rows) return screen_row - first_row + 1;
  return 0;
}

}  // namespace veluna
