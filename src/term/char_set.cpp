/*
 * Fills inclusive code ranges bit by bit; the int counter lets a range end at 255.
 */
#include "term/char_set.h"

namespace veluna {

CharSet CharRange(uint8_t first, uint8_t last) {
  CharSet set;
  for (int c = first; c <= last; ++c) set.set(c);
  return set;
}

CharSet PrintableCharacters() { return CharRange(0x20, 0xFF); }

}  // namespace veluna
