// The door's own chat: the frame, typing in the two windows, word wrap and scrolling, the keys
// of each side, and line mode for callers without ANSI.
#include "console/chat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console_fixture.h"

namespace veluna {
namespace {

// Scripts the keys of both sides, runs the chat to its end, and then checks either the finished
// screen, row by row, or the bytes the caller was sent. Every test goes through Chat(), which
// queues the sysop's closing Esc last, so a test pushes its own keys before calling it. Tests that
// look at the sent bytes clear them first, so that only the chat's own output counts. In the split
// screen the sysop's frame takes rows 1 to 11, the help line row 12 and the caller's frame rows 13
// to 23.
constexpr uint64_t kSysopEndsMs = 60000;  // the sysop's Esc, after everything the caller typed

// Screen attributes on a black background, so the attribute is simply the colour number.
constexpr uint8_t kWhite = 15, kLightGrey = 7, kDarkGrey = 8;

// Runs a chat in which the caller types `caller` and the sysop then presses Esc.
void Chat(TestDoor& t, const std::string& caller, bool split_allowed = true) {
  t.line->Script(caller);
  t.keys->Push(key::kEsc, kSysopEndsMs);
  // No value means that RunChat returned by itself and the door was not halted on the way.
  EXPECT_FALSE(RunUntilHalt(t, [&](Door& d) { RunChat(d, split_allowed); }).has_value());
}

// Colour runs of a screen row: (attribute, run length) from column 1 on.
std::vector<std::pair<uint8_t, int>> Runs(TestDoor& t, int row) {
  // Neighbouring columns of one attribute are merged, so the lengths of a row's runs add up to 80.
  // A row with 8 white columns and 72 grey ones gives two pairs.
  std::vector<std::pair<uint8_t, int>> runs;
  for (int column = 1; column <= 80; ++column) {
    const uint8_t attr = AttrAt(t, row, column);
    if (runs.empty() || runs.back().first != attr) {
      runs.push_back({attr, 1});
    } else {
      ++runs.back().second;
    }
  }
  return runs;
}

// The text must stand within one row; a text broken over two rows is not found.
bool ScreenShows(TestDoor& t, const std::string& text) {
  for (int row = 1; row <= 25; ++row) {
    if (RowText(t, row).find(text) != std::string::npos) return true;
  }
  return false;
}

// 0xC4 is the horizontal line of the DOS character set; 0xDA, 0xBF, 0xC0 and 0xD9 are the corners
// that go with it.
std::string Lines(int n) { return std::string(n, '\xC4'); }

TEST(Chat, SysopBorder) {
  auto t = MakeConsoleDoor();
  Chat(*t, "");
  EXPECT_EQ(RowText(*t, 1), "\xDA" + Lines(7) + Lines(12) + Lines(16) + "\xFE SYSOP \xFE" + Lines(15) + Lines(12) +
                                Lines(7) + "\xBF");
  using R = std::vector<std::pair<uint8_t, int>>;
  // The title starts in column 37, so its five letters stand in columns 39 to 43. The dark grey
  // run reaches the first S, then Y is light grey, the middle S white, O light grey, and P is dark
  // grey again: the title is brightest in its middle.
  EXPECT_EQ(Runs(*t, 1), (R{{kWhite, 8}, {kLightGrey, 12}, {kDarkGrey, 19}, {kLightGrey, 1}, {kWhite, 1},
                            {kLightGrey, 1}, {kDarkGrey, 18}, {kLightGrey, 12}, {kWhite, 8}}));
  EXPECT_EQ(RowText(*t, 11), "\xC0" + Lines(78) + "\xD9");
  EXPECT_EQ(Runs(*t, 11), (R{{kWhite, 8}, {kLightGrey, 12}, {kDarkGrey, 40}, {kLightGrey, 12}, {kWhite, 8}}));
  EXPECT_EQ(RowText(*t, 23), RowText(*t, 11));
  EXPECT_EQ(RowText(*t, 12), RowOf({{11, "CTRL-W \xF9 WiPE WiNDOW"}, {47, "CTRL-R \xF9 REDRAW SCREEN"}}));
  EXPECT_EQ(AttrAt(*t, 12, 11), kDarkGrey);
  EXPECT_EQ(AttrAt(*t, 12, 18), kWhite);
  EXPECT_EQ(AttrAt(*t, 12, 20), kLightGrey);
  // Each colour starts with the blanks before its words.
  const R help = Runs(*t, 12);
  // Six runs cover columns 1 to 68, up to the end of REDRAW SCREEN (16+3+11+22+3+13). The colour
  // of the blanks after that is not checked.
  EXPECT_EQ(R(help.begin(), help.begin() + 6),
            (R{{kDarkGrey, 16}, {kWhite, 3}, {kLightGrey, 11}, {kDarkGrey, 22}, {kWhite, 3}, {kLightGrey, 13}}));
}

struct TitleCase {
  const char* name;
  const char* user_name;
  const char* handle;
  std::string row;
};

// The title is centred between the corners, and an odd line goes to the left. "Mira Holloway" with
// its marks and blanks takes 17 of the 78 columns, which leaves 61: 31 on the left and 30 on the
// right.
class CallerTitle : public testing::TestWithParam<TitleCase> {};

TEST_P(CallerTitle, NamesTheCaller) {
  const TitleCase& c = GetParam();
  auto t = MakeConsoleDoor();
  t->door.session.user.SetName(c.user_name);
  t->door.session.user.SetHandle(c.handle);
  Chat(*t, "");
  EXPECT_EQ(RowText(*t, 13), c.row);
}

INSTANTIATE_TEST_SUITE_P(
    Chat, CallerTitle,
    testing::Values(
        TitleCase{"handle_wins", "Mira Holloway", "Wren",
                  "\xDA" + Lines(35) + "\xFE Wren \xFE" + Lines(35) + "\xBF"},
        TitleCase{"name_without_handle", "Mira Holloway", "",
                  "\xDA" + Lines(31) + "\xFE Mira Holloway \xFE" + Lines(30) + "\xBF"},
        TitleCase{"nobody_is_user", "", "", "\xDA" + Lines(35) + "\xFE USER \xFE" + Lines(35) + "\xBF"},
        TitleCase{"five_characters_like_sysop", "", "Robin",
                  "\xDA" + Lines(35) + "\xFE Robin \xFE" + Lines(34) + "\xBF"}),
    [](const testing::TestParamInfo<TitleCase>& info) { return info.param.name; });

TEST(Chat, CallersNameIsShownAsItIsNeverExpanded) {
  auto t = MakeConsoleDoor();
  // Read as a colour code, @X4F would vanish from the title and leave attribute 0x4F in the row,
  // so the test looks for both signs.
  t->door.session.user.SetHandle("Jo@X4Fe");
  Chat(*t, "");
  EXPECT_NE(RowText(*t, 13).find("\xFE Jo@X4Fe \xFE"), std::string::npos) << RowText(*t, 13);
  for (int column = 1; column <= 80; ++column) ASSERT_NE(AttrAt(*t, 13, column), 0x4F) << column;
}

TEST(Chat, SysopsRedrawIsLocalAndOneColumnLeft) {
  auto t = MakeConsoleDoor();
  t->keys->Push(key::Char(0x12));  // Ctrl-R
  t->line->ClearSent();
  Chat(*t, "");
  using R = std::vector<std::pair<uint8_t, int>>;
  // Each colour change comes one column earlier than in SysopBorder: the first white run has 7
  // columns instead of 8 and the last has 9. The corner itself stays in column 80.
  EXPECT_EQ(Runs(*t, 1), (R{{kWhite, 7}, {kLightGrey, 12}, {kDarkGrey, 19}, {kLightGrey, 1}, {kWhite, 1},
                            {kLightGrey, 1}, {kDarkGrey, 18}, {kLightGrey, 12}, {kWhite, 9}}));
  EXPECT_EQ(RowText(*t, 1)[79], '\xBF');
}

TEST(Chat, CallersRedrawGoesToBothSides) {
  auto t = MakeConsoleDoor();
  t->line->ClearSent();
  Chat(*t, "\x12");
  const std::string& sent = t->line->Sent();
  // The frame went out twice: at the start and for the caller's Ctrl-R.
  size_t frames = 0;
  // The help line is drawn once with each frame and these two words share one colour, so no colour
  // sequence splits them and counting them counts the frames.
  for (size_t at = sent.find("REDRAW SCREEN"); at != std::string::npos; at = sent.find("REDRAW SCREEN", at + 1)) {
    ++frames;
  }
  EXPECT_EQ(frames, 2u);
}

TEST(Chat, TypedCharactersAreColouredByClass) {
  auto t = MakeConsoleDoor();
  Chat(*t, "A1a!");
  EXPECT_EQ(RowText(*t, 14).substr(0, 4), "A1a!");
  // Capitals, digits, small letters and punctuation each have their own colour, here 11, 10, 3 and
  // 14.
  EXPECT_EQ(AttrAt(*t, 14, 1), 11);
  EXPECT_EQ(AttrAt(*t, 14, 2), 10);
  EXPECT_EQ(AttrAt(*t, 14, 3), 3);
  EXPECT_EQ(AttrAt(*t, 14, 4), 14);
}

TEST(Chat, EachSideTypesIntoItsOwnWindow) {
  auto t = MakeConsoleDoor();
  t->keys->PushText("hello from the sysop");
  Chat(*t, "hello from the caller");
  EXPECT_EQ(RowText(*t, 2).substr(0, 20), "hello from the sysop");
  EXPECT_EQ(RowText(*t, 14).substr(0, 21), "hello from the caller");
}

TEST(Chat, WordCrossingColumn80MovesToTheNextRow) {
  auto t = MakeConsoleDoor();
  // The 75 letters and the blank fill columns 1 to 76, so the word begins in column 77 and its
  // fourth letter would fall in column 80. The whole word moves, and row 14 keeps five blanks.
  Chat(*t, std::string(75, 'a') + " bcdefgh");
  EXPECT_EQ(RowText(*t, 14), std::string(75, 'a') + std::string(5, ' '));
  EXPECT_EQ(RowText(*t, 15), RowOf({{1, "bcdefgh"}}));
}

// The space before the moved word leaves the stored line too: backing up into the row above
// takes its last letter, not a blank.
TEST(Chat, WrappedRowKeepsNoTrailingSpace) {
  auto t = MakeConsoleDoor();
  // Seven backspaces take the moved word and the eighth takes the last 'a' of the row above, so Z
  // lands in column 75. Had the blank stayed stored, the eighth would have taken that and Z would
  // stand in column 76.
  Chat(*t, std::string(75, 'a') + " bcdefgh" + std::string(8, '\b') + "Z");
  EXPECT_EQ(RowText(*t, 14), std::string(74, 'a') + "Z" + std::string(5, ' '));
  EXPECT_EQ(RowText(*t, 15), std::string(80, ' '));
}

TEST(Chat, EightyCharactersWithoutASpaceSimplyGoOn) {
  // With no blank to break at, nothing moves: row 14 stays full and the 81st character starts row
  // 15.
  auto t = MakeConsoleDoor();
  Chat(*t, std::string(80, 'x') + "yy");
  EXPECT_EQ(RowText(*t, 14), std::string(80, 'x'));
  EXPECT_EQ(RowText(*t, 15), RowOf({{1, "yy"}}));
}

TEST(Chat, FullWindowKeepsItsLastFourLines) {
  auto t = MakeConsoleDoor();
  std::string typed;
  for (int i = 1; i <= 9; ++i) typed += "line" + std::to_string(i) + "\r";
  Chat(*t, typed + "next");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(RowText(*t, 14 + i), RowOf({{1, "line" + std::to_string(6 + i)}}));
  EXPECT_EQ(RowText(*t, 18), RowOf({{1, "next"}}));
  for (int row = 19; row <= 22; ++row) EXPECT_EQ(RowText(*t, row), std::string(80, ' ')) << row;
  EXPECT_EQ(RowText(*t, 23).substr(0, 1), "\xC0");
}

TEST(Chat, BackspaceAtTheStartOfARowGoesBackToTheRowAbove) {
  auto t = MakeConsoleDoor();
  // The first backspace is typed in the empty row 15 and already takes the 'c' of row 14; the
  // second takes the 'b', so X lands in column 2.
  Chat(*t, "abc\r\b\bX");
  EXPECT_EQ(RowText(*t, 14), RowOf({{1, "aX"}}));
  EXPECT_EQ(RowText(*t, 15), std::string(80, ' '));
}

TEST(Chat, CallersCtrlWWipesOnlyTheCallersWindow) {
  auto t = MakeConsoleDoor();
  t->keys->PushText("sysop text");
  // 0x17 is Ctrl-W. Besides emptying the window it puts the cursor back at its top, so "three"
  // starts in row 14 and not behind "two".
  Chat(*t, "one\rtwo\x17three");
  EXPECT_EQ(RowText(*t, 2).substr(0, 10), "sysop text");
  EXPECT_EQ(RowText(*t, 14), RowOf({{1, "three"}}));
  EXPECT_EQ(RowText(*t, 15), std::string(80, ' '));
}

TEST(Chat, CtrlYEmptiesTheCurrentLine) {
  auto t = MakeConsoleDoor();
  // 0x19 is Ctrl-Y: only "drop" goes, and the new text starts at column 1 of the same row.
  Chat(*t, "keep\rdrop\x19new");
  EXPECT_EQ(RowText(*t, 14), RowOf({{1, "keep"}}));
  EXPECT_EQ(RowText(*t, 15), RowOf({{1, "new"}}));
}

TEST(Chat, CallersEscDoesNotEndIt) {
  auto t = MakeConsoleDoor();
  t->line->Script("\x1B");
  // The text arrives two seconds after the Esc, so it can appear only if the chat is still running
  // then.
  t->line->Script("still here", 2000);
  Chat(*t, "");
  EXPECT_EQ(RowText(*t, 14), RowOf({{1, "still here"}}));
}

TEST(Chat, AltCDoesNothingInsideTheChat) {
  auto t = MakeConsoleDoor();
  t->keys->Push(key::Alt('C'));
  // The x in column 1 shows that Alt-C neither ended the chat nor left a character in the window.
  t->keys->PushText("x");
  Chat(*t, "");
  EXPECT_EQ(RowText(*t, 2).substr(0, 1), "x");
}

// Every key, a bell or the sysop's closing Esc too, first readies its typist's side: the cursor
// in the typist's window (split screen), the typist's colour (line mode).
struct TypistCase {
  const char* name;
  bool avatar_only;      // line mode
  const char* sysop;     // typed at once
  const char* caller;    // a second later
  char marker;           // the byte sent just before what is checked
  const char* then;      // what the caller receives next
};

// Only the first marker in the output is looked at, so a case needs a marker byte that nothing
// sent earlier contains.
class ChatTypist : public testing::TestWithParam<TypistCase> {};

TEST_P(ChatTypist, IsReadiedByEveryKey) {
  const TypistCase& c = GetParam();
  auto t = MakeConsoleDoor();
  if (c.avatar_only) {
    t->door.session.ansi = false;
    t->door.session.avatar = true;
  }
  t->keys->PushText(c.sysop);
  t->line->Script(c.caller, 1000);
  t->line->ClearSent();
  Chat(*t, "");
  t->line->Flush();
  const std::string& sent = t->line->Sent();
  const size_t at = sent.find(c.marker);
  ASSERT_NE(at, std::string::npos);
  const std::string then = c.then;
  EXPECT_EQ(sent.substr(at + 1, then.size()), then);
}

INSTANTIATE_TEST_SUITE_P(
    Chat, ChatTypist,
    testing::Values(TypistCase{"sysops_esc_goes_to_the_sysops_window", false, "hi", "ab", 'b', "\x1b[2;3H"},
                    TypistCase{"callers_bell_goes_to_the_callers_window", false, "x", "\a", '\a', "\x1b[14;1H"},
                    TypistCase{"callers_bell_takes_the_callers_colour", true, "x", "\a", '\a', "\x16\x01\x03"}),
    [](const testing::TestParamInfo<TypistCase>& info) { return info.param.name; });

// Alt-E and Alt-J of the sysop inside the split screen: the chat serves them itself and draws its
// screen again for both sides afterwards, the caller's text still in place.
struct ChatHotKeyCase {
  const char* name;
  bool local_mode;
  std::vector<uint16_t> keys;  // a second into the chat
  bool drawn_again;
  bool sysop_terminal = true;  // the door has the sysop's terminal for the shell
};

class ChatHotKey : public testing::TestWithParam<ChatHotKeyCase> {};

TEST_P(ChatHotKey, DrawsTheChatAgain) {
  const ChatHotKeyCase& c = GetParam();
  auto t = MakeConsoleDoor();
  t->door.session.local_mode = c.local_mode;
  if (c.sysop_terminal) GiveSysopTerminal(*t);
  // The shell is a program that ends at once, so the chat gets the screen back without any input.
  t->env->Set("COMSPEC", "/bin/true");
  for (uint16_t k : c.keys) t->keys->Push(k, 1000);
  t->line->ClearSent();
  Chat(*t, "kept");
  t->line->Flush();
  const std::string& sent = t->line->Sent();
  const size_t first = sent.find("REDRAW SCREEN");
  ASSERT_NE(first, std::string::npos);
  // The first match is the frame drawn at the start; a second one means that the chat was drawn
  // again for the caller too.
  EXPECT_EQ(sent.find("REDRAW SCREEN", first + 1) != std::string::npos, c.drawn_again);
  EXPECT_EQ(RowText(*t, 1).substr(0, 1), "\xDA");
  EXPECT_EQ(RowText(*t, 14), RowOf({{1, "kept"}}));
  EXPECT_EQ(RowText(*t, 24).substr(0, 13), "Mira Holloway");
}

INSTANTIATE_TEST_SUITE_P(
    Chat, ChatHotKey,
    testing::Values(ChatHotKeyCase{"alt_e_edits_the_user", false, {key::Alt('E'), key::kEsc}, true},
                    ChatHotKeyCase{"no_alt_e_in_a_local_session", true, {key::Alt('E')}, false},
                    ChatHotKeyCase{"alt_j_shells", false, {key::Alt('J')}, true},
                    ChatHotKeyCase{"no_shell_without_the_sysops_terminal", false, {key::Alt('J')}, false, false}),
    [](const testing::TestParamInfo<ChatHotKeyCase>& info) { return info.param.name; });

TEST(Chat, BellRingsOnBothSidesAndIsNotStored) {
  auto t = MakeConsoleDoor();
  t->line->ClearSent();
  Chat(*t, "a\ab");
  // The letters stand side by side, so the bell took no column in the window.
  EXPECT_EQ(RowText(*t, 14), RowOf({{1, "ab"}}));
  ASSERT_FALSE(t->speaker->Events().empty());
  EXPECT_EQ(t->speaker->Events().front().frequency_hz, 1000u);
  EXPECT_NE(t->line->Sent().find('\a'), std::string::npos);
}

// --- Line mode ---

std::unique_ptr<TestDoor> PlainCaller() {
  // Both flags have to be off: a caller with AVATAR alone also gets line mode, but with colour
  // commands between the texts.
  auto t = MakeConsoleDoor();
  DoorSession& s = t->door.session;
  s.ansi = false;
  s.avatar = false;
  return t;
}

TEST(Chat, CallerWithoutAnsiGetsLineMode) {
  auto t = PlainCaller();
  t->line->ClearSent();
  t->keys->PushText("hi");
  Chat(*t, "hello\r");
  const std::string& sent = t->line->Sent();
  EXPECT_EQ(sent.find("\xDA"), std::string::npos);  // no frame
  EXPECT_NE(sent.find("\r\n\r\nHi, Wren...Here is your Sysop :)\r\n"), std::string::npos);
  // Line mode has no windows: what both sides type runs together on one line.
  EXPECT_NE(sent.find("hihello\r\n"), std::string::npos);
  EXPECT_NE(sent.find("\r\nSysop chat mode ended.\r\n"), std::string::npos);
}

TEST(Chat, SplitScreenNotAllowedMeansLineMode) {
  auto t = MakeConsoleDoor();
  t->line->ClearSent();
  // This caller could show the split screen; the false alone selects line mode.
  Chat(*t, "", false);
  EXPECT_EQ(t->line->Sent().find("REDRAW SCREEN"), std::string::npos);
  EXPECT_TRUE(ScreenShows(*t, "Hi, Wren...Here is your Sysop :)"));
}

TEST(Chat, LineModeWrapShowsTheEightiethCharacterOnce) {
  auto t = PlainCaller();
  t->line->ClearSent();
  Chat(*t, std::string(70, 'a') + " " + std::string(9, 'b'));
  const std::string& sent = t->line->Sent();
  // Eight b's echoed as typed, then the moved word of nine written again after ten blanks.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 'b'), 17);
  EXPECT_NE(sent.find(std::string(10, ' ') + std::string(9, 'b')), std::string::npos);
}

TEST(Chat, LineModeBufferWithoutASpaceTakesNoMore) {
  auto t = PlainCaller();
  t->line->ClearSent();
  Chat(*t, std::string(85, 'c'));
  const std::string& sent = t->line->Sent();
  // The last five characters are dropped, unlike in the split screen, where a full row simply goes
  // on in the next.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 'c'), 80 + 1);  // and the "c" of "chat mode ended"
}

TEST(Chat, LineModeBackspace) {
  auto t = PlainCaller();
  t->line->ClearSent();
  Chat(*t, "ab\bc");
  // A backspace goes out as back, blank, back, which also wipes the letter on a terminal that only
  // moves its cursor.
  EXPECT_NE(t->line->Sent().find("ab\b \bc"), std::string::npos);
}

TEST(Chat, LineModeEscFromTheCallerIsIgnored) {
  auto t = PlainCaller();
  t->line->Script("\x1B");
  t->line->Script("z", 2000);
  t->line->ClearSent();
  Chat(*t, "");
  const std::string& sent = t->line->Sent();
  EXPECT_NE(sent.find("z"), std::string::npos);
  // The z must come before the closing text: had the caller's Esc ended the chat, that text would
  // have been sent first.
  EXPECT_LT(sent.find("z"), sent.find("Sysop chat mode ended."));
}

}  // namespace
}  // namespace veluna
