// The input field in the three emulations and the masked and capitalising styles.
#include "term/line_input.h"

#include <gtest/gtest.h>

#include "term/output.h"
#include "term/term_rig.h"

namespace veluna {
namespace {

using term_test::Emulation;
using term_test::Esc;
using term_test::TermRig;

// Queues keys for an input field, runs LineInput and checks its result code, the edited text, the
// cells on the local screen and the bytes sent. The Field helper sets up the rig, the colours and
// the style, and puts the cursor where the field starts. Tests queue the keys first and then call
// Run, which comes back on Enter or Esc, so each script has to end with one of them. Expectations
// differ by emulation, because a plain-text terminal has no cursor placement and gets backspaces
// instead.
constexpr uint8_t kPunctuation = 14, kDigits = 10, kCapitals = 15, kSmall = 7, kHigh = 11;
// The foreground is in the low byte and the background in the high byte, so on the screen this
// colour is attribute 0x18.
constexpr uint16_t kPattern = 0x0108;  // dark grey on blue

CharSet Printable() {
  CharSet set;
  for (int c = 32; c < 256; ++c) set.set(c);
  return set;
}

struct Field {
  explicit Field(Emulation e, uint8_t style = kFieldPlain) : rig(e) {
    // The classes have different colours, so the attribute of a cell tells which class its
    // character was put in.
    rig.d.term.field.colours = {kPunctuation, kDigits, kCapitals, kSmall, kHigh, 0};
    rig.d.term.field.pattern_colour = kPattern;
    rig.d.term.field.style = style;
    // Capitalising is a flag of its own beside the style, so the style alone is not relied on
    // here.
    rig.d.term.field.capitalise = style == kFieldCapitalised;
    // Shown, AttrAt, RecordingDisplay and the expected cursor sequences all count on column 5, row
    // 3. Moving the field means changing them too.
    rig.screen().GotoXY(5, 3);
  }
  void Keys(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) rig.t->keys->Push(k);
  }
  void Type(std::string_view text) {
    for (char c : text) rig.t->keys->Push(key::Char(static_cast<uint8_t>(c)));
  }
  // `text` goes in as the start text and holds the result afterwards, so a test that wants a start
  // text sets it before Run.
  uint8_t Run(uint8_t max = 10, const CharSet& allowed = Printable()) {
    return LineInput(rig.d, max, pattern, text, allowed);
  }
  // The field's cells on the local screen.
  std::string Shown(int width = 10) { return rig.RowText(3).substr(4, width); }
  uint8_t AttrAt(int i) { return rig.At(3, 5 + i).attr; }
  TermRig rig;
  std::string text;
  char pattern = '.';
};

class AllEmulations : public ::testing::TestWithParam<Emulation> {};

TEST_P(AllEmulations, TypedTextEndsWithEnter) {
  Field f(GetParam());
  f.Type("ab1\r");
  EXPECT_EQ(f.Run(), kInputEnter);
  EXPECT_EQ(f.text, "ab1");
}

// The digit is dropped by the set of letters and takes no room. The letters a to j then fill the
// ten places, and k and l are ignored.
TEST_P(AllEmulations, EleventhCharacterAndDisallowedCharactersAreIgnored) {
  Field f(GetParam());
  CharSet letters;
  for (int c = 'a'; c <= 'z'; ++c) letters.set(c);
  f.Type("abc1defghijkl\r");
  EXPECT_EQ(f.Run(10, letters), kInputEnter);
  EXPECT_EQ(f.text, "abcdefghij");
}

TEST_P(AllEmulations, EscRestoresTheStartText) {
  Field f(GetParam());
  f.text = "OLD";
  // OLD shrinks to O and grows to One before Esc, so the start text has to come from a copy kept
  // since the beginning.
  f.Keys({key::kBackspace, key::kBackspace});
  f.Type("ne\x1b");
  EXPECT_EQ(f.Run(), kInputEsc);
  EXPECT_EQ(f.text, "OLD");
  // A plain-text terminal gets the typed text erased; the others the start text redrawn.
  EXPECT_EQ(f.Shown(3), GetParam() == Emulation::kPlain ? "   " : "OLD");
}

TEST_P(AllEmulations, BackspaceAtTheEnd) {
  Field f(GetParam());
  f.Type("abc");
  f.Keys({key::kBackspace, key::kEnter});
  EXPECT_EQ(f.Run(), kInputEnter);
  EXPECT_EQ(f.text, "ab");
  EXPECT_EQ(f.Shown(3).substr(0, 2), "ab");
}

INSTANTIATE_TEST_SUITE_P(Emulations, AllEmulations,
                         ::testing::Values(Emulation::kPlain, Emulation::kAnsi, Emulation::kAvatar),
                         [](const auto& info) { return term_test::EmulationName(info.param); });

// Keeps what the sysop saw of the field at each idle turn, that is while the door waited.
class RecordingDisplay : public Display {
 public:
  void Refresh(const Screen& screen) override {
    std::vector<Cell> cells;
    for (int column = 5; column <= 14; ++column) cells.push_back(screen.At(3, column));
    // A view equal to the last one is skipped, so the number of views counts visible changes and
    // not idle turns. The test for empty comes first because back() needs an element.
    if (views.empty() || views.back() != cells) views.push_back(cells);
  }
  std::vector<std::vector<Cell>> views;
};

// The keys come 100 ms apart so that the door waits between them. That gives four views: the empty
// field and one after each character. The blanks drawn on Enter make no fifth, since no wait
// follows.
TEST(LineInput, EmptyFieldShowsPatternsAndTypedCharactersInTheirClassColours) {
  Field f(Emulation::kAnsi);
  auto display = std::make_unique<RecordingDisplay>();
  // The rig takes ownership of the display, so this pointer is good as long as the rig keeps it.
  RecordingDisplay* seen = display.get();
  f.rig.d.host.display = std::move(display);
  f.rig.t->keys->Push(key::Char('a'), 100);
  f.rig.t->keys->Push(key::Char('b'), 200);
  f.rig.t->keys->Push(key::Char('1'), 300);
  f.rig.t->keys->Push(key::kEnter, 400);
  EXPECT_EQ(f.Run(), kInputEnter);
  // ASSERT stops the test here, because the checks below index the views up to 3.
  ASSERT_EQ(seen->views.size(), 4u);
  const Cell pattern{'.', 0x18};
  EXPECT_EQ(seen->views[0], std::vector<Cell>(10, pattern));
  std::vector<Cell> typed = {{'a', kSmall}, {'b', kSmall}, {'1', kDigits}};
  typed.resize(10, pattern);
  EXPECT_EQ(seen->views[3], typed);
  // Enter replaces the remaining pattern characters by spaces.
  EXPECT_EQ(f.Shown(), "ab1       ");
  std::string sent = f.rig.Sent();
  // Before the first cursor placement just the colour and ten pattern characters go out. Dark grey
  // is bright black, hence 1;30 with 44 for blue.
  EXPECT_EQ(sent.substr(0, sent.find("\x1b[3;5H")), Esc("[1;30;44m") + "..........");
}

// After Left the b goes between a and c, giving abc. Home and Delete leave bc, and End puts the d
// behind it.
TEST(LineInput, InsertAndDeleteInsideTheText) {
  Field f(Emulation::kAnsi);
  f.Type("ac");
  f.Keys({key::kLeft});
  f.Type("b");
  f.Keys({key::kHome, key::kDelete, key::kEnd});
  f.Type("d\r");
  EXPECT_EQ(f.Run(), kInputEnter);
  EXPECT_EQ(f.text, "bcd");
  EXPECT_EQ(f.Shown(), "bcd       ");
}

TEST(LineInput, BackspaceInsideTheText) {
  Field f(Emulation::kAvatar);
  f.Type("abc");
  f.Keys({key::kLeft, key::kBackspace, key::kEnter});
  EXPECT_EQ(f.Run(), kInputEnter);
  EXPECT_EQ(f.text, "ac");
  EXPECT_EQ(f.Shown(), "ac        ");
}

// The caret stands after the three characters, in column 5 + 3 = 8. Delete has nothing to remove
// there, but it still draws the cell under the caret and places the cursor again.
TEST(LineInput, DeleteAtTheEndRedrawsOnePatternCharacter) {
  Field f(Emulation::kAnsi);
  f.text = "abc";
  f.rig.t->keys->Push(key::kDelete);
  f.rig.t->keys->Push(key::kEnter, 100);
  uint8_t result = 0;
  f.rig.ClearSent();
  result = f.Run();
  EXPECT_EQ(result, kInputEnter);
  std::string sent = f.rig.Sent();
  // Between the cursor placed after the text and the next placement: one pattern character.
  std::string placed = Esc("[3;8H");
  size_t first = sent.find(placed);
  ASSERT_NE(first, std::string::npos);
  size_t second = sent.find(placed, first + placed.size());
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(sent.substr(first + placed.size(), second - first - placed.size()), ".");
  EXPECT_EQ(f.text, "abc");
}

// Where the caret may go and what a key does there, in a field of ten.
struct CaretCase {
  std::string name;
  std::string start;
  std::vector<uint16_t> keys;  // Enter follows
  std::string text;
};

class CaretLimits : public ::testing::TestWithParam<CaretCase> {};

TEST_P(CaretLimits, KeepTheCaretInsideTheField) {
  const CaretCase& c = GetParam();
  Field f(Emulation::kAnsi);
  f.text = c.start;
  for (uint16_t k : c.keys) f.rig.t->keys->Push(k);
  f.rig.t->keys->Push(key::kEnter);
  EXPECT_EQ(f.Run(), kInputEnter);
  EXPECT_EQ(f.text, c.text);
  // Enter has blanked the unused part, so the cells after the text are spaces and not pattern
  // characters.
  EXPECT_EQ(f.Shown(), c.text + std::string(10 - c.text.size(), ' '));
}

const uint16_t kX = key::Char('x');

// A full field refuses an insertion and does not push its last character out. Eleven Rights from
// the start stop on the tenth cell, so Backspace takes the i. A full start text has the caret
// behind its tenth character, so a single Left brings it onto the j, which Delete removes.
INSTANTIATE_TEST_SUITE_P(
    LineInput, CaretLimits,
    ::testing::Values(
        CaretCase{"insert_into_a_full_text_is_ignored", "abcdefghij", {key::kHome, kX}, "abcdefghij"},
        CaretCase{"right_stops_after_the_text", "ab", {key::kHome, key::kRight, key::kRight, key::kRight, kX}, "abx"},
        // The caret stops on the last cell, so Backspace there takes the character before it.
        CaretCase{"right_stops_at_the_last_cell",
                  "abcdefghij",
                  {key::kHome, key::kRight, key::kRight, key::kRight, key::kRight, key::kRight, key::kRight,
                   key::kRight, key::kRight, key::kRight, key::kRight, key::kRight, key::kBackspace},
                  "abcdefghj"},
        CaretCase{"left_stops_at_the_start", "ab", {key::kHome, key::kLeft, kX}, "xab"},
        CaretCase{"backspace_at_the_start_does_nothing", "ab", {key::kHome, key::kBackspace}, "ab"},
        CaretCase{"end_goes_after_the_text", "ab", {key::kHome, key::kEnd, kX}, "abx"},
        CaretCase{"delete_at_the_last_cell_of_a_full_text", "abcdefghij",
                  {key::kLeft, key::kDelete}, "abcdefghi"}),
    [](const auto& info) { return info.param.name; });

TEST(LineInput, CursorKeysMoveTheCaretOnAnsi) {
  Field f(Emulation::kAnsi);
  f.text = "abc";
  f.Keys({key::kLeft, key::kLeft});
  f.rig.ClearSent();
  f.Type("\r");
  f.Run();
  std::string sent = f.rig.Sent();
  // The caret starts behind abc in column 8, and each Left sends one placement, to column 7 and
  // then 6.
  EXPECT_NE(sent.find(Esc("[3;8H") + Esc("[3;7H") + Esc("[3;6H")), std::string::npos) << sent;
}

// Left, Delete and Home neither change the text nor send anything. The Backspace at the end
// removes the c.
TEST(LineInput, PlainTextIgnoresCursorKeysAndErasesWithBackspaceSpaceBackspace) {
  Field f(Emulation::kPlain);
  f.Type("abc");
  f.Keys({key::kLeft, key::kDelete, key::kHome, key::kBackspace});
  f.Type("\r");
  EXPECT_EQ(f.Run(), kInputEnter);
  EXPECT_EQ(f.text, "ab");
  EXPECT_EQ(f.rig.Sent(), "abc\b \b");
}

TEST(LineInput, PlainTextEscErasesWhatWasTyped) {
  Field f(Emulation::kPlain);
  f.text = "HI";
  f.Type("x\x1b");
  EXPECT_EQ(f.Run(), kInputEsc);
  EXPECT_EQ(f.rig.Sent(), "HIx\b\b\b  \b\b");
  EXPECT_EQ(f.text, "HI");
}

// The style works both ways: the first letter of a word is raised and the later ones are lowered.
// A space starts a new word.
TEST(LineInput, CapitalisingStyleMakesWordsStartWithACapital) {
  Field f(Emulation::kAnsi, kFieldCapitalised);
  f.Type("hELLO w\r");
  EXPECT_EQ(f.Run(), kInputEnter);
  EXPECT_EQ(f.text, "Hello W");
}

// The typed a becomes a capital at the end of the text. The x inserted at the front stays small,
// and the A behind it is not lowered although it no longer starts the word.
TEST(LineInput, CapitalisingOnlyAtTheEnd) {
  Field f(Emulation::kAnsi, kFieldCapitalised);
  f.Type("ab");
  f.Keys({key::kHome});
  f.Type("x\r");
  f.Run();
  EXPECT_EQ(f.text, "xAb");
}

class Masked : public ::testing::TestWithParam<Emulation> {};

// Each typed character shows as a mask in the typed text's colour, never as itself and never as
// the fill of the empty part, so the caller sees how much was typed.
TEST_P(Masked, ShowsAMaskForEachTypedCharacter) {
  Field f(GetParam(), kFieldMasked);
  f.Type("pw1");
  f.Keys({key::kBackspace});
  f.Type("2\r");
  EXPECT_EQ(f.Run(), kInputEnter);
  EXPECT_EQ(f.text, "pw2");
  std::string sent = f.rig.Sent();
  // These searches cover the whole output, cursor and colour sequences included. A field position
  // or colour whose sequence contains a 2 would fail here without any typed character having been
  // shown.
  EXPECT_EQ(sent.find('p'), std::string::npos) << sent;
  EXPECT_EQ(sent.find('w'), std::string::npos) << sent;
  EXPECT_EQ(sent.find('2'), std::string::npos) << sent;
  EXPECT_EQ(f.Shown(3), "***");
  if (GetParam() != Emulation::kPlain) {
    EXPECT_EQ(f.Shown(), "***       ");
    // The masks take the punctuation colour although p and w are small letters, so the colour does
    // not give away the class of a typed character.
    EXPECT_EQ(f.AttrAt(0), kPunctuation);
  }
}

// A star is the usual mask. With stars as the fill, # takes its place, or typed and empty cells
// would look alike.
TEST_P(Masked, MaskDiffersFromAFillOfStars) {
  Field f(GetParam(), kFieldMasked);
  f.pattern = '*';
  f.Type("pw\r");
  EXPECT_EQ(f.Run(), kInputEnter);
  EXPECT_EQ(f.Shown(2), "##");
}

// The two typed characters make five masks. Esc brings back three, and the cells behind them are
// blank again.
TEST(MaskedField, EscRedrawsTheStartTextAsMasks) {
  Field f(Emulation::kAnsi, kFieldMasked);
  f.text = "old";
  f.Type("xy\x1b");
  EXPECT_EQ(f.Run(), kInputEsc);
  EXPECT_EQ(f.text, "old");
  EXPECT_EQ(f.Shown(), "***       ");
  EXPECT_EQ(f.AttrAt(0), kPunctuation);
  EXPECT_EQ(f.rig.Sent().find('o'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Emulations, Masked,
                         ::testing::Values(Emulation::kPlain, Emulation::kAnsi, Emulation::kAvatar),
                         [](const auto& info) { return term_test::EmulationName(info.param); });

// What the caller types is echoed as it stands: codes and macros in it are never carried out, and
// a typed "@" neither waits for more nor spoils the door's next colour code.
struct TypedCodeCase {
  const char* name;
  const char* typed;
};

class TypedCodes : public ::testing::TestWithParam<TypedCodeCase> {};

TEST_P(TypedCodes, AreEchoedAsTypedAndNeverCarriedOut) {
  Field f(Emulation::kAnsi);
  f.rig.screen().GotoXY(1, 1);
  // This text on row 1 would vanish if the typed "@CLS@" were carried out.
  OutText(f.rig.d, "ABOVE");
  f.rig.screen().GotoXY(5, 3);
  std::string typed = GetParam().typed;
  // The second Enter is for a prompt the typed "@Y" would show if it were carried out.
  f.Type(typed + "\r\r");
  EXPECT_EQ(f.Run(20), kInputEnter);
  EXPECT_EQ(f.text, typed);
  EXPECT_EQ(f.Shown(static_cast<int>(typed.size())), typed);
  EXPECT_EQ(f.rig.Trimmed(1), "ABOVE");
  std::string sent = f.rig.Sent();
  // Looks for the first character alone, because colour or cursor sequences may stand between the
  // echoed characters.
  EXPECT_NE(sent.find(typed.substr(0, 1)), std::string::npos) << sent;
  EXPECT_EQ(sent.find(Esc("[2J")), std::string::npos) << sent;
  // The door's own text after the field keeps its colour code.
  f.rig.screen().GotoXY(1, 5);
  // The A of AFTER is a hex digit too, so the colour code has to end after exactly two digits, 0E.
  OutText(f.rig.d, "@X0EAFTER");
  EXPECT_EQ(f.rig.Trimmed(5), "AFTER");
  EXPECT_EQ(f.rig.At(5, 1).attr, 0x0E);
}

INSTANTIATE_TEST_SUITE_P(
    LineInput, TypedCodes,
    ::testing::Values(TypedCodeCase{"colour_code", "@X1Fblue"}, TypedCodeCase{"clear_screen", "@CLS@"},
                      TypedCodeCase{"prompt_file", "@Y001-002"}, TypedCodeCase{"trailing_at", "mail@"},
                      TypedCodeCase{"lone_at", "@"}),
    [](const auto& info) { return std::string(info.param.name); });

// ESC[D moves the caret before the c, and the b goes in front of it. The byte 127 then acts as
// Delete and removes the c; as a Backspace it would leave "ac".
TEST(LineInput, KeysFromTheCallerEditToo) {
  Field f(Emulation::kAnsi);
  f.rig.t->line->Script("ac\x1b[Db\x7f\r");
  EXPECT_EQ(f.Run(), kInputEnter);
  EXPECT_EQ(f.text, "ab");
}

}  // namespace
}  // namespace veluna
