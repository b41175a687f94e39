// The terminal bell stands in for the speaker where no sound device opens: a sysop in a terminal
// window still hears a page. It rings as a tone begins, but not more often than a few times a
// second, so a tune of short notes does not become one long rattle.
#include "platform/clock.h"
#include "platform/speaker.h"

namespace veluna {

namespace {

constexpr uint64_t kMinRingGapMs = 300;

class BellSpeaker : public Speaker {
 public:
  BellSpeaker(const Clock& clock, std::function<void()> ring) : clock_(clock), ring_(std::move(ring)) {}

  void Tone(unsigned frequency_hz) override {
    if (frequency_hz == 0) return;
    uint64_t now = clock_.MonotonicMs();
    if (rung_ && now - last_ring_ms_ < kMinRingGapMs) return;
    ring_();
    rung_ = true;
    last_ring_ms_ = now;
  }
  void Off() override {}

 private:
  const Clock& clock_;
  std::function<void()> ring_;
  bool rung_ = false;
  uint64_t last_ring_ms_ = 0;
};

}  // namespace

std::unique_ptr<Speaker> MakeBellSpeaker(const Clock& clock, std::function<void()> ring) {
  return std::make_unique<BellSpeaker>(clock, std::move(ring));
}

}  // namespace veluna
