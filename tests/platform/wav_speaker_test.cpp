#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/speaker.h"

namespace veluna {
namespace {

namespace fs = std::filesystem;

struct Wav {
  int channels = 0, rate = 0, bits = 0;
  uint32_t riff_size = 0, data_size = 0;
  std::vector<int> samples;  // centred on 0
};

uint32_t Le(const std::string& bytes, size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

Wav ReadWav(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  Wav wav;
  EXPECT_GE(bytes.size(), 44u);
  if (bytes.size() < 44) return wav;
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le(bytes, 20, 2), 1u);  // PCM
  EXPECT_EQ(bytes.substr(36, 4), "data");
  wav.riff_size = Le(bytes, 4, 4);
  wav.channels = static_cast<int>(Le(bytes, 22, 2));
  wav.rate = static_cast<int>(Le(bytes, 24, 4));
  wav.bits = static_cast<int>(Le(bytes, 34, 2));
  wav.data_size = Le(bytes, 40, 4);
  EXPECT_EQ(wav.data_size + 44, bytes.size());
  EXPECT_EQ(wav.riff_size, wav.data_size + 36);
  int width = wav.bits / 8;
  for (size_t at = 44; at + width <= bytes.size(); at += width) {
    wav.samples.push_back(width == 1 ? static_cast<int>(static_cast<uint8_t>(bytes[at])) - 128
                                     : static_cast<int16_t>(Le(bytes, at, 2)));
  }
  return wav;
}

struct Segment {
  size_t length;   // samples
  int crossings;   // sign changes inside the segment
  bool silent;
};

// The parts of the recording: runs of silence and runs of sound (split where the tones were).
Segment Measure(const std::vector<int>& samples, size_t from, size_t length) {
  Segment segment{length, 0, true};
  for (size_t i = from; i < from + length && i < samples.size(); ++i) {
    if (samples[i] != 0) segment.silent = false;
    if (i > from && (samples[i] > 0) != (samples[i - 1] > 0)) ++segment.crossings;
  }
  return segment;
}

class WavSpeakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "veluna-wav-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(WavSpeakerTest, TonesAndSilencesHaveTheirClockLengthsAndFrequencies) {
  SimulatedClock clock;
  fs::path path = dir_ / "tune.wav";
  {
    clock.Advance(5000);  // time before the first tone is not recorded
    auto speaker = MakeWavSpeaker(path.string(), clock);
    ASSERT_TRUE(speaker);
    speaker->Tone(440);
    clock.Advance(500);
    speaker->Tone(1000);
    clock.Advance(250);
    speaker->Off();
    clock.Advance(100);
    speaker->Tone(200);
    clock.Advance(1000);
    speaker->Tone(200);  // the same tone again goes on without a break
    clock.Advance(1000);
  }
  Wav wav = ReadWav(path);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.rate, 22050);
  EXPECT_EQ(wav.bits, 16);
  // Sample counts follow the clock from the first tone: 0.5 s, 0.25 s, 0.1 s, 2 s.
  struct Expected { size_t length; int crossings; bool silent; };
  const Expected expected[] = {{11025, 440, false}, {5512, 500, false}, {2205, 0, true}, {44100, 800, false}};
  ASSERT_EQ(wav.samples.size(), 11025u + 5512u + 2205u + 44100u);
  size_t at = 0;
  for (const Expected& e : expected) {
    Segment got = Measure(wav.samples, at, e.length);
    EXPECT_EQ(got.silent, e.silent) << "at " << at;
    EXPECT_NEAR(got.crossings, e.crossings, 2) << "at " << at;
    at += e.length;
  }
}

TEST_F(WavSpeakerTest, FileIsCompleteAfterEveryChange) {
  SimulatedClock clock;
  fs::path path = dir_ / "partial.wav";
  auto speaker = MakeWavSpeaker(path.string(), clock, 8000, 8);
  ASSERT_TRUE(speaker);
  speaker->Tone(1000);
  clock.Advance(100);
  speaker->Off();
  Wav wav = ReadWav(path);  // the speaker is still open
  EXPECT_EQ(wav.bits, 8);
  EXPECT_EQ(wav.rate, 8000);
  ASSERT_EQ(wav.samples.size(), 800u);
  EXPECT_NEAR(Measure(wav.samples, 0, 800).crossings, 200, 2);
  clock.Advance(50);
  speaker.reset();
  wav = ReadWav(path);
  ASSERT_EQ(wav.samples.size(), 1200u);  // the closing silence up to the end
  EXPECT_TRUE(Measure(wav.samples, 800, 400).silent);
}

TEST_F(WavSpeakerTest, SpeakerNames) {
  SimulatedClock clock;
  struct Case { std::string setting; bool made; std::string error; };
  const Case cases[] = {
      {"none", true, ""},
      {"auto", true, ""},
      {"wav:" + (dir_ / "x.wav").string(), true, ""},
      {"wav:" + (dir_ / "no" / "x.wav").string(), false, "cannot write " + (dir_ / "no" / "x.wav").string() + ": No such file or directory"},
      {"alsa", false, "alsa speaker not built in"},
      {"beeper", false, "unknown speaker \"beeper\""},
  };
  for (const Case& c : cases) {
    std::string error;
    auto speaker = MakeSpeaker(c.setting, clock, error);
    EXPECT_EQ(speaker != nullptr, c.made) << c.setting;
    EXPECT_EQ(error, c.error) << c.setting;
  }
}

}  // namespace
}  // namespace veluna
