#pragma once
// The tune script format: one instruction per line, the file read over and over.
//   TONE <frequency Hz> <duration in 10 ms>   sound, then silence
//   WAIT <duration in 10 ms>                  silence (only the tune player knows it)
// Anything else is skipped. Both the door's page and the tune player play it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace veluna {

struct Door;
class Clock;
class Speaker;

constexpr unsigned kMaxToneSteps = 6553;  // longest tone or wait, in 10 ms steps

struct ToneStep {
  unsigned frequency = 0;  // 0: no frequency given, silence
  unsigned steps = 0;      // duration in 10 ms steps, at most kMaxToneSteps
  std::string rest;        // what is left of the line after parsing
};

// The tone of a line that holds "TONE " (exact case, anywhere); nothing for any other line.
std::optional<ToneStep> ParseToneLine(std::string_view line);
// The wait of a text that holds "WAIT " (exact case): the untrimmed rest as a number of steps.
std::optional<unsigned> ParseWaitSteps(std::string_view text);

// The door's tune when the tune file is missing: two tones in turn, chosen from the rest of the
// previous line ("" before the first).
std::string_view NextBuiltInTuneLine(std::string_view previous_rest);

// Sounds the tone (unless muted or below 19 Hz) for its whole duration, whatever input arrives
// meanwhile, then silence.
void PlayTone(Speaker& speaker, Clock& clock, const ToneStep& tone, bool muted);

// A tune file read line by line, starting over at its top after the last line. A pass through
// the file that took less than kShortestPassMs (a script without pauses) is stretched to it on the
// clock, so such a script does not spin.
class TuneFile {
 public:
  static constexpr int kShortestPassMs = 10;
  // 0, or the DOS error code of the open.
  int Open(const Files& files, Clock& clock, std::string_view name);
  // The next line (at most 255 characters); after the last one the file starts over at its top,
  // and `wrapped` tells so. 0, or the DOS error code when the file cannot be opened again.
  int NextLine(std::string& line, bool& wrapped);
  void Close() { file_.Close(); }

 private:
  const Files* files_ = nullptr;
  Clock* clock_ = nullptr;
  uint64_t pass_start_ms_ = 0;
  std::string name_;
  HostFile file_;
};

// The tune player's loop over an open script: tones, and waits in silence for "WAIT " lines;
// a key waiting before a line stops it, Esc after a tone or a wait stops it (other keys are
// swallowed there). With once_through it also stops where the script would start over.
void PlayTuneScript(Door& d, TuneFile& file, bool once_through);

}  // namespace veluna
