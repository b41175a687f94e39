// The choice of the speaker by its setting, with the fallbacks `auto` takes, and the line that
// names the one chosen.
#include "platform/speaker.h"

#include <cerrno>
#include <cstring>

namespace veluna {

namespace {

constexpr const char* kAutoOrder[] = {"pcspkr", "console", "alsa", "bell"};

struct Attempt {
  std::unique_ptr<Speaker> speaker;
  std::string what;  // the device opened
  std::string why;   // why none was
};

Attempt Open(const std::string& kind, const std::string& argument, const Clock& clock,
             const SpeakerPlaces& places) {
  Attempt a;
  if (kind == "pcspkr") {
    a.speaker = OpenInputDeviceSpeaker(argument, places.input_devices, a.what, a.why);
  } else if (kind == "console") {
    a.speaker = OpenConsoleSpeaker(places.consoles, a.what, a.why);
  } else if (kind == "alsa") {
#ifdef VELUNA_HAVE_ALSA
    a.speaker = OpenAlsaSpeaker(places.alsa_device, clock, a.why);
    a.what = places.alsa_device;
#else
    a.why = "not built in";
#endif
  } else if (kind == "bell") {
    if (places.bell) a.speaker = MakeBellSpeaker(clock, places.bell);
    a.why = "no tty console";
  } else if (kind == "wav") {
    a.speaker = MakeWavSpeaker(argument, clock);
    a.what = argument;
    a.why = "cannot write " + argument + ": " + std::strerror(errno);
  }
  return a;
}

// The kind of speaker and its argument (pcspkr:DEVICE, wav:FILE); false when it names none.
bool ParseSetting(const std::string& setting, std::string& kind, std::string& argument) {
  size_t colon = setting.find(':');
  kind = setting.substr(0, colon);
  argument = colon == std::string::npos ? "" : setting.substr(colon + 1);
  if (kind == "pcspkr" || kind == "wav") return colon == std::string::npos ? kind == "pcspkr" : !argument.empty();
  return colon == std::string::npos &&
         (kind == "none" || kind == "auto" || kind == "console" || kind == "alsa" || kind == "bell");
}

}  // namespace

bool ChooseSpeaker(const std::string& setting, const Clock& clock, const SpeakerPlaces& places,
                   SpeakerChoice& out, std::string& error) {
  std::string kind, argument;
  if (!ParseSetting(setting, kind, argument)) {
    error = "unknown speaker \"" + setting + "\"";
    return false;
  }
  out = SpeakerChoice{MakeNullSpeaker(), "none", ""};
  if (kind == "none") return true;  // switched off by the sysop: nothing to explain
  std::string not_opened;
  auto opens = [&](const std::string& k, const std::string& arg) {
    Attempt a = Open(k, arg, clock, places);
    if (!a.speaker) {
      not_opened += (not_opened.empty() ? "" : ", ") + k + " (" + a.why + ")";
      return false;
    }
    out = SpeakerChoice{std::move(a.speaker), k, "speaker: " + k + (a.what.empty() ? "" : " " + a.what)};
    return true;
  };
  bool opened = kind != "auto" && opens(kind, argument);
  for (const char* k : kAutoOrder) {
    // The search for the PC speaker is worth a try after a device named for it: numbers change.
    if (!opened && !(k == kind && argument.empty())) opened = opens(k, "");
  }
  if (!opened) out.report = "speaker: none";
  if (!not_opened.empty()) out.report += "; not opened: " + not_opened;
  return true;
}

}  // namespace veluna
