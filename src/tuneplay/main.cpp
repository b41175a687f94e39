// tuneplay: plays a tune script on the speaker until Esc, so the sysop can audition page tunes.
//   tuneplay FILE              play until a key stops it
//   tuneplay --wav OUT FILE    write the tune once through to a WAV file instead (FILE --wav OUT too)
//   tuneplay --help            its usage
#include <cstdio>
#include <string>
#include <vector>

#include "door/tune_script.h"
#include "door_context.h"
#include "platform/cp437.h"
#include "platform/host_setup.h"
#include "support/file_access.h"

namespace veluna {
namespace {

constexpr unsigned kFirstToneHz = 1000;  // any audible frequency: the tone lasts no time
constexpr uint8_t kMessageAttribute = 7;

constexpr const char* kUsage =
    "usage: tuneplay TUNEFILE\n"
    "       tuneplay --wav OUT.WAV TUNEFILE\n"
    "Plays a page tune script on the speaker, over and over, until Esc stops it; with\n"
    "--wav it writes the tune once through to a WAV file instead.\n"
    "  VELUNA_SPEAKER  none, pcspkr, console, alsa, bell, wav:FILE, auto (default)\n"
    "  VELUNA_CONSOLE  tty or none\n"
    "  VELUNA_DRIVES   DOS drive map for DOS paths, e.g. C=/srv/bbs/c;D=/mnt/d\n";

struct Arguments {
  std::string tune;
  std::string wav;  // empty: play on the speaker
};

Arguments ParseArguments(int argc, char** argv) {
  Arguments a;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--wav" && i + 1 < argc) {
      a.wav = argv[++i];
    } else {
      rest.push_back(arg);
    }
  }
  if (!rest.empty()) a.tune = rest.front();  // further parameters are ignored
  return a;
}

// The messages go to the local screen, and stay for the sysop to read after tuneplay: noted for
// the terminal itself, which the tty console gives back at the end, or at once on standard output
// when nobody sees that screen. A message after the first starts on a line of its own.
void Say(Door& d, bool& said, const std::string& message) {
  const std::string text = (said ? "\r\n" : "") + message;
  said = true;
  d.host.screen->Write(text);
  if (d.host.display) d.host.display->Refresh(*d.host.screen);
  if (d.host.display && d.host.display->Attached()) {
    d.host.display->Note(Cp437ToUtf8(message), kMessageAttribute);
  } else {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  }
}

int Play(Door& d, const Arguments& a) {
  bool said = false;
  if (!FileExists(d, a.tune)) {
    Say(d, said, a.tune + " NOT FOUND!!");
    return 0;
  }
  if (!a.wav.empty() && !(d.host.speaker = MakeWavSpeaker(a.wav, *d.host.clock))) {
    std::fprintf(stderr, "tuneplay: cannot write %s\n", a.wav.c_str());
    return 1;
  }
  if (!a.wav.empty()) {
    // The WAV file's recording begins with the speaker's first tone. One of no length at the
    // start makes it begin with the tune, so a rest the tune opens with is in the file too.
    d.host.speaker->Tone(kFirstToneHz);
    d.host.speaker->Off();
  }
  Say(d, said, "PLAYING " + a.tune);
  TuneFile file;
  if (file.Open(*d.host.files, *d.host.clock, a.tune) != 0) {
    Say(d, said, a.tune + " CANNOT BE READ!!");
    return 1;
  }
  PlayTuneScript(d, file, !a.wav.empty());
  file.Close();
  d.host.speaker->Off();
  return 0;
}

// For a WAV file nothing needs the terminal, and the clock only has to count: the tune is written
// as fast as it can be computed. The WAV speaker comes once the tune is found.
void MakeWavHost(Host& host) {
  host.clock = std::make_unique<SimulatedClock>();
  host.env = MakeProcessEnvironment();
  host.files = std::make_unique<Files>(host.env->Get("VELUNA_DRIVES").value_or(""));
  host.screen = std::make_unique<Screen>();
  host.keyboard = MakeNullKeyboard();
}

}  // namespace
}  // namespace veluna

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--help") {
    std::fputs(veluna::kUsage, stdout);
    return 0;
  }
  veluna::Arguments args = veluna::ParseArguments(argc, argv);
  veluna::Door d;
  if (!args.wav.empty()) {
    veluna::MakeWavHost(d.host);
  } else if (std::string error; !veluna::MakeRealHost(d.host, argc, argv, error)) {
    std::fprintf(stderr, "tuneplay: %s\n", error.c_str());
    return 1;
  }
  return veluna::Play(d, args);
}
