#pragma once
// Shows the Screen to a person. `tty`: the sysop's terminal through ncursesw; `none`: headless.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace veluna {

class Screen;
class Keyboard;

class Display {
 public:
  virtual ~Display() = default;
  // Brings the person's view up to date with the screen's cells and cursor.
  virtual void Refresh(const Screen& screen) = 0;
  // Gives the terminal back (before a child program runs) and takes it again afterwards.
  virtual void Suspend() {}
  virtual void Resume() {}
  // The person's own terminal, on which a program of the sysop's (the shell, the tools) runs as
  // its standard input, output and error while the display is suspended; -1 where the door has
  // no such terminal (headless, a console attached through a socket) or it has hung up.
  virtual int Terminal() const { return -1; }
  // Does a person look at this display? A page nobody sees is announced another way.
  virtual bool Attached() const { return false; }
  // Sounds the bell of the person's terminal, where there is one.
  virtual void Bell() {}
  // A line (UTF-8) for the person to read on the terminal itself, in the colour of a PC text
  // attribute: written once the display has let go of the terminal, before a child program
  // runs or at the end, so it stands there while the door's screen is gone.
  virtual void Note(std::string_view /*utf8_line*/, uint8_t /*attribute*/) {}
};

std::unique_ptr<Display> MakeNullDisplay();

// The sysop's terminal: display and keyboard share one ncurses session on /dev/tty.
// Returns false when the terminal cannot be opened. A terminal does not pass the Scroll Lock key,
// so its keyboard keeps a Scroll Lock of its own that F12 toggles; the machine's own Scroll Lock
// counts too. When both are gone, the terminal shows what it showed before, and below it the
// lines noted since it was last given back.
// A terminal of another height than the screen shows the status rows on its last two rows and
// the rest around the cursor; one narrower than 80 columns says so on its last line.
struct TtyConsole {
  std::unique_ptr<Display> display;
  std::unique_ptr<Keyboard> keyboard;
  int terminal_rows = 0;  // the terminal's height when it opened
};
struct TtyConsoleOptions {
  std::string last_line;  // kept on the terminal's last row, below the screen
};
bool OpenTtyConsole(TtyConsole& out, std::string& error, const TtyConsoleOptions& options = {});

}  // namespace veluna
