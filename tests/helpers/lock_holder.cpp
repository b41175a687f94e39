// A second process holding a byte-range lock: lock_holder FILE OFFSET LENGTH.
// Takes the lock, writes "locked" on standard output, and holds it until standard input closes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: lock_holder FILE OFFSET LENGTH\n");
    return 2;
  }
  int fd = open(argv[1], O_RDWR);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  struct flock region = {};
  region.l_type = F_WRLCK;
  region.l_whence = SEEK_SET;
  region.l_start = std::strtoll(argv[2], nullptr, 10);
  region.l_len = std::strtoll(argv[3], nullptr, 10);
  if (fcntl(fd, F_OFD_SETLK, &region) != 0) {
    std::perror("lock");
    return 1;
  }
  std::printf("locked\n");
  std::fflush(stdout);
  char byte;
  while (read(STDIN_FILENO, &byte, 1) > 0) {
  }
  return 0;
}
