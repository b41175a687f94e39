/*
 * Supplies the small text, number, bit, option, timing and console helpers that other code builds
 * on. TextToLong and TextToWord both go through TryTextToLong and turn its failure into 0. The
 * timing checks keep no state: the caller holds a start value from HourCentiseconds and passes it
 * back with a duration. Pauses, tones and cursor shapes go through d.host, so Door must have those
 * devices set.
 */
#include "support/helpers.h"

#include <algorithm>

#include "door_context.h"

namespace veluna {

namespace {

constexpr size_t kMaxUpperText = 80;
// Eleven characters hold the longest 32-bit decimal, "-2147483648".
constexpr size_t kMaxNumberText = 11;
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int32_t kCentisecondsPerHour = 360000;

uint8_t UpperChar(uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch - 'a' + 'A');
  switch (ch) {
    case 0x81: return 0x9A;  // u umlaut
    case 0x82: return 0x90;  // e acute
    case 0x84: return 0x8E;  // a umlaut
    case 0x87: return 0x80;  // c cedilla
    case 0x91: return 0x92;  // ae
    case 0x94: return 0x99;  // o umlaut
    case 0xA4: return 0xA5;  // n tilde
    default: return ch;
  }
}

}  // namespace

void TrimSpaces(std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(0, first);
  // A character other than a blank is known to exist here, so the search finds one and the erase
  // starts right after it.
  text.erase(text.find_last_not_of(' ') + 1);
}

std::string UpperText(std::string_view text) {
  std::string upper(text.substr(0, kMaxUpperText));
  for (char& ch : upper) ch = static_cast<char>(UpperChar(static_cast<uint8_t>(ch)));
  return upper;
}

std::string WordToText(uint16_t value) { return std::to_string(value); }

std::string LongToText(int32_t value) { return std::to_string(value); }

std::string TwoDigitText(uint16_t value) {
  std::string text = WordToText(value);
  return text.size() < 2 ? "0" + text : text;
}

std::string HexWord(uint16_t value) {
  std::string text(4, '0');
  // Fills from the right, lowest four bits first, so leading zeros are already in place.
  for (int i = 3; i >= 0; --i, value = static_cast<uint16_t>(value >> 4)) text[i] = kHexDigits[value & 0xF];
  return text;
}

std::string HexLong(uint32_t value) {
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) text[i] = kHexDigits[value & 0xF];
  return text;
}

std::string RepeatChar(char ch, int count) { return std::string(std::clamp(count, 0, 255), ch); }

// The width code carries the style: above 20 shows zero as "-", and what remains above 10 pads
// with zeros instead of blanks. Code 13 turns 5 into "005"; code 25 turns 0 into four blanks and
// "-".
std::string PadNumber(int32_t value, int width_code) {
  int width = width_code;
  std::string number;
  if (width > 20) {
    number = value == 0 ? "-" : LongToText(value);
    width -= 20;
  } else {
    number = LongToText(value);
  }
  char pad = ' ';
  if (width > 10) {
    pad = '0';
    width -= 10;
  }
  width = std::max(width, 0);
  // A longer number keeps its first characters. Without this cut the subtraction below would wrap
  // to a huge unsigned count.
  if (number.size() > static_cast<size_t>(width)) number.resize(width);
  std::string field = std::string(width - number.size(), pad) + number;
  field.resize(std::min(field.size(), kMaxNumberText));
  return field;
}

// Hexadecimal takes up to 32 bits as they stand: $FFFFFFFF is -1.
bool TryTextToLong(std::string_view text, int32_t& value) {
  text = text.substr(0, kMaxNumberText);
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  bool hex = pos < text.size() && text[pos] == '$';
  if (hex) ++pos;
  if (pos == text.size()) return false;
  int64_t magnitude = 0;
  // A minus sign allows one more, so that -2147483648 can be read.
  const int64_t limit = hex ? 0xFFFFFFFFll : (negative ? 2147483648ll : 2147483647ll);
  for (; pos < text.size(); ++pos) {
    int digit = hex ? HexValue(text[pos]) : (text[pos] >= '0' && text[pos] <= '9' ? text[pos] - '0' : -1);
    if (digit < 0) return false;
    magnitude = magnitude * (hex ? 16 : 10) + digit;
    // Checked after each digit, so the 64-bit magnitude cannot overflow. On any failure value is
    // left untouched.
    if (magnitude > limit) return false;
  }
  uint32_t bits = static_cast<uint32_t>(magnitude);
  // Negating as unsigned is defined even for 2147483648, which has no positive int32_t form.
  value = static_cast<int32_t>(negative ? 0u - bits : bits);
  return true;
}

int32_t TextToLong(std::string_view text) {
  int32_t value = 0;
  return TryTextToLong(text, value) ? value : 0;
}

uint16_t TextToWord(std::string_view text) {
  int32_t value = 0;
  if (!TryTextToLong(text, value) || value < 0 || value > 0xFFFF) return 0;
  return static_cast<uint16_t>(value);
}

bool BitIsSet(ConstBytes bytes, int bit) { return GetBit(bytes, bit / 8, bit % 8); }

void SetBitTo(Bytes bytes, int bit, bool on) { SetBit(bytes, bit / 8, bit % 8, on); }

// True when every bit of set_mask is on and every bit of clear_mask is off. Flags 5 with set 1 and
// clear 2 match. Two zero masks match anything; a bit in both masks matches nothing.
bool FlagsMatch(uint32_t flags, uint32_t set_mask, uint32_t clear_mask) {
  return ((flags & clear_mask) | (~flags & set_mask)) == 0;
}

// Gives "-" when the option is absent, "+" when it is there without a value, else the value in its
// own letter case. For the name "N", the parameter "/n3" gives "3". The name must be in capitals,
// because only the parameter is upper-cased.
std::string OptionValue(Door& d, std::string_view name) {
  const std::string wanted = std::string("-").append(name);
  for (const std::string& parameter : d.host.args) {
    std::string upper = UpperText(parameter);
    if (!upper.empty() && upper[0] == '/') upper[0] = '-';
    if (upper.find(wanted) == std::string::npos) continue;
    std::string value = parameter.substr(std::min(parameter.size(), wanted.size()));
    // A value ends at the next slash or, if there is none, at the next dash: "-N3/X" gives "3".
    size_t cut = value.find('/');
    if (cut == std::string::npos) cut = value.find('-');
    if (cut != std::string::npos) value.erase(cut);
    return value.empty() ? "+" : value;
  }
  return "-";
}

int32_t HourCentiseconds(Door& d) {
  LocalTime now = d.host.clock->Now();
  return now.minute * 6000 + now.second * 100 + now.hundredths;
}

namespace {

// The clock value restarts each hour, so a smaller reading than the start means the hour has
// turned. From 359900 with a duration of 300, a reading of 100 counts as 360100 and leaves 100.
// Durations must stay below one hour, and the caller must look again before the clock comes round
// to the start.
int32_t CentisecondsLeft(Door& d, int32_t start, int32_t duration) {
  int32_t now = HourCentiseconds(d);
  if (now < start) now += kCentisecondsPerHour;
  return std::max(0, start + duration - now);
}

}  // namespace

bool TimeIsUp(Door& d, int32_t start, int32_t duration) { return CentisecondsLeft(d, start, duration) == 0; }

int MsUntilTimeIsUp(Door& d, int32_t start, int32_t duration) {
  const int32_t left = CentisecondsLeft(d, start, duration);
  // One hundredth is added so that a pause of this length goes past the deadline: 5 left gives 60
  // ms.
  return left == 0 ? 0 : (left + 1) * 10;
}

void DelayTicks(Door& d, int ticks) {
  if (ticks > 0) d.host.clock->Pause(ticks * kTickMs);
}

void RetraceWait(Door& d, int count) {
  if (count > 0) d.host.clock->Pause(count * kRetraceUnitMs);
}

// Blocks for both times. The tone is switched off before the second pause, which keeps successive
// beeps apart.
void Beep(Door& d, unsigned frequency_hz, int on_ms, int off_ms) {
  d.host.speaker->Tone(frequency_hz);
  if (on_ms > 0) d.host.clock->Pause(on_ms);
  d.host.speaker->Off();
  if (off_ms > 0) d.host.clock->Pause(off_ms);
}

void ErrorBeep(Door& d) { Beep(d, 1000, 10 * kRetraceUnitMs, 10 * kRetraceUnitMs); }

MultitaskerKind DetectMultitasker() { return MultitaskerKind::kNone; }

void GiveTimeSlice(Door& d) { d.host.clock->Idle(kTimeSliceMs); }

bool ScrollLockOn(Door& d) { return d.host.keyboard->ScrollLock(); }

void CursorUnderline(Door& d) { d.host.screen->SetCursorShape(12, 13); }

void CursorHidden(Door& d) { d.host.screen->SetCursorShape(0x20, 0x20); }

int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

}  // namespace veluna
