#pragma once
// The key readers every wait for a key goes through: time keeping first, one key event, then the
// sysop hot keys for a local key. None of them waits: an empty event means no key. The waits
// themselves are term's (term/key_wait.h); RegisterConsoleHooks hands them GetKey.
#include <cstdint>

#include "term/key_input.h"

namespace veluna {

struct Door;

// CheckTimeLeft, ReadKeyEvent, then the first hot-key table for a local key.
void SysopKeyCheck(Door& d, KeyEvent& event);
// SysopKeyCheck, then the second hot-key table (Alt-C, Alt-J, Alt-E) for a local key.
void GetKey(Door& d, KeyEvent& event);
// GetKey; then "8", "2", "4", "6" from either side become Up, Down, Left, Right.
void GetMenuKey(Door& d, KeyEvent& event);

}  // namespace veluna
