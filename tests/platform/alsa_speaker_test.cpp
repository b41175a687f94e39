// The sound card speaker against an ALSA configuration of the test's own: the default device
// writes the raw samples to a file, so the tones' lengths and frequencies can be measured.
#ifdef VELUNA_HAVE_ALSA
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/speaker.h"
#include "platform/wave_segments.h"
#include "rig/temp_dir.h"

namespace veluna {
namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr size_t kLead = kRate * 60 / 1000;  // the stream runs 60 ms ahead of the clock

// Virtual time, as the simulated clock keeps it, that the speaker's feeder thread may read while
// the test moves it on.
class SharedVirtualClock : public Clock {
 public:
  LocalTime Now() const override { return {}; }
  uint64_t MonotonicMs() const override { return ms_.load(); }
  void Idle(int ms) override { Advance(static_cast<uint64_t>(ms)); }
  void Pause(int ms) override { Advance(static_cast<uint64_t>(ms)); }
  void Advance(uint64_t ms) { ms_ += ms; }

 private:
  std::atomic<uint64_t> ms_{0};
};

class AlsaSpeakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_ / "asound.conf") << "pcm.null { type null }\n"
                                        << "pcm.default { type file slave.pcm \"null\" format raw file \""
                                        << (dir_ / "samples.raw").string() << "\" }\n";
    const char* before = getenv("ALSA_CONFIG_PATH");
    saved_ = before ? std::optional<std::string>(before) : std::nullopt;
    setenv("ALSA_CONFIG_PATH", (dir_ / "asound.conf").c_str(), 1);
  }
  void TearDown() override {
    if (saved_) {
      setenv("ALSA_CONFIG_PATH", saved_->c_str(), 1);
    } else {
      unsetenv("ALSA_CONFIG_PATH");
    }
  }

  std::unique_ptr<Speaker> Open() {
    std::string why;
    auto speaker = OpenAlsaSpeaker("default", clock_, why);
    EXPECT_TRUE(speaker) << why;
    return speaker;
  }

  // The samples the card was given, in the order it was given them.
  std::vector<int> Samples() const {
    std::ifstream in(dir_ / "samples.raw", std::ios::binary);
    std::vector<int> samples;
    for (int16_t sample; in.read(reinterpret_cast<char*>(&sample), sizeof sample);) samples.push_back(sample);
    return samples;
  }

  static size_t Ms(uint64_t ms) { return static_cast<size_t>(ms * kRate / 1000); }

  TempDir temp_{"alsa"};
  fs::path dir_ = temp_.Path();
  std::optional<std::string> saved_;
  SharedVirtualClock clock_;
};

TEST_F(AlsaSpeakerTest, TonesAndSilencesHaveTheirClockLengthsAndFrequencies) {
  {
    clock_.Advance(5000);  // time before the first tone is not in the stream
    auto speaker = Open();
    ASSERT_TRUE(speaker);
    speaker->Tone(440);
    clock_.Advance(500);
    speaker->Tone(1000);
    clock_.Advance(250);
    speaker->Off();
    clock_.Advance(100);
    speaker->Tone(200);
    clock_.Advance(1000);
    speaker->Tone(200);  // the same tone again goes on without a break
    clock_.Advance(1000);
  }
  // The lead in silence, then 0.5 s, 0.25 s, 0.1 s and 2 s, as the clock counted them.
  ExpectSegments(Samples(), {{kLead, 0, true}, {Ms(500), 440, false}, {Ms(250), 500, false},
                             {Ms(100), 0, true}, {Ms(2000), 800, false}});
}

// After a second of silence the stream stops, and the next tone starts a new one: the tones keep
// their lengths, and the card is not kept busy with silence while the door waits.
TEST_F(AlsaSpeakerTest, ALongSilenceLetsTheCardGo) {
  {
    auto speaker = Open();
    ASSERT_TRUE(speaker);
    speaker->Tone(440);
    clock_.Advance(200);
    speaker->Off();
    clock_.Advance(30000);
    speaker->Off();
    speaker->Tone(880);
    clock_.Advance(300);
    speaker->Off();
    clock_.Advance(10);
  }
  ExpectSegments(Samples(), {{kLead, 0, true}, {Ms(200), 176, false}, {Ms(1000) + kLead, 0, true},
                             {Ms(300), 528, false}, {Ms(10), 0, true}});
}

TEST_F(AlsaSpeakerTest, NoToneNoStream) {
  {
    auto speaker = Open();
    ASSERT_TRUE(speaker);
    speaker->Off();
    clock_.Advance(5000);
    speaker->Off();
  }
  EXPECT_TRUE(Samples().empty());
}

// The choice finds the card when neither PC speaker device opens.
TEST_F(AlsaSpeakerTest, AutoChoosesTheCardBeforeTheBell) {
  SpeakerPlaces places;
  places.input_devices = (dir_ / "no-input").string();
  places.consoles = {(dir_ / "asound.conf").string()};
  places.bell = [] {};
  SpeakerChoice choice;
  std::string error;
  ASSERT_TRUE(ChooseSpeaker("auto", clock_, places, choice, error));
  EXPECT_EQ(choice.kind, "alsa");
  EXPECT_EQ(choice.report, "speaker: alsa default; not opened: pcspkr (no input device in " +
                               (dir_ / "no-input").string() + " takes tones), console (no virtual console: " +
                               (dir_ / "asound.conf").string() + " (Inappropriate ioctl for device))");
}

}  // namespace
}  // namespace veluna
#endif
