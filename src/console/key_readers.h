#pragma once
// The three key readers every wait for a key goes through: time keeping first, one key event,
// then the sysop hot keys for a local key. None of them waits: an empty event means no key.
// A loop that waits for a key gives its idle turn with IdleTurn (or uses WaitKey) after each
// empty event, so a waiting door uses no CPU.
#include <cstdint>

#include "term/key_input.h"

namespace veluna {

struct Door;

// Milliseconds of one idle turn: short, so keys still answer at once.
constexpr int kIdleTurnMs = 10;

// CheckTimeLeft, ReadKeyEvent, then the first hot-key table for a local key.
void SysopKeyCheck(Door& d, KeyEvent& event);
// SysopKeyCheck, then the second hot-key table (Alt-C, Alt-J, Alt-E) for a local key.
void GetKey(Door& d, KeyEvent& event);
// GetKey; then "8", "2", "4", "6" from either side become Up, Down, Left, Right.
void GetMenuKey(Door& d, KeyEvent& event);

// Shows the sysop what the screen holds now; a timed wait that is no idle turn calls it first.
void RefreshSysopScreen(Door& d);
// Shows the sysop the screen and lets the clock wait a short moment (the line is flushed there).
void IdleTurn(Door& d);
// GetKey until a key arrives, with an idle turn after every empty read.
void WaitKey(Door& d, KeyEvent& event);
// WaitKey until a key with character 13 (Enter) arrives.
void WaitForEnter(Door& d);

}  // namespace veluna
