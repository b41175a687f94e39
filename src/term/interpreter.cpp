// The local screen interpreter: a state machine over single characters, no lookahead.
#include "term/interpreter.h"

#include <algorithm>

#include "door_context.h"

namespace veluna {

namespace {

constexpr uint8_t kEsc = 27, kAvatarCommand = 0x16, kAvatarRepeat = 0x19;
// Further parameter characters are dropped, but the sequence stays open until its command letter.
constexpr size_t kMaxParams = 255;
constexpr int kColumnLimit = 80;
// ANSI colour index to PC colour.
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Closes any open sequence; the saved cursor position survives, as it must last from one sequence
// to a later one.
void Reset(InterpreterState& s) {
  s.ansi = 0;
  s.avatar = 0;
  s.params.clear();
}

// The blink bit counts as part of the background, which therefore runs from 0 to 15: 9Eh is
// foreground 14 on background 9.
void CacheColour(Door& d, uint8_t attr) {
  d.term.cached_foreground = attr & 0x0F;
  d.term.cached_background = attr >> 4;
}

// The parameter in front of the first separator; the buffer keeps what follows it.
int NextParameter(std::string& params) {
  size_t end = params.find(';');
  std::string_view digits(params.data(), end == std::string::npos ? params.size() : end);
  int value = 0;
  // Clamped at every digit, so a long row of digits cannot overflow. An empty parameter stays 0.
  for (char c : digits) value = std::min(value * 10 + (c - '0'), 32767);
  // The separator goes as well: "5;10" returns 5 and leaves "10".
  params.erase(0, end == std::string::npos ? params.size() : end + 1);
  return value;
}

// For counts and positions a missing parameter or a 0 means 1, so a bare "H" goes to the top left
// corner.
int NextCount(std::string& params) { return std::max(NextParameter(params), 1); }

void SelectGraphicRendition(Door& d) {
  Screen& screen = *d.host.screen;
  std::string& params = d.term.interpreter.params;
  uint8_t a = screen.TextAttr();
  // A sequence without parameters is a reset, the same as "0"; without this the loop would not run
  // at all.
  if (params.empty()) params = "0";
  while (!params.empty()) {
    int p = NextParameter(params);
    if (p == 0) {
      a = 7;
    } else if (p == 1) {
      a |= 0x08;
    } else if (p == 5) {
      a |= 0x80;
    } else if (p == 7) {
      // Swaps the colours, keeps blink and drops the bright bit: 1Eh becomes 61h.
      a = static_cast<uint8_t>((a & 0x80) | ((a & 0x07) << 4) | ((a & 0x70) >> 4));
    } else if (p >= 30 && p <= 37) {
      // Keeps the bright bit, so "0;1;33" goes from 07h to 0Fh to 0Eh.
      a = static_cast<uint8_t>((a & 0xF8) | kAnsiToPc[p - 30]);
    } else if (p >= 40 && p <= 47) {
      a = static_cast<uint8_t>((a & 0x8F) | (kAnsiToPc[p - 40] << 4));
    }
  }
  screen.SetTextAttr(a);
  CacheColour(d, a);
}

void ControlSequenceCommand(Door& d, uint8_t c) {
  Screen& screen = *d.host.screen;
  std::string& params = d.term.interpreter.params;
  int column = screen.WhereX(), row = screen.WhereY();
  switch (c) {
    case 'A': screen.GotoXY(column, std::max(1, row - NextCount(params))); break;
    case 'B': screen.GotoXY(column, std::min(row + NextCount(params), screen.Rows())); break;
    case 'C': screen.GotoXY(std::min(column + NextCount(params), kColumnLimit), row); break;
    case 'D': screen.GotoXY(std::max(1, column - NextCount(params)), row); break;
    case 'H':
    case 'f': {
      // Row first, then column. Each call uses up one parameter, so the two lines must keep their
      // order.
      int r = std::min(NextCount(params), screen.Rows());
      int col = std::min(NextCount(params), kColumnLimit);
      screen.GotoXY(col, r);
      break;
    }
    case 'J': screen.ClrScr(); break;
    case 'K': screen.ClrEol(); break;
    case 'm': SelectGraphicRendition(d); break;
    case 's':
      d.term.interpreter.saved_column = static_cast<uint8_t>(column);
      d.term.interpreter.saved_row = static_cast<uint8_t>(row);
      break;
    case 'u': screen.GotoXY(d.term.interpreter.saved_column, d.term.interpreter.saved_row); break;
    default: break;
  }
}

void ControlSequenceChar(Door& d, uint8_t c) {
  InterpreterState& s = d.term.interpreter;
  if ((c >= '0' && c <= '9') || c == ';') {
    if (s.params.size() < kMaxParams) s.params += static_cast<char>(c);
    return;
  }
  // Any character that is neither a digit nor ";" ends the sequence, known command or not, and is
  // not shown. With local output off nothing is carried out, but the sequence is still followed,
  // so InSequence stays right.
  if (!d.term.local_output_off) ControlSequenceCommand(d, c);
  Reset(s);
}

void AnsiChar(Door& d, uint8_t c) {
  InterpreterState& s = d.term.interpreter;
  if (s.ansi == 1) {
    if (c == '[') {
      s.ansi = 2;
    } else {
      // Only "[" continues after the escape; any other character is swallowed together with it.
      Reset(s);
    }
    return;
  }
  ControlSequenceChar(d, c);
}

void AvatarCommand(Door& d, uint8_t c) {
  Screen& screen = *d.host.screen;
  int column = screen.WhereX(), row = screen.WhereY();
  // Moves at the screen's edge do nothing. 01h and 08h fall to the default because they need
  // further bytes, which AvatarChar collects.
  switch (c) {
    case 0x02: screen.SetTextAttr(screen.TextAttr() | 0x80); break;
    case 0x03: if (row > 1) screen.GotoXY(column, row - 1); break;
    case 0x04: if (row < screen.Rows()) screen.GotoXY(column, row + 1); break;
    case 0x05: if (column > 1) screen.GotoXY(column - 1, row); break;
    case 0x06: if (column < kColumnLimit) screen.GotoXY(column + 1, row); break;
    case 0x07: screen.ClrEol(); break;
    default: break;
  }
}

void AvatarChar(Door& d, uint8_t c) {
  InterpreterState& s = d.term.interpreter;
  Screen& screen = *d.host.screen;
  bool local = !d.term.local_output_off;
  // State 1 collects a repeat's character and count, 2 awaits the command byte, 3 the colour and 4
  // the row and column.
  switch (s.avatar) {
    case 1:  // repeat: character, count
      s.params += static_cast<char>(c);
      if (s.params.size() < 2) return;
      if (local) {
        // Read as unsigned, since a count above 127 may be negative as a char; a count of 0 writes
        // nothing.
        for (int i = 0; i < static_cast<uint8_t>(s.params[1]); ++i) screen.WriteChar(s.params[0]);
      }
      Reset(s);
      return;
    case 2:
      if (local) AvatarCommand(d, c);
      if (c == 0x01) {
        s.avatar = 3;
      } else if (c == 0x08) {
        s.avatar = 4;
      } else {
        Reset(s);
      }
      return;
    case 3:
      if (local) screen.SetTextAttr(c);
      CacheColour(d, screen.TextAttr());
      Reset(s);
      return;
    default:  // 4, position: row, column
      s.params += static_cast<char>(c);
      if (s.params.size() < 2) return;
      // The row arrives first, while GotoXY takes the column first.
      if (local) screen.GotoXY(static_cast<uint8_t>(s.params[1]), static_cast<uint8_t>(s.params[0]));
      Reset(s);
      return;
  }
}

// The characters that start a sequence or move the cursor when no sequence is open; every other
// one is written through the teletype.
bool CommandWhenIdle(uint8_t c) {
  // Each character listed here needs its case in IdleChar, whose default opens a repeat.
  return c == kEsc || c == '\t' || c == '\f' || c == kAvatarCommand || c == kAvatarRepeat;
}

// How many characters at the start of the text go to the teletype as they are.
size_t TeletypeRun(const InterpreterState& s, std::string_view text) {
  if (s.ansi != 0 || s.avatar != 0) return 0;
  size_t n = 0;
  while (n < text.size() && !CommandWhenIdle(static_cast<uint8_t>(text[n]))) ++n;
  return n;
}

void IdleChar(Door& d, uint8_t c) {
  InterpreterState& s = d.term.interpreter;
  Screen& screen = *d.host.screen;
  bool local = !d.term.local_output_off;
  if (!CommandWhenIdle(c)) {
    if (local) screen.WriteChar(c);
    return;
  }
  switch (c) {
    case kEsc: s.ansi = 1; break;
    // Goes on to the next multiple of 8: from column 1 to 8, from 8 to 16.
    case '\t': if (local) screen.GotoXY((screen.WhereX() / 8 + 1) * 8, screen.WhereY()); break;
    case '\f': if (local) screen.ClrScr(); break;
    case kAvatarCommand: s.avatar = 2; break;
    default: s.avatar = 1; break;  // kAvatarRepeat
  }
}

}  // namespace

// Writes plain runs in one call and feeds only command and sequence bytes to RenderChar singly. A
// run of 0 becomes 1 after that, so the loop always advances.
void RenderLocal(Door& d, std::string_view text) {
  while (!text.empty()) {
    size_t run = TeletypeRun(d.term.interpreter, text);
    if (run == 0) {
      RenderChar(d, static_cast<uint8_t>(text[0]));
      run = 1;
    } else if (!d.term.local_output_off) {
      d.host.screen->Write(text.substr(0, run));
    }
    text.remove_prefix(run);
  }
}

void RenderChar(Door& d, uint8_t c) {
  // At most one of the two states is open, because a sequence starts only from IdleChar; an escape
  // inside an AVATAR sequence is therefore plain data.
  if (d.term.interpreter.ansi != 0) {
    AnsiChar(d, c);
  } else if (d.term.interpreter.avatar != 0) {
    AvatarChar(d, c);
  } else {
    IdleChar(d, c);
  }
}

void ResetInterpreter(Door& d) { Reset(d.term.interpreter); }

bool InSequence(const Door& d) { return d.term.interpreter.ansi != 0 || d.term.interpreter.avatar != 0; }

}  // namespace veluna
