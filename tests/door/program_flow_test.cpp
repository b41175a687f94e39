// The page dialogue: the page-hours and over-try gates, the reason, the VIP tune, the menu with
// its wrap and empty entries, the emergency page and the finish.
#include "door/program_flow.h"

#include <gtest/gtest.h>

#include <set>

#include "door/door_fixture.h"
#include "session/records.h"

namespace veluna {
namespace {

// Each tune has a pitch of its own, so the set of frequencies heard tells which one played. The
// first two must agree with the TUN files that MakeDialogue writes; the third is one of the two
// pitches of the built-in tune.
constexpr unsigned kNormalHz = 440, kVipHz = 880, kBuiltInHz = 1000;
// Both count from 1. Screen lookups take the row first, while configured positions take the column
// first.
constexpr int kMenuColumn = 25, kMenuRow = 15;
constexpr uint8_t kBarColour = 0x4F, kNormalColour = 0x07;  // white on red; light grey on black
// The caller's keys for the menu (GetMenuKey maps them to Down and Up).
constexpr const char* kDown = "2";
// The cursor starts on the first entry and wraps, so a single Up followed by Enter reaches Quit.
// Most tests leave the menu this way.
constexpr const char* kUp = "8";

// Sets up a door whose dialogue can run from start to end: reason field, two tunes, a three-entry
// menu, and an emergency password. Tests change single settings afterwards, before they run the
// dialogue.
std::unique_ptr<TestDoor> MakeDialogue(const TestDoorOptions& options = {}) {
  auto t = MakePagingDoor(options);
  PageConfig& c = t->door.config;
  c.input_pos = {5, 10};
  c.input_length = 40;
  c.input_patt = '.';
  c.page_win_pos = {5, 12};
  c.page_win_length = 20;
  c.page_win_char = '#';
  c.page_tune = "NORMAL.TUN";
  c.vip_tune = "VIP.TUN";
  c.select_ansi = "MENU";
  c.select_win_pos = {kMenuColumn, kMenuRow};
  c.select_win_width = 30;
  c.select_lbar_clr = {15, 15, 15, 15, 15, 4};
  c.select_norm_clr = {7, 7, 7, 7, 7, 0};
  c.select_entries = {"Emergency page", "Message to the sysop", "Quit"};
  c.emergency_pwd = "Lantern";
  c.em_pwd_input_pos = {5, 20};
  c.em_pwd_input_len = 20;
  c.em_pwd_patt = '*';
  c.em_pwd_false = "Wrong password";
  c.em_page_duration = 3;
  c.log_file = "PAGE.LOG";
  // Two seconds of paging, plus the extra half second a page takes, end well before the menu keys
  // that ReasonThenQuit scripts for 4000 ms. A longer page needs later keys.
  t->door.session.config.SetPageLength(2);
  WriteTextFile(t->node_dir / "NORMAL.TUN", "TONE 440 10\n");
  WriteTextFile(t->node_dir / "VIP.TUN", "TONE 880 10\n");
  // This plain text serves as a marker: counting it in what the caller was sent tells how often
  // the menu screen was shown.
  WriteTextFile(t->node_dir / "MENU.ANS", "[menu screen]");
  return t;
}

// An empty result means that the dialogue returned to its caller; 0 means that the door ended from
// within it.
std::optional<int> RunDialogue(TestDoor& t) {
  return RunUntilHalt(t, [](Door& d) { RunPageDialogue(d); });
}

// Events with frequency 0 switch the speaker off and are dropped. Repeats collapse, so 440, 0,
// 440, 0 becomes {440}, and an empty set means that no tone sounded.
std::set<unsigned> Frequencies(const TestDoor& t) {
  std::set<unsigned> hz;
  for (auto [at, f] : SpeakerEvents(t)) {
    if (f != 0) hz.insert(f);
  }
  return hz;
}

// The search resumes one character after each match's start, so overlapping matches count too:
// "aa" occurs twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string DoorLogText(const TestDoor& t) { return ReadTextFile(t.node_dir / "PAGE.LOG"); }

// The caller types the reason at once and leaves the menu (cursor to Quit, Enter) after the page.
void ReasonThenQuit(TestDoor& t, const std::string& reason = "Help me") {
  // Enter ends the reason field; without it the later menu keys would still go into the reason.
  t.line->Script(reason + "\r", 0);
  t.line->Script(std::string(kUp) + "\r", 4000);
}

struct GateCase {
  const char* name;
  // The count before this call of the dialogue. The cases place the limit at 3: a count of 3 still
  // pages and becomes 4, and a count of 4 is refused.
  uint16_t pages_made;
  bool outside_hours;
  // Sets bit 0x10 of the user's second attribute byte, which lifts the page-hours gate but not the
  // limit on pages.
  bool priority;
  bool pages;
};

class Gates : public ::testing::TestWithParam<GateCase> {};

// Runs the whole dialogue for each mix of count, hours and priority, then compares the exit
// information and the tones heard. Both outcomes must go on to the menu and return normally.
TEST_P(Gates, DecideWhetherThePageHappens) {
  const GateCase& c = GetParam();
  auto t = MakeDialogue();
  t->door.session.exit_info.SetPagesMade(c.pages_made);
  if (c.outside_hours) {
    // Every day loses its hours, so the outcome does not depend on the weekday the fixture starts
    // on.
    for (int day = 0; day < 7; ++day) t->door.session.config.SetPageEnd(day, "00:00");
  }
  if (c.priority) t->door.session.user.SetAttribute2(0x10);
  if (c.pages) {
    ReasonThenQuit(*t);
  } else {
    t->line->Script("\r", 0);  // the prompt after the refusal screen
    // No page runs after a refusal, so the menu keys can come much earlier than the 4000 ms that
    // ReasonThenQuit uses.
    t->line->Script(std::string(kUp) + "\r", 500);
  }
  EXPECT_EQ(RunDialogue(*t), std::nullopt);
  const ExitInfoRecord& info = t->door.session.exit_info;
  if (c.pages) {
    EXPECT_EQ(info.PagesMade(), c.pages_made + 1);
    EXPECT_EQ(info.PageReason(), "Help me");
    // After a page nobody answered, the wish to chat stays set for the BBS and the status page is
    // 6, whereas ending through FinishDoor leaves 1.
    EXPECT_TRUE(info.WantsChat());
    EXPECT_EQ(info.StatusPage(), 6);
    EXPECT_EQ(Frequencies(*t), std::set<unsigned>{kNormalHz});
  } else {
    EXPECT_EQ(info.PagesMade(), c.pages_made);
    EXPECT_EQ(info.PageReason(), "");
    // Rules out the page tune only; other tones on the refusal path would not fail the case.
    EXPECT_EQ(Frequencies(*t).count(kNormalHz), 0u);
  }
  EXPECT_EQ(Count(t->line->Sent(), "[menu screen]"), 1u);  // the menu follows in every case
}

// The two gates are separate. Priority turns the outside-hours refusal into a page when the count
// is 0, yet with a count of 4 the same caller is still refused.
const GateCase kGateCases[] = {
    {"FirstPage", 0, false, false, true},
    {"PagesEqualToMaximumStillPage", 3, false, false, true},
    {"OneMoreThanMaximumIsRefused", 4, false, false, false},
    {"OutsideHoursRefused", 0, true, false, false},
    {"OutsideHoursWithPriorityPages", 0, true, true, true},
    {"PriorityDoesNotPassTheMaximum", 4, true, true, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, Gates, ::testing::ValuesIn(kGateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The system log gets one line with a fixed lead-in. The door's own log gets a block: name with
// handle, the reason, then an empty line, with CR LF line ends.
TEST(Reason, IsLoggedToBothLogs) {
  auto t = MakeDialogue();
  ReasonThenQuit(*t);
  RunDialogue(*t);
  EXPECT_NE(SystemLogText(*t).find("Reason for chat : Help me"), std::string::npos);
  EXPECT_NE(DoorLogText(*t).find("Mira Holloway (Wren)\r\nHelp me\r\n\r\n"), std::string::npos);
}

// Local mode still takes the reason into the exit information. Neither log may even be created,
// hence the checks for the files and not for their text.
TEST(Reason, LocalModeLogsNothing) {
  auto t = MakeDialogue();
  t->door.session.local_mode = true;
  ReasonThenQuit(*t);
  EXPECT_EQ(RunDialogue(*t), std::nullopt);
  EXPECT_EQ(t->door.session.exit_info.PageReason(), "Help me");
  EXPECT_FALSE(std::filesystem::exists(t->system_dir / "RA.LOG"));
  EXPECT_FALSE(std::filesystem::exists(t->node_dir / "PAGE.LOG"));
}

struct EndingCase {
  const char* name;
  std::string typed;
};

class ReasonEndsTheDoor : public ::testing::TestWithParam<EndingCase> {};

// An abandoned or too short reason ends the door with 0 before the page starts: the count stays 0,
// no tone sounds and neither log mentions a reason. The menu is never reached, so no keys are
// scripted for it.
TEST_P(ReasonEndsTheDoor, WithoutCountingThePage) {
  auto t = MakeDialogue();
  t->line->Script(GetParam().typed, 0);
  EXPECT_EQ(RunDialogue(*t), 0);
  const ExitInfoRecord& info = t->door.session.exit_info;
  EXPECT_EQ(info.PagesMade(), 0);
  EXPECT_EQ(info.StatusPage(), 1);
  EXPECT_TRUE(Frequencies(*t).empty());
  EXPECT_EQ(SystemLogText(*t).find("Reason for chat"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(t->node_dir / "PAGE.LOG"));
  // FinishDoor wrote the exit information back.
  ExitInfoRecord written;
  std::string bytes = ReadTextFile(t->node_dir / "EXITINFO.BBS");
  // Stops the test before the fixed offset below is read from a file that is missing or cut short.
  ASSERT_GE(bytes.size(), written.kSize);
  // Reads the status from the file itself, so a value changed only in memory would not pass.
  EXPECT_EQ(static_cast<uint8_t>(bytes[2263]), 1);
}

INSTANTIATE_TEST_SUITE_P(Typed, ReasonEndsTheDoor,
                         ::testing::Values(EndingCase{"Esc", "\x1b"}, EndingCase{"OneCharacter", "x\r"},
                                           EndingCase{"Empty", "\r"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Reason, TooShortFlashesTheMessage) {
  auto t = MakeDialogue();
  t->line->Script("x\r", 0);
  RunDialogue(*t);
  EXPECT_NE(t->line->Sent().find("Reason too short!"), std::string::npos);
  // Faded out to black at the input position.
  EXPECT_EQ(t->door.host.screen->At(10, 5).attr & 0x0F, 0);
}

// A bell and an escape sequence arrive in the middle of the text. The test fixes only that neither
// control byte reaches the stored reason, not what becomes of the characters around them.
TEST(Reason, ControlCharactersAreNotTaken) {
  auto t = MakeDialogue();
  ReasonThenQuit(*t, "Hi\x07\x1b[2Jthere");
  RunDialogue(*t);
  std::string reason = t->door.session.exit_info.PageReason();
  EXPECT_EQ(reason.find('\x07'), std::string::npos);
  EXPECT_EQ(reason.find('\x1b'), std::string::npos);
}

// With the question switched off nothing reads a reason, so the script holds only the menu keys.
// The page itself is unchanged: it is counted and plays the normal tune.
TEST(Reason, SwitchOffStoresTheFixedTextAndLogsNothing) {
  auto t = MakeDialogue();
  t->door.session.config.SetAskPageReason(false);
  t->line->Script(std::string(kUp) + "\r", 4000);
  EXPECT_EQ(RunDialogue(*t), std::nullopt);
  EXPECT_EQ(t->door.session.exit_info.PageReason(), "CONFIGURED FOR NO PAGEREASON.");
  EXPECT_EQ(t->door.session.exit_info.PagesMade(), 1);
  EXPECT_EQ(SystemLogText(*t).find("Reason for chat"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(t->node_dir / "PAGE.LOG"));
  EXPECT_EQ(Frequencies(*t), std::set<unsigned>{kNormalHz});
}

TEST(Reason, LongReasonIsCutTo80InTheExitInformation) {
  auto t = MakeDialogue();
  // The field must be wider than the 90 characters typed. With the usual 40 the field would cut
  // the text first, and the limit of 80 in the record would never be reached.
  t->door.config.input_length = 100;
  ReasonThenQuit(*t, std::string(90, 'r'));
  RunDialogue(*t);
  EXPECT_EQ(t->door.session.exit_info.PageReason(), std::string(80, 'r'));
}

struct VipCase {
  const char* name;
  // The content of VIP.CTL in the system directory, one name to a line.
  std::string vip_file;  // "-" for no file
  const char* handle;
  unsigned tune_hz;
};

class VipTune : public ::testing::TestWithParam<VipCase> {};

// The page runs the same way in each case and only the pitch differs: 880 when a line of the file
// names the caller, otherwise 440.
TEST_P(VipTune, PicksTheTune) {
  auto t = MakeDialogue();
  t->door.session.user.SetHandle(GetParam().handle);
  if (GetParam().vip_file != "-") WriteTextFile(t->system_dir / "VIP.CTL", GetParam().vip_file);
  ReasonThenQuit(*t);
  RunDialogue(*t);
  EXPECT_EQ(Frequencies(*t), std::set<unsigned>{GetParam().tune_hz});
}

// A line matches as a whole against the name or the handle, ignoring letter case. Blanks in front
// count as part of the line, so " Wren" is not "wren".
INSTANTIATE_TEST_SUITE_P(
    Files, VipTune,
    ::testing::Values(VipCase{"NameInOtherCase", "somebody\r\nMIRA HOLLOWAY\r\n", "Wren", kVipHz},
                      VipCase{"HandleOnly", "wren\r\n", "Wren", kVipHz},
                      VipCase{"BlankInFrontDoesNotMatch", " Mira Holloway\r\n Wren\r\n", "Wren", kNormalHz},
                      VipCase{"NoFile", "-", "Wren", kNormalHz},
                      // A blank line names nobody, not the caller without a handle.
                      VipCase{"BlankLineAndNoHandle", "\r\nsomebody\r\n", "", kNormalHz}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The menu ---

uint8_t RowAttribute(const TestDoor& t, int row) { return t.door.host.screen->At(row, kMenuColumn).attr; }

// The padding is split evenly: 14 characters in a width of 30 leave 8 blanks on each side, 20
// leave 5, and 4 leave 13. The last row is read one cell further, to show that the cell past the
// width is blank.
TEST(Menu, EntriesAreCentredInTheirWidth) {
  auto t = MakeDialogue();
  // The second argument is the highlighted entry, counted from 1.
  DrawSelectMenu(t->door, 1);
  const Screen& s = *t->door.host.screen;
  EXPECT_EQ(s.RowText(kMenuRow).substr(kMenuColumn - 1, 30), "        Emergency page        ");
  EXPECT_EQ(s.RowText(kMenuRow + 1).substr(kMenuColumn - 1, 30), "     Message to the sysop     ");
  EXPECT_EQ(s.RowText(kMenuRow + 2).substr(kMenuColumn - 1, 31), "             Quit              ");
  EXPECT_EQ(RowAttribute(*t, kMenuRow), kBarColour);
  EXPECT_EQ(RowAttribute(*t, kMenuRow + 1), kNormalColour);
}

// With a width of 6, "Emergency page" keeps its first six letters and the seventh cell stays
// blank, while "Quit" still has room for one blank on each side.
TEST(Menu, TextWiderThanTheEntryIsCut) {
  auto t = MakeDialogue();
  t->door.config.select_win_width = 6;
  DrawSelectMenu(t->door, 3);
  EXPECT_EQ(t->door.host.screen->RowText(kMenuRow).substr(kMenuColumn - 1, 7), "Emerge ");
  EXPECT_EQ(t->door.host.screen->RowText(kMenuRow + 2).substr(kMenuColumn - 1, 6), " Quit ");
}

struct MenuCase {
  const char* name;
  std::array<std::string, 3> entries;
  std::string keys;      // sent before the final look at the screen
  // Counts drawn rows from 0, not entries. Empty entries take no row, so with the middle one
  // empty, Quit is at offset 1.
  int highlighted_row;   // row offset of the highlighted entry afterwards
  int rows_used;
};

class MenuMoves : public ::testing::TestWithParam<MenuCase> {};

// Sends the keys, lets the menu run until the door is ended from outside, and then reads the
// position of the bar from the row colours left on the screen.
TEST_P(MenuMoves, SkipEmptyEntriesAndWrap) {
  const MenuCase& c = GetParam();
  auto t = MakeDialogue();
  t->door.config.select_entries = c.entries;
  t->line->Script(c.keys, 0);
  // The BBS's exit semaphore ends the otherwise endless menu at the first periodic check.
  WriteTextFile(t->system_dir / "RAXIT1.SEM", "");
  // The 0 shows that the semaphore ended the menu; had a key left it, the result would be empty.
  EXPECT_EQ(RunUntilHalt(*t, [](Door& d) { RunSelectMenu(d); }), 0);
  for (int r = 0; r < 3; ++r) {
    uint8_t expected = r == c.highlighted_row ? kBarColour : r < c.rows_used ? kNormalColour : 0x07;
    EXPECT_EQ(RowAttribute(*t, kMenuRow + r), expected) << r;
    // An untouched row has the same attribute as a normal entry, 0x07, so colour cannot tell them
    // apart. Only the missing text proves that nothing was drawn there.
    if (r >= c.rows_used) {
      EXPECT_EQ(t->door.host.screen->RowText(kMenuRow + r).find_first_not_of(' '), std::string::npos);
    }
  }
}

// With an empty middle entry, one Down moves from row 0 to row 1 and a second wraps to row 0. When
// the first entry is empty, Message moves up to row 0 and starts out highlighted.
const MenuCase kMenuCases[] = {
    {"DownOverEmptyMiddle", {"Emergency", "", "Quit"}, kDown, 1, 2},
    {"DownWrapsToFirst", {"Emergency", "", "Quit"}, std::string(kDown) + kDown, 0, 2},
    {"UpWrapsToLast", {"Emergency", "Message", "Quit"}, kUp, 2, 3},
    {"StartsOnFirstNonEmpty", {"", "Message", "Quit"}, "", 0, 2},
    {"LeftRightAndEscDoNothing", {"Emergency", "Message", "Quit"}, "46\x1b", 0, 3},
    // Without the quit entry the menu cannot be left by a key: Enter on the message entry
    // leaves the menu running.
    {"OnlyQuitEmptyKeepsRunning", {"Emergency", "Message", ""}, std::string(kDown) + "\r", 1, 2},
};

INSTANTIATE_TEST_SUITE_P(Keys, MenuMoves, ::testing::ValuesIn(kMenuCases),
                         [](const auto& info) { return std::string(info.param.name); });

// There is nothing to select, so the call must return at once, before the menu screen is sent. No
// key is scripted to help it out.
TEST(Menu, AllEntriesEmptySkipsTheMenu) {
  auto t = MakeDialogue();
  t->door.config.select_entries = {"", "", ""};
  EXPECT_EQ(RunUntilHalt(*t, [](Door& d) { RunSelectMenu(d); }), std::nullopt);
  EXPECT_EQ(t->line->Sent().find("[menu screen]"), std::string::npos);
}

// Entries exist here but have no room to be drawn, and the outcome is the same as with no entries.
TEST(Menu, WidthZeroSkipsTheMenu) {
  auto t = MakeDialogue();
  t->door.config.select_win_width = 0;
  EXPECT_EQ(RunUntilHalt(*t, [](Door& d) { RunSelectMenu(d); }), std::nullopt);
  EXPECT_EQ(t->line->Sent().find("[menu screen]"), std::string::npos);
}

TEST(Menu, EnterOnQuitReturns) {
  auto t = MakeDialogue();
  // Two Downs move from entry 1 to entry 3, and Enter there is the ordinary way out of the menu.
  t->line->Script(std::string(kDown) + kDown + "\r", 0);
  EXPECT_EQ(RunUntilHalt(*t, [](Door& d) { RunSelectMenu(d); }), std::nullopt);
}

// Enter on the message entry leaves the bar where it is, so one more Down reaches Quit. A single
// menu screen in the output shows that it was not drawn again in between.
TEST(Menu, MessageEntryWithAreaZeroDoesNothing) {
  auto t = MakeDialogue();
  t->door.config.leave_msg_area = 0;
  t->line->Script(std::string(kDown) + "\r", 0);
  t->line->Script(std::string(kDown) + "\r", 500);
  EXPECT_EQ(RunUntilHalt(*t, [](Door& d) { RunSelectMenu(d); }), std::nullopt);
  EXPECT_EQ(Count(t->line->Sent(), "[menu screen]"), 1u);
}

// --- The emergency page ---

struct EmergencyCase {
  const char* name;
  std::string password;  // as typed, ending included
  bool pages;
  // Only a password that was entered and is wrong gets the message; an empty or escaped entry goes
  // back without a word.
  bool wrong_text_shown;
};

class EmergencyPage : public ::testing::TestWithParam<EmergencyCase> {};

TEST_P(EmergencyPage, ChecksThePassword) {
  const EmergencyCase& c = GetParam();
  auto t = MakeDialogue();
  // Values other than the defaults, so that the checks at the end notice if the emergency page
  // counts itself or replaces the reason.
  t->door.session.exit_info.SetPagesMade(2);
  t->door.session.exit_info.SetPageReason("earlier reason");
  t->line->Script("\r", 0);  // Enter on the emergency entry
  t->line->Script(c.password, 100);
  // The emergency page takes three seconds plus the extra half, starting soon after 100 ms, so
  // keys at 6000 ms reach the menu that follows it.
  t->line->Script(std::string(kUp) + "\r", 6000);
  EXPECT_EQ(RunUntilHalt(*t, [](Door& d) { RunSelectMenu(d); }), std::nullopt);
  EXPECT_EQ(Frequencies(*t).empty(), !c.pages);
  if (c.pages) {
    // The emergency page plays the built-in tune, with its two pitches, although the configuration
    // names NORMAL.TUN and VIP.TUN.
    EXPECT_EQ(Frequencies(*t), (std::set<unsigned>{kBuiltInHz, 1200}));
  }
  std::string log = SystemLogText(*t);
  EXPECT_EQ(log.find("EMERGENCY PAGED SYSOP !") != std::string::npos, c.pages);
  EXPECT_EQ(DoorLogText(*t).find("\r\nEMERGENCY PAGED SYSOP !\r\n") != std::string::npos, c.pages);
  EXPECT_EQ(t->line->Sent().find("Wrong password") != std::string::npos, c.wrong_text_shown);
  // The emergency page is not a page of the call.
  EXPECT_EQ(t->door.session.exit_info.PagesMade(), 2);
  EXPECT_EQ(t->door.session.exit_info.PageReason(), "earlier reason");
  EXPECT_EQ(Count(t->line->Sent(), "[menu screen]"), 2u);  // the menu comes back
  EXPECT_EQ(t->line->Sent().find("antern"), std::string::npos);  // masked on the caller's screen
}

// "lANTERN" passes for the configured "Lantern" because letter case is ignored.
INSTANTIATE_TEST_SUITE_P(Passwords, EmergencyPage,
                         ::testing::Values(EmergencyCase{"OtherLetterCase", "lANTERN\r", true, false},
                                           EmergencyCase{"Wrong", "lampwick\r", false, true},
                                           EmergencyCase{"Empty", "\r", false, false},
                                           EmergencyCase{"EscapedEntry", "lant\x1b", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EmergencyPage, OfferedOutsideHoursAndAfterTheMaximum) {
  auto t = MakeDialogue();
  // A count of 9 is over the limit and the hours are closed as well, so an ordinary page is
  // refused on both grounds, and the emergency entry must work all the same.
  t->door.session.exit_info.SetPagesMade(9);
  for (int day = 0; day < 7; ++day) t->door.session.config.SetPageEnd(day, "00:00");
  t->line->Script("\r", 0);    // the refusal screen's prompt
  t->line->Script("\r", 300);  // Enter on the emergency entry
  t->line->Script("Lantern\r", 400);
  // Late enough for the three-second emergency page, begun after the password at 400 ms, to be
  // over.
  t->line->Script(std::string(kUp) + "\r", 6000);
  EXPECT_EQ(RunDialogue(*t), std::nullopt);
  EXPECT_NE(SystemLogText(*t).find("EMERGENCY PAGED SYSOP !"), std::string::npos);
}

// A notify program that cannot start leaves one log line per page that was announced.
struct NotifyCase {
  const char* name;
  uint16_t page_length;
  size_t announced;
};

class PageNotifyFromTheDialogue : public ::testing::TestWithParam<NotifyCase> {};

// The reason is typed in both cases, so the length alone makes the difference: two seconds give
// one announcement, and zero gives none because no page runs.
TEST_P(PageNotifyFromTheDialogue, AnnouncesPagesThatRun) {
  auto t = MakeDialogue();
  t->door.session.config.SetPageLength(GetParam().page_length);
  t->env->Set("VELUNA_PAGE_NOTIFY", "/nonexistent/notify");
  ReasonThenQuit(*t);
  RunDialogue(*t);
  EXPECT_EQ(Count(SystemLogText(*t), "! Page notify /nonexistent/notify not started"), GetParam().announced);
}

INSTANTIATE_TEST_SUITE_P(Lengths, PageNotifyFromTheDialogue,
                         ::testing::Values(NotifyCase{"PageOfTwoSeconds", 2, 1},
                                           NotifyCase{"NoPageTime", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Starts in the menu, so no ordinary page can add a line: the single one comes from the emergency
// page.
TEST(EmergencyPage, IsAnnouncedAsAnEmergency) {
  auto t = MakeDialogue();
  t->env->Set("VELUNA_PAGE_NOTIFY", "/nonexistent/notify");
  t->line->Script("\r", 0);
  t->line->Script("Lantern\r", 100);
  t->line->Script(std::string(kUp) + "\r", 6000);
  RunUntilHalt(*t, [](Door& d) { RunSelectMenu(d); });
  EXPECT_EQ(Count(SystemLogText(*t), "! Page notify"), 1u);
}

TEST(FinishDoor, WritesTheExitInformationAndEndsWithZero) {
  auto t = MakeDialogue();
  // Starts from the value an unanswered page leaves behind, so the 1 found in the file must come
  // from FinishDoor.
  t->door.session.exit_info.SetStatusPage(6);
  EXPECT_EQ(RunUntilHalt(*t, [](Door& d) { FinishDoor(d); }), 0);
  std::string bytes = ReadTextFile(t->node_dir / "EXITINFO.BBS");
  // The file must hold exactly one record, which also makes the fixed offset below valid.
  ASSERT_EQ(bytes.size(), ExitInfoRecord::kSize);
  EXPECT_EQ(static_cast<uint8_t>(bytes[2263]), 1);
}

}  // namespace
}  // namespace veluna
