#pragma once
// All state of one run of the door, passed explicitly as the first parameter of every operation.
#include <cstdint>
#include <functional>
#include <string_view>

#include "console/console_state.h"
#include "door/page_config.h"
#include "platform/host.h"
#include "session/door_session.h"
#include "term/term_state.h"

namespace veluna {

struct Door;
struct KeyEvent;

// Where a lower layer calls an upper one. Each hook is registered at start-up by the layer that
// owns the function; the layers below call it without knowing who that is.
struct DoorHooks {
  // The exit handler. Registered by the session's start-up (InitDoorEnvironment); Halt and
  // RunTimeError (support/halt.h) take it out before they call it, so it runs once per start.
  // run_time_error is 0 for an orderly end.
  std::function<void(Door&, int run_time_error, uint32_t address)> exit_handler;
  // One turn of the key readers: time keeping, one key event, the sysop's hot keys for a local
  // key; never waits. Registered by the console (RegisterConsoleHooks); term's key waits
  // (term/key_wait.h) call it.
  std::function<void(Door&, KeyEvent&)> key_readers;
  // Redraws the sysop's status area. Registered by the console (RegisterConsoleHooks); term's
  // time check calls it each minute and with the periodic checks.
  std::function<void(Door&)> draw_status_area;
  // Appends an entry to the door's own log. Registered by the door's main line (RunVeluna); the
  // session notes there that the sysop's console has gone.
  std::function<void(Door&, std::string_view text)> door_log;
};

struct Door {
  Host host;
  DoorSession session;
  PageConfig config;
  TermState term;
  ConsoleState console;
  DoorHooks hooks;
};

// The one way the door ends: thrown by Halt after the exit handler ran, caught only in main
// (and by the test rig), which ends the run with this code.
struct DoorHalt {
  int code;
};

}  // namespace veluna
