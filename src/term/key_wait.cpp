#include "term/key_wait.h"

#include "door_context.h"
#include "platform/keyboard.h"

namespace veluna {

namespace {
constexpr int kLocalTurnMs = 1000;
}  // namespace

void PollKey(Door& d, KeyEvent& event) {
  if (d.hooks.key_readers) {
    d.hooks.key_readers(d, event);
  } else {
    ReadKeyEvent(d, event);
  }
}

void RefreshSysopScreen(Door& d) {
  if (d.host.display) d.host.display->Refresh(*d.host.screen);
}

void IdleTurn(Door& d) {
  RefreshSysopScreen(d);
  d.host.clock->Idle(kIdleTurnMs);
}

void LocalIdleTurn(Door& d) {
  RefreshSysopScreen(d);
  d.host.clock->IdleUntil(d.host.clock->MonotonicMs() + kLocalTurnMs, kIdleTurnMs, WakeOn::kConsoleInput);
}

void WaitKey(Door& d, KeyEvent& event) {
  for (;;) {
    PollKey(d, event);
    if (!event.Empty()) return;
    IdleTurn(d);
  }
}

void WaitForEnter(Door& d) {
  KeyEvent event;
  do {
    WaitKey(d, event);
  } while (event.character != key::CharacterOf(key::kEnter));
}

}  // namespace veluna
