// Screen images: the compressed full repaint and the repaint of changed cells.
#include "term/screen_image.h"

#include <gtest/gtest.h>

#include "term/output.h"
#include "term/term_rig.h"

namespace veluna {
namespace {

using term_test::Emulation;
using term_test::Esc;
using term_test::TermRig;

void Put(TermRig& rig, int row, int column, std::string_view text, uint8_t attr) {
  for (char c : text) rig.screen().Put(row, column++, Cell{static_cast<uint8_t>(c), attr});
}

ScreenImage Saved(TermRig& rig) {
  ScreenImage image{};
  SaveScreen(rig.d, image);
  return image;
}

TEST(RepaintAll, AnsiSkipsBlankLinesAndTrailingBlanks) {
  TermRig rig(Emulation::kAnsi);
  Put(rig, 1, 1, "TOP", 0x07);
  Put(rig, 4, 3, "LOW", 0x1E);
  ScreenImage image = Saved(rig);
  rig.screen().ClrScr();
  RepaintAll(rig.d, image);
  std::string sent = rig.Sent();
  // Colour 3 forced, the clear, the first row, then one jump to row 4 where the text starts.
  EXPECT_EQ(sent, Esc("[0;36m") + Esc("[2J") + Esc("[37m") + "TOP" + Esc("[4;1H") + Esc("[36m") + "  " +
                      Esc("[1;33;44m") + "LOW" + Esc("[0m") + Esc("[1;1H"));
}

TEST(RepaintAll, AnsiBlankRunsOfFiveOrMoreBecomeCursorForward) {
  TermRig rig(Emulation::kAnsi);
  Put(rig, 1, 1, "A    B     C", 0x07);
  rig.screen().GotoXY(1, 1);
  ScreenImage image = Saved(rig);
  RepaintAll(rig.d, image);
  std::string sent = rig.Sent();
  EXPECT_NE(sent.find("A" + Esc("[36m") + "    " + Esc("[37m") + "B" + Esc("[5C") + "C"), std::string::npos) << sent;
}

TEST(RepaintAll, AnsiNeverSendsTheBottomRightCellButDrawsItLocally) {
  TermRig rig(Emulation::kAnsi);
  rig.d.session.screen_rows = 25;
  Put(rig, 25, 78, "XYZ", 0x07);
  ScreenImage image = Saved(rig);
  rig.screen().ClrScr();
  RepaintAll(rig.d, image);
  std::string sent = rig.Sent();
  EXPECT_NE(sent.find("XY" + Esc("[26;1H")), std::string::npos) << sent;
  EXPECT_EQ(sent.find('Z'), std::string::npos);
  EXPECT_EQ(rig.At(25, 80).ch, 'Z');
}

TEST(RepaintAll, AvatarFullRowIsOneRepeatThenTheNextRow) {
  TermRig rig(Emulation::kAvatar);
  Put(rig, 1, 1, std::string(80, 'A'), 0x1E);
  ScreenImage image = Saved(rig);
  RepaintAll(rig.d, image);
  std::string sent = rig.Sent();
  EXPECT_NE(sent.find("\x16\x01\x1E\x19" "A\x50\x16\x08\x02\x01"), std::string::npos) << sent;
}

TEST(RepaintAll, AvatarShortRunsAreSentAsCharacters) {
  TermRig rig(Emulation::kAvatar);
  Put(rig, 2, 1, "AAABBBBC", 0x07);
  rig.screen().GotoXY(1, 1);
  ScreenImage image = Saved(rig);
  RepaintAll(rig.d, image);
  std::string sent = rig.Sent();
  EXPECT_NE(sent.find("\x16\x08\x02\x01" "\x16\x01\x07" "AAA" "\x19" "B\x04" "C"), std::string::npos) << sent;
}

TEST(RepaintAll, RestoresTheSavedColourAndCursor) {
  for (Emulation e : {Emulation::kAnsi, Emulation::kAvatar}) {
    TermRig rig(e);
    SetColour(rig.d, 0x1E);
    rig.screen().GotoXY(12, 7);
    ScreenImage image = Saved(rig);
    rig.ClearSent();
    RepaintAll(rig.d, image);
    std::string tail = e == Emulation::kAnsi ? Esc("[0;1;33;44m") + Esc("[7;12H") : "\x16\x01\x1E\x16\x08\x07\x0C";
    EXPECT_TRUE(rig.Sent().ends_with(tail)) << term_test::EmulationName(e);
    EXPECT_EQ(rig.screen().WhereX(), 12);
    EXPECT_EQ(rig.screen().TextAttr(), 0x1E);
  }
}

TEST(RepaintAll, LocalScreenShowsTheImageAgain) {
  for (Emulation e : {Emulation::kAnsi, Emulation::kAvatar}) {
    TermRig rig(e);
    Put(rig, 1, 1, "HEADER", 0x1F);
    Put(rig, 3, 10, "\x1b\x0d\x07 GLYPHS", 0x4E);
    Put(rig, 5, 1, std::string(80, '\xC4'), 0x08);
    ScreenImage image = Saved(rig);
    rig.screen().ClrScr();
    rig.screen().Write("SOMETHING ELSE");
    RepaintAll(rig.d, image);
    for (int row = 1; row <= 6; ++row) {
      for (int column = 1; column <= 80; ++column) {
        Cell want = rig.screen().At(row, column);
        Cell was{image[(row - 1) * 160 + (column - 1) * 2], image[(row - 1) * 160 + (column - 1) * 2 + 1]};
        EXPECT_EQ(want.ch, was.ch) << row << "," << column;
        if (was.ch != ' ') {
          EXPECT_EQ(want.attr, was.attr) << row << "," << column;
        }
      }
    }
  }
}

TEST(RepaintAll, PlainTextDoesNothing) {
  TermRig rig(Emulation::kPlain);
  Put(rig, 1, 1, "TEXT", 0x07);
  ScreenImage image = Saved(rig);
  rig.screen().ClrScr();
  RepaintAll(rig.d, image);
  EXPECT_EQ(rig.Sent(), "");
  EXPECT_EQ(rig.Trimmed(1), "");
}

TEST(RepaintChanges, EqualImagesSendOnlyTheFirstCursorPosition) {
  TermRig rig(Emulation::kAnsi);
  Put(rig, 1, 1, "SAME", 0x07);
  ScreenImage image = Saved(rig);
  RepaintChanges(rig.d, image, image);
  EXPECT_EQ(rig.Sent(), Esc("[1;1H"));
}

TEST(RepaintChanges, AdjacentChangedCellsNeedNoCursorMove) {
  TermRig rig(Emulation::kAvatar);
  Put(rig, 1, 1, "ONE", 0x07);
  Put(rig, 2, 5, "TWO", 0x07);
  ScreenImage before = Saved(rig);
  Put(rig, 1, 1, "one", 0x07);
  Put(rig, 2, 6, "W", 0x1F);
  ScreenImage after = Saved(rig);
  RepaintChanges(rig.d, before, after);
  EXPECT_EQ(rig.Sent(), "\x16\x08\x01\x01" "one" "\x16\x08\x02\x06" "\x16\x01\x1F" "W");
}

// Cells hold glyphs: codes, macros and control characters in them are drawn again as they stand,
// on both screens, and never carried out.
struct GlyphCase {
  const char* name;
  const char* cells;
};

class RepaintChangesGlyphs : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(RepaintChangesGlyphs, AreSentAndDrawnAsTheyStand) {
  TermRig rig(Emulation::kAnsi);
  Put(rig, 2, 1, "KEEP", 0x07);
  ScreenImage before = Saved(rig);
  std::string cells = GetParam().cells;
  Put(rig, 1, 1, cells, 0x0F);
  ScreenImage after = Saved(rig);
  rig.screen().ClrScr();
  Put(rig, 2, 1, "KEEP", 0x07);
  // An Enter for the wait a control-A would start if it were carried out.
  rig.t->keys->Push(key::kEnter);
  RepaintChanges(rig.d, before, after);
  EXPECT_EQ(rig.Sent(), Esc("[1;1H") + Esc("[1m") + cells);
  EXPECT_EQ(rig.RowText(1, static_cast<int>(cells.size())), cells);
  EXPECT_EQ(rig.At(1, 1).attr, 0x0F);
  EXPECT_EQ(rig.Trimmed(2), "KEEP");
  EXPECT_EQ(rig.t->keys->Pending(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, RepaintChangesGlyphs,
    ::testing::Values(GlyphCase{"colour_code", "@X1FTEXT"}, GlyphCase{"clear_screen", "@CLS@"},
                      GlyphCase{"lone_at", "MAIL@"}, GlyphCase{"control_a", "\x01WAIT"},
                      GlyphCase{"macro", "\x06" "A NAME"}, GlyphCase{"form_feed", "FF\x0C"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veluna
