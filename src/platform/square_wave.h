#pragma once
// The PC speaker's sound as samples: a square wave at the tone's frequency, silence when off.
// The speakers that make sound themselves (a sound file, a sound card) count their samples
// from the clock, so each part lasts as long as the clock says it did.
#include <cstdint>

namespace veluna {

class SquareWave {
 public:
  explicit SquareWave(int sample_rate) : rate_(sample_rate) {}

  int Rate() const { return rate_; }
  unsigned Frequency() const { return frequency_; }

  // A new frequency begins with a whole half-wave; the same one again goes on without a break.
  void Set(unsigned frequency_hz) {
    if (frequency_hz == frequency_) return;
    frequency_ = frequency_hz;
    phase_ = 0;
  }

  // -1, 0 or +1: the wave's half, or silence.
  int NextLevel() {
    if (frequency_ == 0) return 0;
    int level = phase_ < 0.5 ? 1 : -1;
    phase_ += static_cast<double>(frequency_) / rate_;
    if (phase_ >= 1.0) phase_ -= 1.0;
    return level;
  }

  // How many samples fill the milliseconds.
  uint64_t SamplesIn(uint64_t ms) const { return ms * static_cast<uint64_t>(rate_) / 1000; }

 private:
  int rate_;
  unsigned frequency_ = 0;
  double phase_ = 0;
};

}  // namespace veluna
