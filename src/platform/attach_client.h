#pragma once
// veluna-console's end of the attach console: connects to a door's console socket, keeps a copy
// of the door's screen from what arrives, plays the door's tones in their own rhythm on a speaker
// of its own, and sends the terminal's keys.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/attach_wire.h"

namespace veluna {

class Clock;
class Screen;
class Speaker;

class AttachClient {
 public:
  explicit AttachClient(const Clock& clock);
  ~AttachClient();

  bool Connect(const std::string& path, std::string& error);
  int Descriptor() const;

  // Takes what has arrived: screen frames into `screen`, tones into the tune to play. False once
  // the connection has ended; Why() then says why.
  bool Receive(Screen& screen);
  // The door has sent its screen; before that it may still refuse.
  bool Attached() const { return attached_; }
  // The connection ended because the door did.
  bool DoorEnded() const { return door_ended_; }
  const std::string& Why() const { return why_; }

  void SendKey(uint16_t code);
  void SendScrollLock(bool on);

  // Switches the speaker as the tones that have arrived say, at the clock's time.
  void PlayTones(Speaker& speaker);
  // Milliseconds until PlayTones has something to do; -1 when no tone waits.
  int MsUntilToneChange() const;

 private:
  void Schedule(const attach::ToneMessage& tone);
  void Ended();

  struct ScheduledTone {
    uint64_t start_ms, end_ms;
    unsigned frequency_hz;
  };
  const Clock& clock_;
  std::unique_ptr<attach::Connection> connection_;
  unsigned door_uid_ = 0;
  bool attached_ = false, door_ended_ = false;
  std::string refusal_, why_;
  std::deque<ScheduledTone> tones_;
  std::optional<uint64_t> tune_end_ms_;  // where the last tone scheduled ends
  bool sounding_ = false;
};

}  // namespace veluna
