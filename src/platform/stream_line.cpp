// The caller's line on a host descriptor: standard input/output, an inherited socket or terminal,
// or one TCP caller taken on a listening socket. Output is buffered and leaves in large writes.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

#include "platform/cp437.h"
#include "platform/line.h"
#include "platform/signals.h"

namespace veluna {

namespace {

constexpr size_t kOutputBuffer = 4096;
constexpr size_t kPurgeLimit = 65536;  // a purge reads away at most this much that is waiting

enum class Kind { kStdio, kDescriptor, kListen };

struct LineSetting {
  Kind kind = Kind::kStdio;
  int fd = -1;
  std::string host, port;
  int listener = -1;  // listen: the socket the caller comes in on, listening from the start
  bool utf8 = false;
};

// Writes all of bytes. A peer that is gone shows as false, never as a signal that ends the door.
bool WriteAll(int fd, bool is_socket, std::string_view bytes) {
  sigset_t pipe_signal, old_mask;
  if (!is_socket) {
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
  }
  bool ok = true;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = is_socket ? ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                          : ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd wait{fd, POLLOUT, 0};  // a non-blocking descriptor inherited from the BBS
      ::poll(&wait, 1, -1);
    } else {
      ok = false;
      break;
    }
  }
  if (!is_socket) {
    // Take back the signal a vanished reader raised, so it does not arrive when unblocked.
    struct timespec none = {0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &none) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  }
  return ok;
}

bool Readable(int fd) {
  pollfd check{fd, POLLIN, 0};
  return ::poll(&check, 1, 0) > 0 && (check.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

class StreamLine : public Line {
 public:
  explicit StreamLine(LineSetting setting) : setting_(std::move(setting)) {
    if (setting_.kind == Kind::kStdio) in_fd_ = 0, out_fd_ = 1;
    if (setting_.kind == Kind::kDescriptor) in_fd_ = out_fd_ = setting_.fd;
    pending_.reserve(kOutputBuffer);
  }

  ~StreamLine() override {
    Flush();
    if (setting_.listener >= 0) ::close(setting_.listener);
    if (setting_.kind == Kind::kListen && in_fd_ >= 0) ::close(in_fd_);
  }

  bool Open() override {
    if (!open_) open_ = setting_.kind == Kind::kListen ? AcceptCaller() : ValidDescriptors();
    if (open_) {
      struct stat st;
      is_socket_ = ::fstat(out_fd_, &st) == 0 && S_ISSOCK(st.st_mode);
      is_tty_ = ::isatty(in_fd_) == 1;
    }
    return open_;
  }

  bool IsOpen() const override { return open_; }

  // Speed and framing belong to serial lines; a socket or pipe has neither.
  void SetLine(uint32_t, uint8_t) override {}

  void Send(uint8_t byte) override {
    pending_ += static_cast<char>(byte);
    if (pending_.size() >= kOutputBuffer) Flush();
  }

  void Send(std::string_view bytes) override {
    pending_ += bytes;
    if (pending_.size() >= kOutputBuffer) Flush();
  }

  void Flush() override {
    if (pending_.empty()) return;
    if (open_ && !hung_up_) {
      bool ok = setting_.utf8 && !binary_ ? WriteAll(out_fd_, is_socket_, Cp437ToUtf8(pending_))
                           : WriteAll(out_fd_, is_socket_, pending_);
      if (!ok) hung_up_ = true;
    }
    pending_.clear();
  }

  bool DataReady() override {
    if (read_pos_ == received_.size()) Fill();
    return read_pos_ < received_.size();
  }

  uint8_t Receive() override {
    if (!DataReady()) return 0;
    auto byte = static_cast<uint8_t>(received_[read_pos_++]);
    if (read_pos_ == received_.size()) received_.clear(), read_pos_ = 0;
    return byte;
  }

  size_t ReceiveSome(uint8_t* out, size_t max) override {
    if (!DataReady()) return 0;
    size_t n = std::min(max, received_.size() - read_pos_);
    std::memcpy(out, received_.data() + read_pos_, n);
    read_pos_ += n;
    if (read_pos_ == received_.size()) received_.clear(), read_pos_ = 0;
    return n;
  }

  // True until the peer has gone: a failed write, or the end of the input stream once every byte
  // before it has been read. A caller who sends a whole script and closes gets it all answered,
  // and output still goes out after the input has ended, until a write fails.
  bool Carrier() override {
    if (!open_) return setting_.kind != Kind::kListen;
    if (HangUpSignalled()) hung_up_ = true;
    if (!hung_up_ && read_pos_ == received_.size()) Fill();
    return !hung_up_ && !(input_ended_ && read_pos_ == received_.size());
  }

  // Lowering DTR ends the connection, as a modem drops the call. What was sent goes out first.
  void SetDtr(bool raised) override {
    if (raised || !open_ || hung_up_) return;
    Flush();
    hung_up_ = true;
    if (is_socket_) {
      ::shutdown(out_fd_, SHUT_RDWR);
    } else if (is_tty_) {
      struct termios t;
      if (::tcgetattr(in_fd_, &t) == 0) {
        ::cfsetospeed(&t, B0);  // speed 0 drops DTR
        ::tcsetattr(in_fd_, TCSANOW, &t);
      }
    } else {
      // Pipes: let go of them, so the other end sees the end of the stream.
      int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
      if (null_fd >= 0) {
        ::dup2(null_fd, in_fd_);
        ::dup2(null_fd, out_fd_);
        ::close(null_fd);
      }
    }
  }

  void PurgeInput() override {
    received_.clear();
    read_pos_ = 0;
    if (!open_ || hung_up_ || input_ended_) return;
    if (is_tty_) {
      ::tcflush(in_fd_, TCIFLUSH);
      return;
    }
    char chunk[4096];
    for (size_t dropped = 0; dropped < kPurgeLimit && Readable(in_fd_);) {
      ssize_t n = ::read(in_fd_, chunk, sizeof chunk);
      if (n <= 0) break;
      dropped += static_cast<size_t>(n);
    }
  }

  void PurgeOutput() override {
    pending_.clear();
    if (open_ && is_tty_) ::tcflush(out_fd_, TCOFLUSH);
  }

  int Descriptor() const override { return open_ ? in_fd_ : -1; }

 private:
  bool ValidDescriptors() const { return ::fcntl(in_fd_, F_GETFD) >= 0 && ::fcntl(out_fd_, F_GETFD) >= 0; }

  bool AcceptCaller() {
    int caller;
    do {
      caller = ::accept4(setting_.listener, nullptr, nullptr, SOCK_CLOEXEC);
    } while (caller < 0 && errno == EINTR);
    ::close(setting_.listener);  // one caller only
    setting_.listener = -1;
    if (caller < 0) return false;
    in_fd_ = out_fd_ = caller;
    return true;
  }

  // Takes what has arrived, without waiting; the end of the stream is the end of the call.
  void Fill() {
    if (!open_ || hung_up_ || input_ended_ || !Readable(in_fd_)) return;
    char chunk[4096];
    ssize_t n;
    do {
      n = ::read(in_fd_, chunk, sizeof chunk);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      input_ended_ = true;
      return;
    }
    if (setting_.utf8 && !binary_) {
      for (ssize_t i = 0; i < n; ++i) decoder_.Feed(static_cast<uint8_t>(chunk[i]), received_);
    } else {
      received_.append(chunk, static_cast<size_t>(n));
    }
  }

  LineSetting setting_;
  int in_fd_ = -1, out_fd_ = -1;
  bool open_ = false, hung_up_ = false, input_ended_ = false, is_socket_ = false, is_tty_ = false;
  std::string pending_, received_;
  size_t read_pos_ = 0;
  Utf8Decoder decoder_;
};

// Listens at once, so a caller may connect before the door waits for one (and a port in use is
// an error of the line's setting, not a silent failure to open).
bool Listen(LineSetting& setting, std::string& error) {
  addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* addresses = nullptr;
  const char* host = setting.host.empty() || setting.host == "*" ? nullptr : setting.host.c_str();
  if (int failed = ::getaddrinfo(host, setting.port.c_str(), &hints, &addresses); failed != 0) {
    error = "cannot listen on " + setting.host + ":" + setting.port + ": " + ::gai_strerror(failed);
    return false;
  }
  int last_error = 0;
  for (addrinfo* a = addresses; a != nullptr && setting.listener < 0; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 1) == 0) {
      setting.listener = fd;
    } else {
      last_error = errno;
      ::close(fd);
    }
  }
  ::freeaddrinfo(addresses);
  if (setting.listener < 0) {
    error = "cannot listen on " + setting.host + ":" + setting.port + ": " + std::strerror(last_error);
    return false;
  }
  return true;
}

bool ParseLineSetting(const std::string& text, LineSetting& setting, std::string& error) {
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  for (size_t i = 1; i < parts.size(); ++i) {
    if (parts[i] == "utf8") {
      setting.utf8 = true;
    } else if (parts[i] == "telnet") {
      error = "telnet layer not available yet";
      return false;
    } else {
      error = "unknown line option \"" + parts[i] + "\"";
      return false;
    }
  }
  const std::string& base = parts[0];
  if (base == "stdio") {
    setting.kind = Kind::kStdio;
  } else if (base.rfind("fd:", 0) == 0) {
    std::string_view number(base);
    number.remove_prefix(3);
    auto [end, result] = std::from_chars(number.data(), number.data() + number.size(), setting.fd);
    if (number.empty() || result != std::errc() || end != number.data() + number.size() || setting.fd < 0) {
      error = "bad descriptor in line \"" + base + "\"";
      return false;
    }
    setting.kind = Kind::kDescriptor;
  } else if (base.rfind("listen:", 0) == 0) {
    std::string address = base.substr(7);
    size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon + 1 == address.size()) {
      error = "listen line needs HOST:PORT";
      return false;
    }
    setting.host = address.substr(0, colon);
    setting.port = address.substr(colon + 1);
    if (setting.host.size() >= 2 && setting.host.front() == '[' && setting.host.back() == ']') {
      setting.host = setting.host.substr(1, setting.host.size() - 2);
    }
    setting.kind = Kind::kListen;
  } else if (base.rfind("tty:", 0) == 0) {
    error = "serial lines not available yet";
    return false;
  } else {
    error = "unknown line \"" + base + "\"";
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<Line> MakeLine(const std::string& setting, std::string& error) {
  LineSetting parsed;
  if (!ParseLineSetting(setting, parsed, error)) return nullptr;
  if (parsed.kind == Kind::kListen && !Listen(parsed, error)) return nullptr;
  return std::make_unique<StreamLine>(std::move(parsed));
}

}  // namespace veluna
