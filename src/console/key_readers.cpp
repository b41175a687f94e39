// The key readers: time keeping, one key event, the sysop hot keys for a local key.
#include "console/key_readers.h"

#include <span>

#include "console/hot_keys.h"
#include "door_context.h"
#include "platform/keyboard.h"
#include "term/time_check.h"

namespace veluna {

namespace {

// A match does not clear the event: it goes on to GetKey's second table and to the caller just as
// the handler left it.
void PerformHotKey(Door& d, KeyEvent& event, std::span<const HotKey> table) {
  if (!event.local) return;
  for (const HotKey& hot_key : table) {
    if (hot_key.code == event.Code()) {
      hot_key.action(d, event);
      return;
    }
  }
}

uint8_t MenuScanCode(uint8_t character) {
  switch (character) {
    case '8': return key::ScanOf(key::kUp);
    case '2': return key::ScanOf(key::kDown);
    case '4': return key::ScanOf(key::kLeft);
    case '6': return key::ScanOf(key::kRight);
    default: return 0;
  }
}

}  // namespace

void SysopKeyCheck(Door& d, KeyEvent& event) {
  CheckTimeLeft(d);
  ReadKeyEvent(d, event);
  PerformHotKey(d, event, SysopHotKeys());
}

void GetKey(Door& d, KeyEvent& event) {
  SysopKeyCheck(d, event);
  PerformHotKey(d, event, GetKeyHotKeys());
}

void GetMenuKey(Door& d, KeyEvent& event) {
  GetKey(d, event);
  // Only the character is tested, so a digit counts alike from the number pad or the main row. "8"
  // becomes character 0 with the scan code of Up; a key that is none of the four digits passes
  // unchanged.
  uint8_t scan = MenuScanCode(event.character);
  if (scan != 0) {
    event.character = 0;
    event.scan_code = scan;
  }
}

}  // namespace veluna
