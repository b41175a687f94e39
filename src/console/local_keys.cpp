#include "console/local_keys.h"

#include "door_context.h"
#include "platform/keyboard.h"
#include "session/wait_ends.h"
#include "term/key_input.h"
#include "term/key_wait.h"

namespace veluna {

// The time check does not run here, so the ends of the wait are taken each turn; a console that
// has gone answers Esc, which closes whatever dialogue asked.
uint16_t ReadLocalKey(Door& d) {
  for (;;) {
    CheckEndsAndCarrier(d);
    if (d.session.console_gone) return key::kEsc;
    if (LocalKeyWaiting(d)) break;
    LocalIdleTurn(d);
  }
  uint16_t code = LocalKeyRead(d);
  if (key::CharacterOf(code) == key::kGreyPrefix && key::ScanOf(code) != 0) code &= 0xFF00;
  return code;
}

}  // namespace veluna
