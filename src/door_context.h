#pragma once
// All state of one run of the door, passed explicitly as the first parameter of every operation.
#include "console/console_state.h"
#include "door/page_config.h"
#include "platform/host.h"
#include "session/door_session.h"
#include "term/term_state.h"

namespace veluna {

struct Door {
  Host host;
  DoorSession session;
  PageConfig config;
  TermState term;
  ConsoleState console;
};

// The one way the door ends: thrown by Halt after the exit handler ran, caught only in main
// (and by the test rig), which ends the run with this code.
struct DoorHalt {
  int code;
};

}  // namespace veluna
