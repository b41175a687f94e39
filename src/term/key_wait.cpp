#include "term/key_wait.h"

#include <algorithm>
#include <optional>

#include "door_context.h"
#include "platform/keyboard.h"
#include "term/time_check.h"

namespace veluna {

namespace {

constexpr int kLocalTurnMs = 1000;
// Work that falls due this soon after the first is done at the same wake-up: the periodic checks
// then come a little late, never early, and a waiting door wakes about once a second.
constexpr int kTogetherMs = 100;

// How long an idle turn may sleep: until the time check or the inactivity count-down has work.
int IdleTurnMs(Door& d) {
  int first = TimeCheckDueMs(d), last = first;
  if (std::optional<int> inactivity = InactivityDueMs(d)) {
    first = std::min(first, *inactivity);
    last = std::max(last, *inactivity);
  }
  return last - first <= kTogetherMs ? last : first;
}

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
  Clock& clock = *d.host.clock;
  clock.IdleUntil(clock.MonotonicMs() + static_cast<uint64_t>(IdleTurnMs(d)), kIdleTurnMs, WakeOn::kAnyInput);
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
