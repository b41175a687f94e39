/*
 * Points the door's hooks at the console's key reader and status area drawing.
 */
#include "console/console_hooks.h"

#include "console/key_readers.h"
#include "console/status_area.h"
#include "door_context.h"

namespace veluna {

void RegisterConsoleHooks(Door& d) {
  d.hooks.key_readers = GetKey;
  d.hooks.draw_status_area = DrawStatusArea;
}

}  // namespace veluna
