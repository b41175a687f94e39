// The console's end of the attach wire: the connection, the door's screen and its tones.
#include "platform/attach_client.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/speaker.h"

namespace veluna {

namespace {
// The largest length a frame's 16-bit length field can state, so a door's frame never ends the
// connection by its length alone.
constexpr size_t kLongestDoorFrame = 0xFFFF;
// Bounds one Receive call, so a door that sends without pause cannot keep the caller in it; the
// rest stays in the socket for the next call.
constexpr size_t kReadBytes = 64 * 1024;
}  // namespace

AttachClient::AttachClient(const Clock& clock) : clock_(clock) {}

AttachClient::~AttachClient() = default;

bool AttachClient::Connect(const std::string& path, std::string& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for a closing zero byte, which the zeroed address supplies: with
  // Linux's 108-byte sun_path the longest path taken is 107 bytes.
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    error = "\"" + path + "\" is no console socket path";
    return false;
  }
  std::memcpy(address.sun_path, path.data(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // The text is built before close, which may change errno.
    error = path + ": " + (errno == ECONNREFUSED ? "no door is listening there" : std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return false;
  }
  ucred door{};
  socklen_t size = sizeof door;
  // When this fails door_uid_ stays 0; Ended compares it with the console's own user.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &door, &size) == 0) door_uid_ = door.uid;
  // The connection owns the descriptor from here on and sends its version byte at once.
  connection_ = std::make_unique<attach::Connection>(fd, clock_, kLongestDoorFrame);
  return true;
}

int AttachClient::Descriptor() const { return connection_ ? connection_->Descriptor() : -1; }

bool AttachClient::Receive(Screen& screen) {
  if (!connection_) return false;
  std::vector<attach::Frame> frames;
  // This may close the connection and still hand over frames that came before the end, so they are
  // worked through before Open is asked: that is how a refusal or an end frame is seen from a door
  // that has already closed.
  connection_->Receive(frames, kReadBytes);
  for (const attach::Frame& frame : frames) {
    if (frame.type == attach::kScreenFrame || frame.type == attach::kChangesFrame) {
      if (!attach::ApplyScreenFrame(screen, frame)) connection_->Close("sent a screen this console cannot show");
      attached_ = true;
    } else if (std::optional<attach::ToneMessage> tone = attach::ParseTone(frame)) {
      Schedule(*tone);
    } else if (frame.type == attach::kRefusedFrame) {
      refusal_ = "the door refuses: " + frame.payload;
      connection_->Close("refused");
    } else if (frame.type == attach::kEndFrame) {
      door_ended_ = true;
      connection_->Close("ended");
    }
  }
  if (connection_->Open()) return true;
  Ended();
  return false;
}

// The door closes at once on someone who is neither its own user nor root, without a word.
void AttachClient::Ended() {
  const unsigned own_uid = ::geteuid();
  if (!refusal_.empty()) {
    why_ = refusal_;
  } else if (door_ended_) {
    why_ = "the door has ended";
  } else if (!connection_->Heard() && door_uid_ != own_uid && own_uid != 0) {
    why_ = "the door runs as user " + std::to_string(door_uid_) + " and takes a console only from that user or root";
  } else {
    why_ = "the door " + connection_->EndReason();
  }
}

void AttachClient::SendKey(uint16_t code) {
  if (connection_) connection_->Send(attach::KeyFrame(code));
}

void AttachClient::SendScrollLock(bool on) {
  if (connection_) connection_->Send(attach::ScrollLockFrame(on));
}

// A tone starts where the door's did after the one before: the silence between them is kept,
// and a tone that has come late (or the first) starts at once.
void AttachClient::Schedule(const attach::ToneMessage& tone) {
  const uint64_t now = clock_.MonotonicMs();
  // With the last tone ending at 1000 and a pause of 50, a tone arriving at 1020 starts at 1050,
  // and one arriving at 1200 starts at 1200. Tones after a late one shift with it, as tune_end_ms_
  // moves too.
  const uint64_t start = tune_end_ms_ ? std::max(now, *tune_end_ms_ + tone.pause_ms) : now;
  tune_end_ms_ = start + tone.length_ms;
  tones_.push_back(ScheduledTone{start, *tune_end_ms_, tone.frequency_hz});
}

void AttachClient::PlayTones(Speaker& speaker) {
  const uint64_t now = clock_.MonotonicMs();
  while (!tones_.empty()) {
    const ScheduledTone& tone = tones_.front();
    // A tone whose whole time passed between two calls is dropped unheard, and the loop goes on to
    // the next one.
    if (now >= tone.end_ms) {
      if (sounding_) speaker.Off();
      sounding_ = false;
      tones_.pop_front();
      continue;
    }
    if (now >= tone.start_ms && !sounding_) {
      speaker.Tone(tone.frequency_hz);
      sounding_ = true;
    }
    // Schedule appends tones in order and without overlap, so nothing behind the front one can be
    // due yet.
    return;
  }
}

int AttachClient::MsUntilToneChange() const {
  if (tones_.empty()) return -1;
  const uint64_t now = clock_.MonotonicMs();
  const uint64_t next = sounding_ ? tones_.front().end_ms : tones_.front().start_ms;
  // A moment already past gives 0; the unsigned subtraction would wrap.
  return next > now ? static_cast<int>(next - now) : 0;
}

}  // namespace veluna
