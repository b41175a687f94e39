#pragma once
// Where the screen's rows stand on a terminal of another height. The screen's last two rows (the
// status area) always take the terminal's last two rows, so the sysop never loses them; the rows
// above take what is left, and when they do not all fit, the part around the cursor is shown.
// A terminal narrower than the screen shows a notice instead of a cut screen.
#include <string>

namespace veluna {

struct TerminalLayout {
  bool fits = true;  // false: the terminal is too small, and `notice` says so
  std::string notice;
  int terminal_rows = 0;  // the terminal rows given to the screen
  int screen_rows = 0;
  int upper_rows = 0;  // terminal rows 1..upper_rows show screen rows first_row onwards
  int first_row = 1;

  // The screen row shown on a terminal row (both 1-based); 0 for a row that stays blank.
  int ScreenRow(int terminal_row) const;
  // The terminal row that shows a screen row; 0 when it is not shown.
  int TerminalRow(int screen_row) const;
  // How many of the screen's rows a terminal that fits has no room for, and a short line that
  // says so (empty when none is hidden).
  int HiddenRows() const;
  std::string HiddenRowsNotice() const;
  bool operator==(const TerminalLayout&) const = default;
};

// previous_first_row is the first upper row shown so far: the view moves only as far as it must
// to keep the cursor in sight.
TerminalLayout LayOutScreen(int screen_rows, int terminal_rows, int terminal_columns, int cursor_row,
                            int previous_first_row);

}  // namespace veluna
