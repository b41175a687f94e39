// The output channel: bytes the caller receives in each emulation, and the local screen.
#include "term/output.h"

#include <gtest/gtest.h>

#include <functional>

#include "term/codes.h"
#include "term/interpreter.h"
#include "term/term_rig.h"

namespace veluna {
namespace {

using term_test::Emulation;
using term_test::Esc;
using term_test::TermRig;

// Both colours are PC attributes: the low four bits are the foreground, the next three the
// background and the top bit blink. The door caches the two halves apart, so blink travels with
// the cached background.
struct ColourCase {
  Emulation emulation;
  uint8_t cache, colour;
  std::string sent;
};

class SetColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(SetColourTest, SendsTheSequenceAndUpdatesCacheAndLocalAttribute) {
  const ColourCase& c = GetParam();
  TermRig rig(c.emulation);
  rig.d.term.cached_foreground = c.cache & 0x0F;
  rig.d.term.cached_background = c.cache >> 4;
  // No case asks for 0x42, so finding it afterwards proves that SetColour left the local attribute
  // alone.
  rig.screen().SetTextAttr(0x42);
  SetColour(rig.d, c.colour);
  EXPECT_EQ(rig.Sent(), c.sent);
  // Plain text has no colour sequences, and a colour that is already cached needs none. In both
  // cases the cache and the local attribute must stay as they were.
  bool changes = c.emulation != Emulation::kPlain && c.cache != c.colour;
  EXPECT_EQ(rig.screen().TextAttr(), changes ? c.colour : 0x42);
  uint8_t cache = static_cast<uint8_t>(rig.d.term.cached_foreground + 16 * rig.d.term.cached_background);
  EXPECT_EQ(cache, changes ? c.colour : c.cache);
}

// ANSI sends only what differs: 0x0F to 0x8F adds blink with a lone 5. Taking bright or blink away
// needs a reset first, so 0x8F to 0x0F is 0 and then 1. AVATAR's colour byte goes out without the
// top bit, so 0x9E becomes 0x1E followed by the separate blink command. With both flags set the
// AVATAR form is used.
INSTANTIATE_TEST_SUITE_P(
    Emulations, SetColourTest,
    ::testing::Values(ColourCase{Emulation::kAnsi, 0x07, 0x1E, Esc("[1;33;44m")},
                      ColourCase{Emulation::kAnsi, 0x1E, 0x07, Esc("[0m")},
                      ColourCase{Emulation::kAnsi, 0x07, 0x0C, Esc("[1;31m")},
                      ColourCase{Emulation::kAnsi, 0x0F, 0x8F, Esc("[5m")},
                      ColourCase{Emulation::kAnsi, 0x07, 0x02, Esc("[32m")},
                      ColourCase{Emulation::kAnsi, 0x07, 0x70, Esc("[30;47m")},
                      ColourCase{Emulation::kAnsi, 0x8F, 0x0F, Esc("[0;1m")},
                      ColourCase{Emulation::kAnsi, 0x07, 0x07, ""},
                      ColourCase{Emulation::kAvatar, 0x07, 0x9E, "\x16\x01\x1E\x16\x02"},
                      ColourCase{Emulation::kAvatar, 0x07, 0x1E, "\x16\x01\x1E"},
                      ColourCase{Emulation::kAnsiAvatar, 0x07, 0x1E, "\x16\x01\x1E"},
                      ColourCase{Emulation::kAvatar, 0x1E, 0x1E, ""},
                      ColourCase{Emulation::kPlain, 0x07, 0x1E, ""}));

// What an ANSI terminal makes of "ESC [ p;...;p m", as a PC attribute: 0 resets to light grey on
// black, 1 bright, 5 blink, 30-37 and 40-47 the colours in ANSI order (bit 0 red, bit 2 blue).
uint8_t AnsiTerminalColour(uint8_t colour, const std::string& sequence) {
  // Swaps bits 0 and 2, because ANSI counts red as 1 and blue as 4 while the PC has them the other
  // way round. ANSI 3 becomes 6, and ANSI 4 becomes 1.
  auto pc = [](int ansi) { return ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2); };
  // Cuts off the two bytes of "ESC [" and the closing "m". Nothing is checked here, so the caller
  // must have made sure of that shape.
  std::string params = sequence.substr(2, sequence.size() - 3);
  size_t start = 0;
  // After the last parameter start is one past the end, which stops the loop. An empty parameter
  // would make stoi throw.
  while (start <= params.size()) {
    size_t end = params.find(';', start);
    if (end == std::string::npos) end = params.size();
    int p = std::stoi(params.substr(start, end - start));
    if (p == 0) colour = 0x07;
    if (p == 1) colour |= 0x08;
    if (p == 5) colour |= 0x80;
    // Each mask keeps the bits that the parameter does not set: 0xF8 keeps bright, background and
    // blink, and 0x8F below keeps blink and the whole foreground. From 0x07, "1;33;44" gives 0x0F,
    // then 0x0E, then 0x1E.
    if (p >= 30 && p <= 37) colour = static_cast<uint8_t>((colour & 0xF8) | pc(p - 30));
    if (p >= 40 && p <= 47) colour = static_cast<uint8_t>((colour & 0x8F) | (pc(p - 40) << 4));
    start = end + 1;
  }
  return colour;
}

TEST(SetColour, AnsiTerminalEndsInTheColourAskedFromAnyCache) {
  TermRig rig(Emulation::kAnsi);
  for (int cache = 0; cache < 256; ++cache) {
    for (int colour = 0; colour < 256; ++colour) {
      // Equal colours send nothing, so there would be no sequence to take apart.
      if (cache == colour) continue;
      rig.ClearSent();
      rig.d.term.cached_foreground = cache & 0x0F;
      rig.d.term.cached_background = cache >> 4;
      SetColour(rig.d, static_cast<uint8_t>(colour));
      std::string sent = rig.Sent();
      ASSERT_LE(sent.size(), 15u) << cache << " to " << colour;
      // This check and the next have to stop the test on failure, since AnsiTerminalColour relies
      // on the shape they prove.
      ASSERT_EQ(sent.substr(0, 2), Esc("[")) << cache << " to " << colour;
      ASSERT_EQ(sent.back(), 'm') << cache << " to " << colour;
      ASSERT_EQ(AnsiTerminalColour(static_cast<uint8_t>(cache), sent), colour) << cache << " to " << colour;
    }
  }
}

// A new rig already has 7 in its cache, so SetColour would stay silent here.
TEST(ForceColour, SendsEvenWhenTheCacheHoldsTheColour) {
  TermRig rig(Emulation::kAnsi);
  ForceColour(rig.d, 7);
  EXPECT_EQ(rig.Sent(), Esc("[0m"));
}

// The packed pair has the background in its high byte, so 0x010E means 0x1E. Each single setter
// takes the other half from the cache: foreground 0x0F gives 0x1F, then background 4 gives 0x4F.
TEST(ColourHelpers, PairForegroundAndBackgroundUseTheCache) {
  TermRig rig(Emulation::kAvatar);
  SetColourPair(rig.d, 0x010E);
  SetForeground(rig.d, 0x0F);
  SetBackground(rig.d, 0x04);
  EXPECT_EQ(rig.Sent(), "\x16\x01\x1E\x16\x01\x1F\x16\x01\x4F");
}

struct OperationCase {
  std::string name;
  std::function<void(Door&)> op;
  std::string ansi, avatar, plain, both;  // both: ANSI and AVATAR flags set
};

class SummaryTable : public ::testing::TestWithParam<OperationCase> {};

TEST_P(SummaryTable, CallerReceivesTheEmulationsForm) {
  const OperationCase& c = GetParam();
  for (auto [emulation, expected] : {std::pair{Emulation::kAnsi, c.ansi}, std::pair{Emulation::kAvatar, c.avatar},
                                     std::pair{Emulation::kPlain, c.plain}, std::pair{Emulation::kAnsiAvatar, c.both}}) {
    TermRig rig(emulation);
    // Starting well inside the screen leaves room for the three-column moves both ways.
    rig.screen().GotoXY(20, 10);
    c.op(rig.d);
    EXPECT_EQ(rig.Sent(), expected) << c.name << " in " << term_test::EmulationName(emulation);
  }
}

// GotoXY takes the column first, but both emulations send the row first, and the packed form has
// the row in its high byte. AVATAR's cursor steps carry no count and are repeated, so with both
// flags set the sideways moves use the counted ANSI form while the other commands stay AVATAR.
// Plain text can only move with spaces and backspaces.
INSTANTIATE_TEST_SUITE_P(
    Operations, SummaryTable,
    ::testing::Values(
        OperationCase{"clear screen", [](Door& d) { ClearScreen(d); }, Esc("[2J"), "\f", "", "\f"},
        OperationCase{"clear to end of line", [](Door& d) { ClearToEndOfLine(d); }, Esc("[K"), "\x16\x07", "",
                      "\x16\x07"},
        OperationCase{"goto", [](Door& d) { GotoXY(d, 10, 5); }, Esc("[5;10H"), "\x16\x08\x05\x0A", "",
                      "\x16\x08\x05\x0A"},
        OperationCase{"goto packed", [](Door& d) { GotoPacked(d, 0x050A); }, Esc("[5;10H"), "\x16\x08\x05\x0A", "",
                      "\x16\x08\x05\x0A"},
        OperationCase{"right 3", [](Door& d) { MoveCursorX(d, 3); }, Esc("[3C"), "\x16\x06\x16\x06\x16\x06", "   ",
                      Esc("[3C")},
        OperationCase{"right 1", [](Door& d) { MoveCursorX(d, 1); }, Esc("[C"), "\x16\x06", " ", Esc("[C")},
        OperationCase{"left 1", [](Door& d) { MoveCursorX(d, -1); }, Esc("[D"), "\x16\x05", "\b", Esc("[D")},
        OperationCase{"left 3", [](Door& d) { MoveCursorX(d, -3); }, Esc("[3D"), "\x16\x05\x16\x05\x16\x05",
                      "\b\b\b", Esc("[3D")},
        OperationCase{"no move", [](Door& d) { MoveCursorX(d, 0); }, "", "", "", ""},
        OperationCase{"bell", [](Door& d) { Bell(d); }, "\a", "\a", "\a", "\a"}),
    [](const auto& info) {
      std::string name = info.param.name;
      // Test names may hold only letters, digits and underscores. The cast is needed because
      // isalnum is undefined for negative char values.
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST(MoveCursorX, PlainTextCutsLongMovesTo255) {
  TermRig rig(Emulation::kPlain);
  MoveCursorX(rig.d, 300);
  EXPECT_EQ(rig.Sent(), std::string(255, ' '));
}

// Column 78 plus 5 is 83, past the edge, so the local move is dropped instead of being cut to the
// last column. The step back shows it: 78 minus 4 is 74, where a cursor stopped at 80 would end at
// 76.
TEST(MoveCursorX, LocalCursorStaysWhenTheTargetIsOutsideTheWindow) {
  TermRig rig(Emulation::kAnsi);
  rig.screen().GotoXY(78, 3);
  MoveCursorX(rig.d, 5);
  EXPECT_EQ(rig.screen().WhereX(), 78);
  MoveCursorX(rig.d, -4);
  EXPECT_EQ(rig.screen().WhereX(), 74);
  EXPECT_EQ(rig.screen().WhereY(), 3);
}

// The ignored GotoXY leaves the cursor on column 6, the blank after HELLO, and that is where the
// local clearing starts.
TEST(PlainText, ClearToEndOfLineStillClearsLocallyWhileOthersLeaveTheScreen) {
  TermRig rig(Emulation::kPlain);
  rig.screen().Write("HELLO WORLD");
  rig.screen().GotoXY(6, 1);
  ClearScreen(rig.d);
  GotoXY(rig.d, 1, 10);
  EXPECT_EQ(rig.Trimmed(1), "HELLO WORLD");
  EXPECT_EQ(rig.screen().WhereX(), 6);
  ClearToEndOfLine(rig.d);
  EXPECT_EQ(rig.Trimmed(1), "HELLO");
}

// The form feed also makes an AVATAR terminal's colour cyan, 3. The cache has to follow, or a
// later SetColour would compare with a colour the caller no longer has.
TEST(ClearScreen, AvatarFormFeedSetsCachedForegroundToCyan) {
  TermRig rig(Emulation::kAvatar);
  ClearScreen(rig.d);
  rig.ClearSent();
  SetColour(rig.d, 3);
  EXPECT_EQ(rig.Sent(), "");
}

TEST(ClearScreen, ClearsTheLocalWindowWithTheAttributeAndHomes) {
  TermRig rig(Emulation::kAnsi);
  rig.screen().Write("TEXT");
  SetColour(rig.d, 0x1F);
  ClearScreen(rig.d);
  EXPECT_EQ(rig.At(1, 1), (Cell{' ', 0x1F}));
  EXPECT_EQ(rig.screen().WhereX(), 1);
}

TEST(LocalSession, NothingIsSentButTheLocalScreenFollows) {
  TermRig rig(Emulation::kAnsi, /*remote=*/false);
  OutText(rig.d, "@X1FHI");
  GotoXY(rig.d, 10, 5);
  EXPECT_EQ(rig.Sent(), "");
  EXPECT_EQ(rig.At(1, 1), (Cell{'H', 0x1F}));
  EXPECT_EQ(rig.screen().WhereX(), 10);
  EXPECT_EQ(rig.screen().WhereY(), 5);
}

// The tone starts at 1200 Hz and the event with frequency 0 ends it 220 ms later.
TEST(LocalSession, BellSoundsTheSpeakerInsteadOfSending) {
  TermRig rig(Emulation::kAnsi, /*remote=*/false);
  Bell(rig.d);
  auto events = rig.t->speaker->Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].frequency_hz, 1200u);
  EXPECT_EQ(events[1].frequency_hz, 0u);
  EXPECT_EQ(events[1].at_ms - events[0].at_ms, 4u * 55u);
}

TEST(RemoteSession, BellReachesOnlyTheCaller) {
  TermRig rig(Emulation::kAnsi);
  Bell(rig.d);
  EXPECT_EQ(rig.Sent(), "\a");
  EXPECT_TRUE(rig.t->speaker->Events().empty());
  EXPECT_EQ(rig.screen().Bells(), 0);
}

// All eight characters up to the F take a cell of their own, the escape included, but the carriage
// return and line feed still move the local cursor.
TEST(OutRaw, SendsUnchangedAndShowsEscapesAsGlyphs) {
  TermRig rig(Emulation::kAnsi);
  OutRaw(rig.d, "\x1b[2J@X1F\r\n");
  EXPECT_EQ(rig.Sent(), "\x1b[2J@X1F\r\n");
  EXPECT_EQ(rig.RowText(1, 8), "\x1b[2J@X1F");
  EXPECT_EQ(rig.screen().WhereY(), 2);
}

// The letters stay local. The colour code changes the shared colour state, so its sequence goes to
// the caller too and the cache stays true for both sides.
TEST(OutLocal, RendersLocallyWhileColourCodesStillReachTheCaller) {
  TermRig rig(Emulation::kAnsi);
  OutLocal(rig.d, "@X0CRED");
  EXPECT_EQ(rig.Sent(), Esc("[1;31m"));
  EXPECT_EQ(rig.At(1, 1), (Cell{'R', 0x0C}));
}

// The caller's sequence is only bright and blue background, because 0x1F has the same base
// foreground 7 as the cached light grey.
TEST(LocalOutputOff, CallerGetsEverythingWhileTheLocalScreenStays) {
  TermRig rig(Emulation::kAnsi);
  rig.d.term.local_output_off = true;
  OutText(rig.d, "@X1FABC");
  ClearScreen(rig.d);
  GotoXY(rig.d, 5, 5);
  EXPECT_EQ(rig.Sent(), Esc("[1;44m") + "ABC" + Esc("[2J") + Esc("[5;5H"));
  EXPECT_EQ(rig.Trimmed(1), "");
  EXPECT_EQ(rig.screen().TextAttr(), 7);
  EXPECT_EQ(rig.screen().WhereX(), 1);
}

// The expected string is split before "1" and "A" because a hex escape takes in every hex digit
// that follows it: "\x0A1" would be a single character.
TEST(OutClassColoured, EachClassInItsColourOneSequencePerRun) {
  TermRig rig(Emulation::kAvatar);
  // As the output shows, the first five entries colour punctuation, digits, capitals, small
  // letters and characters above 0x7F, in that order.
  rig.d.term.field.colours = {14, 10, 15, 7, 11, 0};
  OutClassColoured(rig.d, "ab1A.\x82");
  // The cache already holds light grey: the small letters need no sequence.
  EXPECT_EQ(rig.Sent(), "ab" "\x16\x01\x0A" "1" "\x16\x01\x0F" "A" "\x16\x01\x0E" "."
                        "\x16\x01\x0B" "\x82");
  EXPECT_EQ(rig.At(1, 1).attr, 0x07);
  EXPECT_EQ(rig.At(1, 3).attr, 0x0A);
  EXPECT_EQ(rig.At(1, 6).attr, 0x0B);
}

TEST(OutLine, EndsWithCarriageReturnAndLineFeed) {
  TermRig rig(Emulation::kPlain);
  OutLine(rig.d, "ONE");
  OutLine(rig.d, "TWO");
  EXPECT_EQ(rig.Sent(), "ONE\r\nTWO\r\n");
  EXPECT_EQ(rig.Trimmed(2), "TWO");
}

// OutText passes text on in runs: the caller, the local screen and the channel's state must end
// as when every character goes through the expander and the interpreter on its own.
struct PieceCase {
  std::string name;
  Emulation emulation;
  std::string text;
};

class TextInRuns : public ::testing::TestWithParam<PieceCase> {};

TEST_P(TextInRuns, AgreesWithOneCharacterAtATime) {
  const PieceCase& c = GetParam();
  TermRig whole(c.emulation), single(c.emulation);
  OutText(whole.d, c.text);
  // The expander's result goes to the caller as one piece and to the local interpreter character
  // by character, the same order of work as OutText but without runs.
  for (char ch : c.text) {
    std::string out = ExpandChar(single.d, static_cast<uint8_t>(ch));
    SendRemote(single.d, out);
    for (char o : out) RenderChar(single.d, static_cast<uint8_t>(o));
  }
  EXPECT_EQ(whole.Sent(), single.Sent());
  EXPECT_EQ(whole.screen().Cells(), single.screen().Cells());
  EXPECT_EQ(whole.screen().CursorColumn(), single.screen().CursorColumn());
  EXPECT_EQ(whole.screen().CursorRow(), single.screen().CursorRow());
  EXPECT_EQ(whole.screen().TextAttr(), single.screen().TextAttr());
  EXPECT_EQ(whole.d.term.cached_foreground, single.d.term.cached_foreground);
  EXPECT_EQ(whole.d.term.cached_background, single.d.term.cached_background);
  // Matching screens are not enough. A text may stop inside a sequence, as "ESC [12;" does, and
  // the next call goes on from the parameters and states left here.
  EXPECT_EQ(whole.d.term.interpreter.params, single.d.term.interpreter.params);
  EXPECT_EQ(InSequence(whole.d), InSequence(single.d));
  EXPECT_EQ(whole.d.term.expander.state, single.d.term.expander.state);
}

// The last case writes 200 + 2430 = 2630 characters, 32 full rows of 80 and 70 cells more, so runs
// cross row ends at uneven places. Its final 79 + 1 characters end exactly in the last column,
// where wrapping is easiest to get wrong.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextInRuns,
    ::testing::Values(
        PieceCase{"ansi_sequences", Emulation::kAnsi, "ab" + Esc("[1;33;44mcd") + Esc("[5;10Hxy") + Esc("[Kz") +
                                                          Esc("[2Jq") + Esc("[s") + Esc("[3Cr") + Esc("[u") + "s"},
        // An "@" inside a sequence ends it unexpanded; what follows is text again.
        PieceCase{"code_inside_a_sequence", Emulation::kAnsi, Esc("[1;3@X1Fab@X1Fcd")},
        PieceCase{"colour_codes", Emulation::kAnsi, "A@X1FB@X0Cred@XZZ@@X4Eend@CLS@after@CL!"},
        PieceCase{"colour_codes_plain", Emulation::kPlain, "A@X1FB" + Esc("[31mC") + "@CLS@D"},
        PieceCase{"avatar_commands", Emulation::kAvatar,
                  "\x16\x01\x1e" "A\x19Z\x05\x16\x08\x03\x0a" "B\x16\x07\x16\x02" "C\x0c" "D\x16\x06\x16\x03" "E"},
        PieceCase{"sequence_open_at_the_end", Emulation::kAnsi, "text" + Esc("[12;")},
        PieceCase{"macros", Emulation::kAnsi, "\x06" "A and \x0bW and \x06" "." "." "O end"},
        PieceCase{"other_escapes_and_controls", Emulation::kAnsi, "a\tb\bc\rd\ne" + Esc("Xfg") + Esc("[?7h") + "\a"},
        PieceCase{"wrapping_and_scrolling", Emulation::kAnsi,
                  std::string(200, 'w') + "@X1E" + std::string(30 * 81, 'x') + "\r\n" + std::string(79, 'y') + "z"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace veluna
