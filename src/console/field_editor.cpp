/*
 * Lets the sysop edit one value in place on the local screen: text, a whole number, a date or
 * time, or eight flag bits. Every editor takes the cursor position on entry as the start of its
 * field, so the cursor must be placed first; Enter accepts and Esc gives up. The number editors
 * turn the value into text, run EditText on it and convert the result back, while dates, times and
 * flags have key loops of their own. The insert or overwrite mode lives in d.console, so it
 * carries over from one text field to the next.
 */
#include "console/field_editor.h"

#include <algorithm>
#include <string_view>

#include "console/local_keys.h"
#include "door_context.h"
#include "platform/keyboard.h"
#include "support/helpers.h"
#include "term/codes.h"

namespace veluna {

namespace {

constexpr uint8_t kFill = 0xB1;  // marks the empty places of a field being edited
constexpr char kMask = '*';
constexpr uint8_t kDateTimeColour = 0x0F, kFlagSetColour = 0x1F;

constexpr uint8_t kScanHome = key::ScanOf(key::kHome), kScanEnd = key::ScanOf(key::kEnd),
                  kScanLeft = key::ScanOf(key::kLeft), kScanRight = key::ScanOf(key::kRight),
                  kScanInsert = key::ScanOf(key::kInsert), kScanDelete = key::ScanOf(key::kDelete);
constexpr uint8_t kBackspace = key::CharacterOf(key::kBackspace), kTab = key::CharacterOf(key::kTab);
constexpr uint8_t kEnter = key::CharacterOf(key::kEnter), kEsc = key::CharacterOf(key::kEsc);

// Where a field starts: the cursor on entry, relative to the window.
struct FieldStart {
  int x, y;
};

FieldStart Here(Door& d) { return {d.host.screen->WhereX(), d.host.screen->WhereY()}; }

// Position 1 is the field's first cell: with at.x = 10, position 3 lands on column 12.
void Goto(Door& d, FieldStart at, int pos) { d.host.screen->GotoXY(at.x + pos - 1, at.y); }

void WriteRun(Door& d, uint8_t ch, int count) {
  // A zero or negative count writes nothing, which EditText relies on when the text fills or
  // exceeds its field.
  for (int i = 0; i < count; ++i) d.host.screen->WriteChar(ch);
}

// Masking changes only what is drawn; one star per character keeps screen and text positions in
// step.
void WriteShown(Door& d, std::string_view text, bool masked) {
  for (char c : text) d.host.screen->WriteChar(masked ? kMask : static_cast<uint8_t>(c));
}

void ShowModeCursor(Door& d) {
  if (d.console.insert_mode) {
    CursorUnderline(d);
  } else {
    d.host.screen->SetCursorShape(0, 13);  // block
  }
}

CharSet Digits() { return CharRange('0', '9'); }

// Edits the decimal text of a number; the result is the text as edited.
std::string EditDigits(Door& d, std::string text, int width, const CharSet& allowed) {
  // On Esc the text comes back as it was passed in, so the number editors then convert their
  // starting text.
  EditText(d, text, width, allowed);
  return text;
}

// After a number edit: the part of the field past the value's text is blanked.
void BlankAfter(Door& d, FieldStart at, size_t length, int width) {
  Goto(d, at, static_cast<int>(length) + 1);
  WriteRun(d, ' ', width - static_cast<int>(length));
}

// A zero byte counts as empty just like a space.
bool IsBlank(char c) { return c == ' ' || c == '\0'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The separators the cursor jumps over: Right and typing look ahead for these...
bool IsSeparatorAhead(char c) { return c == ',' || c == '-' || c == ':'; }
// ...Left and Backspace look behind for these.
bool IsSeparatorBehind(char c) { return c == '-' || c == '.' || c == ':'; }

// Character at 1-based position p, 0 outside the text.
char At(const std::string& text, int p) {
  return p >= 1 && p <= static_cast<int>(text.size()) ? text[p - 1] : '\0';
}

void ShowDateTime(Door& d, FieldStart at, const std::string& text) {
  Goto(d, at, 1);
  for (char c : text) d.host.screen->WriteChar(IsBlank(c) ? kFill : static_cast<uint8_t>(c));
}

// A half-filled two-character group at position p gets its leading zero.
void CompleteGroup(std::string& text, int p) {
  // A group that does not lie wholly inside the text is left alone.
  if (p + 1 > static_cast<int>(text.size())) return;
  char& first = text[p - 1];
  char& second = text[p];
  // Both "5 " and " 5" become "05"; two blanks match neither case and stay.
  if (IsDigit(first) && IsBlank(second)) {
    second = first;
    first = '0';
  } else if (IsBlank(first) && !IsBlank(second)) {
    first = '0';
  }
}

int GroupValue(const std::string& text, int p) {
  if (p + 1 > static_cast<int>(text.size())) return 0;
  return TextToLong(std::string_view(text).substr(p - 1, 2));
}

}  // namespace

// Edits text in place, so the caller's string changes with each key until Enter keeps it or Esc
// restores it. Only characters in allowed can be typed, and typing never takes the text past
// width.
void EditText(Door& d, std::string& text, int width, const CharSet& allowed, bool masked) {
  Screen& s = *d.host.screen;
  ShowModeCursor(d);
  // Must be read before anything is drawn, since writing moves the cursor.
  const FieldStart at = Here(d);
  const std::string saved = text;
  // The position runs from 1 to length + 1, the place for appending. In a full field that is width
  // + 1, one cell outside, so Delete and typing test it against width.
  int pos = static_cast<int>(text.size()) + 1;
  WriteShown(d, text, masked);
  WriteRun(d, kFill, width - static_cast<int>(text.size()));
  for (;;) {
    Goto(d, at, pos);
    const uint16_t key = ReadLocalKey(d);
    const uint8_t ch = key::CharacterOf(key);
    const int length = static_cast<int>(text.size());
    if (ch == 0) {
      switch (key::ScanOf(key)) {
        case kScanHome: pos = 1; break;
        case kScanEnd: pos = length + 1; break;
        case kScanLeft: if (pos > 1) --pos; break;
        case kScanRight: if (pos <= width && pos <= length) ++pos; break;
        case kScanInsert:
          d.console.insert_mode = !d.console.insert_mode;
          ShowModeCursor(d);
          break;
        case kScanDelete:
          if (pos <= width) {
            if (pos <= length) text.erase(pos - 1, 1);
            // The tail moves one cell left and the fill covers the cell it vacates: deleting the B
            // of ABC draws C and one fill.
            WriteShown(d, std::string_view(text).substr(pos - 1), masked);
            s.WriteChar(kFill);
          }
          break;
        default: break;
      }
    } else if (ch == kEnter || ch == kEsc) {
      // Both exits redraw the whole field, with blanks replacing the fill marks.
      if (ch == kEsc) text = saved;
      Goto(d, at, 1);
      WriteShown(d, text, masked);
      WriteRun(d, ' ', width - static_cast<int>(text.size()));
      return;
    } else if (ch == kBackspace) {
      if (pos >= 2) {
        text.erase(pos - 2, 1);
        --pos;
        Goto(d, at, pos);
        WriteShown(d, std::string_view(text).substr(pos - 1), masked);
        s.WriteChar(kFill);
      }
    } else if (ch != kTab && allowed[ch] && pos <= width) {
      // Appending works the same in both modes; the mode matters only when the cursor stands
      // inside the text.
      if (pos == length + 1) {
        text.push_back(static_cast<char>(ch));
      } else if (!d.console.insert_mode) {
        text[pos - 1] = static_cast<char>(ch);
      } else if (length < width) {
        text.insert(text.begin() + (pos - 1), static_cast<char>(ch));
      } else {
        continue;  // full in insert mode
      }
      // Everything from the cursor on is redrawn because an insertion shifts the whole tail.
      WriteShown(d, std::string_view(text).substr(pos - 1), masked);
      ++pos;
    }
  }
}

void EditByte(Door& d, uint8_t& value) {
  const FieldStart at = Here(d);
  int32_t number;
  // Text that does not convert stores 0 and ends the edit, whereas EditInteger asks again.
  if (!TryTextToLong(EditDigits(d, WordToText(value), 3, Digits()), number)) {
    value = 0;
    return;
  }
  // Three digits reach 999, so the clamp comes before the cast, which alone would turn 300 into
  // 44.
  value = static_cast<uint8_t>(std::clamp<int32_t>(number, 0, 255));
  BlankAfter(d, at, WordToText(value).size(), 3);
}

void EditWord(Door& d, uint16_t& value) {
  const FieldStart at = Here(d);
  int32_t number;
  if (!TryTextToLong(EditDigits(d, WordToText(value), 5, Digits()), number)) {
    value = 0;
    return;
  }
  // Five digits reach 99999; the cast alone would turn 70000 into 4464.
  value = static_cast<uint16_t>(std::clamp<int32_t>(number, 0, 65535));
  BlankAfter(d, at, WordToText(value).size(), 5);
}

void EditInteger(Door& d, int16_t& value) {
  const FieldStart at = Here(d);
  CharSet allowed = Digits();
  allowed.set('-');
  int32_t number;
  // The current value is shown as its unsigned 16-bit reading.
  while (!TryTextToLong(EditDigits(d, WordToText(static_cast<uint16_t>(value)), 5, allowed), number)) {
    // The next round starts over from 0. The cursor has to go back first, because EditText takes
    // the field's start from it.
    value = 0;
    Goto(d, at, 1);
    ErrorBeep(d);
  }
  value = static_cast<int16_t>(std::clamp<int32_t>(number, -32768, 32767));
  BlankAfter(d, at, LongToText(value).size(), 5);
}

void EditLong(Door& d, int32_t& value) {
  const FieldStart at = Here(d);
  const std::string edited = EditDigits(d, LongToText(value), 8, Digits());
  // Eight typed digits reach at most 99999999, which fits int32_t, so no clamp is needed.
  if (!TryTextToLong(edited, value)) value = 0;
  BlankAfter(d, at, edited.size(), 8);
}

// Up to five characters are a time, with hours at position 1 and minutes at 4; longer text is a
// date, with month at 1, day at 4 and year at 7. Zeros filled in here stay in the text even when
// the result is false. On success bad_position is 0.
bool ValidateDateTime(std::string& text, int& bad_position) {
  const bool is_time = text.size() <= 5;
  CompleteGroup(text, 1);
  CompleteGroup(text, 4);
  if (!is_time) CompleteGroup(text, 7);
  int a = GroupValue(text, 1), b = GroupValue(text, 4), c = is_time ? 0 : GroupValue(text, 7);
  // A zero group starts out marked, so the cursor can land on it even when another group is at fault.
  bool day_bad = b == 0, month_bad = a == 0, year_bad = false;
  bool valid;
  if (is_time) {
    valid = a <= 23 && b <= 59;
    if (!valid) {
      month_bad = month_bad || a > 23;
      day_bad = day_bad || b > 59;
    }
  } else {
    if (c != 0) {
      // 61 and 25 merely lie beyond the limits tested below, so a zero day or month fails once a
      // year is given: 00-15-24 gets month 25 and reports position 1.
      if (b == 0) b = 61;
      if (a == 0) a = 25;
    } else if (a == 0 && b == 0) {
      day_bad = month_bad = false;  // the empty date
    } else {
      // A zero year is accepted only in the empty date: 05-12-00 gets year 100 and reports
      // position 7.
      c = 100;
    }
    valid = b <= 31 && a <= 12 && c <= 99;
    if (!valid) {
      day_bad = day_bad || b > 31;
      month_bad = month_bad || a > 12;
      year_bad = c > 99;
    }
  }
  bad_position = 0;
  // With several groups marked, the middle one wins, then the first, then the year: 13-32-24
  // reports 4.
  if (!valid) bad_position = day_bad ? 4 : month_bad ? 1 : year_bad ? 7 : 0;
  return valid;
}

// The text keeps its length throughout: keys overwrite or blank single cells and step over
// separators, so the groups stay at the positions ValidateDateTime expects. The insert mode plays
// no part here.
void EditDateTime(Door& d, std::string& text) {
  Screen& s = *d.host.screen;
  s.SetTextAttr(kDateTimeColour);
  CursorUnderline(d);
  const FieldStart at = Here(d);
  const std::string saved = text;
  const int length = static_cast<int>(text.size());
  int pos = 1;
  ShowDateTime(d, at, text);
  for (;;) {
    Goto(d, at, pos);
    const uint16_t key = ReadLocalKey(d);
    const uint8_t ch = key::CharacterOf(key);
    if (ch == 0) {
      switch (key::ScanOf(key)) {
        case kScanHome: pos = 1; break;
        case kScanEnd: pos = length + 1; break;
        case kScanLeft:
          // In 12-31-99, Left goes from position 5 to 4, then over the dash to 2.
          if (pos >= 2) pos = std::max(1, pos - (IsSeparatorBehind(At(text, pos - 1)) ? 2 : 1));
          break;
        case kScanRight:
          if (pos <= length) pos = std::min(length + 1, pos + (IsSeparatorAhead(At(text, pos + 1)) ? 2 : 1));
          break;
        case kScanDelete:
          // Deleting stays inside a two-character group: on the 1 of 12 the 2 moves forward and
          // leaves a blank, while on the 2 only that cell is blanked.
          if (IsSeparatorAhead(At(text, pos + 1)) || pos >= length) {
            if (pos <= length) text[pos - 1] = ' ';
          } else {
            text[pos - 1] = text[pos];
            text[pos] = ' ';
          }
          ShowDateTime(d, at, text);
          break;
        default: break;
      }
    } else if (ch == kBackspace) {
      if (pos >= 2) {
        // From position 4 of 12-31-99 the dash is kept, and the cursor goes to 2 and blanks the
        // digit there. Inside a group, the character under the cursor moves back instead.
        if (IsSeparatorBehind(At(text, pos - 1))) {
          pos = std::max(1, pos - 2);
          text[pos - 1] = ' ';
        } else {
          text[pos - 2] = pos <= length ? text[pos - 1] : ' ';
          if (pos <= length) text[pos - 1] = ' ';
          --pos;
        }
        ShowDateTime(d, at, text);
      }
    } else if ((ch == ' ' || IsDigit(static_cast<char>(ch))) && pos <= length) {
      text[pos - 1] = static_cast<char>(ch);
      pos = std::min(length + 1, pos + (IsSeparatorAhead(At(text, pos + 1)) ? 2 : 1));
      ShowDateTime(d, at, text);
    } else if (ch == kEnter) {
      int bad;
      // Enter leaves only with a valid text; otherwise editing goes on at the group reported as
      // bad.
      if (ValidateDateTime(text, bad)) {
        Goto(d, at, 1);
        s.Write(text);
        return;
      }
      if (bad != 0) pos = bad;
    } else if (ch == kEsc) {
      text = saved;
      Goto(d, at, 1);
      s.Write(text);
      return;
    }
  }
}

void EditFlagSet(Door& d, uint8_t& flags) {
  Screen& s = *d.host.screen;
  // Changes collect in the copy, and flags is written only on Enter, so Esc has nothing to
  // restore.
  uint8_t copy = flags;
  const FieldStart at = Here(d);
  s.SetTextAttr(kFlagSetColour);
  int pos = 1;
  for (;;) {
    // The cursor wraps at both ends, which also keeps the shift for bit between 0 and 7.
    if (pos > 8) pos = 1;
    if (pos < 1) pos = 8;
    Goto(d, at, 1);
    s.Write(FlagText(copy));
    Goto(d, at, pos);
    const uint16_t key = ReadLocalKey(d);
    const uint8_t ch = key::CharacterOf(key);
    const uint8_t bit = static_cast<uint8_t>(1u << (pos - 1));
    if (ch == kEnter) {
      flags = copy;
      return;
    }
    if (ch == kEsc) return;
    if (ch >= '1' && ch <= '8') {
      // A digit flips its own flag wherever the cursor stands and does not move it: 3 flips 0x04.
      copy ^= static_cast<uint8_t>(1u << (ch - '1'));
    } else if (ch == 'X' || ch == 'x') {
      copy |= bit;
      ++pos;
    } else if (ch == '-') {
      copy &= static_cast<uint8_t>(~bit);
      ++pos;
    } else if (ch == ' ') {
      copy ^= bit;
    } else if (ch == 0 && key::ScanOf(key) == kScanRight) {
      ++pos;
    } else if (ch == 0 && key::ScanOf(key) == kScanLeft) {
      --pos;
    }
  }
}

}  // namespace veluna
