// veluna-console PATH: attaches this terminal to the console socket of a running door. The door's
// local screen shows here, the keys typed here are the sysop's local keys, and the door's tones
// sound on this machine's speaker. Ctrl-] detaches; the door goes on.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/attach_client.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/environment.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/speaker.h"

namespace veluna {
namespace {

constexpr uint8_t kDetachCharacter = 0x1D;  // Ctrl-]: the door has no use for it
constexpr int kLongestWaitMs = 1000;
constexpr uint64_t kBellSpacingMs = 300;  // a tune of short tones rings a few times a second

constexpr const char* kUsage =
    "usage: veluna-console PATH\n"
    "Attaches this terminal to a running door whose console is VELUNA_CONSOLE=socket:PATH.\n"
    "The door's screen shows here and the keys typed here are the sysop's; Ctrl-] detaches\n"
    "and the door goes on. Tones sound on VELUNA_SPEAKER (default auto; none rings the\n"
    "terminal's bell). Exit code 0 after Ctrl-] or the door's end, 1 when the door refused\n"
    "or the connection broke.\n";

// The terminal's bell at the start of a tone, not more often than a listener can tell apart.
class BellSpeaker : public Speaker {
 public:
  BellSpeaker(Display& display, const Clock& clock) : display_(display), clock_(clock) {}
  void Tone(unsigned frequency_hz) override {
    const uint64_t now = clock_.MonotonicMs();
    if (frequency_hz == 0 || (rung_ && now - last_ms_ < kBellSpacingMs)) return;
    display_.Bell();
    rung_ = true;
    last_ms_ = now;
  }
  void Off() override {}

 private:
  Display& display_;
  const Clock& clock_;
  bool rung_ = false;
  uint64_t last_ms_ = 0;
};

int Fail(const std::string& why) {
  std::fprintf(stderr, "veluna-console: %s\n", why.c_str());
  return 1;
}

// The door's answer comes before the terminal is taken, so a refusal stays plain text on it.
bool AwaitTheScreen(AttachClient& client, Clock& clock, Screen& screen, const std::string& path) {
  const uint64_t start = clock.MonotonicMs();
  bool said_waiting = false;
  for (;;) {
    if (!client.Receive(screen)) return false;
    if (client.Attached()) return true;
    if (!said_waiting && clock.MonotonicMs() - start >= kLongestWaitMs) {
      std::fprintf(stderr, "veluna-console: waiting for the door at %s to answer\n", path.c_str());
      said_waiting = true;
    }
    clock.Idle(kLongestWaitMs);
  }
}

// Shows the door until the sysop detaches (true) or the connection ends (false).
bool Attend(AttachClient& client, TtyConsole& tty, Speaker& speaker, Clock& clock, Screen& screen) {
  bool scroll_lock = false;
  for (;;) {
    if (!client.Receive(screen)) return false;
    client.PlayTones(speaker);
    while (tty.keyboard->KeyPressed()) {
      const uint16_t code = tty.keyboard->ReadKey();
      if (code == key::Char(kDetachCharacter)) return true;
      client.SendKey(code);
    }
    if (tty.keyboard->ScrollLock() != scroll_lock) {
      scroll_lock = !scroll_lock;
      client.SendScrollLock(scroll_lock);
    }
    tty.display->Refresh(screen);
    const int until_tone = client.MsUntilToneChange();
    clock.Idle(until_tone < 0 ? kLongestWaitMs : std::min(until_tone, kLongestWaitMs));
  }
}

int Run(const std::string& path) {
  std::unique_ptr<Clock> clock = MakeRealClock();
  const std::string speaker_setting = MakeProcessEnvironment()->Get("VELUNA_SPEAKER").value_or("auto");
  std::string error;
  std::unique_ptr<Speaker> speaker;
  if (speaker_setting != "none" && !(speaker = MakeSpeaker(speaker_setting, *clock, error))) return Fail(error);
  AttachClient client(*clock);
  if (!client.Connect(path, error)) return Fail(error);
  clock->SetWatchSource([&client](std::vector<int>& fds) { fds.push_back(client.Descriptor()); });
  Screen screen;
  if (!AwaitTheScreen(client, *clock, screen, path)) return Fail(client.Why());

  TtyConsole tty;
  if (!OpenTtyConsole(tty, error, {.last_line = " veluna-console " + path + "    Ctrl-] detaches", .leave_screen_text = false})) {
    return Fail(error);
  }
  if (!speaker) speaker = std::make_unique<BellSpeaker>(*tty.display, *clock);
  clock->SetWatchSource([&client, &tty](std::vector<int>& fds) {
    fds.push_back(client.Descriptor());
    tty.keyboard->Descriptors(fds);
  });
  const bool detached = Attend(client, tty, *speaker, *clock, screen);
  speaker->Off();
  speaker.reset();
  tty = TtyConsole{};
  if (!detached && !client.DoorEnded()) return Fail(client.Why());
  if (detached) {
    std::printf("veluna-console: detached; the door goes on\n");
  } else {
    std::printf("veluna-console: %s\n", client.Why().c_str());
  }
  return 0;
}

}  // namespace
}  // namespace veluna

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (argc == 2 && first == "--help") {
    std::fputs(veluna::kUsage, stdout);
    return 0;
  }
  if (argc != 2 || first.empty() || first[0] == '-') {
    std::fputs(veluna::kUsage, stderr);
    return 2;
  }
  return veluna::Run(first);
}
