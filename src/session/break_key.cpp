// The sysop's break: the signal only marks it; the door ends at its next key read, where the exit
// handler may run as on every other end.
#include "platform/signals.h"
#include "session/exit.h"
#include "support/halt.h"

namespace veluna {

// A hang-up signal comes with it: a terminal or session that goes away takes the caller's carrier.
void InstallBreakHandler(Door&) {
  InstallBreakSignalHandler();
  InstallHangUpSignalHandler();
}

void CheckBreak(Door& d) {
  if (TakeBreak()) Halt(d, exit_code::kBreak);
}

}  // namespace veluna
