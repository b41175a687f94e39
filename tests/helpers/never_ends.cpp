// Test child: a program that never ends by itself and holds out against the signals that ask it
// to (SIGTERM, SIGHUP, SIGINT, SIGQUIT), with a child of its own that does the same. It writes
// both process numbers, "PARENT CHILD", to the file its argument names.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) signal(s, SIG_IGN);
  pid_t child = fork();
  if (child == 0) {
    for (;;) pause();
  }
  // Written whole under another name first, so a reader never sees half of it.
  const std::string part = std::string(argv[1]) + ".part";
  FILE* f = std::fopen(part.c_str(), "w");
  if (f == nullptr) return 3;
  std::fprintf(f, "%d %d\n", static_cast<int>(getpid()), static_cast<int>(child));
  std::fclose(f);
  std::rename(part.c_str(), argv[1]);
  for (;;) pause();
}
