// listen:HOST:PORT — one TCP caller taken on a socket that listens from the start. Until the
// caller connects, Open gives false and the listening socket is what a wait watches.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/line_stack.h"
#include "platform/stream_line.h"

namespace veluna {

namespace {

// Holds a listening socket until a caller connects, then hands the accepted connection to
// StreamLine. MakeListenLine binds the socket and passes it in, and the line owns it from then on.
// listener_ carries the state: while it is not negative Open may still take a caller; once it is
// -1 an unopened line stays closed.
class ListenLine : public StreamLine {
 public:
  ListenLine(int listener, std::string where) : StreamLine(-1, -1, true), listener_(listener), where_(std::move(where)) {}
  ~ListenLine() override { StopListening(); }

  bool Open() override {
    if (IsOpen()) return true;
    if (listener_ < 0) return false;
    int caller = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (caller < 0) {
      // The listener is non-blocking, so EAGAIN only means nobody has called yet; an interrupted
      // call or a caller who gave up early is passing too. These keep the listener for the next
      // Open, other errors end the waiting.
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED) StopListening();
      return false;
    }
    StopListening();  // one caller only
    return Adopt(caller, caller);
  }

  std::string AwaitedAt() const override { return listener_ >= 0 ? where_ : ""; }
  // A pending connection makes the listening socket readable, so poll() wakes for a new caller as
  // it does for input.
  int Descriptor() const override { return IsOpen() ? StreamLine::Descriptor() : listener_; }

 private:
  void StopListening() {
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
  }
  int listener_;
  std::string where_;
};

}  // namespace

std::unique_ptr<Line> MakeListenLine(const std::string& host, const std::string& port, std::string& error) {
  addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* addresses = nullptr;
  // With AI_PASSIVE a null name resolves to the wildcard address, so an empty host or "*" listens
  // on every interface.
  const char* name = host.empty() || host == "*" ? nullptr : host.c_str();
  if (int failed = ::getaddrinfo(name, port.c_str(), &hints, &addresses); failed != 0) {
    error = "cannot listen on " + host + ":" + port + ": " + ::gai_strerror(failed);
    return nullptr;
  }
  int listener = -1, last_error = 0;
  // A name may resolve to several addresses; the first that binds and listens is used.
  for (addrinfo* a = addresses; a != nullptr && listener < 0; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 1) == 0) {
      listener = fd;
    } else {
      // Saved before close, which may change errno.
      last_error = errno;
      ::close(fd);
    }
  }
  ::freeaddrinfo(addresses);
  if (listener < 0) {
    error = "cannot listen on " + host + ":" + port + ": " + std::strerror(last_error);
    return nullptr;
  }
  return std::make_unique<ListenLine>(listener, host + ":" + port);
}

}  // namespace veluna
