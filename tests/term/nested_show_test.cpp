// Texts that show other texts: display files (control-K "!"), language prompts (control-K "]")
// and prompt files ("@Y") shown from inside each other. One that shows itself, or two that show
// each other, show what they can eight levels deep and the door goes on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "term/display_file.h"
#include "term/output.h"
#include "term/prompt_file.h"
#include "term/term_rig.h"

namespace veluna {
namespace {

using term_test::Emulation;
using term_test::TermRig;
using term_test::WriteFile;

std::string Repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

struct FileCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> files;  // text directory: name, contents
  std::string shown;  // what the caller gets for the text "\x0b!FIRST|"
};

TEST(NestedDisplayFiles, ShowWhatTheyCanEightLevelsDeep) {
  const FileCase cases[] = {
      {"ShowsItself", {{"FIRST.ASC", "<\x0b!FIRST|>"}}, Repeated("<", 8) + Repeated(">", 8)},
      {"TwoShowEachOther", {{"FIRST.ASC", "a\x0b!OTHER|"}, {"OTHER.ASC", "b\x0b!FIRST|"}}, "abababab"},
      // Eight files each showing the next are all shown; a ninth is not.
      {"AChainOfNine",
       {{"FIRST.ASC", "1\x0b!F2|"}, {"F2.ASC", "2\x0b!F3|"}, {"F3.ASC", "3\x0b!F4|"}, {"F4.ASC", "4\x0b!F5|"},
        {"F5.ASC", "5\x0b!F6|"}, {"F6.ASC", "6\x0b!F7|"}, {"F7.ASC", "7\x0b!F8|"}, {"F8.ASC", "8\x0b!F9|"},
        {"F9.ASC", "9"}},
       "12345678"},
  };
  for (const FileCase& c : cases) {
    TermRig rig(Emulation::kPlain);
    rig.d.session.text_dir = rig.t->system_dir.string() + "/";
    for (const auto& [name, contents] : c.files) WriteFile(rig.t->system_dir / name, contents);
    OutText(rig.d, "\x0b!FIRST|");
    EXPECT_EQ(rig.Sent(), c.shown) << c.name;
    // The door goes on, and the next display shows as deep again.
    rig.ClearSent();
    OutText(rig.d, "\x0b!FIRST|");
    EXPECT_EQ(rig.Sent(), c.shown) << c.name << ", the second time";
  }
}

TEST(NestedLanguagePrompts, APromptThatShowsItselfEnds) {
  TermRig rig(Emulation::kPlain);
  rig.Language({{0x00, "p\x0b]001"}, {0x00, "q\x0b]003"}, {0x00, "r\x0b]002"}});
  OutText(rig.d, "\x0b]001.");
  EXPECT_EQ(rig.Sent(), Repeated("p", 8) + ".");
  rig.ClearSent();
  OutText(rig.d, "\x0b]002.");
  EXPECT_EQ(rig.Sent(), "qrqrqrqr.");
}

// A prompt that shows itself six times over would show 6^8 times at eight levels; one outermost
// show holds a bounded number of shows, and the next one is bounded again.
TEST(NestedLanguagePrompts, APromptThatShowsItselfManyTimesOverIsBounded) {
  TermRig rig(Emulation::kPlain);
  rig.Language({{0x00, "p" + Repeated("\x0b]001", 6)}});
  std::string first;
  for (int round = 0; round < 2; ++round) {
    rig.ClearSent();
    OutText(rig.d, "\x0b]001.");
    const std::string& shown = rig.Sent();
    EXPECT_LE(shown.size(), kMaxShowsInOne + 1u) << round;
    EXPECT_EQ(shown.substr(0, kMaxShowDepth + 1), Repeated("p", kMaxShowDepth) + "p") << round;
    EXPECT_EQ(shown.back(), '.') << round;
    if (round == 0) first = shown;
  }
  EXPECT_EQ(rig.Sent(), first);  // the next outermost show is bounded the same
}

struct PromptCase {
  const char* name;
  std::vector<std::pair<int, const char*>> prompt_files;
};

// A prompt drawn inside another prompt's frame: one Enter from the caller answers them all, and
// the next prompt waits for an Enter of its own.
TEST(NestedPromptFiles, OneEnterAnswersThemAll) {
  const PromptCase cases[] = {
      {"ShowsItself", {{1, "1 NO 1 0\rone@Y001-001\r"}}},
      {"TwoShowEachOther", {{1, "1 NO 1 0\rone@Y002-002\r"}, {2, "1 NO 1 0\rtwo@Y001-001\r"}}},
      {"ShowsAPromptThatIsNotThere", {{1, "1 NO 1 0\rone@Y005-005\r"}}},
      {"ShowsAFileThatShowsItBack", {{1, "1 NO 1 0\rone\x0b!BACK|\r"}}},
  };
  for (const PromptCase& c : cases) {
    TermRig rig(Emulation::kAnsi);
    std::vector<std::pair<uint8_t, std::string>> language(258, {0x07, "X"});
    language[257] = {0x0E, "Press [Enter]"};
    rig.Language(language);
    rig.d.session.text_dir = rig.t->system_dir.string() + "/";
    WriteFile(rig.t->system_dir / "BACK.ASC", "back@Y001-001");
    WriteFile(rig.t->system_dir / "BACK.ANS", "back@Y001-001");
    for (const auto& [n, contents] : c.prompt_files) {
      WriteFile(rig.t->system_dir / "PROMPTS" / ("PROMPT." + std::to_string(n)), contents);
    }
    // A door whose prompts never ended would use up the caller's time and end there.
    rig.d.session.time_counting = true;
    rig.d.session.minutes_left = 3;
    const LocalTime now = rig.d.host.clock->Now();
    rig.d.session.last_time_check_minute = static_cast<uint16_t>(now.hour * 60 + now.minute);
    rig.t->line->Script("\r", 1000);
    rig.t->line->Script("\r", 5000);
    auto code = RunUntilHalt(*rig.t, [](Door& d) {
      ShowPrompt(d, 1, false, 0);
      OutText(d, "[first answered]");
      ShowPrompt(d, 1, false, 0);
      OutText(d, "[second answered]");
    });
    EXPECT_FALSE(code.has_value()) << c.name << " ended the door with " << code.value_or(-1);
    const std::string sent = rig.Sent();
    EXPECT_NE(sent.find("one"), std::string::npos) << c.name;
    EXPECT_NE(sent.find("[first answered]"), std::string::npos) << c.name;
    EXPECT_NE(sent.find("[second answered]"), std::string::npos) << c.name;
    EXPECT_GE(rig.t->clock->MonotonicMs(), 5000u) << c.name << ": the second prompt waited for its own Enter";
  }
}

}  // namespace
}  // namespace veluna
