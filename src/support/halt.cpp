#include "support/halt.h"

#include <utility>

#include "door_context.h"

namespace veluna {

namespace {

// The handler is taken out before it runs, so an end inside it does not run it again.
void RunExitHandler(Door& d, int run_time_error, uint32_t address) {
  auto handler = std::exchange(d.hooks.exit_handler, nullptr);
  if (handler) handler(d, run_time_error, address);
}

}  // namespace

void Halt(Door& d, int code) {
  RunExitHandler(d, 0, 0);
  throw DoorHalt{code};
}

void RunTimeError(Door& d, int number, uint32_t address) {
  RunExitHandler(d, number, address);
  throw DoorHalt{number};
}

}  // namespace veluna
