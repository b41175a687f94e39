// Test child: the sysop's terminal showing a 25-row screen whose rows say their numbers
// ("row 1" .. "row 25"), except row 24, which says where the cursor is ("cursor 12" at first).
// Key j moves the cursor a row down, k a row up, q ends.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

int main() {
  using namespace veluna;
  TtyConsole tty;
  std::string error;
  if (!OpenTtyConsole(tty, error)) {
    std::fprintf(stderr, "tty_rows: %s\n", error.c_str());
    return 1;
  }
  Screen screen;
  for (int row = 1; row <= screen.Rows(); ++row) {
    screen.GotoXY(1, row);
    screen.Write("row " + std::to_string(row));
  }
  int cursor = 12;
  std::unique_ptr<Clock> clock = MakeRealClock();
  clock->SetWatchSource([&tty](WatchedDescriptors& fds) { tty.keyboard->Descriptors(fds.console); });
  for (;;) {
    screen.GotoXY(1, 24);
    screen.ClrEol();
    screen.Write("cursor " + std::to_string(cursor));
    screen.GotoXY(1, cursor);
    tty.display->Refresh(screen);
    clock->Idle(1000);
    while (tty.keyboard->KeyPressed()) {
      const uint8_t ch = tty.keyboard->ReadKey() & 0xFF;
      if (ch == 'q') return 0;
      if (ch == 'j' && cursor < screen.Rows()) ++cursor;
      if (ch == 'k' && cursor > 1) --cursor;
    }
  }
}
