// Descriptor lines: stdio and fd:N, and what the listening and serial transports build on.
#include "platform/stream_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/line_stack.h"
#include "platform/signals.h"

namespace veluna {

namespace {

constexpr size_t kOutputBuffer = 4096;
constexpr size_t kReadBlock = 65536;
constexpr size_t kPurgeLimit = 65536;  // a purge reads away at most this much that is waiting
// Until the door names its own bound (the caller's inactivity limit), a caller who takes
// nothing for this long is gone.
constexpr int kDefaultWriteBoundMs = 5 * 60 * 1000;
constexpr short kGoneEvents = POLLHUP | POLLRDHUP | POLLERR | POLLNVAL;

int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

bool IsOpenDescriptor(int fd) { return fd >= 0 && ::fcntl(fd, F_GETFD) >= 0; }

}  // namespace

StreamLine::StreamLine(int in_fd, int out_fd, bool owned)
    : in_fd_(in_fd), out_fd_(out_fd), owned_(owned), write_bound_ms_(kDefaultWriteBoundMs) {
  pending_.reserve(kOutputBuffer);
}

StreamLine::~StreamLine() {
  Flush();
  RestoreSettings();
  if (owned_) {
    if (in_fd_ >= 0) ::close(in_fd_);
    if (out_fd_ >= 0 && out_fd_ != in_fd_) ::close(out_fd_);
  }
}

bool StreamLine::Open() {
  if (!open_) open_ = Adopt(in_fd_, out_fd_);
  return open_;
}

bool StreamLine::Adopt(int in_fd, int out_fd) {
  for (int fd : {in_fd, out_fd}) {
    if (!IsOpenDescriptor(fd)) {
      OpenFailed("descriptor " + std::to_string(fd) + " is not open");
      return false;
    }
  }
  in_fd_ = in_fd, out_fd_ = out_fd;
  struct stat st {};
  is_socket_ = ::fstat(out_fd_, &st) == 0 && S_ISSOCK(st.st_mode);
  termios t{};
  if (::isatty(in_fd_) == 1 && ::tcgetattr(in_fd_, &t) == 0) saved_ = t;
  saved_out_flags_ = ::fcntl(out_fd_, F_GETFL);
  open_ = true;
  ApplySettings();
  return true;
}

// Raw mode: no signals from ^C in the data, no CR/LF translation, no echo, 8 bits a byte.
void StreamLine::TerminalSettings(termios& t) const {
  ::cfmakeraw(&t);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

// Writes never block: the wait for a caller who takes nothing is the line's own, and bounded.
void StreamLine::ApplySettings() {
  if (!open_) return;
  if (saved_) {
    termios t = *saved_;
    TerminalSettings(t);
    ::tcsetattr(in_fd_, TCSANOW, &t);
    SettingsApplied();
  }
  if (saved_out_flags_ >= 0) ::fcntl(out_fd_, F_SETFL, saved_out_flags_ | O_NONBLOCK);
}

void StreamLine::KeepCallOnClose() {
  if (saved_) saved_->c_cflag &= ~HUPCL;
}

void StreamLine::RestoreSettings() {
  if (!open_) return;
  if (saved_) ::tcsetattr(in_fd_, TCSANOW, &*saved_);
  if (saved_out_flags_ >= 0) ::fcntl(out_fd_, F_SETFL, saved_out_flags_);
}

void StreamLine::Suspend() {
  Flush();
  RestoreSettings();
}

void StreamLine::Resume() { ApplySettings(); }

void StreamLine::Send(uint8_t byte) {
  pending_ += static_cast<char>(byte);
  if (pending_.size() >= kOutputBuffer) Flush();
}

void StreamLine::Send(std::string_view bytes) {
  pending_ += bytes;
  if (pending_.size() >= kOutputBuffer) Flush();
}

void StreamLine::Flush() {
  if (pending_.empty()) return;
  if (open_ && !hung_up_ && !Write(pending_)) Ended();
  pending_.clear();
}

// Writes all of bytes. False when the caller is gone: a write failed (a reader that has gone
// shows as EPIPE, the signal being ignored), or the caller took nothing for the whole bound.
// A break or a hang-up signalled meanwhile ends the wait at once; the rest is not sent.
bool StreamLine::Write(std::string_view bytes) {
  size_t done = 0;
  int64_t deadline = NowMs() + write_bound_ms_;
  while (done < bytes.size()) {
    ssize_t n = ::write(out_fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      deadline = NowMs() + write_bound_ms_;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    int64_t left = deadline - NowMs();
    if (left <= 0) return false;
    pollfd room{out_fd_, POLLOUT, 0};
    if (PollUnlessEnded(&room, 1, static_cast<int>(left)) < 0 && EndSignalled()) return true;
  }
  return true;
}

bool StreamLine::DataReady() {
  if (read_pos_ == received_.size()) Fill();
  return read_pos_ < received_.size();
}

uint8_t StreamLine::Receive() {
  if (!DataReady()) return 0;
  auto byte = static_cast<uint8_t>(received_[read_pos_++]);
  if (read_pos_ == received_.size()) received_.clear(), read_pos_ = 0;
  return byte;
}

size_t StreamLine::ReceiveSome(uint8_t* out, size_t max) {
  if (!DataReady()) return 0;
  size_t n = std::min(max, received_.size() - read_pos_);
  std::memcpy(out, received_.data() + read_pos_, n);
  read_pos_ += n;
  if (read_pos_ == received_.size()) received_.clear(), read_pos_ = 0;
  return n;
}

// Takes what has arrived, without waiting. A caller who has hung up is gone with everything
// still on its way: the end of the stream, or a peer that has closed, ends the call at once.
void StreamLine::Fill() {
  if (!open_ || hung_up_) return;
  pollfd input{in_fd_, POLLIN | POLLRDHUP, 0};
  if (::poll(&input, 1, 0) <= 0) return;
  if (input.revents & kGoneEvents) {
    Ended();
    return;
  }
  // Read straight into the buffer, in blocks large enough that a file transfer takes its data
  // in few system calls.
  const size_t kept = received_.size();
  received_.resize(kept + kReadBlock);
  ssize_t n;
  do {
    n = ::read(in_fd_, received_.data() + kept, kReadBlock);
  } while (n < 0 && errno == EINTR);
  received_.resize(kept + static_cast<size_t>(std::max<ssize_t>(n, 0)));
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (n <= 0) Ended();
}

// True until the caller has gone: a hang-up signal, the end of the input, a reader of the output
// that has gone, a failed write, or (on a terminal line with modem control) DCD dropped.
bool StreamLine::Carrier() {
  if (!open_) return false;
  if (!hung_up_ && (HangUpSignalled() || PeerGone() || DcdLost())) Ended();
  return !hung_up_;
}

bool StreamLine::PeerGone() {
  pollfd fds[2] = {{in_fd_, POLLIN | POLLRDHUP, 0}, {out_fd_, 0, 0}};
  if (::poll(fds, out_fd_ == in_fd_ ? 1 : 2, 0) <= 0) return false;
  return ((fds[0].revents | fds[1].revents) & kGoneEvents) != 0;
}

// Modem control off (CLOCAL) means DCD is not wired or not meant; a pseudo-terminal has none.
bool StreamLine::DcdLost() {
  termios t{};
  if (!saved_ || ::tcgetattr(in_fd_, &t) != 0 || (t.c_cflag & CLOCAL)) return false;
  int status = 0;
  return ::ioctl(in_fd_, TIOCMGET, &status) == 0 && !(status & TIOCM_CAR);
}

void StreamLine::Ended() {
  hung_up_ = true;
  received_.clear();
  read_pos_ = 0;
}

// On a terminal line DTR is the modem's: lowered, the modem hangs up and DCD tells when; a
// terminal without modem lines (a pseudo-terminal) is let go of at once. Other lines end the
// connection, as a modem drops the call. What was sent goes out first.
void StreamLine::SetDtr(bool raised) {
  if (!open_ || hung_up_) return;
  if (saved_) {
    if (!raised) Flush();
    int dtr = TIOCM_DTR;
    if (::ioctl(in_fd_, raised ? TIOCMBIS : TIOCMBIC, &dtr) != 0 && !raised) Ended();
    return;
  }
  if (raised) return;
  Flush();
  Ended();
  LetGo();
}

void StreamLine::LetGo() {
  if (is_socket_) {
    ::shutdown(out_fd_, SHUT_RDWR);
    return;
  }
  // Pipes: the other end sees the end of the stream.
  int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) return;
  ::dup2(null_fd, in_fd_);
  ::dup2(null_fd, out_fd_);
  ::close(null_fd);
}

void StreamLine::PurgeInput() {
  received_.clear();
  read_pos_ = 0;
  if (!open_ || hung_up_) return;
  if (saved_) {
    ::tcflush(in_fd_, TCIFLUSH);
    return;
  }
  char chunk[4096];
  for (size_t dropped = 0; dropped < kPurgeLimit;) {
    pollfd input{in_fd_, POLLIN, 0};
    if (::poll(&input, 1, 0) <= 0 || !(input.revents & POLLIN)) break;
    ssize_t n = ::read(in_fd_, chunk, sizeof chunk);
    if (n <= 0) break;
    dropped += static_cast<size_t>(n);
  }
}

void StreamLine::PurgeOutput() {
  pending_.clear();
  if (open_ && saved_) ::tcflush(out_fd_, TCOFLUSH);
}

std::unique_ptr<Line> MakeDescriptorLine(int in_fd, int out_fd) {
  return std::make_unique<StreamLine>(in_fd, out_fd, false);
}

}  // namespace veluna
