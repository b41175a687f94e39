// veluna: the paging door, started by the BBS for one caller on one node.
#include <cstdio>
#include <string>

#include "door/program_flow.h"
#include "door_context.h"
#include "platform/host_setup.h"
#include "session/exit.h"

int main(int argc, char** argv) {
  veluna::Door d;
  std::string error;
  if (!veluna::MakeRealHost(d.host, argc, argv, error)) {
    std::fprintf(stderr, "veluna: %s\n", error.c_str());
    return veluna::exit_code::kStartFailure;
  }
  return veluna::RunDoorMain(d, veluna::RunVeluna);
}
