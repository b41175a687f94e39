// The machine's Scroll Lock: a virtual console tells its lock flag; elsewhere (a terminal window,
// no terminal at all) the keyboards' scroll-lock LEDs show it.
#include <linux/kd.h>
#include <sys/ioctl.h>

#include <filesystem>
#include <fstream>

#include "platform/keyboard.h"

namespace veluna {

bool ScrollLockLed::On() const {
  char flags = 0;
  if (console_fd_ >= 0 && ::ioctl(console_fd_, KDGKBLED, &flags) == 0) return (flags & K_SCROLLLOCK) != 0;
  namespace fs = std::filesystem;
  std::error_code error;
  for (fs::directory_iterator it(leds_directory_, error), end; !error && it != end; it.increment(error)) {
    if (!it->path().filename().string().ends_with("::scrolllock")) continue;
    std::ifstream brightness(it->path() / "brightness");
    int level = 0;
    if (brightness >> level && level > 0) return true;
  }
  return false;
}

}  // namespace veluna
