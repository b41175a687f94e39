// Records the speaker to a WAV file: a square wave while a tone sounds, silence between tones.
// Lengths come from the clock, counted in samples from the first tone on, so they never drift.
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/speaker.h"
#include "platform/square_wave.h"

namespace veluna {

namespace {

constexpr long kHeaderSize = 44;

void PutLe(std::FILE* file, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), file);
}

class WavSpeaker : public Speaker {
 public:
  WavSpeaker(std::FILE* file, const Clock& clock, int sample_rate, int bits)
      : file_(file), clock_(clock), wave_(sample_rate), bytes_per_sample_(bits == 8 ? 1 : 2) {
    WriteHeader();
  }

  ~WavSpeaker() override {
    if (started_) CatchUp();
    WriteHeader();
    std::fclose(file_);
  }

  void Tone(unsigned frequency_hz) override { Change(frequency_hz); }
  void Off() override { Change(0); }

 private:
  void Change(unsigned frequency_hz) {
    if (!started_) {
      if (frequency_hz == 0) return;  // the recording begins with the first tone
      started_ = true;
      start_ms_ = clock_.MonotonicMs();
    }
    CatchUp();
    wave_.Set(frequency_hz);
    WriteHeader();
  }

  // Writes the current sound up to the clock's present time.
  void CatchUp() {
    uint64_t target = wave_.SamplesIn(clock_.MonotonicMs() - start_ms_);
    for (; written_ < target; ++written_) WriteSample(wave_.NextLevel());
  }

  void WriteSample(int level) {
    if (bytes_per_sample_ == 1) {
      std::fputc(128 + 48 * level, file_);
    } else {
      PutLe(file_, static_cast<uint16_t>(static_cast<int16_t>(8000 * level)), 2);
    }
  }

  // The sizes are right after every change, so the file is complete whenever the program ends.
  void WriteHeader() {
    auto data_size = static_cast<uint32_t>(written_ * bytes_per_sample_);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite("RIFF", 1, 4, file_);
    PutLe(file_, 36 + data_size, 4);
    std::fwrite("WAVEfmt ", 1, 8, file_);
    PutLe(file_, 16, 4);  // format chunk size
    PutLe(file_, 1, 2);   // PCM
    PutLe(file_, 1, 2);   // mono
    PutLe(file_, static_cast<uint32_t>(wave_.Rate()), 4);
    PutLe(file_, static_cast<uint32_t>(wave_.Rate() * bytes_per_sample_), 4);
    PutLe(file_, static_cast<uint32_t>(bytes_per_sample_), 2);
    PutLe(file_, static_cast<uint32_t>(8 * bytes_per_sample_), 2);
    std::fwrite("data", 1, 4, file_);
    PutLe(file_, data_size, 4);
    std::fseek(file_, kHeaderSize + static_cast<long>(data_size), SEEK_SET);
    std::fflush(file_);
  }

  std::FILE* file_;
  const Clock& clock_;
  SquareWave wave_;
  int bytes_per_sample_;
  bool started_ = false;
  uint64_t start_ms_ = 0, written_ = 0;
};

}  // namespace

std::unique_ptr<Speaker> MakeWavSpeaker(const std::string& path, const Clock& clock, int sample_rate, int bits) {
  if (sample_rate <= 0 || (bits != 8 && bits != 16)) return nullptr;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return nullptr;
  return std::make_unique<WavSpeaker>(file, clock, sample_rate, bits);
}

}  // namespace veluna
