#pragma once
// The waits for a key that every layer above the line may use. Each read is one turn of the key
// readers the console registered in d.hooks (time keeping, one key event, the sysop's hot keys),
// so the sysop's keys and the time checks keep working while any part of the door waits.
#include "term/key_input.h"

namespace veluna {

struct Door;

// Milliseconds of one idle turn on a clock of virtual time: short, as a turn of a polling loop.
constexpr int kIdleTurnMs = 10;

// One turn of the registered key readers; the bare key event while none are registered. Never
// waits: an empty event means no key.
void PollKey(Door& d, KeyEvent& event);

// Shows the sysop what the screen holds now; a timed wait that is no idle turn calls it first.
void RefreshSysopScreen(Door& d);
// Shows the sysop the screen and lets the clock wait (the line is flushed there) until a key from
// either side, a hang-up, a signal that ends the door, or the next work of the time check or the
// inactivity count-down; a clock of virtual time lets one short turn pass. A loop that polls for
// a key gives this turn after each empty event, so a waiting door sleeps.
void IdleTurn(Door& d);
// The idle turn of the sysop's own dialogues, which read the local keyboard only: a local key, a
// hang-up or an end signal wakes it, the caller's keys stay in the line, and it takes at most a
// second, so the carrier is looked at as often as the time check would.
void LocalIdleTurn(Door& d);
// PollKey until a key arrives, with an idle turn after every empty read.
void WaitKey(Door& d, KeyEvent& event);
// WaitKey until a key with character 13 (Enter) arrives.
void WaitForEnter(Door& d);

}  // namespace veluna
