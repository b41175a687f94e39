// The output channel: each screen operation as the caller's emulation wants it, and locally.
#include "term/output.h"

#include <string>

#include "door_context.h"
#include "session/fossil.h"
#include "support/helpers.h"
#include "term/codes.h"
#include "term/interpreter.h"

namespace veluna {

namespace {

constexpr char kEsc = 27;
// ANSI colour codes indexed by PC colour 0..7; the background code is the foreground code + 10.
constexpr int kAnsiForeground[8] = {30, 34, 32, 36, 31, 35, 33, 37};

bool LocalOn(const Door& d) { return !d.term.local_output_off; }

// Packs the cache into a PC attribute byte: 14 on 1 gives 14 + 16 = 0x1E.
uint8_t CachedColour(const Door& d) {
  return static_cast<uint8_t>(d.term.cached_foreground + 16 * d.term.cached_background);
}

// Builds the shortest change from cur to c. The two must differ, since with no code added the
// closing 'm' would overwrite the '['. From 0x07 to 0x1E it gives ESC[1;33;44m.
std::string AnsiColourSequence(uint8_t c, uint8_t cur) {
  std::string seq = {kEsc, '['};
  uint8_t diff = c ^ cur;
  if (diff & 0x88) {
    // Bold or blink has to go off, which is done here by a full reset to 7 on 0; the rest is then
    // compared with 7. From 0x1F to 0x02 this gives ESC[0;32m, with no background code because the
    // reset already made it 0.
    if (static_cast<uint8_t>(~c) & diff & 0x88) {
      seq += "0;";
      diff = c ^ 7;
    }
    if (diff & 0x08) seq += "1;";
    if (diff & 0x80) seq += "5;";
  }
  if (diff & 0x07) seq += std::to_string(kAnsiForeground[c & 7]) + ';';
  if (diff & 0x70) seq += std::to_string(kAnsiForeground[(c >> 4) & 7] + 10) + ';';
  // Each code was added with a ';' after it, and the last one becomes the terminator.
  seq.back() = 'm';
  return seq;
}

// A space counts as small, so the gaps between lower-case words cost no colour change.
uint8_t ClassForeground(const ColourSet& set, uint8_t ch) {
  if (ch >= '0' && ch <= '9') return set.digits;
  if (ch >= 'A' && ch <= 'Z') return set.capitals;
  if ((ch >= 'a' && ch <= 'z') || ch == ' ') return set.small;
  if (ch >= 128) return set.high;
  return set.punctuation;
}

// Sets the colour before every character; SetColour sends nothing while the class colour stays the
// same. The write function decides whether the characters pass through the expander.
void ClassColoured(Door& d, std::string_view text, void (*write)(Door&, std::string_view)) {
  const ColourSet& set = d.term.field.colours;
  for (char c : text) {
    uint8_t ch = static_cast<uint8_t>(c);
    SetColour(d, static_cast<uint8_t>(ClassForeground(set, ch) + 16 * set.background));
    write(d, std::string_view(&c, 1));
  }
}

// Sends unchanged and renders locally, so the local interpreter stays in step with the caller.
void Emit(Door& d, std::string_view text) {
  SendRemote(d, text);
  RenderLocal(d, text);
}

// Text the expander passes unchanged goes on in runs; each other character is expanded alone.
void ExpandAndEmit(Door& d, std::string_view text, bool remote) {
  while (!text.empty()) {
    // A run of 0 means the first character needs the expander. out may then view expanded, so both
    // must live until the end of this turn.
    size_t run = PassingRun(d, text);
    std::string expanded;
    std::string_view out = text.substr(0, run);
    if (run == 0) {
      expanded = ExpandChar(d, static_cast<uint8_t>(text[0]));
      out = expanded;
      run = 1;
    }
    if (remote) SendRemote(d, out);
    RenderLocal(d, out);
    text.remove_prefix(run);
  }
}

}  // namespace

// After this SetColour(d, 7) sends nothing, so the caller's terminal must really be at 7 on 0.
void ResetOutputChannel(Door& d) {
  d.term.cached_foreground = 7;
  d.term.cached_background = 0;
  d.term.local_output_off = false;
  ResetExpander(d);
  ResetInterpreter(d);
}

bool AnsiSet(const Door& d) { return d.session.ansi; }
bool AvatarSet(const Door& d) { return d.session.avatar; }
bool PlainText(const Door& d) { return d.session.PlainText(); }

void OutText(Door& d, std::string_view text) { ExpandAndEmit(d, text, true); }

void OutLine(Door& d, std::string_view text) {
  OutText(d, text);
  OutText(d, "\r\n");
}

void OutLocal(Door& d, std::string_view text) { ExpandAndEmit(d, text, false); }

// Passes by both the expander and the local interpreter, so colour sequences in text do not update
// the cache; ForceColour can bring the two together again.
void OutRaw(Door& d, std::string_view text) {
  SendRemote(d, text);
  if (LocalOn(d)) d.host.screen->Write(text);
}

void SendRemote(Door& d, std::string_view text) {
  if (d.session.remote) FossilSendText(d, text);
}

void SetColour(Door& d, uint8_t colour) {
  if (PlainText(d)) return;
  uint8_t cur = CachedColour(d);
  if (colour == cur) return;
  if (AvatarSet(d)) {
    // Blink travels as its own command, so bit 7 is masked out of the attribute: 0x9F is sent as
    // 16 01 1F 16 02. The braced list also keeps a colour of 0 as a real byte.
    std::string seq = {0x16, 0x01, static_cast<char>(colour & 0x7F)};
    if (colour & 0x80) seq += "\x16\x02";
    SendRemote(d, seq);
  } else {
    SendRemote(d, AnsiColourSequence(colour, cur));
  }
  if (LocalOn(d)) d.host.screen->SetTextAttr(colour);
  // The cache follows the caller's colour, so it moves on even when local output is off.
  d.term.cached_background = colour >> 4;
  d.term.cached_foreground = colour & 0x0F;
}

// A pair of 0x010E gives 14 + 16 * 1 = 0x1E.
void SetColourPair(Door& d, uint16_t pair) {
  SetColour(d, static_cast<uint8_t>((pair & 0xFF) + 16 * (pair >> 8)));
}

void SetForeground(Door& d, uint8_t foreground) {
  SetColour(d, static_cast<uint8_t>(foreground + 16 * d.term.cached_background));
}

void SetBackground(Door& d, uint8_t background) {
  SetColour(d, static_cast<uint8_t>(d.term.cached_foreground + 16 * background));
}

// When the cache already equals colour, flipping all its bits (0x1E becomes 0xE1) makes SetColour
// see a difference and send it.
void ForceColour(Door& d, uint8_t colour) {
  d.term.cached_foreground ^= 0x0F;
  d.term.cached_background ^= 0x0F;
  SetColour(d, colour);
}

void ClearScreen(Door& d) {
  if (PlainText(d)) return;
  if (LocalOn(d)) d.host.screen->ClrScr();
  if (AvatarSet(d)) {
    SendRemote(d, "\f");
    // The form feed puts an AVATAR terminal back to foreground 3, and the cache must follow or a
    // later SetColour would compare with a stale colour.
    d.term.cached_foreground = 3;
  } else {
    SendRemote(d, "\x1b[2J");
  }
}

void ClearToEndOfLine(Door& d) {
  if (LocalOn(d)) d.host.screen->ClrEol();
  if (AvatarSet(d)) {
    SendRemote(d, "\x16\x07");
  } else if (AnsiSet(d)) {
    SendRemote(d, "\x1b[K");
  }
}

// Both emulations take the row first, the reverse of the parameters: column 5, row 12 is sent as
// 16 08 0C 05 or as ESC[12;5H. On plain text neither cursor moves, so the two screens stay in
// step.
void GotoXY(Door& d, int column, int row) {
  if (PlainText(d)) return;
  if (LocalOn(d)) d.host.screen->GotoXY(column, row);
  if (AvatarSet(d)) {
    SendRemote(d, std::string{0x16, 0x08, static_cast<char>(row), static_cast<char>(column)});
  } else {
    SendRemote(d, std::string{kEsc, '['} + std::to_string(row) + ';' + std::to_string(column) + 'H');
  }
}

// 0x0C05 means column 5, row 12.
void GotoPacked(Door& d, uint16_t packed) { GotoXY(d, packed & 0xFF, packed >> 8); }

void MoveCursorX(Door& d, int n) {
  if (n == 0) return;
  Screen& screen = *d.host.screen;
  if (LocalOn(d)) {
    int target = screen.WhereX() + n;
    int width = screen.WindowRight() - screen.WindowLeft() + 1;
    if (target >= 1 && target <= width) screen.GotoXY(target, screen.WhereY());
  }
  if (!d.session.remote) return;
  int count = n > 0 ? n : -n;
  // Plain text has no cursor commands, so moving right prints spaces over whatever stands there.
  if (PlainText(d)) {
    SendRemote(d, RepeatChar(n > 0 ? ' ' : '\b', count));
  } else if (AnsiSet(d)) {
    // A count of 1 is the default and is left out: 3 gives ESC[3C and -1 gives ESC[D.
    std::string seq = {kEsc, '['};
    if (count > 1) seq += std::to_string(count);
    seq += n > 0 ? 'C' : 'D';
    SendRemote(d, seq);
  } else {
    // These AVATAR steps carry no count, so the command is repeated: -2 gives 16 05 16 05.
    std::string step = {0x16, static_cast<char>(n > 0 ? 0x06 : 0x05)};
    std::string seq;
    for (int i = 0; i < count; ++i) seq += step;
    SendRemote(d, seq);
  }
}

void Bell(Door& d) { OutText(d, "\a"); }

// A colour code in text does not last, because the next character is set to its class colour
// again.
void OutClassColoured(Door& d, std::string_view text) { ClassColoured(d, text, OutText); }

void EchoClassColoured(Door& d, std::string_view typed) { ClassColoured(d, typed, Emit); }

}  // namespace veluna
