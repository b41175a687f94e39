#include "console/chat.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_readers.h"
#include "console/status_area.h"
#include "console/sysop_actions.h"
#include "console/user_editor.h"
#include "door_context.h"
#include "platform/keyboard.h"
#include "support/helpers.h"
#include "term/key_input.h"
#include "term/key_wait.h"
#include "term/output.h"

namespace veluna {

namespace {

constexpr int kWidth = 80;
constexpr int kWindowLines = 9;
constexpr int kSysopFirstRow = 2, kCallerFirstRow = 14;
constexpr size_t kMaxDisplayName = 35;

constexpr uint8_t kWhite = 15, kLightGrey = 7, kDarkGrey = 8;
constexpr uint8_t kYellow = 14, kCyan = 3, kLightCyan = 11, kLightGreen = 10;
constexpr uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9;
constexpr char kLine = '\xC4', kSquare = '\xFE', kDot = '\xF9';

constexpr uint8_t kBell = 7, kBackspace = key::CharacterOf(key::kBackspace);
constexpr uint8_t kEnter = key::CharacterOf(key::kEnter), kEsc = key::CharacterOf(key::kEsc);
constexpr uint8_t kCtrlR = 0x12, kCtrlW = 0x17, kCtrlY = 0x19;
constexpr int kBellHz = 1000;
constexpr int kEndDelayTicks = 18;

// Which side a drawing goes to: both (through the output channel) or the local screen only.
enum class Side { kBoth, kLocal };

struct ChatWindow {
  int first;
  std::array<std::string, kWindowLines> lines{};
  int row;

  explicit ChatWindow(int first_row) : first(first_row), row(first_row) {}
  int Last() const { return first + kWindowLines - 1; }
  std::string& Line(int screen_row) { return lines[screen_row - first]; }
};

struct Chat {
  ChatWindow sysop{kSysopFirstRow};
  ChatWindow caller{kCallerFirstRow};
  std::string caller_name;
};

std::string DisplayName(const Door& d) {
  std::string name = d.session.user.Handle();
  if (name.empty()) name = d.session.user.Name();
  if (name.empty()) name = "USER";
  return name.substr(0, kMaxDisplayName);
}

uint8_t ClassColour(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return kLightCyan;
  if (c >= 'a' && c <= 'z') return kCyan;
  if (c >= '0' && c <= '9') return kLightGreen;
  return kYellow;
}

// The chat text writer: every character in the colour of its class, unexpanded.
void WriteChatText(Door& d, std::string_view text, bool line_end, Side side = Side::kBoth) {
  Screen& s = *d.host.screen;
  for (char ch : text) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (c == 0 || c == 255) continue;
    if (side == Side::kBoth) {
      SetForeground(d, ClassColour(c));
      OutRaw(d, std::string_view(&ch, 1));
    } else {
      s.SetTextAttr(ClassColour(c));
      s.WriteChar(c);
    }
  }
  // A full-width text has already taken the cursor to the next row.
  if (!line_end || text.size() >= kWidth) return;
  if (side == Side::kBoth) {
    OutRaw(d, "\r\n");
  } else {
    s.Write("\r\n");
  }
}

void ChatBell(Door& d) {
  SendRemote(d, "\a");
  Beep(d, kBellHz, kTickMs, 0);
}

// --- The frame ---

struct Run {
  uint8_t colour;
  std::string text;
};
using FrameRow = std::vector<Run>;

std::string Lines(int count) { return RepeatChar(kLine, count); }

// The local drawing puts every colour boundary one column further left.
int Shift(Side side) { return side == Side::kLocal ? 1 : 0; }

void AddTitle(FrameRow& row, std::string_view title, Side side) {
  const size_t n = title.size();
  const bool shaded = n >= 4 || (side == Side::kLocal && n == 3);
  if (!shaded) {
    row.push_back({kLightGrey, std::string(title)});
    return;
  }
  row.push_back({kDarkGrey, std::string(title.substr(0, 1))});
  row.push_back({kLightGrey, std::string(title.substr(1, 1))});
  if (n > 4) row.push_back({kWhite, std::string(title.substr(2, n - 4))});
  if (n > 3) row.push_back({kLightGrey, std::string(title.substr(n - 2, 1))});
  row.push_back({kDarkGrey, std::string(title.substr(n - 1, 1))});
}

FrameRow TitledBorder(std::string_view title, Side side) {
  const int n = static_cast<int>(title.size());
  const int shift = Shift(side);
  FrameRow row;
  row.push_back({kWhite, std::string(1, static_cast<char>(kTopLeft)) + Lines(7 - shift)});
  row.push_back({kLightGrey, Lines(12)});
  row.push_back({kDarkGrey, Lines(18 - n / 2) + kSquare + ' '});
  AddTitle(row, title, side);
  row.push_back({kDarkGrey, std::string(" ") + kSquare + Lines(18 - (n + 1) / 2)});
  row.push_back({kLightGrey, Lines(12)});
  row.push_back({kWhite, Lines(7 + shift) + static_cast<char>(kTopRight)});
  return row;
}

FrameRow PlainBorder(Side side) {
  const int shift = Shift(side);
  return {{kWhite, std::string(1, static_cast<char>(kBottomLeft)) + Lines(7 - shift)},
          {kLightGrey, Lines(12)},
          {kDarkGrey, Lines(40)},
          {kLightGrey, Lines(12)},
          {kWhite, Lines(7 + shift) + static_cast<char>(kBottomRight)}};
}

// Each colour takes the run of blanks in front of its words.
FrameRow HelpLine() {
  return {{kDarkGrey, std::string(10, ' ') + "CTRL-W"},
          {kWhite, std::string(" ") + kDot + ' '},
          {kLightGrey, "WiPE WiNDOW"},
          {kDarkGrey, std::string(16, ' ') + "CTRL-R"},
          {kWhite, std::string(" ") + kDot + ' '},
          {kLightGrey, "REDRAW SCREEN"}};
}

// The frame goes out raw, each run in its colour: the caller's name in its title is text, never
// colour codes or macros for the expander.
void DrawFrameRow(Door& d, int screen_row, const FrameRow& row, Side side) {
  Screen& s = *d.host.screen;
  if (side == Side::kBoth) {
    GotoXY(d, 1, screen_row);
    for (const Run& run : row) {
      SetColour(d, run.colour);
      OutRaw(d, run.text);
    }
  } else {
    s.GotoXY(1, screen_row);
    for (const Run& run : row) {
      s.SetTextAttr(run.colour);
      s.Write(run.text);
    }
  }
}

void DrawWindowLines(Door& d, ChatWindow& w, Side side) {
  if (side == Side::kBoth) {
    GotoXY(d, 1, w.first);
  } else {
    d.host.screen->GotoXY(1, w.first);
  }
  for (int r = w.first; r <= w.row; ++r) WriteChatText(d, w.Line(r), true, side);
}

void DrawChatScreen(Door& d, Chat& chat, Side side) {
  Screen& s = *d.host.screen;
  if (side == Side::kBoth) {
    ForceColour(d, kWhite);
    ClearScreen(d);
  } else {
    s.ClrScr();
    s.SetTextAttr(0x0F);
  }
  const int last_row = StatusRow(d);
  s.SetWindow(1, 1, Screen::kColumns, last_row);
  DrawFrameRow(d, 1, TitledBorder("SYSOP", side), side);
  DrawFrameRow(d, 11, PlainBorder(side), side);
  DrawFrameRow(d, 12, HelpLine(), side);
  DrawFrameRow(d, 13, TitledBorder(chat.caller_name, side), side);
  DrawFrameRow(d, 23, PlainBorder(side), side);
  DrawWindowLines(d, chat.sysop, side);
  DrawWindowLines(d, chat.caller, side);
  s.SetWindow(1, 1, Screen::kColumns, last_row - 1);
  if (side == Side::kBoth) {
    GotoXY(d, static_cast<int>(chat.caller.Line(chat.caller.row).size()) + 1, chat.caller.row);
  } else {
    s.GotoXY(static_cast<int>(chat.sysop.Line(chat.sysop.row).size()) + 1, chat.sysop.row);
  }
}

// --- Split-screen typing ---

// The window keeps its last four lines on its first four rows and goes on in the fifth.
void Scroll(Door& d, ChatWindow& w) {
  const int f = w.first;
  for (int i = 0; i < 4; ++i) w.Line(f + i) = w.Line(f + 5 + i);
  for (int r = f + 4; r <= f + 8; ++r) w.Line(r).clear();
  for (int n = f + 8; n >= f; --n) {
    GotoXY(d, 1, n);
    ClearToEndOfLine(d);
    if (n < f + 5) WriteChatText(d, w.Line(n), true);
  }
  w.row = f + 4;
}

void Advance(Door& d, ChatWindow& w) {
  if (w.row < w.Last()) {
    ++w.row;
  } else {
    Scroll(d, w);
  }
}

// The word that crossed column 80 moves from the full row above to the start of the current row.
void WordWrap(Door& d, ChatWindow& w) {
  std::string& above = w.Line(w.row - 1);
  std::string& current = w.Line(w.row);
  const size_t space = above.find_last_of(' ');
  if (space == std::string::npos || space == 0) return;
  const int i = static_cast<int>(space) + 1;  // 1-based
  current = above.substr(space + 1);
  above.resize(space);
  GotoXY(d, i, w.row - 1);
  OutRaw(d, std::string(static_cast<size_t>(81 - i), ' '));
  GotoXY(d, 1, w.row);
  WriteChatText(d, current, false);
}

void Backspace(Door& d, ChatWindow& w) {
  std::string& line = w.Line(w.row);
  if (!line.empty()) {
    line.pop_back();
    OutRaw(d, "\b \b");
    return;
  }
  if (w.row == w.first) return;
  --w.row;
  std::string& previous = w.Line(w.row);
  if (previous.size() < kWidth) {
    GotoXY(d, static_cast<int>(previous.size()) + 1, w.row);
    if (!previous.empty()) {
      previous.pop_back();
      OutRaw(d, "\b \b");
    }
  } else {
    // A full row: its last cell is blanked on the screen, the stored line stays as it was.
    GotoXY(d, kWidth, w.row);
    OutRaw(d, " ");
    GotoXY(d, kWidth, w.row);
  }
}

void TypeCharacter(Door& d, ChatWindow& w, uint8_t c) {
  std::string& line = w.Line(w.row);
  if (line.size() < kWidth) line.push_back(static_cast<char>(c));
  WriteChatText(d, std::string_view(reinterpret_cast<const char*>(&c), 1), false);
  if (line.size() < kWidth) return;
  Advance(d, w);
  if (static_cast<uint8_t>(w.Line(w.row - 1)[kWidth - 1]) > 0x20) WordWrap(d, w);
}

void Wipe(Door& d, ChatWindow& w) {
  for (std::string& line : w.lines) line.clear();
  for (int r = w.Last(); r >= w.first; --r) {
    GotoXY(d, 1, r);
    ClearToEndOfLine(d);
  }
  w.row = w.first;
}

void PlaceCursor(Door& d, ChatWindow& w) {
  if (d.term.cached_background != 0) SetBackground(d, 0);
  // A full row puts the wanted column one past the screen: the cursor then waits at column 80.
  const int column = std::min(static_cast<int>(w.Line(w.row).size()) + 1, kWidth);
  const Screen& s = *d.host.screen;
  if (s.WhereX() != column || s.WhereY() != w.row) GotoXY(d, column, w.row);
}

// Alt-E and Alt-J of the sysop: the chat reads without the second hot-key table, so it serves them.
void SysopExtendedKey(Door& d, Chat& chat, uint8_t scan) {
  if (scan == key::ScanOf(key::Alt('E')) && !d.session.local_mode) {
    EditUserRecord(d);
    DrawChatScreen(d, chat, Side::kBoth);
  } else if (scan == key::ScanOf(key::Alt('J')) && ShellToDos(d)) {
    DrawChatScreen(d, chat, Side::kBoth);
    DrawStatusArea(d);
  }
}

void SplitScreenChat(Door& d) {
  Chat chat;
  chat.caller_name = DisplayName(d);
  SetBackground(d, 0);
  GotoXY(d, 1, kSysopFirstRow);
  DrawChatScreen(d, chat, Side::kBoth);
  KeyEvent event;
  for (;;) {
    SysopKeyCheck(d, event);
    if (d.session.console_gone) return;  // nobody is left to chat with the caller
    if (event.Empty()) {
      IdleTurn(d);
      continue;
    }
    if (event.character == kBell) ChatBell(d);
    if (event.local && event.character == 0) SysopExtendedKey(d, chat, event.scan_code);
    ChatWindow& w = event.local ? chat.sysop : chat.caller;
    PlaceCursor(d, w);
    const uint8_t c = event.character;
    if (c == kBackspace) {
      Backspace(d, w);
    } else if (c >= 0x20) {
      TypeCharacter(d, w, c);
    } else if (c == kEnter) {
      Advance(d, w);
      GotoXY(d, 1, w.row);
    } else if (c == kCtrlR) {
      DrawChatScreen(d, chat, event.local ? Side::kLocal : Side::kBoth);
    } else if (c == kCtrlW) {
      Wipe(d, w);
    } else if (c == kCtrlY) {
      w.Line(w.row).clear();
      GotoXY(d, 1, w.row);
      ClearToEndOfLine(d);
    }
    // Every key, the sysop's Esc too, has first brought the cursor to its typist's window.
    if (event.local && c == kEsc) return;
  }
}

// --- Line mode ---

// A full buffer gives its last word to the next screen row; without a space it stays full.
bool LineWrap(Door& d, std::string& buffer) {
  const size_t space = buffer.find_last_of(' ');
  if (space == std::string::npos || space == 0) return false;
  const int i = static_cast<int>(space) + 1;
  buffer = buffer.substr(space + 1);
  GotoXY(d, i, d.host.screen->WhereY());
  OutRaw(d, std::string(static_cast<size_t>(81 - i), ' '));
  WriteChatText(d, buffer, false);
  return true;
}

void LineModeChat(Door& d) {
  OutRaw(d, "\r\n");
  WriteChatText(d, "\r\nHi, " + DisplayName(d) + "...Here is your Sysop :)\r\n", true);
  std::string buffer;
  KeyEvent event;
  for (;;) {
    GetKey(d, event);
    if (d.session.console_gone) break;  // nobody is left to chat with the caller
    if (event.Empty()) {
      IdleTurn(d);
      continue;
    }
    const uint8_t c = event.character;
    if (c == kBell) ChatBell(d);
    SetForeground(d, event.local ? kYellow : kCyan);
    if (c == kBackspace && !buffer.empty()) {
      buffer.pop_back();
      OutRaw(d, "\b \b");
    } else if (c >= 0x20 && c <= 0x7E && buffer.size() < kWidth) {
      buffer.push_back(static_cast<char>(c));
      if (buffer.size() < kWidth || !LineWrap(d, buffer)) OutRaw(d, std::string(1, static_cast<char>(c)));
    } else if (c == kEnter) {
      OutRaw(d, "\r\n");
      buffer.clear();
    }
    if (event.local && c == kEsc) break;
  }
  WriteChatText(d, "\r\nSysop chat mode ended.", true);
  DelayTicks(d, kEndDelayTicks);
}

}  // namespace

void RunChat(Door& d, bool split_allowed) {
  if (split_allowed && d.session.ansi) {
    SplitScreenChat(d);
  } else {
    LineModeChat(d);
  }
}

}  // namespace veluna
