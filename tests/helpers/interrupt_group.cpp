// Test child: sends its own process group what Ctrl-C and Ctrl-\ on its terminal would (the
// terminal signals its foreground group), then ends; it ignores both itself.
#include <signal.h>

int main() {
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  kill(0, SIGINT);
  kill(0, SIGQUIT);
  return 0;
}
