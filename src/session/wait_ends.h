#pragma once
// What ends every wait of the door, whatever it waits for (a key, a tone, a lock, a child
// program, the sysop's own dialogues): the break signals (exit code 255), the hang-up signal (a
// lost carrier, 6), the caller's line gone (6), and the sysop's console gone. The signals only
// mark; the door ends at the next of these checks, where the exit handler runs as on every end.
#include "door_context.h"

namespace veluna {

// Ctrl-Break and every other signal that asks the door to end mark a break; SIGHUP marks a
// hang-up. From then on every wait of the real clock returns at once.
void InstallBreakHandler(Door& d);

// A marked break ends the door with exit code 255.
void CheckBreak(Door& d);

// A marked break (255), a hang-up (the lost-carrier end, 6), the console gone. The console gone
// with a caller on the line: the door goes on as with console none and says so in the door log
// once (d.session.console_gone is set from then on); without a caller (the sysop was the caller)
// it ends as a lost carrier.
void CheckEnds(Door& d);

// CheckEnds and the caller's carrier, for the waits the time check does not run in.
void CheckEndsAndCarrier(Door& d);

}  // namespace veluna
