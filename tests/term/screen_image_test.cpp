// Screen images: the compressed full repaint and the repaint of changed cells.
#include "term/screen_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/output.h"
#include "term/term_rig.h"

namespace veluna {
namespace {

using term_test::Emulation;
using term_test::Esc;
using term_test::TermRig;

// Checks what RepaintAll and RepaintChanges send to the caller and leave on the local screen. A
// test draws cells straight into the local screen with Put, which sends nothing and counts columns
// upwards without wrapping, and copies the screen with Saved. It may then clear or alter the
// screen before it repaints and compares bytes or cells. The table-driven tests compare whole byte
// sequences, so the order of colour, move and text matters in them. Their expected bytes also rest
// on the starting state of colour 7 with the cursor at home.
void Put(TermRig& rig, int row, int column, std::string_view text, uint8_t attr) {
  for (char c : text) rig.screen().Put(row, column++, Cell{static_cast<uint8_t>(c), attr});
}

ScreenImage Saved(TermRig& rig) {
  ScreenImage image{};
  SaveScreen(rig.d, image);
  return image;
}

// Row 4 is entered at column 1, and the two blanks before LOW go out as spaces because the run is
// too short for a cursor move. They are sent in colour 3, which is why a colour change stands on
// each side of them.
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
  // Four blanks, then five: the first run is sent as spaces and needs two colour changes, the
  // second becomes one cursor move and needs none.
  Put(rig, 1, 1, "A    B     C", 0x07);
  rig.screen().GotoXY(1, 1);
  ScreenImage image = Saved(rig);
  RepaintAll(rig.d, image);
  std::string sent = rig.Sent();
  EXPECT_NE(sent.find("A" + Esc("[36m") + "    " + Esc("[37m") + "B" + Esc("[5C") + "C"), std::string::npos) << sent;
}

TEST(RepaintAll, AnsiNeverSendsTheBottomRightCellButDrawsItLocally) {
  TermRig rig(Emulation::kAnsi);
  // With 25 rows the image reaches the last line of the screen, where a character in column 80 can
  // make a terminal scroll.
  rig.d.session.screen_rows = 25;
  Put(rig, 25, 78, "XYZ", 0x07);
  ScreenImage image = Saved(rig);
  rig.screen().ClrScr();
  RepaintAll(rig.d, image);
  std::string sent = rig.Sent();
  EXPECT_NE(sent.find("XY" + Esc("[26;1H")), std::string::npos) << sent;
  // None of the escape sequences sent contains a Z, so finding one would mean the cell itself had
  // gone out.
  EXPECT_EQ(sent.find('Z'), std::string::npos);
  EXPECT_EQ(rig.At(25, 80).ch, 'Z');
}

TEST(RepaintAll, AvatarFullRowIsOneRepeatThenTheNextRow) {
  TermRig rig(Emulation::kAvatar);
  Put(rig, 1, 1, std::string(80, 'A'), 0x1E);
  ScreenImage image = Saved(rig);
  RepaintAll(rig.d, image);
  std::string sent = rig.Sent();
  // Set colour 1E, repeat A 80 (hex 50) times, go to row 2 column 1. The literal is split after
  // \x19 because the A would otherwise be read as another hex digit.
  EXPECT_NE(sent.find("\x16\x01\x1E\x19" "A\x50\x16\x08\x02\x01"), std::string::npos) << sent;
}

TEST(RepaintAll, AvatarShortRunsAreSentAsCharacters) {
  TermRig rig(Emulation::kAvatar);
  // Three equal characters go out as they are and four become a repeat. The repeat command takes
  // three bytes, so it saves nothing on a run of three.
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
    // GotoXY takes the column first, but both sequences send the row first: 12, 7 becomes 7;12 in
    // ANSI and 07 0C in AVATAR.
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
    // Escape, carriage return and bell stand here as glyphs in cells, so the local redraw must not
    // act on them.
    Put(rig, 3, 10, "\x1b\x0d\x07 GLYPHS", 0x4E);
    Put(rig, 5, 1, std::string(80, '\xC4'), 0x08);
    ScreenImage image = Saved(rig);
    rig.screen().ClrScr();
    rig.screen().Write("SOMETHING ELSE");
    RepaintAll(rig.d, image);
    for (int row = 1; row <= 6; ++row) {
      for (int column = 1; column <= 80; ++column) {
        Cell want = rig.screen().At(row, column);
        // The image holds two bytes for a cell, character then attribute, so a row takes 160
        // bytes. Row 3, column 10 starts at 2 * 160 + 9 * 2 = 338.
        Cell was{image[(row - 1) * 160 + (column - 1) * 2], image[(row - 1) * 160 + (column - 1) * 2 + 1]};
        EXPECT_EQ(want.ch, was.ch) << row << "," << column;
        // Blanks are compared by character only, since a repaint may give them another foreground
        // than the saved one.
        if (was.ch != ' ') {
          EXPECT_EQ(want.attr, was.attr) << row << "," << column;
        }
      }
    }
  }
}

// Every byte a full repaint sends, from a saved screen with the cursor at home in colour 7.
struct PaintedCell {
  int row, column;
  std::string text;
  uint8_t attr;
};

struct RepaintAllCase {
  std::string name;
  Emulation emulation;
  int screen_rows;
  int window_bottom;
  std::vector<PaintedCell> cells;
  std::string sent;
};

class RepaintAllSends : public ::testing::TestWithParam<RepaintAllCase> {};

TEST_P(RepaintAllSends, ExactlyTheseBytes) {
  const RepaintAllCase& c = GetParam();
  TermRig rig(c.emulation);
  rig.d.session.screen_rows = static_cast<uint16_t>(c.screen_rows);
  for (const PaintedCell& cell : c.cells) Put(rig, cell.row, cell.column, cell.text, cell.attr);
  ScreenImage image = Saved(rig);
  // The window is set after the image is saved, so it can only affect the repaint. The repaint
  // stops at the smaller of the window's bottom and the screen length.
  rig.screen().SetWindow(1, 1, 80, c.window_bottom);
  RepaintAll(rig.d, image);
  EXPECT_EQ(rig.Sent(), c.sent);
}

// Colour 3 is set before the form feed that clears the caller's screen, the same order as in the
// ANSI start below.
const std::string kAvatarStart = "\x16\x01\x03\f";
const std::string kAvatarRestore = "\x16\x01\x07\x16\x08\x01\x01";
const std::string kAnsiStart = Esc("[0;36m") + Esc("[2J");
const std::string kAnsiRestore = Esc("[0m") + Esc("[1;1H");

// A full AVATAR row is followed at once by a move to the next row, even when that row is blank,
// while after a part row the move waits until there is something to draw. Spaces of 17 within text
// of 1E need no colour change, because both have background 1. The row of code zero needs an
// explicit length of 3, since a plain literal would end at the zero byte. In the last case columns
// 2 to 79 are skipped with a move of 78, and the coloured space in column 80 is still sent.
INSTANTIATE_TEST_SUITE_P(
    Screens, RepaintAllSends,
    ::testing::Values(
        RepaintAllCase{"avatar_blank_row_then_one_jump", Emulation::kAvatar, 3, 25,
                       {{1, 1, std::string(80, '='), 0x07}, {3, 1, "X", 0x07}},
                       kAvatarStart + "\x16\x01\x07\x19=\x50\x16\x08\x02\x01" "\x16\x08\x03\x01" "X" +
                           kAvatarRestore},
        RepaintAllCase{"avatar_spaces_take_the_run_foreground", Emulation::kAvatar, 1, 25,
                       {{1, 1, "XX", 0x1E}, {1, 3, "    ", 0x17}, {1, 7, "Z", 0x1E}},
                       kAvatarStart + "\x16\x01\x1E" "XX\x19 \x04Z" + kAvatarRestore},
        RepaintAllCase{"avatar_row_of_code_zero_goes_to_its_own_row", Emulation::kAvatar, 3, 25,
                       {{1, 1, "A", 0x07}, {2, 1, std::string(80, '\0'), 0x07}},
                       kAvatarStart + "\x16\x01\x07" "A" "\x16\x08\x02\x01" + std::string("\x19\x00\x50", 3) +
                           "\x16\x08\x03\x01" + kAvatarRestore},
        RepaintAllCase{"ansi_height_stops_at_the_window", Emulation::kAnsi, 24, 2,
                       {{1, 1, "A", 0x07}, {2, 1, "B", 0x07}, {3, 1, "C", 0x07}},
                       kAnsiStart + Esc("[37m") + "A" + Esc("[2;1H") + "B" + kAnsiRestore},
        RepaintAllCase{"ansi_coloured_space_ends_a_row", Emulation::kAnsi, 2, 25,
                       {{1, 1, "A", 0x07}, {1, 80, " ", 0x17}, {2, 1, "B", 0x07}},
                       kAnsiStart + Esc("[37m") + "A" + Esc("[78C") + Esc("[44m") + " " + Esc("[2;1H") +
                           Esc("[40m") + "B" + kAnsiRestore}),
    [](const auto& info) { return info.param.name; });

TEST(RepaintAll, AvatarRowOfCodeZeroIsDrawnOnItsOwnRowLocally) {
  TermRig rig(Emulation::kAvatar);
  rig.d.session.screen_rows = 3;
  Put(rig, 1, 1, "A", 0x07);
  Put(rig, 2, 1, std::string(80, '\0'), 0x07);
  ScreenImage image = Saved(rig);
  rig.screen().ClrScr();
  RepaintAll(rig.d, image);
  EXPECT_EQ(rig.Trimmed(1), "A");
  // Both ends of the row are checked: a repeat started on row 1 after the A would miss column 1 or
  // column 80 of row 2.
  EXPECT_EQ(rig.At(2, 1), (Cell{0, 0x07}));
  EXPECT_EQ(rig.At(2, 80), (Cell{0, 0x07}));
}

// The local screen stays cleared as well, so a plain caller's repaint must not touch either side.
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
  // Only the W of TWO differs, in column 6, so the move goes there and not to the start of the
  // word. The move comes before the colour.
  Put(rig, 2, 6, "W", 0x1F);
  ScreenImage after = Saved(rig);
  RepaintChanges(rig.d, before, after);
  EXPECT_EQ(rig.Sent(), "\x16\x08\x01\x01" "one" "\x16\x08\x02\x06" "\x16\x01\x1F" "W");
}

struct ChangeCase {
  std::string name;
  int screen_rows;
  std::vector<PaintedCell> changes;
  std::string sent;
};

class RepaintChangesSends : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(RepaintChangesSends, ExactlyTheseBytes) {
  const ChangeCase& c = GetParam();
  TermRig rig(Emulation::kAnsi);
  rig.d.session.screen_rows = static_cast<uint16_t>(c.screen_rows);
  ScreenImage before = Saved(rig);
  for (const PaintedCell& cell : c.changes) Put(rig, cell.row, cell.column, cell.text, cell.attr);
  ScreenImage after = Saved(rig);
  RepaintChanges(rig.d, before, after);
  EXPECT_EQ(rig.Sent(), c.sent);
}

// The opening move home is always there, so a change in the first cell needs no other. Column 80
// of one row and column 1 of the next do not count as adjacent, and a move is sent between them. A
// space whose attribute alone changed is sent again for its background. With a length of 2, a
// change on row 3 sends nothing more.
INSTANTIATE_TEST_SUITE_P(
    Changes, RepaintChangesSends,
    ::testing::Values(
        ChangeCase{"first_cell_at_home", 24, {{1, 1, "X", 0x07}}, Esc("[1;1H") + "X"},
        ChangeCase{"next_row_needs_a_move", 24, {{1, 80, "X", 0x07}, {2, 1, "Y", 0x07}},
                   Esc("[1;1H") + Esc("[1;80H") + "X" + Esc("[2;1H") + "Y"},
        ChangeCase{"attribute_alone_is_a_change", 24, {{3, 5, " ", 0x17}}, Esc("[1;1H") + Esc("[3;5H") + Esc("[44m") + " "},
        ChangeCase{"below_the_screen_length_is_left", 2, {{3, 1, "X", 0x07}}, Esc("[1;1H")}),
    [](const auto& info) { return info.param.name; });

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
  // Puts the local screen back to the state of the first image, so that row 1 can only be filled
  // by the repaint.
  rig.screen().ClrScr();
  Put(rig, 2, 1, "KEEP", 0x07);
  // An Enter for the wait a control-A would start if it were carried out.
  rig.t->keys->Push(key::kEnter);
  RepaintChanges(rig.d, before, after);
  EXPECT_EQ(rig.Sent(), Esc("[1;1H") + Esc("[1m") + cells);
  EXPECT_EQ(rig.RowText(1, static_cast<int>(cells.size())), cells);
  EXPECT_EQ(rig.At(1, 1).attr, 0x0F);
  // KEEP would be gone if the clear code or the form feed had been carried out.
  EXPECT_EQ(rig.Trimmed(2), "KEEP");
  // The Enter is still waiting, so nothing read a key.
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
