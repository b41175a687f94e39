#include "console/local_keys.h"

#include "door_context.h"
#include "term/key_input.h"
#include "term/key_wait.h"

namespace veluna {

uint16_t ReadLocalKey(Door& d) {
  while (!LocalKeyWaiting(d)) IdleTurn(d);
  uint16_t code = LocalKeyRead(d);
  if (KeyChar(code) == 0xE0 && KeyScan(code) != 0) code &= 0xFF00;
  return code;
}

}  // namespace veluna
