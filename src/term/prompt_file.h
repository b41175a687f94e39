#pragma once
// Animated "press Enter" prompts from PROMPTS\PROMPT.n of the BBS system directory, with the
// centred language prompt 258 as the fallback.
#include <cstdint>

namespace veluna {

struct Door;

// Plays prompt file `first` (or a random existing one of first..last) until Enter.
void ShowPrompt(Door& d, uint8_t first, bool random, uint8_t last);
// Language prompt 258 centred on the line; waits for Enter.
void PressEnterText(Door& d);

}  // namespace veluna
