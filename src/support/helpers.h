#pragma once
// Small helpers the whole door and the tune player use: texts, numbers, bits, command-line
// options, the hour clock and the short waits, Scroll Lock and the cursor shape.
// Texts are CP437 byte strings.
#include <cstdint>
#include <string>
#include <string_view>

#include "support/byte_image.h"

namespace veluna {

struct Door;

// --- Texts ---

// Removes leading and trailing spaces (code 32 only; tabs stay).
void TrimSpaces(std::string& text);
// Upper-case copy of the first 80 characters: a-z and the seven CP437 letters that have capitals.
std::string UpperText(std::string_view text);

// --- Numbers to text ---

std::string WordToText(uint16_t value);
std::string LongToText(int32_t value);
// Decimal, with one "0" in front of a single digit.
std::string TwoDigitText(uint16_t value);
std::string HexWord(uint16_t value);  // 4 upper-case digits
std::string HexLong(uint32_t value);  // 8 upper-case digits
// The character repeated; the count is clamped to 0..255.
std::string RepeatChar(char ch, int count);
// A right-aligned number field of at most 11 characters. The width code w carries two flags:
// above 20, the value 0 is shown as "-" (w - 20 is used on); then above 10, the field is padded
// with "0" instead of spaces (w - 10 is the width). A longer number is cut to the width.
std::string PadNumber(int32_t value, int width_code);

// --- Text to numbers: 0 for anything that is not a number ---

// Leading spaces, an optional sign, then decimal digits or "$" and hexadecimal digits; only the
// first 11 characters count. Anything else, nothing, or more than 32 bits gives 0.
int32_t TextToLong(std::string_view text);
// The same reading, telling a failure apart from a 0: false (value untouched) when not a number.
bool TryTextToLong(std::string_view text, int32_t& value);
// As TextToLong; a negative value or one above 65535 gives 0.
uint16_t TextToWord(std::string_view text);
// One hexadecimal digit of either case; -1 for any other character.
int HexValue(char ch);

// The days of the week as the BBS writes them, Sunday (0) first.
constexpr std::string_view kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// --- Bits and flags ---

// Bit (n mod 8) of byte n div 8.
bool BitIsSet(ConstBytes bytes, int bit);
void SetBitTo(Bytes bytes, int bit, bool on);
// Every bit of set_mask is set in flags and no bit of clear_mask is.
bool FlagsMatch(uint32_t flags, uint32_t set_mask, uint32_t clear_mask);

// --- Command line ---

// For the option `name` (upper case): "-" when no parameter holds "-name" in any case (a leading
// "/" counts as "-"), "+" when the first one that does has no value, else its value as typed.
std::string OptionValue(Door& d, std::string_view name);

// --- Hour clock and waits ---

// Hundredths of a second since the start of the clock hour: 0..359999.
int32_t HourCentiseconds(Door& d);
// Has `duration` hundredths passed since `start` (an hour clock value)? One wrap of the hour is
// handled, so the duration must stay below one hour.
bool TimeIsUp(Door& d, int32_t start, int32_t duration);
// Milliseconds a wait may take until TimeIsUp(start, duration) holds, with one hundredth to spare
// (the hour clock and the wait's own clock may step apart); 0 once it holds.
int MsUntilTimeIsUp(Door& d, int32_t start, int32_t duration);
// Waits n timer ticks of kTickMs (n <= 0: no wait); input arriving meanwhile does not cut it short.
void DelayTicks(Door& d, int ticks);
constexpr int kTickMs = 55;
// Waits n retrace units. A unit stands for one vertical retrace of a 70 Hz display: 14 ms.
void RetraceWait(Door& d, int count);
constexpr int kRetraceUnitMs = 14;
// A tone on the local speaker for on_ms, then silence for off_ms (0: none), both waited whole.
void Beep(Door& d, unsigned frequency_hz, int on_ms, int off_ms);
// The audible error signal: 1000 Hz for RetraceWait(10), then silence for as long again.
void ErrorBeep(Door& d);

// --- Multitasking host ---

// No DOS multitasking host (Windows, OS/2, DESQview) exists here; the kind is always kNone and
// GiveTimeSlice yields through the clock instead.
enum class MultitaskerKind : uint16_t { kNone = 0 };
MultitaskerKind DetectMultitasker();
// Gives the rest of the time slice away: a short idle wait of kTimeSliceMs.
void GiveTimeSlice(Door& d);
constexpr int kTimeSliceMs = 10;

// --- Keyboard state and cursor ---

bool ScrollLockOn(Door& d);
void CursorUnderline(Door& d);  // scan lines 12 to 13
void CursorHidden(Door& d);

}  // namespace veluna
