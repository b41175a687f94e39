#pragma once
// The sysop's own dialogues and editors read the local keyboard only, as the BIOS did: the caller's
// keys wait in the line, and the time keeping does not run meanwhile.
#include <cstdint>

namespace veluna {

struct Door;

// Waits for the next local key: character low, scan code high. The E0h prefix of the grey keys
// reads as 0, so they are their number-pad twins.
uint16_t ReadLocalKey(Door& d);

constexpr uint8_t KeyChar(uint16_t code) { return static_cast<uint8_t>(code); }
constexpr uint8_t KeyScan(uint16_t code) { return static_cast<uint8_t>(code >> 8); }

}  // namespace veluna
