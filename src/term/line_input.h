#pragma once
// The input field: pattern characters for the empty part, characters coloured by class, cursor
// editing on ANSI and AVATAR terminals, backspace editing on plain text, a masked style that shows
// "*" for each typed character ("#" where the pattern character is "*").
#include <cstdint>
#include <string>

#include "term/char_set.h"
#include "term/term_state.h"  // ColourSet, field styles

namespace veluna {

struct Door;

constexpr uint8_t kInputEnter = 0, kInputEsc = 27;

// Edits text in place at the cursor (d.term.field gives colours and style). Returns kInputEnter,
// or kInputEsc with the text restored to its start value.
uint8_t LineInput(Door& d, uint8_t max_length, char pattern, std::string& text,
                  const CharSet& allowed);

}  // namespace veluna
