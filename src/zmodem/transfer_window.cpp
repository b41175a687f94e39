// The transfer window on the sysop's screen: its crunched image and the values written into it.
#include "zmodem/transfer_window.h"

#include <algorithm>
#include <string>

#include "support/helpers.h"
#include "zmodem/zmodem_frames.h"

namespace veluna {

namespace {

// Draws the progress box of a transfer directly into the cells of the local screen and shows the
// receiver's reports in it. Open saves the screen and unpacks the box from a compact byte code;
// Close puts the old screen back. In between, the Show methods format values to fit their places
// and write them through Put, which refreshes the display at limited intervals. ShowFileSize has
// to precede ShowPosition, because it sets the number width and the bytes per bar cell, and
// ResetRate starts the timing of a new file.
constexpr uint8_t kNextRow = 24, kBlanks = 25, kRun = 26, kBlinkToggle = 27, kOnBlue = 16 + 1;
constexpr uint8_t kLight = 11, kCyan = 3, kWhite = 15, kEdge = 9, kShadow = 0;

// Rows 8 to 18, columns 11 to 70: a raised frame, the title, the labels, the progress scale.
constexpr uint8_t kWindowImage[] = {
    kOnBlue, kEdge, 0xDA, kRun, 57, 0xC4, kShadow, 0xBF, kNextRow,
    kEdge, 0xB3, kBlanks, 21, kLight, 'B', 'R', kCyan, 'A', 'X', 'O', '!', ' ', kLight, 'Z', '-', 'M', kCyan,
    'O', 'D', 'E', 'M', kBlanks, 21, kShadow, 0xB3, kNextRow,
    kEdge, 0xB3, kBlanks, 57, kShadow, 0xB3, kNextRow,
    kEdge, 0xB3, kBlanks, 0, kLight, 'F', 'i', kCyan, 'l', 'e', ' ', kLight, 'n', 'a', kCyan, 'm', 'e', ' ',
    kWhite, '.', '.', ':', kBlanks, 17, kLight, 'E', 's', kCyan, 't', kWhite, '.', ' ', kLight, 't', 'i', kCyan,
    'm', 'e', ' ', kWhite, '.', '.', ':', kBlanks, 12, kShadow, 0xB3, kNextRow,
    kEdge, 0xB3, kBlanks, 0, kLight, 'F', 'i', kCyan, 'l', 'e', ' ', kLight, 's', 'i', kCyan, 'z', 'e', ' ',
    kWhite, '.', '.', ':', kBlanks, 17, kLight, 'E', 'r', 'r', kCyan, 'o', 'r', 's', ' ', kWhite, '.', '.', '.',
    '.', '.', ':', kBlanks, 12, kShadow, 0xB3, kNextRow,
    kEdge, 0xB3, kBlanks, 0, kLight, 'P', 'o', 's', kCyan, 'i', 't', 'i', 'o', 'n', ' ', kWhite, '.', '.', '.',
    ':', kBlanks, 17, kLight, 'L', 'a', kCyan, 's', 't', ' ', kLight, 'F', 'r', kCyan, 'a', 'm', 'e', ' ', kWhite,
    '.', ':', kBlanks, 12, kShadow, 0xB3, kNextRow,
    kEdge, 0xB3, kBlanks, 0, kLight, 'C', 'p', kCyan, 's', ' ', kLight, 'r', 'a', kCyan, 't', 'e', ' ', kWhite,
    '.', '.', '.', ':', kBlanks, 43, kShadow, 0xB3, kNextRow,
    kEdge, 0xB3, kBlanks, 0, kLight, 'S', 't', 'a', kCyan, 't', 'u', 's', ' ', kWhite, '.', '.', '.', '.', '.',
    ':', kBlanks, 43, kShadow, 0xB3, kNextRow,
    kEdge, 0xB3, kBlanks, 14, kCyan, '0', '%', kBlanks, 17, '5', '0', '%', kBlanks, 14, '1', '0', '0', '%', ' ',
    kShadow, 0xB3, kNextRow,
    kEdge, 0xB3, kBlanks, 0, kLight, 'P', 'r', 'o', 'g', kCyan, 'r', 'e', 's', 's', kBlanks, 4, kWhite, '[',
    kBlanks, 39, ']', ' ', ' ', kShadow, 0xB3, kNextRow,
    kEdge, 0xC0, kShadow, kRun, 57, 0xC4, 0xD9,
};
// A byte offset at two bytes per cell: 7 rows of 160 plus 10 columns of 2 is 1140, or 0x474.
constexpr size_t kWindowOffset = 0x474;  // row 8, column 11

constexpr uint8_t kValueColour = 0x1B, kBracketColour = 0x1F;
constexpr int kValueColumn = 27, kRightValueColumn = 58;
constexpr int kNameRow = 11, kSizeRow = 12, kPositionRow = 13, kRateRow = 14, kStatusRow = 15, kBarRow = 17;
constexpr size_t kNameWidth = 11, kStatusWidth = 31, kRightValueWidth = 12, kRateWidth = 16;
constexpr size_t kSizeTrail = 6;
// The bar fills columns 27 to 66 between the brackets the image draws at 26 and 67; a change here
// needs the image changed too.
constexpr uint32_t kBarCells = 40;
constexpr uint8_t kBarCell = 0xFE;
constexpr int kRefreshMs = 100;

// Indexed by frame type, so the order matters. Names are padded to nine characters so that a short
// one wipes out a longer one before it.
constexpr const char* kFrameNames[] = {
    "RQINIT   ", "RINIT    ", "SINIT    ", "ACK      ", "FILE     ", "SKIP     ", "NAK      ",
    "ABORT    ", "FIN      ", "RPOS     ", "DATA     ", "EOF      ", "FERR     ", "CRC      ",
    "CHALLENGE", "COMPLETE ", "CANCEL   ", "FREECNT  ", "COMMAND  ", "STDERR   ",
};
constexpr const char* kCodeNames[] = {"ERROR    ", "TIMEOUT  ", "NOCARRIER"};

// Cuts as well as pads: a long text stays inside its field, and a short one erases the rest of the
// previous value.
std::string Fit(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string RightAligned(uint64_t value, size_t width) {
  std::string text = std::to_string(value);
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// Minutes with two places, rounded; size and speed are 32-bit, so this stays far inside 64 bits.
std::string Minutes(uint32_t size, uint32_t line_speed) {
  if (size == 0 || line_speed == 0) return "0min.  ";
  const uint64_t divisor = uint64_t{line_speed} * 60;
  // Counts ten bits per byte; doubling and adding the divisor rounds to the nearest hundredth.
  // 100000 bytes at 9600 give 173.6, so 174, shown as "1.74min.".
  const uint64_t hundredths = (uint64_t{size} * 10 * 100 * 2 + divisor) / (2 * divisor);
  std::string places = std::to_string(hundredths % 100);
  if (places.size() < 2) places.insert(0, "0");
  return std::to_string(hundredths / 100) + "." + places + "min.";
}

}  // namespace

// Codes below 16 set the foreground and 16 to 23 the background; 24 to 27 are the named commands,
// 28 to 31 draw nothing, and from 32 on a code is a character. The attribute carries over from row
// to row until a code changes it. Cells beyond the end of the screen are dropped.
void ExpandCrunched(Door& d, const uint8_t* source, size_t size, size_t offset) {
  auto& cells = d.host.screen->MutableCells();
  size_t row_start = offset / 2, cell = row_start;
  uint8_t attr = 0;
  auto put = [&](uint8_t ch, int count) {
    for (int i = 0; i < count; ++i, ++cell) {
      if (cell < cells.size()) cells[cell] = Cell{ch, attr};
    }
  };
  for (size_t i = 0; i < size; ++i) {
    const uint8_t code = source[i];
    if (code < 16) {
      attr = static_cast<uint8_t>((attr & 0xF0) | code);
    } else if (code < 24) {
      attr = static_cast<uint8_t>((attr & 0x8F) | (code - 16) << 4);
    } else if (code == kNextRow) {
      // Counted from the start of the row and not from the current cell, so the next row begins
      // under the left edge however far this one was filled.
      row_start += Screen::kColumns;
      cell = row_start;
    } else if (code == kBlanks) {
      if (i + 1 < size) put(' ', source[++i] + 1);
    } else if (code == kRun) {
      // Counts are stored one less than they mean: kRun, 57, 0xC4 draws 58 cells, which with the
      // two corners makes the 60 columns of the frame.
      if (i + 2 < size) put(source[i + 2], source[i + 1] + 1);
      // The two operands must be stepped over, or the count 57 would be drawn as "9".
      i += 2;
    } else if (code == kBlinkToggle) {
      attr ^= 0x80;
    } else if (code >= 32) {
      put(code, 1);
    }
  }
}

void TransferWindow::Open() {
  Screen& screen = *d_.host.screen;
  saved_column_ = screen.WhereX();
  saved_row_ = screen.WhereY();
  saved_attr_ = screen.TextAttr();
  // Has to come before the box is drawn, since Close restores from this copy. CopyScreen, unlike
  // SaveScreen, leaves the cursor and colour kept for RepaintAll alone.
  CopyScreen(d_, saved_);
  ExpandCrunched(d_, kWindowImage, sizeof kWindowImage, kWindowOffset);
  // Put without a colour takes the screen's current attribute, so this sets the colour of the
  // values written later.
  screen.SetTextAttr(kValueColour);
  CursorHidden(d_);
  Refresh(true);
}

void TransferWindow::Close() {
  Screen& screen = *d_.host.screen;
  // Brings back the whole screen as Open found it, so anything drawn since then is lost, also
  // outside the box.
  RestoreLocalScreen(d_, saved_);
  screen.SetTextAttr(saved_attr_);
  screen.GotoXY(saved_column_, saved_row_);
  CursorUnderline(d_);
  Refresh(true);
}

void TransferWindow::ShowFileName(std::string_view name) {
  Put(kValueColumn, kNameRow, Fit(std::string(name), kNameWidth));
}

void TransferWindow::ShowFileSize(uint32_t size) {
  std::string text = std::to_string(size);
  size_width_ = text.size();
  // Whole division: 100000 bytes give 2500 per cell, while a size below 40 gives 0, which
  // ShowPosition shows as a full bar.
  bytes_per_cell_ = size / kBarCells;
  // Forces the bar to be drawn for the new file even when its cell count equals that of the last
  // one.
  bar_cells_.reset();
  Put(kValueColumn, kSizeRow, text + std::string(kSizeTrail, ' '));
}

void TransferWindow::ShowEstimate(uint32_t size, uint32_t line_speed) {
  Put(kRightValueColumn, kNameRow, Fit(Minutes(size, line_speed), kRightValueWidth));
}

void TransferWindow::ShowPosition(uint32_t position) {
  // Aligned to the digits of the announced size: with 100000 above it, 2500 is preceded by two
  // blanks.
  Put(kValueColumn, kPositionRow, RightAligned(position, size_width_) + std::string(kSizeTrail, ' '));
  // A position beyond the announced size keeps the bar inside its brackets.
  // The bar is drawn again only when it grows or shrinks: a position comes with every subpacket.
  uint32_t cells = bytes_per_cell_ == 0 ? kBarCells : std::min(position / bytes_per_cell_, kBarCells);
  // At 2500 bytes per cell, position 60000 makes 24 cells. After ShowFileSize no count is stored,
  // which differs from any number.
  if (cells != bar_cells_) {
    Put(kValueColumn, kBarRow, std::string(cells, static_cast<char>(kBarCell)) + std::string(kBarCells - cells, ' '));
    Put(kValueColumn + kBarCells, kBarRow, "]", kBracketColour);
    bar_cells_ = cells;
  }
  ShowRate(position);
}

void TransferWindow::ShowRate(uint32_t position) {
  const uint64_t now_cs = d_.host.clock->MonotonicMs() / 10;
  if (!rate_reading_cs_) {
    // The first position after a reset just starts the timing. Setting it one hundredth back keeps
    // the time above zero at the next reading, even within the same hundredth.
    rate_reading_cs_ = now_cs - 1;
    return;
  }
  rate_time_cs_ += now_cs - *rate_reading_cs_;
  rate_reading_cs_ = now_cs;
  if (rate_time_cs_ == 0) return;
  // Average bytes per second since the timing began: position 48000 after 5 seconds is 4800000 /
  // 501, shown as 9580.
  Put(kValueColumn, kRateRow, Fit(RightAligned(uint64_t{position} * 100 / rate_time_cs_, 4), kRateWidth));
}

void TransferWindow::ResetRate() {
  rate_time_cs_ = 0;
  rate_reading_cs_.reset();
}

void TransferWindow::ShowErrors(int count) {
  Put(kRightValueColumn, kSizeRow, Fit(std::to_string(count), kRightValueWidth));
}

void TransferWindow::ShowFrame(int code) {
  const char* name = nullptr;
  if (code >= 0 && code < static_cast<int>(std::size(kFrameNames))) name = kFrameNames[code];
  // Codes -1, -2 and -3 pick entries 0, 1 and 2. The size is cast before it is negated, because an
  // unsigned value would wrap. A code outside both tables leaves the last name standing.
  if (code < 0 && code >= -static_cast<int>(std::size(kCodeNames))) name = kCodeNames[-code - 1];
  if (name) Put(kRightValueColumn, kPositionRow, name);
}

void TransferWindow::ShowStatus(std::string_view text) {
  Put(kValueColumn, kStatusRow, Fit(std::string(text), kStatusWidth));
}

void TransferWindow::ShowLineUnavailable(int port, uint32_t line_speed) {
  Screen& screen = *d_.host.screen;
  screen.ClrScr();
  screen.Write("Unable to open:\r\nPort: " + std::to_string(port) + "\r\nBaud: " + std::to_string(line_speed) +
               "\r\n");
  Refresh(true);
}

void TransferWindow::Put(int column, int row, std::string_view text, uint8_t attr) {
  Screen& screen = *d_.host.screen;
  // Cells are set directly, so the cursor does not move and nothing scrolls; keeping the text
  // within its field is up to the callers.
  for (char c : text) screen.Put(row, column++, Cell{static_cast<uint8_t>(c), attr});
  Refresh(false);
}

void TransferWindow::Put(int column, int row, std::string_view text) {
  Put(column, row, text, d_.host.screen->TextAttr());
}

void TransferWindow::Refresh(bool now) {
  const uint64_t ms = d_.host.clock->MonotonicMs();
  // A skipped refresh loses nothing: the cells are already changed and appear with the next
  // refresh that goes through. Open and Close pass true so that their changes show at once.
  if (!now && ms < next_refresh_ms_) return;
  next_refresh_ms_ = ms + kRefreshMs;
  d_.host.display->Refresh(*d_.host.screen);
}

}  // namespace veluna
