// Test child that leaves a terminal in a mess: "tty_mess FD" writes "blocking" or "nonblocking"
// for descriptor FD to standard output, then turns off echo and line editing on it.
#include <fcntl.h>
#include <termios.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = std::atoi(argv[1]);
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return 1;
  std::printf("%s\n", (flags & O_NONBLOCK) ? "nonblocking" : "blocking");
  struct termios t;
  if (tcgetattr(fd, &t) != 0) return 1;
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  return tcsetattr(fd, TCSANOW, &t) == 0 ? 0 : 1;
}
