#pragma once
// One non-blocking key read from the local keyboard or the caller, with the caller's cursor key
// sequences turned into scan codes and the inactivity count-down.
#include <cstdint>
#include <optional>

namespace veluna {

struct Door;

struct KeyEvent {
  uint8_t character = 0;  // 0 for extended keys and when no key was read
  uint8_t scan_code = 0;
  bool local = false;     // from the local keyboard (never set by a byte from the line)

  uint16_t Code() const { return static_cast<uint16_t>(scan_code << 8 | character); }
  bool Empty() const { return character == 0 && scan_code == 0; }
};

// Fills the event; all fields 0 when no key was waiting. Waits only inside a caller's escape or
// extended-key sequence (half a second per missing byte, on the clock).
void ReadKeyEvent(Door& d, KeyEvent& event);

// Milliseconds until the inactivity count-down's next second; nothing while it does not count.
std::optional<int> InactivityDueMs(Door& d);

bool LocalKeyWaiting(Door& d);
uint16_t LocalKeyRead(Door& d);  // character low, scan code high; 0 when none

}  // namespace veluna
