// The sample's display files. Each screen is drawn once on a grid of cells and written in the
// three forms the door picks from by the caller's terminal: plain ASCII, ANSI and AVATAR.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "mkbbs/sample_parts.h"

namespace veluna::sample_bbs {
namespace fs = std::filesystem;

namespace {

// Draws the screens on a character grid and converts each grid into three files. A screen function
// fills a Canvas, mostly starting from Window; WriteScreen passes it to AsciiForm, AnsiForm and
// AvatarForm, which walk the rows up to LastRow and the columns up to LastColumn.
// WriteDisplayFiles runs through the screens and stops at the first failure. Input and menu boxes
// are placed by shared position constants from which the door's configuration is also written, so
// picture and door agree.
constexpr int kColumns = 80;
constexpr int kRows = 24;

struct Cell {
  char ch = ' ';
  // PC text attribute: bits 0-3 foreground, bits 4-6 background, bit 7 blink. 0x07 is light grey
  // on black.
  uint8_t attr = 0x07;
};

// A screen of 80 x 24 cells, 1-based like the door's positions. Nothing is drawn in column 80,
// so no terminal wraps a line by itself.
class Canvas {
 public:
  void Text(int column, int row, uint8_t attr, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) Put(column + static_cast<int>(i), row, attr, text[i]);
  }
  // An odd remainder leaves the extra blank on the right: 35 characters start at 1 + 45 / 2 = 23
  // and end at 57. The cast keeps the subtraction signed, so text wider than the screen starts
  // left of column 1 and is clipped at both ends.
  void Centre(int row, uint8_t attr, std::string_view text) {
    Text(1 + (kColumns - static_cast<int>(text.size())) / 2, row, attr, text);
  }
  void Fill(int column, int row, int width, uint8_t attr, char ch) {
    for (int i = 0; i < width; ++i) Put(column + i, row, attr, ch);
  }
  // A frame from (column, row) to (right, bottom), double or single lined, with a title.
  void Frame(int column, int row, int right, int bottom, uint8_t attr, bool double_line,
             std::string_view title = {}) {
    // In the order used below: top left, top right, bottom left, bottom right, horizontal,
    // vertical.
    const char* c = double_line ? "\xC9\xBB\xC8\xBC\xCD\xBA" : "\xDA\xBF\xC0\xD9\xC4\xB3";
    Put(column, row, attr, c[0]);
    Put(right, row, attr, c[1]);
    Put(column, bottom, attr, c[2]);
    Put(right, bottom, attr, c[3]);
    Fill(column + 1, row, right - column - 1, attr, c[4]);
    Fill(column + 1, bottom, right - column - 1, attr, c[4]);
    for (int r = row + 1; r < bottom; ++r) {
      Put(column, r, attr, c[5]);
      Put(right, r, attr, c[5]);
    }
    if (!title.empty()) {
      int width = right - column + 1;
      // Drawn last so that it overwrites the top border. In Window's frame, 72 wide from column 5,
      // a title of 16 characters starts at 5 + 56 / 2 = 33.
      Text(column + (width - static_cast<int>(title.size())) / 2, row, 0x0E, title);
    }
  }

  const Cell& At(int column, int row) const { return cells_[row - 1][column - 1]; }
  // The last row that shows anything, and the last column of a row that does.
  int LastRow() const {
    for (int r = kRows; r >= 1; --r)
      if (LastColumn(r) > 0) return r;
    return 0;
  }
  int LastColumn(int row) const {
    for (int c = kColumns; c >= 1; --c)
      if (Visible(At(c, row))) return c;
    return 0;
  }

 private:
  // A blank on a coloured background can be seen, so it counts; otherwise a coloured field at the
  // end of a row would be cut off.
  static bool Visible(const Cell& cell) { return cell.ch != ' ' || (cell.attr & 0x70) != 0; }
  void Put(int column, int row, uint8_t attr, char ch) {
    // The drawing methods all end up here, so clipping is done once: cells outside the area are
    // dropped, and >= keeps column 80 empty.
    if (column < 1 || column >= kColumns || row < 1 || row > kRows) return;
    cells_[row - 1][column - 1] = {ch, attr};
  }
  std::array<std::array<Cell, kColumns>, kRows> cells_{};
};

// --- The three forms ---

// Plain ASCII: a form feed clears the screen; line characters become + - |, blocks #.
char PlainChar(char ch) {
  // The cast matters where char is signed: 0xC9 would be negative there and match no case.
  switch (static_cast<uint8_t>(ch)) {
    case 0xC9: case 0xBB: case 0xC8: case 0xBC: case 0xDA: case 0xBF: case 0xC0: case 0xD9:
      return '+';
    case 0xCD: return '=';
    case 0xC4: return '-';
    case 0xBA: case 0xB3: return '|';
    case 0xDB: case 0xB0: case 0xB1: case 0xB2: return '#';
    case 0xFA: case 0xF9: return '.';
    case 0xFE: return '*';
    default: return static_cast<uint8_t>(ch) < 0x80 ? ch : ' ';
  }
}

std::string AsciiForm(const Canvas& canvas) {
  std::string out = "\x0C";
  for (int r = 1; r <= canvas.LastRow(); ++r) {
    std::string line;
    // Blanks at the end are trimmed after conversion, since LastColumn also counts coloured blanks
    // and characters that PlainChar turns into a blank.
    for (int c = 1; c <= canvas.LastColumn(r); ++c) line += PlainChar(canvas.At(c, r).ch);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // Empty rows still write their line end, so the rows below keep their position.
    out += line + "\r\n";
  }
  return out;
}

// ANSI: PC colours 0..7 in ANSI's order, bright as bold, bit 7 as blink.
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

std::string AnsiColour(uint8_t attr) {
  // The leading 0 clears bold and blink left by the previous colour. 0x0B gives ESC[0;1;36;40m:
  // bright adds the 1, and PC colour 3 maps to 6.
  std::string sgr = "\x1b[0";
  if (attr & 0x08) sgr += ";1";
  if (attr & 0x80) sgr += ";5";
  sgr += ";3" + std::to_string(kAnsiColour[attr & 7]);
  sgr += ";4" + std::to_string(kAnsiColour[(attr >> 4) & 7]) + "m";
  return sgr;
}

// A blank on a black background looks the same in any foreground, so it keeps the current one.
uint8_t ShownAttr(const Cell& cell, int current) {
  // current is -1 before the first cell of AnsiForm. As -1 & 0xF0 is not 0, that cell keeps its
  // own attribute, which differs from -1 and so sends a colour.
  bool plain_blank = cell.ch == ' ' && (cell.attr & 0xF0) == 0 && (current & 0xF0) == 0;
  return plain_blank ? static_cast<uint8_t>(current) : cell.attr;
}

std::string AnsiForm(const Canvas& canvas) {
  std::string out = "\x1b[0m\x1b[2J\x1b[H";
  int current = -1;
  for (int r = 1; r <= canvas.LastRow(); ++r) {
    for (int c = 1; c <= canvas.LastColumn(r); ++c) {
      const Cell& cell = canvas.At(c, r);
      uint8_t attr = ShownAttr(cell, current);
      if (attr != current) out += AnsiColour(attr);
      current = attr;
      out += cell.ch;
    }
    out += "\r\n";
  }
  return out + "\x1b[0m";
}

// AVATAR: ^V ^A sets the attribute, ^Y repeats a character; a form feed clears.
constexpr int kShortestRepeat = 4;

std::string AvatarForm(const Canvas& canvas) {
  std::string out = "\x0C\x16\x01\x07";
  int current = 0x07;
  for (int r = 1; r <= canvas.LastRow(); ++r) {
    int last = canvas.LastColumn(r);
    for (int c = 1; c <= last;) {
      const Cell& cell = canvas.At(c, r);
      uint8_t attr = ShownAttr(cell, current);
      if (attr != current) out += std::string("\x16\x01") + static_cast<char>(attr);
      current = attr;
      int run = 1;
      // Compares shown attributes, so blanks that differ in foreground alone can join one run.
      while (c + run <= last && canvas.At(c + run, r).ch == cell.ch &&
             ShownAttr(canvas.At(c + run, r), current) == attr)
        ++run;
      // A repeat takes three bytes, so four equal cells are the shortest run that saves any. A row
      // has at most 79 drawn cells, so the count fits its single byte.
      if (run >= kShortestRepeat) {
        out += std::string("\x19") + cell.ch + static_cast<char>(run);
        c += run;
      } else {
        out += cell.ch;
        ++c;
      }
    }
    out += "\r\n";
  }
  return out + "\x16\x01\x07";
}

// --- The screens ---

constexpr uint8_t kFrame = 0x0B, kBody = 0x07, kStrong = 0x0F, kNote = 0x03, kField = 0x10;

// The look every door screen shares: the BBS's name on top, a window with a title.
Canvas Window(std::string_view title, int bottom = 19) {
  Canvas c;
  c.Centre(1, 0x09, "\xFE The Quiet Lighthouse \xFE");
  c.Frame(5, 3, 76, bottom, kFrame, true, title);
  return c;
}

Canvas ReasonScreen() {
  Canvas c = Window(" Page the Sysop ");
  c.Centre(6, kBody, "Tell the sysop in a few words why you would like to chat.");
  c.Centre(8, kNote, "Press Enter when you are done, or Esc to go back to the BBS.");
  FieldPosition f = kReasonField;
  c.Text(f.column, f.row - 2, kStrong, "Your reason:");
  // A margin of one cell lies between field and border on each side. With column 20 and length 40
  // the border would stand at 18 and 61, and the fill below would cover 19 to 60.
  c.Frame(f.column - 2, f.row - 1, f.column + kReasonLength + 1, f.row + 1, kFrame, false);
  c.Fill(f.column - 1, f.row, kReasonLength + 2, kField, ' ');
  return c;
}

Canvas PagingScreen() {
  Canvas c = Window(" Paging the Sysop ");
  c.Centre(6, kBody, "The sysop's bell is ringing now. Please wait a moment...");
  c.Centre(8, kNote, "Press Esc if you would rather not wait.");
  FieldPosition b = kPageBar;
  c.Frame(b.column - 2, b.row - 1, b.column + kPageBarLength + 1, b.row + 1, kFrame, false);
  c.Fill(b.column, b.row, kPageBarLength, 0x08, '\xB0');
  return c;
}

Canvas SelectScreen() {
  Canvas c = Window(" The Sysop Is Away ");
  c.Centre(6, kBody, "Nobody answered the page. What would you like to do?");
  c.Centre(8, kNote, "Move with the cursor keys (or 8 and 2) and choose with Enter.");
  FieldPosition m = kMenu;
  // Leaves rows m.row to m.row + 2 empty inside the frame, one for each of the three choices named
  // in the configuration.
  c.Frame(m.column - 2, m.row - 1, m.column + kMenuWidth + 1, m.row + 3, kFrame, false);
  return c;
}

Canvas EmergencyScreen() {
  Canvas c = Window(" Emergency Page ");
  c.Centre(6, kBody, "An emergency page rings the sysop even outside the page hours.");
  c.Centre(7, kBody, "It needs the emergency password; Enter alone goes back.");
  FieldPosition f = kPasswordField;
  // Sized for the longer of the password and the wrong-password text, so that either fits inside
  // the frame.
  const int width = std::max(kPasswordLength, static_cast<int>(kWrongPassword.size()));
  c.Centre(f.row - 2, kStrong, "Emergency password:");
  c.Frame(f.column - 2, f.row - 1, f.column + width + 1, f.row + 1, kFrame, false);
  return c;
}

Canvas OverTryScreen() {
  Canvas c = Window(" Enough Pages ", 14);
  c.Centre(7, kBody, "You have already paged the sysop as often as one call allows.");
  c.Centre(9, kNote, "Leave the sysop a letter instead, or try again on your next call.");
  return c;
}

Canvas PageHoursScreen() {
  Canvas c = Window(" Page Hours ", 19);
  c.Centre(6, kBody, "The sysop can be paged at these hours:");
  constexpr std::array<const char*, 7> kDays = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                                "Friday", "Saturday", "Sunday"};
  FieldPosition h = kPageHoursList;
  // The names stand 14 columns left of the hours; the longest, Wednesday, takes 9. These rows
  // start at Monday, while the hour tables in the configuration record start at Sunday, so
  // Sunday's hours belong in the last row.
  for (int i = 0; i < 7; ++i) c.Text(h.column - 14, h.row + i, kStrong, kDays[i]);
  c.Centre(17, kNote, "An emergency page is possible at any time.");
  return c;
}

Canvas LockoutScreen() {
  Canvas c = Window(" Access Withdrawn ", 12);
  c.Centre(7, 0x0C, "The sysop has withdrawn your access to The Quiet Lighthouse.");
  c.Centre(9, kBody, "The line will be dropped in a moment.");
  return c;
}

Canvas StartChatScreen() {
  Canvas c;
  c.Frame(15, 2, 66, 4, kFrame, true);
  c.Centre(3, kStrong, "The sysop has joined you for a chat.");
  return c;
}

Canvas EndChatScreen() {
  Canvas c;
  c.Frame(15, 2, 66, 4, kFrame, true);
  c.Centre(3, kStrong, "The chat is over. Thank you for waiting!");
  return c;
}

bool WriteScreen(const fs::path& dir, const char* base, const Canvas& canvas, std::string& error) {
  std::string name = base;
  return WriteWholeFile(dir / (name + ".ASC"), AsciiForm(canvas), error) &&
         WriteWholeFile(dir / (name + ".ANS"), AnsiForm(canvas), error) &&
         WriteWholeFile(dir / (name + ".AVT"), AvatarForm(canvas), error);
}

}  // namespace

bool WriteDisplayFiles(const Plan& plan, std::string& error) {
  const fs::path& door = plan.layout.door_dir;
  const fs::path& text = plan.layout.text_dir;
  // The first six go to the door's directory, under the names the door's configuration gives
  // without an extension; the last three go to the text directory under fixed names.
  return WriteScreen(door, kReasonScreen, ReasonScreen(), error) &&
         WriteScreen(door, kPagingScreen, PagingScreen(), error) &&
         WriteScreen(door, kSelectScreen, SelectScreen(), error) &&
         WriteScreen(door, kEmergencyScreen, EmergencyScreen(), error) &&
         WriteScreen(door, kOverTryScreen, OverTryScreen(), error) &&
         WriteScreen(door, kPageHoursScreen, PageHoursScreen(), error) &&
         WriteScreen(text, "LOCKOUT", LockoutScreen(), error) &&
         WriteScreen(text, "STARTCHT", StartChatScreen(), error) &&
         WriteScreen(text, "ENDCHT", EndChatScreen(), error);
}

}  // namespace veluna::sample_bbs
