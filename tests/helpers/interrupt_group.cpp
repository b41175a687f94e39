// Test child: sends its parent what Ctrl-C and Ctrl-\ on a shared terminal would, then ends.
#include <signal.h>
#include <unistd.h>

int main() {
  kill(getppid(), SIGINT);
  kill(getppid(), SIGQUIT);
  return 0;
}
