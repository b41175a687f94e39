#pragma once
// Sets of characters, one bit per code: the allowed characters of a field, stop and pause keys.
#include <bitset>
#include <cstdint>

namespace veluna {

using CharSet = std::bitset<256>;

// The codes first..last.
CharSet CharRange(uint8_t first, uint8_t last);

// Codes 20h..FFh: what a person may type into a text, so no control code of a caller or sysop
// reaches a screen.
CharSet PrintableCharacters();

}  // namespace veluna
