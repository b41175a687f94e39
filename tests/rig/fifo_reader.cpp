#include "rig/fifo_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veluna {

bool MakeFifo(const std::filesystem::path& fifo) { return ::mkfifo(fifo.c_str(), 0600) == 0; }

std::string ReadFifoUntilClosed(const std::filesystem::path& fifo) {
  // Opened without waiting: until a writer has come, poll reports nothing rather than a hang-up.
  int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return "";
  std::string text;
  char buffer[256];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 30000) <= 0) break;
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
    if (n == 0 || (n < 0 && (p.revents & POLLHUP))) break;
  }
  ::close(fd);
  return text;
}

}  // namespace veluna
