#pragma once
// Reads the 16-bit mono PCM WAV files the speaker writes, and measures the tones in them.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace veluna::e2e {

struct Wav {
  int sample_rate = 0;
  std::vector<int16_t> samples;
  double Seconds() const { return sample_rate ? static_cast<double>(samples.size()) / sample_rate : 0; }
};

inline uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// Empty (rate 0) when the bytes are not such a file.
inline Wav ParseWav(const std::string& bytes) {
  Wav wav;
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return wav;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    std::string id = bytes.substr(at, 4);
    size_t size = Le32(bytes, at + 4);
    size_t body = at + 8;
    if (id == "fmt " && body + 8 <= bytes.size()) wav.sample_rate = static_cast<int>(Le32(bytes, body + 4));
    if (id == "data") {
      size = std::min(size, bytes.size() - body);
      wav.samples.resize(size / 2);
      std::memcpy(wav.samples.data(), bytes.data() + body, wav.samples.size() * 2);
    }
    at = body + size + (size & 1);
  }
  return wav;
}

// Seconds from the start to the first sound.
inline double FirstSoundAt(const Wav& wav) {
  for (size_t i = 0; i < wav.samples.size(); ++i) {
    if (wav.samples[i] != 0) return static_cast<double>(i) / wav.sample_rate;
  }
  return wav.Seconds();
}

// The frequency of the square wave between two times, from its sign changes; 0 for silence.
inline double FrequencyBetween(const Wav& wav, double from_s, double to_s) {
  size_t from = static_cast<size_t>(from_s * wav.sample_rate), to = static_cast<size_t>(to_s * wav.sample_rate);
  to = std::min(to, wav.samples.size());
  int changes = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if ((wav.samples[i] > 0) != (wav.samples[i - 1] > 0) && wav.samples[i] != 0 && wav.samples[i - 1] != 0) ++changes;
  }
  return to > from ? changes / 2.0 / (static_cast<double>(to - from) / wav.sample_rate) : 0;
}

}  // namespace veluna::e2e
