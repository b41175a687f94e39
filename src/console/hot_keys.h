#pragma once
// The sysop hot keys as two dispatch tables: the first is performed by SysopKeyCheck, the second
// by GetKey, each only for an event from the local keyboard. An entry matches the event's 16-bit
// key code (scan code high, character low); the first matching entry acts.
#include <cstdint>
#include <span>

namespace veluna {

struct Door;
struct KeyEvent;

struct HotKey {
  uint16_t code;
  void (*action)(Door& d, KeyEvent& event);
};

std::span<const HotKey> SysopHotKeys();
std::span<const HotKey> GetKeyHotKeys();

}  // namespace veluna
