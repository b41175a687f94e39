#include "door/tune_script.h"

#include <algorithm>

#include "door_context.h"
#include "platform/clock.h"
#include "platform/speaker.h"
#include "support/helpers.h"

namespace veluna {

namespace {

constexpr unsigned kLowestFrequency = 19;  // below this the speaker stays off
constexpr size_t kMaxLineLength = 255;

// A duration beyond the longest is held at it; read as a long so that a number above 65535
// is long, too, and not nothing.
unsigned StepsOf(std::string_view text) {
  return static_cast<unsigned>(std::clamp<int32_t>(TextToLong(text), 0, kMaxToneSteps));
}

}  // namespace

std::optional<ToneStep> ParseToneLine(std::string_view line) {
  size_t at = line.find("TONE ");
  if (at == std::string_view::npos) return std::nullopt;
  ToneStep tone;
  std::string rest(line.substr(at + 5));
  size_t blank = rest.find(' ');
  if (blank != std::string::npos) {
    tone.frequency = TextToWord(std::string_view(rest).substr(0, blank));
    rest.erase(0, blank + 1);
  }
  TrimSpaces(rest);
  blank = rest.find(' ');
  if (blank != std::string::npos) {
    rest.erase(blank);
    TrimSpaces(rest);
  }
  tone.steps = StepsOf(rest);
  tone.rest = std::move(rest);
  return tone;
}

std::optional<unsigned> ParseWaitSteps(std::string_view text) {
  size_t at = text.find("WAIT ");
  if (at == std::string_view::npos) return std::nullopt;
  return StepsOf(text.substr(at + 5));
}

std::string_view NextBuiltInTuneLine(std::string_view previous_rest) {
  return previous_rest.find("20") != std::string_view::npos ? "TONE 1200 19" : "TONE 1000 20";
}

void PlayTone(Speaker& speaker, Clock& clock, const ToneStep& tone, bool muted) {
  if (!muted && tone.frequency >= kLowestFrequency) speaker.Tone(tone.frequency);
  clock.Pause(static_cast<int>(tone.steps) * 10);
  speaker.Off();
}

int TuneFile::Open(const Files& files, Clock& clock, std::string_view name) {
  files_ = &files;
  clock_ = &clock;
  pass_start_ms_ = clock.MonotonicMs();
  name_ = std::string(name);
  return files.Open(name_, OpenMode::kReadOnly, file_);
}

int TuneFile::NextLine(std::string& line, bool& wrapped) {
  wrapped = false;
  if (!file_.ReadLine(line)) {
    // Past the last line: the script starts over at its top. An empty file gives empty lines.
    wrapped = true;
    uint64_t pass_ms = clock_->MonotonicMs() - pass_start_ms_;
    if (pass_ms < kShortestPassMs) clock_->Pause(static_cast<int>(kShortestPassMs - pass_ms));
    pass_start_ms_ = clock_->MonotonicMs();
    if (int error = files_->Open(name_, OpenMode::kReadOnly, file_); error != 0) return error;
    if (!file_.ReadLine(line)) line.clear();
  }
  if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
  return 0;
}

namespace {

constexpr uint8_t kEscKey = 27;

// A key waiting after a tone or a wait: Esc stops the player, any other is thrown away.
bool EscAfterStep(Door& d) {
  Keyboard& keyboard = *d.host.keyboard;
  return keyboard.KeyPressed() && (keyboard.ReadKey() & 0xFF) == kEscKey;
}

}  // namespace

void PlayTuneScript(Door& d, TuneFile& file, bool once_through) {
  Clock& clock = *d.host.clock;
  std::string line;
  bool wrapped = false;
  while (!d.host.keyboard->KeyPressed()) {
    if (file.NextLine(line, wrapped) != 0 || (once_through && wrapped)) return;
    std::string_view left = line;
    std::optional<ToneStep> tone = ParseToneLine(line);
    if (tone) {
      PlayTone(*d.host.speaker, clock, *tone, ScrollLockOn(d));
      if (EscAfterStep(d)) return;
      left = tone->rest;
    }
    if (std::optional<unsigned> wait = ParseWaitSteps(left)) {
      clock.Pause(static_cast<int>(*wait) * 10);
      if (EscAfterStep(d)) return;
    }
  }
}

}  // namespace veluna
