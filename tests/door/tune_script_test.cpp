// The tune script format and the tune player's loop: tone and wait lines, the built-in tune,
// keys that stop or are swallowed, Scroll Lock silence.
#include "door/tune_script.h"

#include <gtest/gtest.h>

#include "door/door_fixture.h"

namespace veluna {
namespace {

using Events = SpeakerLog;


// Steps are hundredths of a second: the player cases below hold "TONE 440 50" for 500 ms.
struct ToneCase {
  const char* line;
  unsigned frequency, steps;
};

void PrintTo(const ToneCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class ToneLine : public ::testing::TestWithParam<ToneCase> {};

TEST_P(ToneLine, GivesFrequencyAndDuration) {
  std::optional<ToneStep> tone = ParseToneLine(GetParam().line);
  ASSERT_TRUE(tone.has_value());
  EXPECT_EQ(tone->frequency, GetParam().frequency);
  EXPECT_EQ(tone->steps, GetParam().steps);
}

// The word may stand anywhere in the line, and text after the duration is ignored. A number that
// cannot be read counts as 0, as does a negative duration. In "TONE TONE 440 50" the second TONE
// is taken as the frequency, giving 0, and 440 becomes the duration. Durations are capped at 6553
// steps, which is 65.53 s.
INSTANTIATE_TEST_SUITE_P(
    Lines, ToneLine,
    ::testing::Values(ToneCase{"TONE 440 50", 440, 50},
                      ToneCase{"; a note: TONE 523 25 and a remark", 523, 25},
                      ToneCase{"TONE 440   50   ", 440, 50},
                      // Without a blank after the number it is the duration: 4.4 s of silence.
                      ToneCase{"TONE 440", 0, 440},
                      ToneCase{"TONE abc 50", 0, 50},
                      ToneCase{"TONE TONE 440 50", 0, 440},
                      ToneCase{"TONE 440 7000", 440, 6553},
                      ToneCase{"TONE 440 99999", 440, 6553},
                      ToneCase{"TONE 440 -5", 440, 0},
                      ToneCase{"TONE 440 x", 440, 0},
                      ToneCase{"TONE ", 0, 0}));

// The match is on capitals and includes the blank after the word, which is why "TONE440 50" and
// "TONES 1 2" fail while "TONE " alone is still a tone of 0 and 0.
TEST(ToneLine, OtherLinesAreNoTones) {
  for (const char* line : {"tone 440 50", "TONE440 50", "", "WAIT 50", "TONES 1 2"}) {
    EXPECT_FALSE(ParseToneLine(line).has_value()) << line;
  }
}

struct WaitCase {
  const char* text;
  unsigned steps;
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class WaitLine : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitLine, GivesTheSteps) {
  std::optional<unsigned> steps = ParseWaitSteps(GetParam().text);
  ASSERT_TRUE(steps.has_value());
  EXPECT_EQ(*steps, GetParam().steps);
}

// Extra blanks before the number do no harm, the word is found inside "xWAIT", and 9000 is cut to
// the same 6553 steps as a tone's duration.
INSTANTIATE_TEST_SUITE_P(Lines, WaitLine,
                         ::testing::Values(WaitCase{"WAIT 50", 50}, WaitCase{"WAIT  50", 50},
                                           // The rest is neither trimmed nor cut: a remark makes it 0.
                                           WaitCase{"WAIT 50 rest", 0}, WaitCase{"WAIT 50 ", 0},
                                           WaitCase{"xWAIT 9000", 6553}));

TEST(WaitLine, SmallLettersAreNoWait) { EXPECT_FALSE(ParseWaitSteps("wait 50").has_value()); }

// The built-in tune has no counter of its own: what the parser leaves in rest is handed back to
// get the next line, starting from an empty string.
TEST(BuiltInTune, AlternatesTheTwoTones) {
  std::string rest;
  std::vector<unsigned> frequencies;
  for (int i = 0; i < 4; ++i) {
    // The optional is dereferenced unchecked, so each generated line must parse as a tone.
    ToneStep tone = *ParseToneLine(NextBuiltInTuneLine(rest));
    frequencies.push_back(tone.frequency);
    rest = tone.rest;
  }
  EXPECT_EQ(frequencies, (std::vector<unsigned>{1000, 1200, 1000, 1200}));
  EXPECT_EQ(ParseToneLine(NextBuiltInTuneLine(""))->steps, 20u);
  // A rest of "20" gives 19 steps, so this tone lasts 190 ms against the 200 ms of the opening
  // one.
  EXPECT_EQ(ParseToneLine(NextBuiltInTuneLine("20"))->steps, 19u);
}

struct PlayerCase {
  const char* name;
  std::string script;
  std::vector<std::pair<uint16_t, uint64_t>> keys;  // key, available from
  bool scroll_lock;
  bool once_through;
  // Pairs of time in ms and frequency, where 0 means the speaker goes silent. A WAIT adds no
  // event.
  Events events;
  uint64_t ends_at_ms;
  size_t keys_left;
};

void PrintTo(const PlayerCase& c, std::ostream* os) { *os << c.name; }

class TunePlayer : public ::testing::TestWithParam<PlayerCase> {};

// Script, keys and Scroll Lock are all set up before playing, because PlayTuneScript returns only
// when the tune is over. Time is read from the rig's clock, which starts at 0, so end times can be
// compared exactly.
TEST_P(TunePlayer, PlaysUntilStopped) {
  const PlayerCase& c = GetParam();
  auto t = MakeTestDoor();
  WriteTextFile(t->dir / "TEST.TUN", c.script);
  for (auto [key, at] : c.keys) t->keys->Push(key, at);
  t->keys->SetScrollLock(c.scroll_lock);
  TuneFile file;
  ASSERT_EQ(file.Open(*t->door.host.files, *t->door.host.clock, (t->dir / "TEST.TUN").string()), 0);
  PlayTuneScript(t->door, file, c.once_through);
  EXPECT_EQ(SpeakerEvents(*t), c.events);
  EXPECT_EQ(t->clock->MonotonicMs(), c.ends_at_ms);
  // Tells a key that was read, and so swallowed, from one that stopped the tune and stays for the
  // next reader.
  EXPECT_EQ(t->keys->Pending(), c.keys_left);
}

// A key never cuts a line short. In the first case the tone sounds from 0 to 500, the wait runs to
// 1000 and the script starts over; Esc comes at 2200, inside the third tone, and takes effect when
// that tone ends at 2500. With Scroll Lock or a frequency of 18 the time still passes, but only
// the silence at the tone's end is logged.
const PlayerCase kPlayerCases[] = {
    {"ToneAndWaitRepeatUntilEsc", "TONE 440 50\r\nWAIT 50\r\n", {{key::kEsc, 2200}}, false, false,
     {{0, 440}, {500, 0}, {1000, 440}, {1500, 0}, {2000, 440}, {2500, 0}}, 2500, 0},
    {"OnlyOneNumberIsSilence", "TONE 440\n", {{key::kEsc, 1}}, false, false, {{4400, 0}}, 4400, 0},
    {"ScrollLockKeepsTimeInSilence", "TONE 440 50\nWAIT 50\n", {{key::kEsc, 1200}}, true, false,
     {{500, 0}, {1500, 0}}, 1500, 0},
    {"OtherKeySwallowedAfterTone", "TONE 440 50\nWAIT 50\n", {{key::Char('x'), 100}, {key::kEsc, 1200}},
     false, false, {{0, 440}, {500, 0}, {1000, 440}, {1500, 0}}, 1500, 0},
    {"KeyWaitingBeforeALineStopsWithoutReadingIt", "REM no instruction here\n", {{key::Char('x'), 100}},
     false, false, {}, 100, 1},
    {"EscAfterWaitStops", "WAIT 30\n", {{key::kEsc, 100}}, false, false, {}, 300, 0},
    {"LowFrequencyIsSilent", "TONE 18 10\n", {{key::kEsc, 1}}, false, false, {{100, 0}}, 100, 0},
    {"OnceThroughStopsAtTheEnd", "TONE 440 50\nWAIT 50\nTONE 880 25\n", {}, false, true,
     {{0, 440}, {500, 0}, {1000, 880}, {1250, 0}}, 1250, 0},
};

// The case names become part of the test names, so they must be unique and made of letters and
// digits, without blanks.
INSTANTIATE_TEST_SUITE_P(Scripts, TunePlayer, ::testing::ValuesIn(kPlayerCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veluna
