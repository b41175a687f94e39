#pragma once
// In-place editors for one value at the cursor of the local screen. They read the local keyboard
// only and write the local screen only; Enter keeps the edited value, Esc the old one.
#include <cstdint>
#include <string>

#include "term/char_set.h"

namespace veluna {

struct Door;

// Edits `text` in a field of `width` places. `masked` shows every character as "*".
void EditText(Door& d, std::string& text, int width, const CharSet& allowed, bool masked = false);
void EditByte(Door& d, uint8_t& value);    // 3 digits; not a number 0, above 255 gives 255
void EditWord(Door& d, uint16_t& value);   // 5 digits; not a number 0, above 65535 gives 65535
void EditInteger(Door& d, int16_t& value); // 5 places, digits and "-"; not a number: beep, again
void EditLong(Door& d, int32_t& value);    // 8 digits; not a number 0
// A "MM-DD-YY" date or "HH:MM" time; Enter only takes a valid one.
void EditDateTime(Door& d, std::string& text);
// Eight flags, "X" set, "-" clear, flag 1 (bit 0) first.
void EditFlagSet(Door& d, uint8_t& flags);

// The check behind EditDateTime's Enter: completes half-filled groups of `text` in place; when the
// text is not valid, bad_position is the 1-based position of the first bad group (0: none marked).
bool ValidateDateTime(std::string& text, int& bad_position);

}  // namespace veluna
