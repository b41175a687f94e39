#pragma once
// The attach console's wire between the door and veluna-console: a version byte each way, then
// frames of a type byte, a 16-bit little-endian length and the payload. docs/attach_console.md
// describes every frame. Neither end ever waits on the other: output that the socket does not
// take at once waits in a bounded buffer, and a peer that takes nothing for too long is dropped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"

namespace veluna {

class Clock;

namespace attach {

constexpr uint8_t kVersion = 1;

// Door to console.
constexpr uint8_t kScreenFrame = 'S';   // the whole screen
constexpr uint8_t kChangesFrame = 'C';  // the cursor and the cells that changed
constexpr uint8_t kToneFrame = 'T';     // a tone that has sounded
constexpr uint8_t kRefusedFrame = 'R';  // why the door takes no console; it closes then
constexpr uint8_t kEndFrame = 'E';      // the door ends; it closes then
// Console to door.
constexpr uint8_t kKeyFrame = 'K';         // a key as a BIOS key code
constexpr uint8_t kScrollLockFrame = 'L';  // the console keyboard's Scroll Lock state

struct Frame {
  uint8_t type = 0;
  std::string payload;
};

// What the other end has been sent of the screen, so that only changes need to follow.
struct SentScreen {
  int rows = 0;  // 0: nothing yet, the whole screen goes next
  uint64_t version = 0;  // the screen's version when it was last compared
  std::vector<Cell> cells;
  int cursor_row = 0, cursor_column = 0;
  bool cursor_visible = false;
};

// The frame that brings the other end from `sent` to `screen` (the whole screen when the rows
// differ), and `sent` updated; empty when nothing has changed.
std::string ScreenUpdate(const Screen& screen, SentScreen& sent);
// Carries out a screen or changes frame on the console's copy of the screen; false for a frame
// that does not describe the screen (the copy is then left as it was).
bool ApplyScreenFrame(Screen& screen, const Frame& frame);

struct ToneMessage {
  unsigned frequency_hz = 0;
  unsigned length_ms = 0;
  unsigned pause_ms = 0;  // the silence between the previous tone's end and this one's start
};
std::string ToneFrame(const ToneMessage& tone);
std::optional<ToneMessage> ParseTone(const Frame& frame);

std::string KeyFrame(uint16_t code);
std::optional<uint16_t> ParseKey(const Frame& frame);
std::string ScrollLockFrame(bool on);
std::string RefusedFrame(std::string_view why);

// A frame's bytes on the wire.
std::string EncodeFrame(uint8_t type, std::string_view payload);

// One end of a connection, over a connected socket it owns. The version byte goes out first;
// the peer's first byte must be the same version, or the connection ends.
class Connection {
 public:
  // The longest frame the other end may send; a longer one ends the connection.
  Connection(int fd, const Clock& clock, size_t longest_frame);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int Descriptor() const { return fd_; }
  bool Open() const { return fd_ >= 0; }
  // Why the connection ended, as "the other end ..." would finish the sentence.
  const std::string& EndReason() const { return end_reason_; }

  // Queues the frame's bytes and sends what the socket takes now.
  void Send(std::string_view bytes);
  // Sends what waits; ends the connection when the peer has taken nothing for too long.
  void Flush();
  bool Sending() const { return !pending_.empty(); }
  // Reads what has arrived, up to about max_bytes, and appends each whole frame to `frames`.
  void Receive(std::vector<Frame>& frames, size_t max_bytes);
  // Has the peer said anything yet (its version byte)?
  bool Heard() const { return heard_; }

  void Close(std::string reason);

 private:
  void TakeFrames(std::vector<Frame>& frames);
  int fd_;
  const Clock& clock_;
  size_t longest_frame_;
  std::string pending_, input_, end_reason_;
  uint64_t last_progress_ms_;  // when the peer last took bytes (or nothing was waiting)
  bool heard_ = false;
  bool output_broken_ = false;  // the peer has closed; what it sent before is still read
};

}  // namespace attach
}  // namespace veluna
