/*
 * Turns marked signals, a lost line and a lost console into the end of the door, or into one log
 * line when the caller can go on without the console.
 */
#include "session/wait_ends.h"

#include "platform/signals.h"
#include "session/exit.h"
#include "session/fossil.h"
#include "session/time_limits.h"
#include "support/halt.h"

namespace veluna {

namespace {

constexpr std::string_view kConsoleGoneNote = "Sysop console lost: going on without the local screen and keys";

// The console was there and has gone since the last look.
bool ConsoleJustWent(Door& d) {
  // The flag is set when the loss is first seen, so TakeConsoleLoss runs once.
  if (d.session.console_gone || !d.host.keyboard || !d.host.keyboard->Gone()) return false;
  d.session.console_gone = true;
  return true;
}

void TakeConsoleLoss(Door& d) {
  // LostCarrier does not return, so the log line needs a caller still connected.
  if (!d.session.remote || !FossilCarrier(d)) LostCarrier(d);
  if (d.hooks.door_log) d.hooks.door_log(d, kConsoleGoneNote);
}

}  // namespace

void InstallBreakHandler(Door&) {
  InstallBreakSignalHandler();
  InstallHangUpSignalHandler();
}

void CheckBreak(Door& d) {
  if (TakeBreak()) Halt(d, exit_code::kBreak);
}

void CheckEnds(Door& d) {
  // The break comes first: with a hang-up marked too, the exit code is still 255.
  CheckBreak(d);
  if (HangUpSignalled()) LostCarrier(d);
  if (ConsoleJustWent(d)) TakeConsoleLoss(d);
}

void CheckEndsAndCarrier(Door& d) {
  CheckEnds(d);
  if (d.session.remote && !FossilCarrier(d)) LostCarrier(d);
}

}  // namespace veluna
