#include "console/local_keys.h"

#include "door_context.h"
#include "platform/keyboard.h"
#include "term/key_input.h"
#include "term/key_wait.h"

namespace veluna {

uint16_t ReadLocalKey(Door& d) {
  while (!LocalKeyWaiting(d)) IdleTurn(d);
  uint16_t code = LocalKeyRead(d);
  if (key::CharacterOf(code) == key::kGreyPrefix && key::ScanOf(code) != 0) code &= 0xFF00;
  return code;
}

}  // namespace veluna
