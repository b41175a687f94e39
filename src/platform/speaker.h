#pragma once
// The PC speaker: a tone at a frequency, or off. The timing comes from the clock.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace veluna {

class Clock;

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void Tone(unsigned frequency_hz) = 0;  // 0 is off
  virtual void Off() = 0;
};

// Where the speakers are looked for. The defaults are the machine's; tests point them elsewhere.
struct SpeakerPlaces {
  std::string input_devices = "/dev/input";  // searched for the input device that takes tones
  // The virtual consoles tried in turn: the door's own terminal first, which its owner may sound.
  std::vector<std::string> consoles = {"/dev/tty", "/dev/tty0", "/dev/console"};
  std::string alsa_device = "default";
  std::function<void()> bell;  // rings the sysop's terminal; empty when there is none
};

// The speaker a setting names, or the one that stands in for it.
struct SpeakerChoice {
  std::unique_ptr<Speaker> speaker;
  std::string kind;    // pcspkr, console, alsa, bell, wav, none
  // The one line that names it and says what could not be opened, so a silent page can be
  // explained; empty when the setting itself is "none".
  std::string report;
};

// VELUNA_SPEAKER: none, pcspkr, pcspkr:DEVICE, console, alsa, bell, wav:FILE, auto. `auto` takes
// the first that opens of pcspkr, console, alsa and bell; a named speaker that cannot be opened
// falls back the same way, to none at the end. False with an error text only for a setting that
// names no speaker.
bool ChooseSpeaker(const std::string& setting, const Clock& clock, const SpeakerPlaces& places,
                   SpeakerChoice& out, std::string& error);

std::unique_ptr<Speaker> MakeNullSpeaker();

// The speaker backends. Each gives null and the reason in `why` when it cannot be had, and names
// the device it opened in `what`.
// The PC speaker's input device: the one named (DEVICE of pcspkr:DEVICE), or else the one in the
// directory whose name is the PC speaker's, or the first there that takes tones.
std::unique_ptr<Speaker> OpenInputDeviceSpeaker(const std::string& device, const std::string& directory,
                                                std::string& what, std::string& why);
// Sound events on an open input device (taken over, closed with the speaker).
std::unique_ptr<Speaker> MakeInputDeviceSpeaker(int fd);
std::unique_ptr<Speaker> OpenConsoleSpeaker(const std::vector<std::string>& consoles, std::string& what,
                                            std::string& why);
// A square wave through ALSA; the stream follows the clock and never makes the door wait.
std::unique_ptr<Speaker> OpenAlsaSpeaker(const std::string& device, const Clock& clock, std::string& why);
// The terminal bell at the start of a tone, at most a few times a second.
std::unique_ptr<Speaker> MakeBellSpeaker(const Clock& clock, std::function<void()> ring);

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
