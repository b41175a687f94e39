// The sysop's terminal through ncursesw: the screen's cells drawn as CP437 glyphs in PC colours,
// and the terminal's keys decoded into BIOS key codes.
#include <langinfo.h>
#include <poll.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/signals.h"
#include "platform/terminal_layout.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

namespace veluna {

namespace {

constexpr int kEscapeDelayMs = 50;  // long enough for a sequence, short enough that Esc feels at once
// A terminal passes no Scroll Lock key; this one, which the door does not use, stands in for it.
constexpr int kScrollLockKey = KEY_F(12);
constexpr short kLightGreyPair = 7;  // light grey on black, in both colour schemes
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Sequences xterm and its kin send for keys terminfo often leaves unnamed.
struct ExtraKey {
  const char* sequence;
  uint16_t code;
};
const ExtraKey kExtraKeys[] = {
    {"\033[1;5A", key::kCtrlUp},     {"\033[1;5B", key::kCtrlDown},   {"\033[1;5C", key::kCtrlRight},
    {"\033[1;5D", key::kCtrlLeft},   {"\033[1;3P", key::AltF(1)},     {"\033[1;3Q", key::AltF(2)},
    {"\033[1;3R", key::AltF(3)},     {"\033[1;3S", key::AltF(4)},     {"\033[15;3~", key::AltF(5)},
    {"\033[17;3~", key::AltF(6)},    {"\033[18;3~", key::AltF(7)},    {"\033[19;3~", key::AltF(8)},
    {"\033[20;3~", key::AltF(9)},    {"\033[21;3~", key::AltF(10)},
};

// One ncurses session on /dev/tty, shared by the display and the keyboard.
struct TtySession {
  std::FILE* tty = nullptr;
  SCREEN* screen = nullptr;
  bool sixteen_colours = false;
  bool redraw_all = true;  // after a resize or a child program, nothing on the terminal is known
  std::map<int, uint16_t> extra_codes;
  std::string notes;  // lines written on the terminal itself once it is given back

  // After endwin: the terminal shows its own screen again, and the notes go below what it shows.
  void WriteNotes() {
    std::fputs(notes.c_str(), tty);
    std::fflush(tty);
    notes.clear();
  }
  bool gone = false;  // the terminal has hung up: nothing is read or drawn any more

  ~TtySession() {
    if (tty != nullptr) SetConsoleTerminal(-1);
    if (screen != nullptr) {
      endwin();
      delscreen(screen);
    }
    if (tty != nullptr) {
      if (!gone) WriteNotes();
      std::fclose(tty);
    }
  }

  // A terminal that has hung up reads as ready for ever and gives nothing; it stays gone.
  bool Gone() {
    if (!gone) {
      pollfd check{fileno(tty), POLLIN, 0};
      gone = ::poll(&check, 1, 0) > 0 && (check.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }
    return gone;
  }
};

// A terminal capability with a parameter, or nothing when the terminal has none.
std::string Capability(const char* name, int parameter = 0) {
  char* text = tigetstr(name);
  if (text == nullptr || text == reinterpret_cast<char*>(-1)) return "";
  return tiparm(text, parameter);
}

// A line in a PC colour on the terminal's own screen, through its own description. The usual grey
// is the terminal's default colour; the background stays the terminal's.
std::string Coloured(const TtySession& s, std::string_view line, uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  if (line.empty() || foreground == 7) return std::string(line);
  std::string on;
  if (s.sixteen_colours) {
    on = Capability("setaf", kCursesColour[foreground & 7] + (foreground >= 8 ? 8 : 0));
  } else {
    on = (foreground >= 8 ? Capability("bold") : "") + Capability("setaf", kCursesColour[foreground & 7]);
  }
  return on + std::string(line) + Capability("sgr0");
}

// ncursesw needs a UTF-8 character type to draw the glyphs; the rest of the locale stays "C".
void UseUtf8CharacterType() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

void SetUpColours(TtySession& s) {
  if (!has_colors()) return;
  start_color();
  assume_default_colors(COLOR_BLACK, COLOR_BLACK);  // pair 0 is black on black, as any other pair
  s.sixteen_colours = COLORS >= 16 && COLOR_PAIRS >= 128;
  int foregrounds = s.sixteen_colours ? 16 : 8;
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < foregrounds; ++foreground) {
      int pair = background * foregrounds + foreground;
      if (pair == 0 || pair >= COLOR_PAIRS) continue;
      short colour = static_cast<short>(kCursesColour[foreground & 7] + (foreground >= 8 ? 8 : 0));
      init_pair(static_cast<short>(pair), colour, kCursesColour[background]);
    }
  }
}

void SetUpExtraKeys(TtySession& s) {
  int next_code = KEY_MAX + 1;
  for (const ExtraKey& extra : kExtraKeys) {
    int code = key_defined(extra.sequence);
    if (code <= 0) {
      code = next_code++;
      define_key(extra.sequence, code);
    }
    s.extra_codes[code] = extra.code;
  }
}

// The display draws on the terminal's alternate screen, which goes whenever the terminal is given
// back: what the sysop must still read then (a start-up failure's red line, the shell's note) is
// noted and written on the terminal's own screen, below what it showed before the door.
class TtyDisplay : public Display {
 public:
  TtyDisplay(std::shared_ptr<TtySession> session, TtyConsoleOptions options)
      : s_(std::move(session)), options_(std::move(options)) {}

  void Refresh(const Screen& screen) override {
    if (s_->gone) return;
    int lines = 0, columns = 0;
    getmaxyx(stdscr, lines, columns);
    const int last_line = options_.last_line.empty() ? 0 : 1;
    const TerminalLayout layout =
        LayOutScreen(screen.Rows(), lines - last_line, columns, screen.CursorRow(), layout_.first_row);
    const bool everything = s_->redraw_all || layout != layout_;
    if (!everything && screen.Version() == drawn_version_) return;
    if (everything) {
      if (s_->redraw_all) clearok(curscr, TRUE);
      erase();
      s_->redraw_all = false;
      layout_ = layout;
      if (!layout.fits) DrawText(layout.terminal_rows, layout.notice, columns, A_NORMAL);
      if (last_line != 0) DrawText(lines, options_.last_line, columns, A_REVERSE);
    }
    if (layout.fits) DrawCells(screen, everything);
    PlaceCursor(screen);
    refresh();
    drawn_version_ = screen.Version();
  }

  bool Attached() const override { return !s_->gone; }
  int Terminal() const override { return s_->Gone() ? -1 : fileno(s_->tty); }
  void Bell() override {
    if (!s_->gone) beep();
  }
  void Note(std::string_view utf8_line, uint8_t attribute) override {
    s_->notes += Coloured(*s_, utf8_line, attribute) + "\r\n";
  }
  void Suspend() override {
    if (s_->gone) return;
    def_prog_mode();
    endwin();
    s_->WriteNotes();
  }

  void Resume() override {
    if (s_->gone) return;
    reset_prog_mode();
    s_->redraw_all = true;
  }

 private:
  void DrawCells(const Screen& screen, bool everything) {
    for (int terminal_row = 1; terminal_row <= layout_.terminal_rows; ++terminal_row) {
      const int row = layout_.ScreenRow(terminal_row);
      if (row == 0) continue;
      for (int column = 1; column <= Screen::kColumns; ++column) {
        Cell cell = screen.At(row, column);
        Cell& shown = shadow_[(row - 1) * Screen::kColumns + (column - 1)];
        if (!everything && cell == shown) continue;
        Draw(terminal_row, column, cell);
        shown = cell;
      }
    }
  }

  void Draw(int terminal_row, int column, Cell cell) {
    int foreground = cell.attr & 0x0F, background = (cell.attr >> 4) & 0x07;
    attr_t attributes = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
    int foregrounds = s_->sixteen_colours ? 16 : 8;
    if (!s_->sixteen_colours && foreground >= 8) attributes |= A_BOLD;
    int pair = background * foregrounds + (foreground % foregrounds);
    wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), 0};
    cchar_t drawn;
    setcchar(&drawn, glyph, attributes, static_cast<short>(pair), nullptr);
    mvadd_wch(terminal_row - 1, column - 1, &drawn);
  }

  // A line of the terminal's own (not of the screen) across the whole width, light grey.
  void DrawText(int terminal_row, const std::string& text, int columns, attr_t attributes) {
    if (terminal_row < 1 || columns < 1) return;
    std::string line = text;
    line.resize(static_cast<size_t>(columns), ' ');
    attr_set(attributes, kLightGreyPair, nullptr);
    mvaddnstr(terminal_row - 1, 0, line.c_str(), columns);
    attr_set(A_NORMAL, 0, nullptr);
  }

  void PlaceCursor(const Screen& screen) {
    const int terminal_row = layout_.TerminalRow(screen.CursorRow());
    if (terminal_row == 0 || !screen.CursorVisible()) {
      curs_set(0);
      return;
    }
    curs_set(1);
    move(terminal_row - 1, screen.CursorColumn() - 1);
  }

  std::shared_ptr<TtySession> s_;
  TtyConsoleOptions options_;
  std::vector<Cell> shadow_ = std::vector<Cell>(Screen::kColumns * Screen::kMaxRows);
  TerminalLayout layout_;  // as last drawn
  uint64_t drawn_version_ = 0;
};

class TtyKeyboard : public Keyboard {
 public:
  explicit TtyKeyboard(std::shared_ptr<TtySession> session)
      : s_(std::move(session)), machine_scroll_lock_(fileno(s_->tty)) {}

  bool KeyPressed() override {
    if (keys_.empty() && !s_->Gone()) ReadTerminal();
    return !keys_.empty();
  }

  uint16_t ReadKey() override {
    if (!KeyPressed()) return 0;
    uint16_t key = keys_.front();
    keys_.pop_front();
    return key;
  }

  bool ScrollLock() override { return scroll_lock_ || machine_scroll_lock_.On(); }

  void Descriptors(std::vector<int>& fds) const override {
    if (!s_->gone) fds.push_back(fileno(s_->tty));
  }

  bool Gone() override { return s_->Gone(); }

 private:
  void ReadTerminal() {
    wint_t ch;
    int kind;
    while ((kind = get_wch(&ch)) != ERR) {
      if (kind == KEY_CODE_YES) {
        Push(FunctionKey(static_cast<int>(ch)));
      } else if (ch == 0x1B) {
        Push(AfterEscape());
      } else {
        Push(Character(ch));
      }
    }
  }

  void Push(uint16_t key) {
    if (key != 0) keys_.push_back(key);
  }

  // ESC alone (ncurses waited for the rest of a sequence already), or ESC and a key: Alt.
  uint16_t AfterEscape() {
    wint_t ch;
    int kind = get_wch(&ch);
    if (kind == ERR) return key::kEsc;
    if (kind == KEY_CODE_YES) {
      int code = static_cast<int>(ch);
      if (code >= KEY_F(1) && code <= KEY_F(10)) return key::AltF(code - KEY_F0);
      return FunctionKey(code);
    }
    if (ch < 0x80 && key::Alt(static_cast<char>(ch)) != 0) return key::Alt(static_cast<char>(ch));
    Push(key::kEsc);
    return ch == 0x1B ? key::kEsc : Character(ch);
  }

  uint16_t Character(wint_t ch) {
    switch (ch) {
      case 8: case 127: return key::kBackspace;
      case 10: case 13: return key::kEnter;
      default: break;
    }
    if (ch < 0x80) return key::Char(static_cast<uint8_t>(ch));
    int byte = UnicodeToCp437(static_cast<char32_t>(ch));
    return byte < 0 ? 0 : static_cast<uint16_t>(byte);  // no scan code, as typed with Alt and digits
  }

  uint16_t FunctionKey(int code) {
    if (code == kScrollLockKey) {
      scroll_lock_ = !scroll_lock_;
      return 0;  // a shift state, not a key
    }
    auto extra = s_->extra_codes.find(code);
    if (extra != s_->extra_codes.end()) return extra->second;
    if (code >= KEY_F(1) && code <= KEY_F(10)) return key::F(code - KEY_F0);
    if (code == KEY_F(11)) return key::F(11);
    if (code >= KEY_F(13) && code <= KEY_F(22)) return key::ShiftF(code - KEY_F0 - 12);
    if (code >= KEY_F(25) && code <= KEY_F(34)) return key::CtrlF(code - KEY_F0 - 24);
    if (code >= KEY_F(49) && code <= KEY_F(58)) return key::AltF(code - KEY_F0 - 48);
    switch (code) {
      case KEY_UP: return key::kUp;
      case KEY_DOWN: return key::kDown;
      case KEY_LEFT: return key::kLeft;
      case KEY_RIGHT: return key::kRight;
      case KEY_HOME: return key::kHome;
      case KEY_END: return key::kEnd;
      case KEY_PPAGE: return key::kPgUp;
      case KEY_NPAGE: return key::kPgDn;
      case KEY_IC: return key::kInsert;
      case KEY_DC: return key::kDelete;
      case KEY_BACKSPACE: return key::kBackspace;
      case KEY_ENTER: return key::kEnter;
      case KEY_BTAB: return 0x0F00;
      case KEY_RESIZE: s_->redraw_all = true; return 0;
      default: return 0;
    }
  }

  std::shared_ptr<TtySession> s_;
  std::deque<uint16_t> keys_;
  bool scroll_lock_ = false;
  ScrollLockLed machine_scroll_lock_;
};

}  // namespace

bool OpenTtyConsole(TtyConsole& out, std::string& error, const TtyConsoleOptions& options) {
  auto session = std::make_shared<TtySession>();
  session->tty = std::fopen("/dev/tty", "r+e");
  if (session->tty == nullptr) {
    error = std::string("cannot open /dev/tty: ") + std::strerror(errno);
    return false;
  }
  UseUtf8CharacterType();
  session->screen = newterm(nullptr, session->tty, session->tty);
  if (session->screen == nullptr) {
    error = "the terminal type is unknown to ncurses (TERM)";
    return false;
  }
  set_term(session->screen);
  SetConsoleTerminal(fileno(session->tty));
  set_escdelay(kEscapeDelayMs);
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  SetUpColours(*session);
  SetUpExtraKeys(*session);
  out.terminal_rows = LINES;
  out.display = std::make_unique<TtyDisplay>(session, options);
  out.keyboard = std::make_unique<TtyKeyboard>(session);
  return true;
}

}  // namespace veluna
