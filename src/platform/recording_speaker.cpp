// The silent speaker and the tests' speaker that records every change with its clock time.
#include "platform/clock.h"
#include "platform/speaker.h"

namespace veluna {

namespace {
class NullSpeaker : public Speaker {
 public:
  void Tone(unsigned) override {}
  void Off() override {}
};
}  // namespace

std::unique_ptr<Speaker> MakeNullSpeaker() { return std::make_unique<NullSpeaker>(); }

void RecordingSpeaker::Tone(unsigned frequency_hz) { events_.push_back({clock_.MonotonicMs(), frequency_hz}); }

void RecordingSpeaker::Off() { events_.push_back({clock_.MonotonicMs(), 0}); }

}  // namespace veluna
