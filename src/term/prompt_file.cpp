// Animated prompt files, and the centred "press Enter" prompt they fall back to.
#include "term/prompt_file.h"

#include <random>
#include <string>
#include <vector>

#include "door_context.h"
#include "platform/keyboard.h"
#include "support/file_access.h"
#include "support/helpers.h"
#include "term/codes.h"
#include "term/key_wait.h"
#include "term/display_file.h"
#include "term/output.h"

namespace veluna {

namespace {

constexpr size_t kMaxPromptFile = 65535;
constexpr size_t kMaxPromptLine = 254;
constexpr int kRandomTries = 255;

struct Animation {
  int frames = 0;
  bool bounce = false;
  int delay_ticks = 0;
  int offset = 0;
  std::vector<std::string> lines;  // the header is line 0

  const std::string& Line(int i) const {
    static const std::string kEmpty;
    return i < static_cast<int>(lines.size()) ? lines[i] : kEmpty;
  }
};

std::string PromptFileName(Door& d, int n) { return d.session.system_dir + "PROMPTS\\PROMPT." + std::to_string(n); }

// Lines end with CR; a LF at the start of a line is dropped; long lines are cut.
std::vector<std::string> SplitLines(const std::string& content) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t end = content.find('\r', pos);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(pos, end - pos);
    if (!line.empty() && line[0] == '\n') line.erase(0, 1);
    line.resize(std::min(line.size(), kMaxPromptLine));
    lines.push_back(std::move(line));
    pos = end + 1;
  }
  return lines;
}

// The header field up to the first space; the rest stays in `header`.
std::string NextField(std::string& header) {
  size_t space = header.find(' ');
  std::string field = header.substr(0, space);
  header = space == std::string::npos ? std::string() : header.substr(space + 1);
  return field;
}

bool LoadAnimation(Door& d, int n, Animation& animation) {
  HostFile file;
  if (d.host.files->Open(PromptFileName(d, n), OpenMode::kReadOnly, file) != 0) return false;
  std::string content(kMaxPromptFile, '\0');
  size_t got = 0;
  if (file.Read(content.data(), content.size(), got) != 0) return false;
  content.resize(got);
  animation.lines = SplitLines(content);
  std::string header = animation.Line(0);
  animation.frames = TextToWord(NextField(header));
  animation.bounce = UpperText(NextField(header)) == "YES";
  animation.delay_ticks = TextToWord(NextField(header));
  animation.offset = TextToWord(header);
  return true;
}

// A random existing prompt file of first..last (1 when last is 0); 0 when none was found.
int ChooseRandom(Door& d, int first, int last) {
  std::mt19937 random(static_cast<uint32_t>(d.host.clock->MonotonicMs() ^ HourCentiseconds(d)));
  for (int i = 0; i < kRandomTries; ++i) {
    // A range that ends below its start holds only its start.
    int n = last > 0 ? first + std::uniform_int_distribution<int>(0, std::max(last - first, 0))(random) : 1;
    if (FileExists(d, PromptFileName(d, n))) return n;
  }
  return 0;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void DrawFrame(Door& d, const Animation& animation, int i) {
  OutText(d, "\r");
  MoveCursorX(d, animation.offset);
  OutText(d, TrimRight(animation.Line(i)));
  uint8_t foreground = d.term.cached_foreground, background = d.term.cached_background;
  SetColour(d, 0);
  ClearToEndOfLine(d);
  SetBackground(d, background);
  SetForeground(d, foreground);
}

void Play(Door& d, const Animation& animation) {
  int i = 1, direction = 1;
  KeyEvent event;
  do {
    if (animation.bounce) {
      if (i > animation.frames) {
        direction = -1;
        --i;
      }
      if (i < 1) {
        direction = 1;
        ++i;
      }
    } else if (i > animation.frames) {
      i = 1;
    }
    DrawFrame(d, animation, i);
    i += direction;
    if (animation.delay_ticks > 0) {
      // The sysop sees each frame for as long as the caller does.
      RefreshSysopScreen(d);
      DelayTicks(d, animation.delay_ticks);
    }
    PollKey(d, event);
    // A frame without delay still leaves the processor its idle turn.
    if (event.Empty() && animation.delay_ticks == 0) IdleTurn(d);
  } while (event.character != key::CharacterOf(key::kEnter) && !d.term.prompt_answered);
}

void ShowOnePrompt(Door& d, uint8_t first, bool random, uint8_t last) {
  if ((first == 0 && !random) || !AnsiSet(d) || (last == 0 && first == 0)) return PressEnterText(d);
  int n = random ? ChooseRandom(d, first, last) : first;
  Animation animation;
  if (n == 0 || !LoadAnimation(d, n, animation)) return PressEnterText(d);
  Play(d, animation);
}

}  // namespace

// A prompt drawn inside another prompt's frame would be drawn again with every frame; the one
// Enter the caller gives it answers the outer prompts as well.
void ShowPrompt(Door& d, uint8_t first, bool random, uint8_t last) {
  const NestedShow nested(d);
  if (!nested.Allowed()) return;
  ++d.term.prompts_playing;
  ShowOnePrompt(d, first, random, last);
  --d.term.prompts_playing;
  d.term.prompt_answered = d.term.prompts_playing > 0;
}

void PressEnterText(Door& d) {
  OutRaw(d, "\r");
  std::string text = LanguageText(d, 258);
  MoveCursorX(d, 40 - static_cast<int>(text.size()) / 2);
  SetColour(d, 15);
  OutText(d, text);
  WaitForEnter(d);
}

}  // namespace veluna
