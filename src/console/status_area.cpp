#include "console/status_area.h"

#include "door_context.h"

namespace veluna {

void DrawStatusArea(Door& d) {
  if (!d.console.status_area_enabled) return;
}

}  // namespace veluna
