// Animated prompt files and the centred fallback prompt.
#include "term/prompt_file.h"

#include <gtest/gtest.h>

#include "term/output.h"
#include "term/term_rig.h"

namespace veluna {
namespace {

using term_test::Emulation;
using term_test::Esc;
using term_test::TermRig;
using term_test::WriteFile;

// Plays numbered PROMPT files through ShowPrompt for a scripted caller on a simulated clock, then
// compares the bytes sent, the local cells and the time that passed. PromptRig installs the
// language file first, so the centred prompt has its text when no file is played. A test writes
// its files with Prompt and queues the ending Enter before it calls ShowPrompt, because that call
// returns only once the key has been read. Frames then takes the sent bytes apart again.
struct PromptRig {
  explicit PromptRig(Emulation e = Emulation::kAnsi) : rig(e) {
    // Language prompts are numbered from 1, so index 257 is prompt 258 and the list needs 258
    // entries to reach it.
    std::vector<std::pair<uint8_t, std::string>> prompts(258, {0x07, "X"});
    prompts[257] = {0x0E, "Press [Enter] to continue"};
    rig.Language(prompts);
  }
  void Prompt(int n, std::string_view content) {
    WriteFile(rig.t->system_dir / "PROMPTS" / ("PROMPT." + std::to_string(n)), content);
  }
  // The frames the caller saw: the text after each carriage return and column move.
  std::vector<std::string> Frames(const std::string& move) {
    std::vector<std::string> frames;
    std::string sent = rig.Sent();
    for (size_t pos = sent.find("\r" + move); pos != std::string::npos; pos = sent.find("\r" + move, pos + 1)) {
      size_t start = pos + 1 + move.size();
      // A frame ends at the next escape sequence; when none follows, find gives npos and substr
      // takes the rest of the bytes.
      frames.push_back(sent.substr(start, sent.find('\x1b', start) - start));
    }
    return frames;
  }
  TermRig rig;
};

TEST(ShowPrompt, PlaysTheFramesInOrderFromTheOffsetWithTheDelay) {
  PromptRig p;
  // The header gives 4 frames, no bouncing, a delay of 2 ticks of 55 ms and an offset of 10
  // columns. The fifth text lies beyond the count, and the blanks and line feed after ONE are
  // dropped.
  p.Prompt(3, "4 NO 2 10\rONE  \r\nTWO\rTHREE\rFOUR\rNOT A FRAME\r");
  p.rig.t->line->Script("x", 100);  // read and ignored
  p.rig.t->line->Script("\r", 600);
  ShowPrompt(p.rig.d, 3, false, 0);
  EXPECT_EQ(p.Frames(Esc("[10C")), (std::vector<std::string>{"ONE", "TWO", "THREE", "FOUR", "ONE", "TWO"}));
  // Enter arrives at 600 ms, during the sixth frame (550 to 660 ms), and that frame's delay still
  // runs to its end.
  EXPECT_EQ(p.rig.t->clock->MonotonicMs(), 6u * 110u);
  EXPECT_EQ(p.rig.At(1, 11).ch, 'T');
}

// Keeps the first row each time the sysop's display is brought up to date.
class FrameDisplay : public Display {
 public:
  void Refresh(const Screen& screen) override {
    std::string row = screen.RowText(1);
    row.erase(row.find_last_not_of(' ') + 1);
    // A repeated refresh of an unchanged row is recorded once. A blank row is stored as an empty
    // string, because npos + 1 is 0.
    if (seen.empty() || seen.back() != row) seen.push_back(row);
  }
  std::vector<std::string> seen;
};

TEST(ShowPrompt, TheSysopSeesEveryFrameDuringItsDelay) {
  PromptRig p;
  p.Prompt(1, "3 NO 2 0\rONE\rTWO\rTHREE\r");
  auto display = std::make_unique<FrameDisplay>();
  // The host takes ownership in the move below, so this plain pointer is valid only while the rig
  // lives.
  FrameDisplay* shown = display.get();
  p.rig.d.host.display = std::move(display);
  p.rig.t->line->Script("\r", 3 * 110 - 1);
  ShowPrompt(p.rig.d, 1, false, 0);
  EXPECT_EQ(shown->seen, (std::vector<std::string>{"ONE", "TWO", "THREE"}));
}

TEST(ShowPrompt, BounceShowsTheEndFramesTwiceWhenTurning) {
  PromptRig p;
  p.Prompt(1, "3 yes 1 0\rA\rB\rC\r");
  // Eight frames of 55 ms, with Enter 1 ms before the last one ends, so a ninth is never started.
  p.rig.t->line->Script("\r", 8 * 55 - 1);
  ShowPrompt(p.rig.d, 1, false, 0);
  EXPECT_EQ(p.Frames(""), (std::vector<std::string>{"A", "B", "C", "C", "B", "A", "A", "B"}));
}

TEST(ShowPrompt, SysopHotKeysWorkWhileItPlays) {
  PromptRig p;
  p.Prompt(1, "2 NO 1 0\rA\rB\r");
  p.rig.t->keys->Push(key::Alt('N'), 100);
  p.rig.t->line->Script("\r", 300);
  ShowPrompt(p.rig.d, 1, false, 0);
  EXPECT_TRUE(p.rig.d.session.exit_info.SysopNext());
}

TEST(ShowPrompt, ClearsTheRestOfTheLineInBlackAndKeepsTheTextColour) {
  PromptRig p;
  p.Prompt(1, "1 NO 1 0\r@X1EFRAME\r");
  p.rig.screen().Write("OLD TEXT ON THIS LINE");
  p.rig.t->line->Script("\r");
  ShowPrompt(p.rig.d, 1, false, 0);
  EXPECT_EQ(p.rig.Trimmed(1), "FRAME");
  // FRAME fills columns 1 to 5, so column 10 held old text and must now be black on black, while
  // the cached colours stay at the frame's 1E.
  EXPECT_EQ(p.rig.At(1, 10).attr, 0x00);
  EXPECT_EQ(p.rig.d.term.cached_foreground, 0x0E);
  EXPECT_EQ(p.rig.d.term.cached_background, 0x01);
}

TEST(ShowPrompt, RandomChoiceFindsTheOneThatExists) {
  PromptRig p;
  p.Prompt(4, "1 NO 1 0\rFOUR\r");
  p.rig.t->line->Script("\r");
  // Only number 4 of the range 1 to 5 has a file, so the result does not depend on the random
  // number drawn.
  ShowPrompt(p.rig.d, 1, true, 5);
  EXPECT_EQ(p.Frames(""), (std::vector<std::string>{"FOUR"}));
}

TEST(ShowPrompt, TheYCodeAsksForARandomPrompt) {
  PromptRig p;
  p.Prompt(4, "1 NO 1 0\rFOUR\r");
  p.rig.t->line->Script("\r");
  OutText(p.rig.d, "@Y001-005");
  EXPECT_EQ(p.Frames(""), (std::vector<std::string>{"FOUR"}));
}

TEST(ShowPrompt, HeaderWithoutSpacesShowsTheFirstFrameOverAndOver) {
  PromptRig p;
  p.Prompt(2, "garbage\rONLY\rOTHER\r");
  p.rig.t->line->Script("\r", 50);
  ShowPrompt(p.rig.d, 2, false, 0);
  std::vector<std::string> frames = p.Frames("");
  // Without this the loop below would pass on an empty list.
  ASSERT_FALSE(frames.empty());
  for (const std::string& frame : frames) EXPECT_EQ(frame, "ONLY");
}

struct FallbackCase {
  std::string name;
  Emulation emulation;
  int first;
  bool random;
  int last;
  bool file_exists;
};

class Fallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(Fallback, ShowsTheCentredLanguagePromptAndWaitsForEnter) {
  const FallbackCase& c = GetParam();
  PromptRig p(c.emulation);
  if (c.file_exists) p.Prompt(c.first, "1 NO 1 0\rFRAME\r");
  p.rig.t->line->Script("a", 100);
  p.rig.t->keys->Push(key::kEnter, 200);
  ShowPrompt(p.rig.d, static_cast<uint8_t>(c.first), c.random, static_cast<uint8_t>(c.last));
  EXPECT_EQ(p.rig.t->clock->MonotonicMs(), 200u);
  std::string text = "@X0EPress [Enter] to continue";
  // The four characters of the colour code count in the centring: 29 / 2 is 14, which gives column
  // 27. The 25 visible characters alone would start at column 29.
  int column = 1 + 40 - static_cast<int>(text.size()) / 2;
  EXPECT_EQ(p.rig.RowText(1).substr(column - 1, 25), "Press [Enter] to continue");
  EXPECT_EQ(p.rig.At(1, column).attr, c.emulation == Emulation::kPlain ? 0x07 : 0x0E);
  EXPECT_EQ(p.rig.Sent().find("FRAME"), std::string::npos);
}

// The first two cases have a file and still get the fallback, so there the emulation decides; in
// the others no usable number or file is found.
INSTANTIATE_TEST_SUITE_P(
    Cases, Fallback,
    ::testing::Values(FallbackCase{"plain_caller", Emulation::kPlain, 1, false, 0, true},
                      FallbackCase{"avatar_only_caller", Emulation::kAvatar, 1, false, 0, true},
                      FallbackCase{"no_number", Emulation::kAnsi, 0, false, 0, false},
                      FallbackCase{"random_without_range", Emulation::kAnsi, 0, true, 0, false},
                      FallbackCase{"missing_file", Emulation::kAnsi, 7, false, 0, false},
                      FallbackCase{"random_none_exists", Emulation::kAnsi, 10, true, 20, false}),
    [](const auto& info) { return info.param.name; });

TEST(PressEnterText, SendsACarriageReturnThenTheCentredPrompt) {
  PromptRig p(Emulation::kAnsi);
  p.rig.t->line->Script("\r");
  PressEnterText(p.rig.d);
  EXPECT_EQ(p.rig.Sent(), "\r" + Esc("[26C") + Esc("[1m") + Esc("[33m") + "Press [Enter] to continue");
}

}  // namespace
}  // namespace veluna
