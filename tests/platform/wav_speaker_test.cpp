/*
 * Records tones to a WAV file under a simulated clock, then parses the file back and checks its
 * header, length and sign changes. The clock moves only when a test advances it, so sample counts
 * can be compared exactly. ReadWav turns 8-bit or 16-bit data into signed samples, which the
 * segment helpers then measure.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/speaker.h"
#include "platform/wave_segments.h"
#include "rig/temp_dir.h"

namespace veluna {
namespace {

namespace fs = std::filesystem;

struct Wav {
  int channels = 0, rate = 0, bits = 0;
  uint32_t riff_size = 0, data_size = 0;
  std::vector<int> samples;  // centred on 0
};

// Builds a little-endian number from its last byte down: bytes 22 56 hex give 0x5622, which is
// 22050.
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
  // EXPECT_GE does not stop the function, so this return keeps the fixed header offsets below
  // inside the string.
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
  // The RIFF size leaves out its own 8-byte preamble: 44 header bytes less 8 is 36.
  EXPECT_EQ(wav.riff_size, wav.data_size + 36);
  int width = wav.bits / 8;
  for (size_t at = 44; at + width <= bytes.size(); at += width) {
    // 8-bit samples are unsigned around 128, 16-bit ones signed, so silence reads as 0 in both.
    wav.samples.push_back(width == 1 ? static_cast<int>(static_cast<uint8_t>(bytes[at])) - 128
                                     : static_cast<int16_t>(Le(bytes, at, 2)));
  }
  return wav;
}

class WavSpeakerTest : public ::testing::Test {
 protected:
  // Declared before dir_, whose initializer reads it.
  TempDir temp_{"wav"};
  fs::path dir_ = temp_.Path();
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
    // 250 ms at 22050 Hz is 5512.5 samples, expected below as 5512; 1000 Hz changes sign twice a
    // cycle, giving 500.
    clock.Advance(250);
    speaker->Off();
    clock.Advance(100);
    speaker->Tone(200);
    clock.Advance(1000);
    speaker->Tone(200);  // the same tone again goes on without a break
    // No call follows this last second, so it reaches the file only when the scope destroys the
    // speaker.
    clock.Advance(1000);
  }
  Wav wav = ReadWav(path);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.rate, 22050);
  EXPECT_EQ(wav.bits, 16);
  // Sample counts follow the clock from the first tone: 0.5 s, 0.25 s, 0.1 s, 2 s.
  ExpectSegments(wav.samples, {{11025, 440, false}, {5512, 500, false}, {2205, 0, true}, {44100, 800, false}});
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
  // 100 ms at 8000 Hz.
  ASSERT_EQ(wav.samples.size(), 800u);
  EXPECT_NEAR(Measure(wav.samples, 0, 800).crossings, 200, 2);
  clock.Advance(50);
  speaker.reset();
  wav = ReadWav(path);
  ASSERT_EQ(wav.samples.size(), 1200u);  // the closing silence up to the end
  EXPECT_TRUE(Measure(wav.samples, 800, 400).silent);
}

}  // namespace
}  // namespace veluna
