// The in-place field editors: what the sysop's keys make of the value and what the field shows.
#include "console/field_editor.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "console_fixture.h"

namespace veluna {
namespace {

// Queues local keys, runs one field editor on a value at a known screen position, then checks both
// the value and the cells the field leaves behind. The keys must be queued before the editor is
// called, because it returns only when the field has ended. Case tables cover the date, text,
// number and flag fields, while small displays record what the sysop sees during the edit, which
// differs from what stands there afterwards.
constexpr uint16_t kBs = key::kBackspace, kEnter = key::kEnter, kEsc = key::kEsc;

// The keys, and a late Esc as a guard: an editor that wants more keys than a case gives ends
// there (and the case fails) instead of waiting for ever.
constexpr uint64_t kGuardMs = 600000;
// Queues the whole case in order before the editor starts. The guard goes last, ten minutes late
// (600000 ms), so a case that ends by its own keys leaves it in the queue.
void Keys(TestDoor& t, const std::vector<uint16_t>& keys) {
  for (uint16_t k : keys) t.keys->Push(k);
  t.keys->Push(key::kEsc, kGuardMs);
}

// The cast to an unsigned byte keeps characters above 0x7F from turning negative where char is
// signed.
uint16_t Ch(char c) { return key::Char(static_cast<uint8_t>(c)); }

// Keys in a row: single keys and typed texts.
std::vector<uint16_t> Seq(std::initializer_list<std::vector<uint16_t>> parts) {
  // Joins the parts in the order given, so a typed text can stand between single keys, as in two
  // backspaces, "70000" and Enter.
  std::vector<uint16_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
std::vector<uint16_t> Typed(const char* text) {
  // Stops at the terminating zero, so an empty text gives no keys.
  std::vector<uint16_t> keys;
  for (; *text != '\0'; ++text) keys.push_back(Ch(*text));
  return keys;
}

// --- Date and time validation ---

struct ValidationCase {
  const char* name;
  const char* text;
  bool valid;
  // Counted from 1 at the start of the text; 0 goes with a valid text.
  int bad_position;
  // The text after the call, since validation may complete it: "1 - 5-95" becomes "01-05-95".
  const char* after;
};

class DateTimeValidation : public testing::TestWithParam<ValidationCase> {};

TEST_P(DateTimeValidation, Decides) {
  const ValidationCase& c = GetParam();
  std::string text = c.text;
  // Starts at -1, which no case expects, so the check also proves that a valid text sets the
  // position to 0.
  int bad = -1;
  EXPECT_EQ(ValidateDateTime(text, bad), c.valid);
  EXPECT_EQ(bad, c.bad_position);
  EXPECT_EQ(text, c.after);
}

// The bad position is the start of a group: 1, 4 or 7 in a date, 1 or 4 in a time. The hour 24
// shows the order of the checks: 24:30 is marked at 1 for its hour, but 24:00 is marked at 4, so
// zero minutes are reported before the hour. Days are held to 1 to 31 whatever the month, which is
// why 02-30-95 passes.
INSTANTIATE_TEST_SUITE_P(
    FieldEditor, DateTimeValidation,
    testing::Values(
        ValidationCase{"no_day_per_month_check", "02-30-95", true, 0, "02-30-95"},
        ValidationCase{"month_13", "13-01-95", false, 1, "13-01-95"},
        ValidationCase{"last_day_of_the_century", "12-31-99", true, 0, "12-31-99"},
        ValidationCase{"year_00_is_refused", "01-01-00", false, 7, "01-01-00"},
        ValidationCase{"blank_date_is_the_empty_date", "  -  -  ", true, 0, "  -  -  "},
        ValidationCase{"day_32", "01-32-95", false, 4, "01-32-95"},
        ValidationCase{"day_0_with_a_year", "01-00-95", false, 4, "01-00-95"},
        ValidationCase{"half_groups_get_their_zero", "1 - 5-95", true, 0, "01-05-95"},
        ValidationCase{"hour_24", "24:30", false, 1, "24:30"},
        ValidationCase{"zero_minutes_are_marked_first", "24:00", false, 4, "24:00"},
        ValidationCase{"minute_60", "10:60", false, 4, "10:60"},
        ValidationCase{"hour_digit_alone", "5 :  ", true, 0, "05:  "},
        ValidationCase{"midnight", "00:00", true, 0, "00:00"}),
    [](const testing::TestParamInfo<ValidationCase>& info) { return info.param.name; });

// --- The date and time field ---

struct DateTimeEditCase {
  const char* name;
  const char* start;
  // Starts with the cursor on the first place of the field.
  std::vector<uint16_t> keys;
  const char* result;
};

class DateTimeField : public testing::TestWithParam<DateTimeEditCase> {};

TEST_P(DateTimeField, Edits) {
  const DateTimeEditCase& c = GetParam();
  auto t = MakeConsoleDoor();
  Keys(*t, c.keys);
  std::string text = c.start;
  // The field starts at the cursor, so column 10 here is index 9 in the row text below.
  t->door.host.screen->GotoXY(10, 5);
  EditDateTime(t->door, text);
  EXPECT_EQ(text, c.result);
  // One key left means that the editor took the whole case and stopped by itself. None left would
  // mean the guard had to end it, and more would mean it stopped early.
  EXPECT_EQ(t->keys->Pending(), 1u);  // the guard
  EXPECT_EQ(t->door.host.screen->RowText(5).substr(9, text.size()), c.result);
}

// In the 24:00 case the first Enter is refused at the minutes, 30 makes it 24:30, the second Enter
// is refused at the hour, and 23 makes 23:30. Four lefts from End visit places 8, 7, 5 and 4, so
// End stands behind the last digit and the 1 replaces the first digit of the day. Delete leaves a
// lone 2 as the month, which the accepted Enter completes to 02.
INSTANTIATE_TEST_SUITE_P(
    FieldEditor, DateTimeField,
    testing::Values(
        DateTimeEditCase{"typed_hour_in_a_blank_time", "  :  ", {Ch('5'), kEnter}, "05:  "},
        DateTimeEditCase{"typing_jumps_the_separators", "  -  -  ",
                         {Ch('1'), Ch('2'), Ch('2'), Ch('4'), Ch('9'), Ch('6'), kEnter}, "12-24-96"},
        DateTimeEditCase{"refused_month_takes_the_cursor_there", "13-01-95", {kEnter, Ch('0'), Ch('1'), kEnter},
                         "01-01-95"},
        DateTimeEditCase{"refused_year_takes_the_cursor_there", "01-01-00", {kEnter, Ch('9'), Ch('9'), kEnter},
                         "01-01-99"},
        DateTimeEditCase{"minutes_first_then_hours", "24:00",
                         {kEnter, Ch('3'), Ch('0'), kEnter, Ch('2'), Ch('3'), kEnter}, "23:30"},
        DateTimeEditCase{"escape_restores", "12-25-95", {Ch('0'), Ch('0'), kEsc}, "12-25-95"},
        DateTimeEditCase{"left_jumps_back_over_the_separator", "12-25-95",
                         {key::kEnd, key::kLeft, key::kLeft, key::kLeft, key::kLeft, Ch('1'), kEnter}, "12-15-95"},
        DateTimeEditCase{"backspace_over_a_separator_blanks_the_digit_before", "12-25-95",
                         {key::kRight, key::kRight, kBs, Ch('1'), kEnter}, "11-25-95"},
        DateTimeEditCase{"delete_pulls_the_next_digit", "12-25-95", {key::kDelete, kEnter}, "02-25-95"}),
    [](const testing::TestParamInfo<DateTimeEditCase>& info) { return info.param.name; });

// A refused Enter only moves the cursor to the bad group; the field shows what was typed until
// the next key changes it.
TEST(FieldEditor, RefusedDateKeepsItsShownTextAndMarksTheBadGroup) {
  // Each refresh overwrites the last, so the fields end up holding the latest picture drawn,
  // including where the cursor stood.
  struct Watcher : Display {
    std::string row;
    int column = 0;
    void Refresh(const Screen& s) override {
      row = s.RowText(5);
      column = s.WhereX();
    }
  };
  auto t = MakeConsoleDoor();
  auto watcher = std::make_unique<Watcher>();
  // The raw pointer is taken before the move; the host then owns the same object, which lives as
  // long as the door.
  Watcher* seen = watcher.get();
  t->door.host.display = std::move(watcher);
  t->keys->Push(kEnter);
  t->keys->Push(kEsc, 100);  // the sysop looks at the refused date before pressing Esc
  std::string text = "1 -32-95";
  t->door.host.screen->GotoXY(10, 5);
  EditDateTime(t->door, text);
  // The blank place of the month shows the fill character 0xB1 and no leading zero, so a refused
  // date is not completed on the screen.
  EXPECT_EQ(seen->row.substr(9, 8), "1\xB1-32-95");
  // The day begins at place 4, three columns after the start of the field.
  EXPECT_EQ(seen->column, 10 + 3);  // the day
  EXPECT_EQ(text, "1 -32-95");
}

// --- Text fields ---

TEST(FieldEditor, FullTextInInsertModeIgnoresTypingUntilOverwrite) {
  auto t = MakeConsoleDoor();
  std::string text = "ABCDEFGHIJKLMNO";  // 15 of 15
  // The x is dropped because inserting would make 16 characters. Insert then switches to
  // overwriting, where the length stays at 15, and y and z replace A and B.
  Keys(*t, {key::kHome, Ch('x'), key::kInsert, Ch('y'), Ch('z'), kEnter});
  EditText(t->door, text, 15, PrintableCharacters());
  EXPECT_EQ(text, "yzCDEFGHIJKLMNO");
  // The ignored x shows that the door started in insert mode, so false here is the editor's own
  // change.
  EXPECT_FALSE(t->door.console.insert_mode);  // the mode outlives the field
}

struct TextCase {
  const char* name;
  const char* start;
  // Starts with the cursor behind the text, unlike the date field, so a typed character is
  // appended.
  std::vector<uint16_t> keys;
  const char* result;
  const char* shown;  // the 8 cells of the field afterwards
};

class TextField : public testing::TestWithParam<TextCase> {};

TEST_P(TextField, Edits) {
  const TextCase& c = GetParam();
  auto t = MakeConsoleDoor();
  Keys(*t, c.keys);
  std::string text = c.start;
  // Column 20 is index 19 of the row. The field is 8 wide, and the expected cells include its
  // trailing blanks.
  t->door.host.screen->GotoXY(20, 3);
  EditText(t->door, text, 8, PrintableCharacters());
  EXPECT_EQ(text, c.result);
  EXPECT_EQ(t->door.host.screen->RowText(3).substr(19, 8), c.shown);
}

// In "abcd" one left puts the cursor on d, so backspace removes the c before it. With a width of
// 8, the h fills the last place of "abcdefg" and the i is dropped. Escape returns the text from
// before the edit, on the screen as well as in the variable.
INSTANTIATE_TEST_SUITE_P(
    FieldEditor, TextField,
    testing::Values(
        TextCase{"append", "ab", {Ch('c'), kEnter}, "abc", "abc     "},
        TextCase{"insert_in_the_middle", "ac", {key::kLeft, Ch('b'), kEnter}, "abc", "abc     "},
        TextCase{"backspace_in_the_middle", "abcd", {key::kLeft, kBs, kEnter}, "abd", "abd     "},
        TextCase{"delete_at_the_cursor", "abcd", {key::kHome, key::kDelete, kEnter}, "bcd", "bcd     "},
        TextCase{"escape_gives_back_the_old_text", "old", {kBs, kBs, Ch('n'), kEsc}, "old", "old     "},
        TextCase{"no_more_than_the_width", "abcdefg", {Ch('h'), Ch('i'), kEnter}, "abcdefgh", "abcdefgh"},
        TextCase{"tab_does_nothing", "ab", {key::kTab, kEnter}, "ab", "ab      "}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST(FieldEditor, MaskedTextShowsStars) {
  auto t = MakeConsoleDoor();
  std::string text;
  Keys(*t, Seq({Typed("secret"), {kEnter}}));
  t->door.host.screen->GotoXY(12, 4);
  EditText(t->door, text, 15, PrintableCharacters(), true);
  EXPECT_EQ(text, "secret");
  // Only the display is masked: six stars for six letters and nine blanks up to the width of 15,
  // while the value holds the plain text.
  EXPECT_EQ(t->door.host.screen->RowText(4).substr(11, 15), "******         ");
}

// Keeps what the sysop last saw of one screen row.
class RowWatcher : public Display {
 public:
  // Rows count from 1, as RowText takes them.
  explicit RowWatcher(int row) : row_(row) {}
  void Refresh(const Screen& screen) override { seen = screen.RowText(row_); }
  std::string seen;

 private:
  int row_;
};

TEST(FieldEditor, EmptyPlacesShowTheFillCharacterWhileEditing) {
  auto t = MakeConsoleDoor();
  auto watcher = std::make_unique<RowWatcher>(2);
  RowWatcher* seen = watcher.get();
  t->door.host.display = std::move(watcher);
  t->keys->Push(kEsc, 100);  // the sysop looks at the field before pressing Esc
  std::string text = "ab";
  t->door.host.screen->GotoXY(1, 2);
  EditText(t->door, text, 5, PrintableCharacters());
  // Two letters and three fill characters make up the width of 5; the sixth cell lies outside the
  // field and stays blank.
  EXPECT_EQ(seen->seen.substr(0, 6), "ab\xB1\xB1\xB1 ");
  // The fill characters are for editing only, and leaving the field turns them into spaces.
  EXPECT_EQ(t->door.host.screen->RowText(2).substr(0, 6), "ab    ");
}

// --- Number fields ---

TEST(FieldEditor, WordAboveItsRangeGivesItsTop) {
  auto t = MakeConsoleDoor();
  uint16_t value = 20;
  // The cursor stands behind the 20, so two backspaces empty the field first. 70000 must then be
  // held at 65535; cut down to 16 bits it would give 4464.
  Keys(*t, Seq({{kBs, kBs}, Typed("70000"), {kEnter}}));
  EditWord(t->door, value);
  EXPECT_EQ(value, 65535);
}

TEST(FieldEditor, EmptyWordGivesZero) {
  auto t = MakeConsoleDoor();
  uint16_t value = 20;
  // The emptied field counts as 0 and does not bring back the old 20.
  Keys(*t, {kBs, kBs, kEnter});
  EditWord(t->door, value);
  EXPECT_EQ(value, 0);
}

TEST(FieldEditor, ByteAboveItsRangeGivesItsTop) {
  auto t = MakeConsoleDoor();
  uint8_t value = 7;
  // 300 must be held at 255; cut down to 8 bits it would give 44.
  Keys(*t, {kBs, Ch('3'), Ch('0'), Ch('0'), kEnter});
  t->door.host.screen->GotoXY(30, 6);
  EditByte(t->door, value);
  EXPECT_EQ(value, 255);
}

TEST(FieldEditor, LongTakesAtMostEightDigits) {
  auto t = MakeConsoleDoor();
  int32_t value = 0;
  // The backspace clears the 0 first, so all eight places are free; the 9 comes as the ninth digit
  // and is dropped.
  Keys(*t, Seq({{kBs}, Typed("123456789"), {kEnter}}));
  t->door.host.screen->GotoXY(40, 7);
  EditLong(t->door, value);
  EXPECT_EQ(value, 12345678);
  // Reads one cell more than the eight digits, to show that the ninth left no trace.
  EXPECT_EQ(t->door.host.screen->RowText(7).substr(39, 9), "12345678 ");
}

// A stored value with more digits than the field shows is the sysop's to shorten, not the field's:
// Enter alone keeps it, and its digits can still be taken back.
struct WideLongCase {
  const char* name;
  std::vector<uint16_t> keys;
  int32_t after;
  const char* shown;  // from column 40 on, afterwards
};

// Starts each case with nine digits, one more than typing can enter into the field.
class WideLong : public testing::TestWithParam<WideLongCase> {};

TEST_P(WideLong, IsKept) {
  const WideLongCase& c = GetParam();
  auto t = MakeConsoleDoor();
  int32_t value = 123456789;
  Keys(*t, c.keys);
  t->door.host.screen->GotoXY(40, 7);
  EditLong(t->door, value);
  EXPECT_EQ(value, c.after);
  // Compares as many cells as the case gives: nine for Enter and Esc, eight after the backspace.
  EXPECT_EQ(t->door.host.screen->RowText(7).substr(39, std::string(c.shown).size()), c.shown);
}

INSTANTIATE_TEST_SUITE_P(FieldEditor, WideLong,
                         testing::Values(WideLongCase{"enter", {kEnter}, 123456789, "123456789"},
                                         WideLongCase{"backspace", {kBs, kEnter}, 12345678, "12345678"},
                                         WideLongCase{"escape", {kEsc}, 123456789, "123456789"}),
                         [](const testing::TestParamInfo<WideLongCase>& info) { return info.param.name; });

TEST(FieldEditor, NumberShownShorterBlanksTheRest) {
  auto t = MakeConsoleDoor();
  uint16_t value = 12345;
  // Four backspaces take 12345 down to 1; the four cells that held 2345 must then be blank.
  Keys(*t, {kBs, kBs, kBs, kBs, kEnter});
  t->door.host.screen->GotoXY(5, 8);
  EditWord(t->door, value);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(t->door.host.screen->RowText(8).substr(4, 5), "1    ");
}

TEST(FieldEditor, IntegerThatIsNoNumberBeepsAndAsksAgain) {
  auto t = MakeConsoleDoor();
  int16_t value = 5;
  // A lone minus is refused at the first Enter and stays in the field, so the next backspace
  // removes it before 42 is typed.
  Keys(*t, {kBs, Ch('-'), kEnter, kBs, Ch('4'), Ch('2'), kEnter});
  EditInteger(t->door, value);
  EXPECT_EQ(value, 42);
  // Asserted, because front() on an empty list is undefined.
  ASSERT_FALSE(t->speaker->Events().empty());
  EXPECT_EQ(t->speaker->Events().front().frequency_hz, 1000u);
}

TEST(FieldEditor, IntegerTakesANegativeNumber) {
  auto t = MakeConsoleDoor();
  int16_t value = 5;
  Keys(*t, {kBs, Ch('-'), Ch('7'), kEnter});
  EditInteger(t->door, value);
  EXPECT_EQ(value, -7);
  // No beep means that the first Enter was accepted.
  EXPECT_TRUE(t->speaker->Events().empty());
}

// --- The flag field ---

struct FlagSetCase {
  const char* name;
  // Flag n is bit n - 1, so flag 1 is 0x01, flag 3 is 0x04 and flag 8 is 0x80.
  uint8_t start;
  std::vector<uint16_t> keys;
  uint8_t result;
};

class FlagSetField : public testing::TestWithParam<FlagSetCase> {};

TEST_P(FlagSetField, Edits) {
  const FlagSetCase& c = GetParam();
  auto t = MakeConsoleDoor();
  Keys(*t, c.keys);
  uint8_t flags = c.start;
  t->door.host.screen->GotoXY(12, 8);
  EditFlagSet(t->door, flags);
  EXPECT_EQ(flags, c.result);
  // When the editor is done, the first flag's cell is in the fixture's normal status colour.
  EXPECT_EQ(t->door.host.screen->At(8, 12).attr, 0x1F);
}

// An odd number of toggles sets the flag, so three presses of 3 turn 0x00 into 0x04. In the
// wrapping case 0x01 becomes 0x81 and then 0x80. Before Esc the last case has reached 0x13, and
// the old 0x10 comes back.
INSTANTIATE_TEST_SUITE_P(
    FieldEditor, FlagSetField,
    testing::Values(
        // "3" toggles flag 3 and stays; X sets flag 1 and moves on to 2, "-" clears flag 2.
        FlagSetCase{"digit_toggles_without_moving", 0x00, {Ch('3'), Ch('3'), Ch('3'), kEnter}, 0x04},
        FlagSetCase{"x_and_minus_move_on", 0x02, {Ch('x'), Ch('-'), kEnter}, 0x01},
        // Left from position 1 wraps to 8; X there sets flag 8 and wraps to 1; space toggles flag 1.
        FlagSetCase{"x_at_the_last_place_wraps", 0x01, {key::kLeft, Ch('X'), Ch(' '), kEnter}, 0x80},
        FlagSetCase{"right_moves", 0x00, {key::kRight, key::kRight, Ch(' '), kEnter}, 0x04},
        FlagSetCase{"escape_discards", 0x10, {Ch('1'), Ch('2'), kEsc}, 0x10}),
    [](const testing::TestParamInfo<FlagSetCase>& info) { return info.param.name; });

TEST(FieldEditor, FlagFieldShowsTheFlags) {
  auto t = MakeConsoleDoor();
  Keys(*t, {Ch('8'), kEnter});
  uint8_t flags = 0x01;
  t->door.host.screen->GotoXY(12, 8);
  EditFlagSet(t->door, flags);
  // Flag 1 is the leftmost cell and flag 8 the rightmost, so 0x81 shows an X at both ends.
  EXPECT_EQ(t->door.host.screen->RowText(8).substr(11, 8), "X------X");
}

}  // namespace
}  // namespace veluna
