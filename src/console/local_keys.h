#pragma once
// The sysop's own dialogues and editors read the local keyboard only, as the BIOS did: the caller's
// keys wait in the line, and the time keeping does not run meanwhile.
#include <cstdint>

#include "platform/keyboard.h"

namespace veluna {

struct Door;

// Waits for the next local key: character low, scan code high (key::ScanOf, key::CharacterOf).
// The grey keys' prefix reads as 0, so they are their number-pad twins. The door's ends still end
// the wait (session/wait_ends.h); once the console has gone the answer is Esc.
uint16_t ReadLocalKey(Door& d);

}  // namespace veluna
