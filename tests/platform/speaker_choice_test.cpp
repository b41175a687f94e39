// The speaker a setting gives, the fallbacks when it cannot be opened and the line that says so;
// the PC speaker's sound events and the rate of the terminal bell.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/input.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/speaker.h"
#include "rig/temp_dir.h"

namespace veluna {
namespace {

namespace fs = std::filesystem;

// The sound card's part of a line, as this build has it: no such device in the tests.
std::string AlsaMissing() {
#ifdef VELUNA_HAVE_ALSA
  return "alsa (veluna-test-missing: No such file or directory)";
#else
  return "alsa (not built in)";
#endif
}

class SpeakerChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An input directory with no input device in it, and a console that is a plain file.
    fs::create_directory(dir_ / "input");
    std::ofstream(dir_ / "input" / "event0") << "";
    std::ofstream(dir_ / "console") << "";
    places_.input_devices = (dir_ / "input").string();
    places_.consoles = {(dir_ / "console").string()};
    places_.alsa_device = "veluna-test-missing";
  }

  std::string Path(const char* name) const { return (dir_ / name).string(); }
  std::string PcspkrMissing() const { return "pcspkr (no input device in " + Path("input") + " takes tones)"; }
  std::string ConsoleMissing() const {
    return "console (no virtual console: " + Path("console") + " (Inappropriate ioctl for device))";
  }

  TempDir temp_{"speaker"};
  fs::path dir_ = temp_.Path();
  SpeakerPlaces places_;
};

TEST_F(SpeakerChoiceTest, SettingsGiveTheirSpeakerOrTheFirstThatOpens) {
  SimulatedClock clock;
  std::string wav = Path("page.wav"), unwritable = Path("no/page.wav"), device = Path("spkr");
  std::ofstream(device) << "";
  const std::string not_opened_after = ", " + PcspkrMissing() + ", " + ConsoleMissing() + ", " + AlsaMissing();
  struct Case {
    std::string setting;
    bool terminal;  // a tty console is there for the bell
    std::string kind, report;
  };
  const Case cases[] = {
      {"none", true, "none", ""},
      {"auto", true, "bell", "speaker: bell; not opened: " + PcspkrMissing() + ", " + ConsoleMissing() + ", " + AlsaMissing()},
      {"auto", false, "none", "speaker: none; not opened: " + PcspkrMissing() + ", " + ConsoleMissing() + ", " +
                                  AlsaMissing() + ", bell (no tty console)"},
      {"bell", true, "bell", "speaker: bell"},
      {"bell", false, "none", "speaker: none; not opened: bell (no tty console)" + not_opened_after},
      {"alsa", true, "bell", "speaker: bell; not opened: " + AlsaMissing() + ", " + PcspkrMissing() + ", " + ConsoleMissing()},
      {"console", false, "none", "speaker: none; not opened: " + ConsoleMissing() + ", " + PcspkrMissing() + ", " +
                                     AlsaMissing() + ", bell (no tty console)"},
      {"pcspkr:" + device, true, "bell", "speaker: bell; not opened: pcspkr (" + device + " is no input device)" +
                                             not_opened_after},
      // A device named for the PC speaker is not the end: the search may find it elsewhere.
      {"pcspkr:" + Path("event9"), true, "bell", "speaker: bell; not opened: pcspkr (" + Path("event9") +
                                                     ": No such file or directory)" + not_opened_after},
      {"wav:" + wav, false, "wav", "speaker: wav " + wav},
      {"wav:" + unwritable, true, "bell", "speaker: bell; not opened: wav (cannot write " + unwritable +
                                              ": No such file or directory)" + not_opened_after},
  };
  for (const Case& c : cases) {
    SpeakerPlaces places = places_;
    if (c.terminal) places.bell = [] {};
    SpeakerChoice choice;
    std::string error;
    ASSERT_TRUE(ChooseSpeaker(c.setting, clock, places, choice, error)) << c.setting << ": " << error;
    EXPECT_TRUE(choice.speaker) << c.setting;
    EXPECT_EQ(choice.kind, c.kind) << c.setting;
    EXPECT_EQ(choice.report, c.report) << c.setting;
  }
}

TEST_F(SpeakerChoiceTest, SettingsThatNameNoSpeaker) {
  SimulatedClock clock;
  for (const char* setting : {"beeper", "wav:", "pcspkr:", "console:/dev/tty1", "alsa:hw:0", "Auto", ""}) {
    SpeakerChoice choice;
    std::string error;
    EXPECT_FALSE(ChooseSpeaker(setting, clock, places_, choice, error)) << setting;
    EXPECT_EQ(error, "unknown speaker \"" + std::string(setting) + "\"");
  }
}

// Only an input device is a PC speaker: whatever else the setting names is left as it is (never
// opened for writing, a FIFO without a reader does not hold the door) and the choice falls back.
TEST_F(SpeakerChoiceTest, NamedDeviceThatIsNoInputDeviceIsLeftAlone) {
  SimulatedClock clock;
  const std::string file = Path("notes.txt"), fifo = Path("fifo"), directory = Path("input");
  std::ofstream(file) << "the sysop's notes";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case { std::string device, why; };
  const Case cases[] = {
      {file, file + " is no input device"},
      {fifo, fifo + " is no input device"},
      {directory, directory + " is no input device"},
      {"/dev/null", "/dev/null is no input device"},
  };
  for (const Case& c : cases) {
    SpeakerChoice choice;
    std::string error;
    ASSERT_TRUE(ChooseSpeaker("pcspkr:" + c.device, clock, places_, choice, error)) << c.device;
    EXPECT_EQ(choice.kind, "none") << c.device;
    EXPECT_EQ(choice.report.rfind("speaker: none; not opened: pcspkr (" + c.why + "), ", 0), 0u) << choice.report;
    choice.speaker->Tone(440);
  }
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the sysop's notes");
}

// The PC speaker's driver takes a tone as a sound event with the frequency, and 0 as silence;
// the speaker is silent again when the door lets it go.
TEST_F(SpeakerChoiceTest, PcSpeakerGetsSoundEvents) {
  std::string device = Path("spkr");
  std::ofstream(device) << "";
  {
    auto speaker = MakeInputDeviceSpeaker(::open(device.c_str(), O_WRONLY | O_CLOEXEC));
    speaker->Tone(440);
    speaker->Off();
    speaker->Tone(1200);
  }
  std::ifstream in(device, std::ios::binary);
  std::vector<int> values;
  for (input_event event; in.read(reinterpret_cast<char*>(&event), sizeof event);) {
    EXPECT_EQ(event.type, EV_SND);
    EXPECT_EQ(event.code, SND_TONE);
    values.push_back(event.value);
  }
  EXPECT_EQ(values, (std::vector<int>{440, 0, 1200, 0}));
}

// The bell rings as a tone begins, at most once in 300 ms, never for silence.
TEST(BellSpeakerTest, RingsAtTheStartOfTonesAFewTimesASecond) {
  struct Step {
    uint64_t at_ms;
    unsigned frequency;  // 0: Off
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<uint64_t> rings;
  };
  const Case cases[] = {
      {"BuiltInTune", {{0, 1000}, {200, 0}, {200, 1200}, {390, 0}, {390, 1000}, {590, 0}, {590, 1200}, {780, 0},
                       {780, 1000}}, {0, 390, 780}},
      {"ShortNotes", {{0, 440}, {50, 494}, {100, 523}, {299, 587}, {300, 659}, {350, 698}}, {0, 300}},
      {"SilenceRingsNothing", {{0, 0}, {100, 0}, {150, 440}, {400, 0}, {449, 440}, {450, 440}}, {150, 450}},
      {"OneLongTone", {{5000, 880}, {65000, 0}}, {5000}},
  };
  for (const Case& c : cases) {
    SimulatedClock clock;
    std::vector<uint64_t> rings;
    auto bell = MakeBellSpeaker(clock, [&] { rings.push_back(clock.MonotonicMs()); });
    for (const Step& step : c.steps) {
      clock.Advance(step.at_ms - clock.MonotonicMs());
      if (step.frequency == 0) {
        bell->Off();
      } else {
        bell->Tone(step.frequency);
      }
    }
    EXPECT_EQ(rings, c.rings) << c.name;
  }
}

}  // namespace
}  // namespace veluna
