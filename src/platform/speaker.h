#pragma once
// The PC speaker: a tone at a frequency, or off. The timing comes from the clock.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veluna {

class Clock;

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void Tone(unsigned frequency_hz) = 0;
  virtual void Off() = 0;
};

// none, pcspkr, console, alsa, wav:FILE, auto. Null with an error text for an unknown value.
std::unique_ptr<Speaker> MakeSpeaker(const std::string& setting, const Clock& clock, std::string& error);
std::unique_ptr<Speaker> MakeNullSpeaker();

// Writes what would sound to a mono PCM WAV file: a square wave at each tone's frequency,
// silence between tones, each part as long as the clock says it lasted.
std::unique_ptr<Speaker> MakeWavSpeaker(const std::string& path, const Clock& clock,
                                        int sample_rate = 22050, int bits = 16);

// Tests: every change with its clock time.
class RecordingSpeaker : public Speaker {
 public:
  struct Event { uint64_t at_ms; unsigned frequency_hz; };  // 0 = off
  explicit RecordingSpeaker(const Clock& clock) : clock_(clock) {}
  void Tone(unsigned frequency_hz) override;
  void Off() override;
  const std::vector<Event>& Events() const { return events_; }

 private:
  const Clock& clock_;
  std::vector<Event> events_;
};

}  // namespace veluna
