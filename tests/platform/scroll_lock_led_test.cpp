// The machine's Scroll Lock from the keyboards' LEDs, when the door's terminal is no virtual
// console (here a pseudo-terminal, which tells no lock flags).
#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "rig/temp_dir.h"

namespace veluna {
namespace {

namespace fs = std::filesystem;

// Each case lays out one subdirectory per LED holding a brightness file, then asks ScrollLockLed
// whether any scrolllock entry is lit.
TEST(ScrollLockLedTest, AnyKeyboardsScrollLockLedCounts) {
  struct Led {
    const char* name;
    const char* brightness;
  };
  struct Case {
    const char* name;
    std::vector<Led> leds;
    bool on;
  };
  // Any brightness above zero counts as on, whether 1 or 255. One lit keyboard is enough even when
  // another reads 0, and an empty file counts as off.
  const Case cases[] = {
      {"NoLeds", {}, false},
      {"Off", {{"input3::scrolllock", "0\n"}}, false},
      {"On", {{"input3::scrolllock", "1\n"}}, true},
      {"FullBrightness", {{"input3::scrolllock", "255\n"}}, true},
      {"OtherLocksDoNotCount", {{"input3::capslock", "1\n"}, {"input3::numlock", "1\n"}}, false},
      {"SecondKeyboard", {{"input3::scrolllock", "0\n"}, {"input11::scrolllock", "1\n"}}, true},
      {"Unreadable", {{"input3::scrolllock", ""}}, false},
  };
  int master = -1, terminal = -1;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  for (const Case& c : cases) {
    // A new directory for each case keeps the LEDs of earlier cases out of the result.
    TempDir leds("leds");
    const fs::path& dir = leds.Path();
    for (const Led& led : c.leds) {
      fs::create_directory(dir / led.name);
      std::ofstream(dir / led.name / "brightness") << led.brightness;
    }
    EXPECT_EQ(ScrollLockLed(terminal, dir.string()).On(), c.on) << c.name;
    // With no terminal at all (-1) the answer comes from the LEDs just the same.
    EXPECT_EQ(ScrollLockLed(-1, dir.string()).On(), c.on) << c.name;
  }
  // A missing LED directory reads as off.
  EXPECT_FALSE(ScrollLockLed(terminal, "/nonexistent").On());
  close(master);
  close(terminal);
}

}  // namespace
}  // namespace veluna
