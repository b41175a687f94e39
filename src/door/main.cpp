// veluna: the paging door, started by the BBS for one caller on one node.
#include <cstdio>
#include <string>
#include <string_view>

#include "door/program_flow.h"
#include "door_context.h"
#include "platform/host_setup.h"
#include "session/exit.h"

namespace {

// The adjacent pieces are joined into one literal, so each one carries its own line end; fputs
// adds none, unlike the puts that prints the version.
constexpr const char* kUsage =
    "usage: veluna [-L] [-D]\n"
    "The chat-paging door. The BBS starts it for one caller in the node's directory,\n"
    "where EXITINFO.BBS is; without that file it runs a local session for the sysop.\n"
    "  -L  local: ignore the caller's speed        -D  status area off at start\n"
    "Settings:\n"
    "  RA                  BBS system directory, a host path or a DOS path (required)\n"
    "  VELUNA_DRIVES       DOS drive map, e.g. C=/srv/bbs/c;D=/mnt/d\n"
    "  VELUNA_LINE         the caller's line: stdio, fd:N, tty:DEVICE or\n"
    "                      listen:HOST:PORT, optionally followed by ,telnet and ,utf8\n"
    "                      (default: DOOR32.SYS of the node, else the COM port)\n"
    "  VELUNA_CONSOLE      the sysop's console: tty, none or socket:PATH, which\n"
    "                      veluna-console PATH attaches a terminal to\n"
    "  VELUNA_SPEAKER      none, pcspkr, console, alsa, bell, wav:FILE or auto\n"
    "  VELUNA_PAGE_NOTIFY  a program told of a page that no console shows\n"
    "veluna --version prints its version.\n";

// --help or --version, when it is the only argument (no BBS passes either), is answered before
// anything is opened or read.
bool AnswersAlone(int argc, char** argv) {
  // argc counts the program's name too, so 2 means exactly one argument; "--help -L" is not
  // answered here and goes on to the normal start.
  if (argc != 2) return false;
  const std::string_view arg = argv[1];
  if (arg == "--help") std::fputs(kUsage, stdout);
  // VELUNA_VERSION has to be a string literal, because it is joined to the text before it when
  // compiling.
  if (arg == "--version") std::puts("veluna " VELUNA_VERSION);
  return arg == "--help" || arg == "--version";
}

}  // namespace

int main(int argc, char** argv) {
  if (AnswersAlone(argc, argv)) return 0;
  veluna::Door d;
  std::string error;
  // On failure the reason goes to stderr and the run ends before RunVeluna, so neither the session
  // nor the door log has been started by then.
  if (!veluna::MakeRealHost(d.host, argc, argv, error)) {
    std::fprintf(stderr, "veluna: %s\n", error.c_str());
    return veluna::exit_code::kStartFailure;
  }
  // RunVeluna is handed over, not called here, and never returns normally: its last step is
  // FinishDoor, which halts with the door's own exit code.
  return veluna::RunDoorMain(d, veluna::RunVeluna);
}
