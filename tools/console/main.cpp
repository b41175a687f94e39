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
#include "platform/terminal_layout.h"

namespace veluna {
namespace {

constexpr uint8_t kDetachCharacter = 0x1D;  // Ctrl-]: the door has no use for it
constexpr int kLongestWaitMs = 1000;

constexpr const char* kUsage =
    "usage: veluna-console PATH\n"
    "Attaches this terminal to a running door whose console is VELUNA_CONSOLE=socket:PATH.\n"
    "The door's screen shows here and the keys typed here are the sysop's; Ctrl-] detaches\n"
    "and the door goes on. Tones sound on VELUNA_SPEAKER (default auto; none rings the\n"
    "terminal's bell). Exit code 0 after Ctrl-] or the door's end, 1 when the door refused\n"
    "or the connection broke.\n";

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

// The speaker the setting names, as the door chooses its own; with "none" the terminal's bell, so
// that the sysop who attached still hears the page. Named on standard error before the terminal
// is taken, as the door names its own.
std::unique_ptr<Speaker> ChooseConsoleSpeaker(const Clock& clock, TtyConsole& tty, std::string& error) {
  std::string setting = MakeProcessEnvironment()->Get("VELUNA_SPEAKER").value_or("auto");
  if (setting.empty() || setting == "none") setting = setting.empty() ? "auto" : "bell";
  SpeakerPlaces places;
  places.bell = [&tty] { tty.display->Bell(); };
  SpeakerChoice choice;
  if (!ChooseSpeaker(setting, clock, places, choice, error)) return nullptr;
  if (!choice.report.empty()) std::fprintf(stderr, "veluna-console: %s\n", choice.report.c_str());
  return std::move(choice.speaker);
}

// The console's own line: the detach key, and the door's rows this terminal has no room for
// before anything else, so that 80 columns show it.
std::string LastLine(const TerminalLayout& layout, const std::string& path) {
  const std::string hidden = layout.HiddenRowsNotice();
  if (hidden.empty()) return " veluna-console " + path + "    Ctrl-] detaches";
  return " Ctrl-] detaches  " + hidden + "  veluna-console " + path;
}

int Run(const std::string& path) {
  std::unique_ptr<Clock> clock = MakeRealClock();
  std::string error;
  AttachClient client(*clock);
  if (!client.Connect(path, error)) return Fail(error);
  clock->SetWatchSource([&client](WatchedDescriptors& fds) { fds.caller.push_back(client.Descriptor()); });
  Screen screen;
  if (!AwaitTheScreen(client, *clock, screen, path)) return Fail(client.Why());

  TtyConsole tty;
  std::unique_ptr<Speaker> speaker = ChooseConsoleSpeaker(*clock, tty, error);
  if (!speaker) return Fail(error);
  if (!OpenTtyConsole(tty, error, {.last_line = [path](const TerminalLayout& layout) { return LastLine(layout, path); }})) {
    return Fail(error);
  }
  clock->SetWatchSource([&client, &tty](WatchedDescriptors& fds) {
    fds.caller.push_back(client.Descriptor());
    tty.keyboard->Descriptors(fds.console);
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
