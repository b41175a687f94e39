// The door's end of the attach console: the listening socket, the one console attached to it,
// and the display, keyboard and speaker that reach that console.
#include "platform/socket_console.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/attach_wire.h"
#include "platform/clock.h"
#include "platform/screen.h"

namespace veluna {

namespace {

constexpr int kBacklog = 4;
constexpr size_t kLongestConsoleFrame = 16;  // a key, the Scroll Lock state
constexpr size_t kMaxKeys = 256;              // further keys wait in the socket until these are read
constexpr size_t kReadBytes = 1024;
constexpr size_t kMaxGreetings = 4;           // connections whose version byte has not come yet
constexpr uint64_t kGreetingMs = 5000;        // how long one may take to send it
constexpr const char* kBusy = "another console is attached to this door";

std::string SocketError(const std::string& path, const std::string& what) { return "console socket " + path + ": " + what; }

// The connecting program runs as the door's own user or as root; nobody else sees the screen.
bool PeerMayAttach(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == ::geteuid() || peer.uid == 0;
}

// A socket file is taken over only when no door answers on it any more.
bool ClearStaleSocket(const std::string& path, const sockaddr_un& address, std::string& error) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    error = SocketError(path, std::strerror(errno));
    return false;
  }
  if (!S_ISSOCK(st.st_mode)) {
    error = SocketError(path, "there is a file there that is not a socket");
    return false;
  }
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const int connected = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int connect_error = errno;
  ::close(probe);
  if (connected == 0 || connect_error == EAGAIN) {
    error = SocketError(path, "another door is listening there");
    return false;
  }
  if (connect_error != ECONNREFUSED) {
    error = SocketError(path, std::strerror(connect_error));
    return false;
  }
  if (::unlink(path.c_str()) != 0) {
    error = SocketError(path, std::strerror(errno));
    return false;
  }
  return true;
}

// Only the owner may connect; the socket is never reachable by others, even for a moment.
int Listen(const std::string& path, const sockaddr_un& address, struct stat& made, std::string& error) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = SocketError(path, std::strerror(errno));
    return -1;
  }
  const mode_t old_mask = ::umask(0177);
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int bind_error = errno;
  ::umask(old_mask);
  if (bound != 0) {
    error = SocketError(path, std::strerror(bind_error));
    ::close(fd);
    return -1;
  }
  if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd, kBacklog) != 0 || ::lstat(path.c_str(), &made) != 0) {
    error = SocketError(path, std::strerror(errno));
    ::unlink(path.c_str());
    ::close(fd);
    return -1;
  }
  return fd;
}

class AttachPoint {
 public:
  AttachPoint(std::string path, int listener, const struct stat& made, const Clock& clock)
      : path_(std::move(path)), listener_(listener), made_(made), clock_(clock) {}

  ~AttachPoint() {
    client_.reset();
    greetings_.clear();
    ::close(listener_);
    // The path may have been taken over meanwhile; only our own socket file goes.
    struct stat now;
    if (::lstat(path_.c_str(), &now) == 0 && now.st_dev == made_.st_dev && now.st_ino == made_.st_ino) {
      ::unlink(path_.c_str());
    }
  }

  // Reads the console's keys and sends it what waits, then takes a console that has come (after
  // the reading, so one that went just before is gone and the new one is not refused).
  void Service() {
    if (client_) {
      ReadConsole();
      client_->Flush();
      DropIfEnded();
    }
    TakeWaitingConsoles();
    HearGreetings();
  }

  bool Attached() {
    Service();
    return client_ != nullptr;
  }

  // A console still taking the last update gets everything changed since with the next one.
  void Show(const Screen& screen) {
    Service();
    if (!client_ || client_->Sending()) return;
    const std::string update = attach::ScreenUpdate(screen, sent_);
    if (!update.empty()) client_->Send(update);
    DropIfEnded();
  }

  // The console learns that the door has ended, not just that the connection has gone.
  void Farewell() {
    if (client_) client_->Send(attach::EncodeFrame(attach::kEndFrame, ""));
  }

  void Tone(const attach::ToneMessage& tone) {
    if (!client_) return;
    client_->Send(attach::ToneFrame(tone));
    DropIfEnded();
  }

  bool KeyWaiting() {
    Service();
    return !keys_.empty();
  }

  uint16_t TakeKey() {
    if (!KeyWaiting()) return 0;
    const uint16_t key = keys_.front();
    keys_.pop_front();
    return key;
  }

  bool ScrollLock() const { return scroll_lock_; }

  void Descriptors(std::vector<int>& fds) const {
    fds.push_back(listener_);
    if (client_) fds.push_back(client_->Descriptor());
    for (const Greeting& greeting : greetings_) fds.push_back(greeting.connection->Descriptor());
  }

 private:
  // A connection that has not yet sent its version byte: no console yet, and shown nothing.
  struct Greeting {
    std::unique_ptr<attach::Connection> connection;
    uint64_t since_ms;
  };

  // Connections wait for their version byte; with a console attached they are refused at once.
  void TakeWaitingConsoles() {
    for (;;) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      if (!PeerMayAttach(fd)) {
        ::close(fd);
        continue;
      }
      DropIfEnded();
      if (client_) {
        attach::Connection refused(fd, clock_, 0);
        refused.Send(attach::RefusedFrame(kBusy));
      } else if (greetings_.size() < kMaxGreetings) {
        greetings_.push_back({std::make_unique<attach::Connection>(fd, clock_, kLongestConsoleFrame),
                              clock_.MonotonicMs()});
      } else {
        ::close(fd);
      }
    }
  }

  // The first connection whose version byte has come and matched is the console and gets the
  // whole screen; one of another version, or silent for too long, is closed.
  void HearGreetings() {
    for (auto it = greetings_.begin(); it != greetings_.end();) {
      std::vector<attach::Frame> frames;
      it->connection->Receive(frames, kReadBytes);
      const bool silent_too_long = clock_.MonotonicMs() - it->since_ms >= kGreetingMs;
      if (it->connection->Heard() && client_) {
        it->connection->Send(attach::RefusedFrame(kBusy));
      } else if (it->connection->Heard()) {
        client_ = std::move(it->connection);
        sent_ = {};
        TakeConsoleFrames(frames);
      } else if (it->connection->Open() && !silent_too_long) {
        ++it;
        continue;
      }
      it = greetings_.erase(it);
    }
    DropIfEnded();
  }

  void ReadConsole() {
    if (keys_.size() >= kMaxKeys) return;
    std::vector<attach::Frame> frames;
    client_->Receive(frames, kReadBytes);
    TakeConsoleFrames(frames);
  }

  void TakeConsoleFrames(const std::vector<attach::Frame>& frames) {
    for (const attach::Frame& frame : frames) {
      if (std::optional<uint16_t> key = attach::ParseKey(frame)) keys_.push_back(*key);
      if (frame.type == attach::kScrollLockFrame && !frame.payload.empty()) scroll_lock_ = frame.payload[0] != 0;
    }
  }

  // A console that went away or fell behind is a detach; its keys and Scroll Lock go with it.
  void DropIfEnded() {
    if (!client_ || client_->Open()) return;
    client_.reset();
    keys_.clear();
    scroll_lock_ = false;
  }

  std::string path_;
  int listener_;
  struct stat made_;
  const Clock& clock_;
  std::unique_ptr<attach::Connection> client_;  // attached: its version byte has come and matched
  std::vector<Greeting> greetings_;
  attach::SentScreen sent_;
  std::deque<uint16_t> keys_;
  bool scroll_lock_ = false;
};

// The console sees the screen the door leaves, as a terminal keeps it.
class SocketDisplay : public Display {
 public:
  explicit SocketDisplay(std::shared_ptr<AttachPoint> point) : point_(std::move(point)) {}
  ~SocketDisplay() override {
    if (last_screen_ != nullptr) point_->Show(*last_screen_);
    point_->Farewell();
  }
  void Refresh(const Screen& screen) override {
    last_screen_ = &screen;
    point_->Show(screen);
  }
  bool Attached() const override { return point_->Attached(); }

 private:
  std::shared_ptr<AttachPoint> point_;
  const Screen* last_screen_ = nullptr;  // the host's screen, which outlives its display
};

// The console's Scroll Lock, and the machine's own, as for a door without a console.
class SocketKeyboard : public Keyboard {
 public:
  explicit SocketKeyboard(std::shared_ptr<AttachPoint> point) : point_(std::move(point)) {}
  bool KeyPressed() override { return point_->KeyWaiting(); }
  uint16_t ReadKey() override { return point_->TakeKey(); }
  bool ScrollLock() override { return point_->ScrollLock() || machine_scroll_lock_.On(); }
  void Descriptors(std::vector<int>& fds) const override { point_->Descriptors(fds); }

 private:
  std::shared_ptr<AttachPoint> point_;
  ScrollLockLed machine_scroll_lock_;
};

// A tone goes to the console once it has ended, when its length is known, with the silence
// before it, so the console plays the tune in its own rhythm whatever the wire's delays.
class ForwardingSpeaker : public Speaker {
 public:
  ForwardingSpeaker(std::unique_ptr<Speaker> real, std::shared_ptr<AttachPoint> point, const Clock& clock)
      : real_(std::move(real)), point_(std::move(point)), clock_(clock) {}

  void Tone(unsigned frequency_hz) override {
    real_->Tone(frequency_hz);
    Forward();
    if (frequency_hz == 0) return;
    sounding_hz_ = frequency_hz;
    started_ms_ = clock_.MonotonicMs();
  }

  void Off() override {
    real_->Off();
    Forward();
  }

 private:
  void Forward() {
    if (sounding_hz_ == 0) return;
    const uint64_t now = clock_.MonotonicMs();
    point_->Tone({sounding_hz_, static_cast<unsigned>(std::min<uint64_t>(now - started_ms_, 0xFFFF)),
                  static_cast<unsigned>(std::min<uint64_t>(started_ms_ - last_end_ms_, 0xFFFF))});
    last_end_ms_ = now;
    sounding_hz_ = 0;
  }

  std::unique_ptr<Speaker> real_;
  std::shared_ptr<AttachPoint> point_;
  const Clock& clock_;
  unsigned sounding_hz_ = 0;
  uint64_t started_ms_ = 0, last_end_ms_ = 0;
};

}  // namespace

bool OpenSocketConsole(const std::string& path, const Clock& clock, SocketConsole& out, std::string& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    error = "console socket path \"" + path + "\" is empty or longer than " +
            std::to_string(sizeof address.sun_path - 1) + " characters";
    return false;
  }
  std::memcpy(address.sun_path, path.data(), path.size());
  if (!ClearStaleSocket(path, address, error)) return false;
  struct stat made;
  const int listener = Listen(path, address, made, error);
  if (listener < 0) return false;
  auto point = std::make_shared<AttachPoint>(path, listener, made, clock);
  out.display = std::make_unique<SocketDisplay>(point);
  out.keyboard = std::make_unique<SocketKeyboard>(point);
  out.forward_tones = [point, &clock](std::unique_ptr<Speaker> real) -> std::unique_ptr<Speaker> {
    return std::make_unique<ForwardingSpeaker>(std::move(real), point, clock);
  };
  return true;
}

}  // namespace veluna
