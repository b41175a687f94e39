// The local screen interpreter: ANSI and AVATAR sequences on the local screen.
#include "term/interpreter.h"

#include <gtest/gtest.h>

#include "term/output.h"
#include "term/term_rig.h"

namespace veluna {
namespace {

using term_test::Emulation;
using term_test::TermRig;

// Feeds ANSI and AVATAR bytes to RenderLocal and checks the cursor, the attribute and the cells of
// the local screen. One table covers sequences that move the cursor or change the attribute,
// another covers what ends up on the first row. The parser keeps its state in the rig's door
// between calls, so a sequence may be split over several texts, and InSequence tells whether one
// is still open. Further tests cover drawing while local output is off, the colour cache shared
// with SetColour, and text that arrives through OutText.
struct CursorCase {
  std::string name;
  int column, row;  // before
  uint8_t attr;
  std::string input;
  // Columns run from 1 to 80 and rows from 1 to 25. A move past an edge stops there: ESC[99;99H
  // ends at column 80, row 25.
  int want_column, want_row;
  // The low four bits are the foreground with bright as 8, the next three the background, and the
  // top bit is blink.
  uint8_t want_attr;
};

class InterpreterCursor : public ::testing::TestWithParam<CursorCase> {};

TEST_P(InterpreterCursor, MovesTheCursorAndSetsTheAttribute) {
  const CursorCase& c = GetParam();
  TermRig rig;
  // GotoXY takes the column first, while the ANSI and AVATAR positions give the row first:
  // ESC[5;10H ends at column 10, row 5.
  rig.screen().GotoXY(c.column, c.row);
  rig.screen().SetTextAttr(c.attr);
  RenderLocal(rig.d, c.input);
  EXPECT_EQ(rig.screen().WhereX(), c.want_column);
  EXPECT_EQ(rig.screen().WhereY(), c.want_row);
  EXPECT_EQ(rig.screen().TextAttr(), c.want_attr);
  // After each input the parser has to be back in plain text, also after an unknown command.
  // Otherwise the following text would be taken as part of a sequence.
  EXPECT_FALSE(InSequence(rig.d));
}

// ANSI numbers colours differently from the attribute: 33 is 6, plus 8 for bright, and 44 is 1,
// which gives 0x1E. Reverse swaps the two halves and drops bright, since that bit would mean blink
// in the background: 0x1E becomes 0x61. A new foreground keeps bright (0x1F with 31 gives 0x1C)
// and a new background keeps blink (0x8F with 42 gives 0xAF). Tab goes to the next column
// divisible by 8, so 1 goes to 8 and 8 to 16.
INSTANTIATE_TEST_SUITE_P(
    Sequences, InterpreterCursor,
    ::testing::Values(
        CursorCase{"position", 1, 1, 7, "\x1b[5;10H", 10, 5, 7},
        CursorCase{"position_f", 1, 1, 7, "\x1b[5;10f", 10, 5, 7},
        CursorCase{"home", 20, 10, 7, "\x1b[H", 1, 1, 7},
        CursorCase{"empty_row", 20, 10, 7, "\x1b[;5H", 5, 1, 7},
        CursorCase{"position_clipped", 1, 1, 7, "\x1b[99;99H", 80, 25, 7},
        CursorCase{"right_clipped", 1, 3, 7, "\x1b[255C", 80, 3, 7},
        CursorCase{"down_clipped", 4, 3, 7, "\x1b[99B", 4, 25, 7},
        CursorCase{"up_zero_counts_one", 4, 3, 7, "\x1b[0A", 4, 2, 7},
        CursorCase{"up_clipped", 4, 3, 7, "\x1b[9A", 4, 1, 7},
        CursorCase{"left", 10, 3, 7, "\x1b[3D", 7, 3, 7},
        CursorCase{"left_clipped", 10, 3, 7, "\x1b[30D", 1, 3, 7},
        CursorCase{"save_restore", 12, 7, 7, "\x1b[s\x1b[1;1H\x1b[u", 12, 7, 7},
        CursorCase{"sgr", 1, 1, 7, "\x1b[1;33;44m", 1, 1, 0x1E},
        CursorCase{"sgr_empty_resets", 1, 1, 0x1E, "\x1b[m", 1, 1, 7},
        CursorCase{"sgr_reverse_drops_bright", 1, 1, 0x1E, "\x1b[7m", 1, 1, 0x61},
        CursorCase{"sgr_blink", 1, 1, 7, "\x1b[5m", 1, 1, 0x87},
        CursorCase{"sgr_foreground_keeps_bright", 1, 1, 0x1F, "\x1b[31m", 1, 1, 0x1C},
        CursorCase{"sgr_background_keeps_blink", 1, 1, 0x8F, "\x1b[42m", 1, 1, 0xAF},
        CursorCase{"sgr_unknown_ignored", 1, 1, 0x1E, "\x1b[4;38m", 1, 1, 0x1E},
        CursorCase{"tab_from_8", 8, 2, 7, "\t", 16, 2, 7},
        CursorCase{"tab_from_1", 1, 2, 7, "\t", 8, 2, 7},
        CursorCase{"avatar_position", 1, 1, 7, "\x16\x08\x03\x0A", 10, 3, 7},
        CursorCase{"avatar_attribute", 1, 1, 7, "\x16\x01\x1E", 1, 1, 0x1E},
        CursorCase{"avatar_blink", 1, 1, 0x1E, "\x16\x02", 1, 1, 0x9E},
        CursorCase{"avatar_up", 5, 5, 7, "\x16\x03", 5, 4, 7},
        CursorCase{"avatar_up_at_top", 5, 1, 7, "\x16\x03", 5, 1, 7},
        CursorCase{"avatar_down", 5, 5, 7, "\x16\x04", 5, 6, 7},
        CursorCase{"avatar_down_at_bottom", 5, 25, 7, "\x16\x04", 5, 25, 7},
        CursorCase{"avatar_left", 5, 5, 7, "\x16\x05", 4, 5, 7},
        CursorCase{"avatar_right_at_edge", 80, 5, 7, "\x16\x06", 80, 5, 7},
        CursorCase{"avatar_unknown_command", 5, 5, 7, "\x16\x7F", 5, 5, 7}),
    [](const auto& info) { return info.param.name; });

// The cached foreground includes bright, 6 + 8 = 14. Were the cache left stale, SetColour could
// skip a change that is needed or send one that is not.
TEST(Interpreter, SgrUpdatesTheColourCache) {
  TermRig rig;
  RenderLocal(rig.d, "\x1b[1;33;44m");
  EXPECT_EQ(rig.d.term.cached_foreground, 14);
  EXPECT_EQ(rig.d.term.cached_background, 1);
  // So the next SetColour of the same colour sends nothing.
  SetColour(rig.d, 0x1E);
  EXPECT_EQ(rig.Sent(), "");
}

struct DrawCase {
  std::string name;
  std::string input;
  std::string row1;
};

class InterpreterDraws : public ::testing::TestWithParam<DrawCase> {};

TEST_P(InterpreterDraws, DrawsExactlyTheText) {
  TermRig rig;
  RenderLocal(rig.d, GetParam().input);
  EXPECT_EQ(rig.Trimmed(1), GetParam().row1);
}

// ESC[2K erases from the cursor on, whatever its parameter: with the cursor in column 3, "AB"
// stays. ESC[1J clears everything and moves the cursor home, so D lands in column 1. The literal
// after \x19 is split because the A would otherwise be read as a further hex digit, and the string
// with a zero count needs its length of 5 because of the NUL inside.
INSTANTIATE_TEST_SUITE_P(
    Texts, InterpreterDraws,
    ::testing::Values(DrawCase{"esc_other_drops_both", "A\x1bxB", "AB"},
                      DrawCase{"question_mark_ends_sequence", "\x1b[?7h", "7h"},
                      DrawCase{"avatar_repeat", "\x19" "A\x05", "AAAAA"},
                      DrawCase{"avatar_repeat_zero", std::string("X\x19" "A\x00" "Y", 5), "XY"},
                      DrawCase{"erase_line_from_cursor", "ABCDEF\x1b[1;3H\x1b[2K", "AB"},
                      DrawCase{"avatar_clear_to_end", "ABCDEF\x16\x08\x01\x04\x16\x07", "ABC"},
                      DrawCase{"form_feed_clears", "ABC\fD", "D"},
                      DrawCase{"erase_display_any_parameter", "ABC\x1b[1JD", "D"},
                      DrawCase{"unknown_final_ignored", "A\x1b[5ZB", "AB"}),
    [](const auto& info) { return info.param.name; });

// The cuts fall inside a number (3 and 1 make 31), between a repeat command, its character and its
// count, and between the row and the column of an AVATAR position.
TEST(Interpreter, StateSurvivesBetweenTexts) {
  TermRig rig;
  RenderLocal(rig.d, "\x1b[1;3");
  EXPECT_TRUE(InSequence(rig.d));
  RenderLocal(rig.d, "1mX\x19");
  RenderLocal(rig.d, "B");
  RenderLocal(rig.d, "\x03\x16\x08\x02");
  RenderLocal(rig.d, "\x05Z");
  EXPECT_EQ(rig.Trimmed(1), "XBBB");
  EXPECT_EQ(rig.At(1, 1), (Cell{'X', 0x0C}));
  EXPECT_EQ(rig.At(2, 5).ch, 'Z');
}

TEST(Interpreter, LocalOutputOffParsesButDrawsNothing) {
  TermRig rig;
  RenderLocal(rig.d, "KEEP");
  rig.d.term.local_output_off = true;
  // The last byte is the repeat count 9 and not a tab, so the command is complete. The clear, the
  // move and the text all leave the screen and the cursor alone, and "!" follows KEEP directly.
  RenderLocal(rig.d, "\x1b[2J\x1b[5;5HXY\x19Q\x09");
  EXPECT_FALSE(InSequence(rig.d));
  rig.d.term.local_output_off = false;
  RenderLocal(rig.d, "!");
  EXPECT_EQ(rig.Trimmed(1), "KEEP!");
}

// The cache is filled from the screen's attribute after the command, not from the byte in it: 0x2A
// gives 10 and 2, where 0x1E would give 14 and 1.
TEST(Interpreter, AvatarAttributeWithLocalOutputOffCachesTheUnchangedAttribute) {
  TermRig rig;
  rig.screen().SetTextAttr(0x2A);
  rig.d.term.local_output_off = true;
  RenderLocal(rig.d, "\x16\x01\x1E");
  EXPECT_EQ(rig.screen().TextAttr(), 0x2A);
  EXPECT_EQ(rig.d.term.cached_foreground, 0x0A);
  EXPECT_EQ(rig.d.term.cached_background, 0x02);
}

TEST(Interpreter, TextGoesThroughTheTeletypeInTheAttribute) {
  TermRig rig;
  RenderLocal(rig.d, "\x1b[1;32mAB\r\nC");
  EXPECT_EQ(rig.At(1, 2), (Cell{'B', 0x0A}));
  EXPECT_EQ(rig.At(2, 1), (Cell{'C', 0x0A}));
}

TEST(Interpreter, ExpanderLeavesSequencesAlone) {
  TermRig rig;
  // "@" after ESC [ ends the sequence as an unknown command instead of starting a colour code.
  OutText(rig.d, "\x1b[@X1F");
  EXPECT_EQ(rig.Trimmed(1), "X1F");
  // The local screen swallows ESC [ @, while the caller still gets the bytes unchanged.
  EXPECT_EQ(rig.Sent(), "\x1b[@X1F");
}

}  // namespace
}  // namespace veluna
