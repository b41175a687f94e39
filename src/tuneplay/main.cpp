// tuneplay: plays a tune script on the speaker until Esc, so the sysop can audition page tunes.
//   tuneplay FILE              play until a key stops it
//   tuneplay --wav OUT FILE    write the tune once through to a WAV file instead (FILE --wav OUT too)
#include <cstdio>
#include <string>
#include <vector>

#include "door/tune_script.h"
#include "door_context.h"
#include "platform/host_setup.h"
#include "support/file_access.h"

namespace veluna {
namespace {

constexpr unsigned kFirstToneHz = 1000;  // any audible frequency: the tone lasts no time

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

// The messages go to the local screen, and to standard output: at once when nobody sees that
// screen (no display, or one that shows nothing and sends error lines elsewhere), otherwise into
// `after_display`, because the terminal's display takes its picture with it when it closes and the
// sysop should still read them there afterwards.
void Say(Door& d, std::string& after_display, const std::string& text) {
  d.host.screen->Write(text);
  if (d.host.display) d.host.display->Refresh(*d.host.screen);
  if (!d.host.display || d.host.error_output) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  } else {
    after_display += text;
  }
}

int Play(Door& d, const Arguments& a, std::string& after_display) {
  if (!FileExists(d, a.tune)) {
    Say(d, after_display, a.tune + " NOT FOUND!!");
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
  Say(d, after_display, "PLAYING " + a.tune);
  TuneFile file;
  if (file.Open(*d.host.files, *d.host.clock, a.tune) != 0) {
    Say(d, after_display, "\r\n" + a.tune + " CANNOT BE READ!!");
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
  veluna::Arguments args = veluna::ParseArguments(argc, argv);
  std::string after_display;
  int code = 0;
  {
    veluna::Door d;
    if (!args.wav.empty()) {
      veluna::MakeWavHost(d.host);
    } else if (std::string error; !veluna::MakeRealHost(d.host, argc, argv, error)) {
      std::fprintf(stderr, "tuneplay: %s\n", error.c_str());
      return 1;
    }
    code = veluna::Play(d, args, after_display);
  }  // the display closes here and gives the terminal back
  std::fputs(after_display.c_str(), stdout);
  return code;
}
