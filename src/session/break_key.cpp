// The sysop's break: the signal only marks it; the door ends at its next key read, where the exit
// handler may run as on every other end.
#include <signal.h>

#include <csignal>

#include "session/exit.h"

namespace veluna {

namespace {

volatile std::sig_atomic_t g_break_requested = 0;

void OnBreak(int) { g_break_requested = 1; }

}  // namespace

void InstallBreakHandler(Door&) {
  struct sigaction action {};
  action.sa_handler = OnBreak;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

void CheckBreak(Door& d) {
  if (!g_break_requested) return;
  g_break_requested = 0;
  Halt(d, exit_code::kBreak);
}

}  // namespace veluna
