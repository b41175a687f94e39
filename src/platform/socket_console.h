#pragma once
// The attach console: the door listens on a Unix-domain socket, and one veluna-console at a time
// attaches from any terminal to see the local screen, type local keys and hear the speaker.
// While nobody is attached the door runs as with no console; a console that goes away, or falls
// behind, is only a detach.
#include <functional>
#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"

namespace veluna {

class Clock;

struct SocketConsole {
  std::unique_ptr<Display> display;
  std::unique_ptr<Keyboard> keyboard;
  // The speaker that sounds each tone at the attached console too, besides the real one.
  std::function<std::unique_ptr<Speaker>(std::unique_ptr<Speaker> real)> forward_tones;
};

// Listens at path (mode 0600). A socket left there by a door that died is replaced; anything
// else at path, or a door still listening there, is an error. The socket file goes when both
// display and keyboard are gone.
bool OpenSocketConsole(const std::string& path, const Clock& clock, SocketConsole& out, std::string& error);

}  // namespace veluna
