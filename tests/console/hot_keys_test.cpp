// The sysop hot keys: what each local key does to the session, the screen and the BBS's files,
// and that the same bytes from the caller's line do nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "session/exit.h"
#include "session/start_up.h"
#include "term/codes.h"
#include "term/key_wait.h"
#include "term/output.h"

namespace veluna {
namespace {

// --- Status pages ---

class StatusPageKey : public testing::TestWithParam<int> {};

// The page is kept in the exit information, so that is where the effect of the key is read.
TEST_P(StatusPageKey, PicksItsPage) {
  const int page = GetParam();
  auto t = MakeConsoleDoor();
  PressKeys(*t, {key::F(page)});
  EXPECT_EQ(t->door.session.exit_info.StatusPage(), page);
}

// The upper end of Range is left out, so this runs F1 to F9; F10 switches the area off and has its
// own test.
INSTANTIATE_TEST_SUITE_P(HotKeys, StatusPageKey, testing::Range(1, 10));

TEST(HotKeys, F9ShowsTheHelpPage) {
  auto t = MakeConsoleDoor();
  PressKeys(*t, {key::F(9)});
  // Row 24 is the upper of the two status rows.
  EXPECT_EQ(RowText(*t, 24).substr(0, 11), "ALT: (C)hat");
}

TEST(HotKeys, KeysFromTheCallerAreNeverHotKeys) {
  auto t = MakeConsoleDoor();
  // Page 3 is chosen because the fixture starts on page 1, where an F1 taken as a hot key would
  // change nothing to be seen.
  t->door.session.exit_info.SetStatusPage(3);
  // The caller's terminal sends extended keys as 0 and the scan code: F1, then Alt-H.
  t->line->Script(std::string("\0\x3B", 2));
  // The length is given because the first byte is zero, which would end the text at once if it
  // were read as a C string.
  t->line->Script(std::string("\0\x23", 2));
  std::vector<KeyEvent> events;
  auto code = RunUntilHalt(*t, [&](Door& d) {
    // GetKey may come back without a key, so the loop turns until both have arrived. The limit of
    // 200 turns makes the test fail instead of hang if a key is swallowed.
    for (int i = 0; i < 200 && events.size() < 2; ++i) {
      KeyEvent event;
      GetKey(d, event);
      if (!event.Empty()) events.push_back(event);
      IdleTurn(d);
    }
  });
  EXPECT_FALSE(code.has_value());
  // Asserted, because the checks below index both events.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].scan_code, 0x3B);
  EXPECT_FALSE(events[0].local);
  EXPECT_EQ(events[1].scan_code, 0x23);
  EXPECT_EQ(t->door.session.exit_info.StatusPage(), 3);
}

TEST(HotKeys, F10ThenF3) {
  auto t = MakeConsoleDoor();
  Screen& s = *t->door.host.screen;
  // A known cursor place, to show that clearing the two status rows does not move it.
  s.GotoXY(10, 5);
  PressKeys(*t, {key::F(10)});
  EXPECT_EQ(t->door.session.exit_info.StatusPage(), kStatusAreaOff);
  EXPECT_EQ(RowText(*t, 24), std::string(80, ' '));
  EXPECT_EQ(RowText(*t, 25), std::string(80, ' '));
  EXPECT_EQ(AttrAt(*t, 25, 80), 0x07);
  // Switching the area off gives its two rows back to the window, 25 instead of 23; any page key
  // takes them again, as F3 does below.
  EXPECT_EQ(s.WindowBottom(), 25);
  EXPECT_EQ(s.CursorColumn(), 10);
  EXPECT_EQ(s.CursorRow(), 5);
  PressKeys(*t, {key::F(3)});
  EXPECT_EQ(s.WindowBottom(), 23);
  EXPECT_EQ(RowText(*t, 25).substr(0, 11), "Flags: (A):");
  EXPECT_EQ(AttrAt(*t, 25, 80), kNormal);
}

// --- Time ---

struct TimeCase {
  const char* name;
  // When false, the caller's name is emptied, which is how the session says that nobody is on.
  bool has_caller;
  uint16_t minutes;
  uint16_t key;
  uint16_t minutes_after;
  // Starts at 0, so this is the change made by the one key.
  int16_t adjustment_after;
  int page_after;
};

class TimeKey : public testing::TestWithParam<TimeCase> {};

TEST_P(TimeKey, ChangesTheTimeWithinItsLimits) {
  const TimeCase& c = GetParam();
  auto t = MakeConsoleDoor();
  DoorSession& s = t->door.session;
  // Only the name is cleared; the minutes stay, so unchanged minutes show that the key was refused
  // and not that there was nothing to change.
  if (!c.has_caller) s.user.SetName("");
  s.minutes_left = c.minutes;
  // Starting on page 4 makes the jump to page 1 visible. It happens even when a limit stops the
  // change, but not without a caller.
  s.exit_info.SetStatusPage(4);
  PressKeys(*t, {c.key});
  EXPECT_EQ(s.minutes_left, c.minutes_after);
  EXPECT_EQ(s.time_adjustment, c.adjustment_after);
  EXPECT_EQ(s.exit_info.StatusPage(), c.page_after);
}

// The minutes stay within 0 and 32000, and the adjustment follows only a real change: from 31999
// one press gives 32000 and an adjustment of 1, while at 32000 both stay as they are.
INSTANTIATE_TEST_SUITE_P(
    HotKeys, TimeKey,
    testing::Values(TimeCase{"up_adds_a_minute", true, 45, key::kCtrlUp, 46, 1, 1},
                    TimeCase{"up_to_the_limit", true, 31999, key::kCtrlUp, 32000, 1, 1},
                    TimeCase{"up_at_the_limit_only_shows_page_1", true, 32000, key::kCtrlUp, 32000, 0, 1},
                    TimeCase{"down_takes_a_minute", true, 45, key::kCtrlDown, 44, -1, 1},
                    TimeCase{"down_at_zero_only_shows_page_1", true, 0, key::kCtrlDown, 0, 0, 1},
                    TimeCase{"no_caller_no_change", false, 45, key::kCtrlUp, 45, 0, 4}),
    [](const testing::TestParamInfo<TimeCase>& info) { return info.param.name; });

TEST(HotKeys, MoreTimeShowsOnPageOne) {
  auto t = MakeConsoleDoor();
  PressKeys(*t, {key::kCtrlUp, key::kCtrlUp});
  // The fixture gives 60 minutes, so two presses must show 62 on the status row without another
  // key to redraw it.
  EXPECT_EQ(RowText(*t, 25).substr(0, 27), "Security: 20  Time: 62 mins");
}

// --- Toggles ---

TEST(HotKeys, SysopNextAndPasswordView) {
  auto t = MakeConsoleDoor();
  // The password is carried in the organisation field behind "PWD:"; the status row drops that
  // prefix and shows its own "PW: ".
  t->door.session.user.SetOrganisation("PWD:lantern");
  PressKeys(*t, {key::Alt('N'), key::Alt('P')});
  EXPECT_TRUE(t->door.session.exit_info.SysopNext());
  EXPECT_EQ(RowText(*t, 25).substr(52, 4), "(SN)");
  EXPECT_EQ(RowText(*t, 25).substr(59, 11), "PW: lantern");
  // The same keys again undo both: the (SN) mark is blanked, and the help hint returns to the
  // place the password had covered.
  PressKeys(*t, {key::Alt('N'), key::Alt('P')});
  EXPECT_FALSE(t->door.session.exit_info.SysopNext());
  EXPECT_EQ(RowText(*t, 25).substr(52, 4), "    ");
  EXPECT_EQ(RowText(*t, 25).substr(69, 9), "(F9)=Help");
}

// --- Paging override ---

struct PagingOverrideCase {
  const char* name;
  char start;
  std::vector<uint16_t> keys;
  char state_after;
  // Null also tells that the selection was left by Esc; Enter writes the file even when the state
  // is unchanged.
  const char* file;  // PAGESTAT.RA afterwards; null: not written
};

class PagingOverride : public testing::TestWithParam<PagingOverrideCase> {};

TEST_P(PagingOverride, KeepsTheChoice) {
  const PagingOverrideCase& c = GetParam();
  auto t = MakeConsoleDoor();
  t->door.session.paging_state = c.start;
  // A vector cannot be passed as an initializer list, so the keys are queued here and PressKeys,
  // given none of its own, reads until the queue is empty.
  for (uint16_t k : c.keys) t->keys->Push(k);
  PressKeys(*t, {});
  EXPECT_EQ(t->door.session.paging_state, c.state_after);
  const auto file = t->system_dir / "pagestat.ra";
  // Checks for the file itself, since an empty read would not tell a missing file from an empty
  // one.
  if (c.file == nullptr) {
    EXPECT_FALSE(std::filesystem::exists(file));
  } else {
    EXPECT_EQ(ReadFile(file), c.file);
  }
}

// The choices run '1' hours, '2' off, '3' on, and wrap at both ends: right from '3' gives '1' and
// left from '1' gives '3'. The file holds the state digit and a line end, three bytes.
INSTANTIATE_TEST_SUITE_P(
    HotKeys, PagingOverride,
    testing::Values(
        PagingOverrideCase{"right_right_from_hours", '1', {key::Alt('O'), key::kRight, key::kRight, key::kEnter}, '3',
                           "3\r\n"},
        PagingOverrideCase{"right_wraps_to_hours", '3', {key::Alt('O'), key::kRight, key::kEnter}, '1', "1\r\n"},
        PagingOverrideCase{"left_wraps_to_on", '1', {key::Alt('O'), key::kLeft, key::kEnter}, '3', "3\r\n"},
        PagingOverrideCase{"enter_keeps_the_state", '2', {key::Alt('O'), key::kEnter}, '2', "2\r\n"},
        PagingOverrideCase{"escape_changes_nothing", '1', {key::Alt('O'), key::kRight, key::kEsc}, '1', nullptr}),
    [](const testing::TestParamInfo<PagingOverrideCase>& info) { return info.param.name; });

// Other nodes read PAGESTAT.RA at any moment: a disk that fills up while it is written leaves the
// old state there, and the new one still holds for this run.
TEST(HotKeys, PagingOverrideOnAFullDiskKeepsTheOldFile) {
  auto t = MakeConsoleDoor();
  const auto file = t->system_dir / "pagestat.ra";
  WriteFile(file, "2\r\n");
  t->door.session.paging_state = '2';
  // Sorted, because a directory is listed in no fixed order and the two lists are compared as a
  // whole.
  auto names = [&t] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(t->system_dir)) found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    return found;
  };
  const std::vector<std::string> before = names();
  auto faults = std::make_shared<DiskFaults>();
  // Room for one byte of the three in "3\r\n", so the write fails after it has begun.
  faults->space_left = 1;
  t->door.host.files->SetDiskFaults(faults);
  for (uint16_t k : {key::Alt('O'), key::kRight, key::kEnter}) t->keys->Push(k);
  PressKeys(*t, {});
  EXPECT_EQ(t->door.session.paging_state, '3');
  EXPECT_EQ(ReadFile(file), "2\r\n");
  // The same names as before mean that the failed write left no partial file behind in the
  // directory.
  EXPECT_EQ(names(), before);
}

TEST(HotKeys, PagingOverrideShowsItsChoicesOnTheStatusRows) {
  auto t = MakeConsoleDoor();
  t->door.session.paging_state = '2';
  auto watcher_rows = std::make_shared<std::vector<std::string>>();
  // Keeps the latest status rows and the colours of row 24. Columns count from 1, so attrs[n]
  // belongs to column n + 1.
  struct Watcher : Display {
    std::shared_ptr<std::vector<std::string>> rows;
    std::vector<uint8_t> attrs;
    void Refresh(const Screen& s) override {
      *rows = {s.RowText(24), s.RowText(25)};
      // Refresh can run many times; without this the colours of an older picture would stay at the
      // front and be the ones checked.
      attrs.clear();
      for (int column = 1; column <= 80; ++column) attrs.push_back(s.At(24, column).attr);
    }
  };
  auto watcher = std::make_unique<Watcher>();
  watcher->rows = watcher_rows;
  Watcher* seen = watcher.get();
  t->door.host.display = std::move(watcher);
  t->keys->Push(key::Alt('O'));
  // The delay leaves the choices on the screen for a while before Esc takes them away.
  t->keys->Push(key::kEsc, 100);
  PressKeys(*t, {});
  EXPECT_EQ((*watcher_rows)[0], RowOf({{1, "  PAGE HOURS  PAGE OFF  PAGE ON "}}));
  EXPECT_EQ((*watcher_rows)[1], std::string(80, ' '));
  EXPECT_EQ(seen->attrs[1], kNormal);    // " PAGE HOURS "
  // State '2' is paging off, so its choice alone is highlighted. The checked cells are the leading
  // blanks of the choices, at columns 2, 14 and 24.
  EXPECT_EQ(seen->attrs[13], kHighlight);  // " PAGE OFF "
  EXPECT_EQ(seen->attrs[23], kNormal);   // " PAGE ON "
  // Afterwards the page is back.
  EXPECT_EQ(RowText(*t, 24).substr(0, 13), "Mira Holloway");
}

// --- New security ---

TEST(HotKeys, NewSecurity) {
  auto t = MakeConsoleDoor();
  Screen& s = *t->door.host.screen;
  // A cursor place and colour of its own, so the checks at the end can tell that the prompt on the
  // status rows put both back.
  s.GotoXY(7, 9);
  s.SetTextAttr(0x0E);
  t->keys->Push(key::Alt('S'));
  // Two backspaces remove the shown 20. The field then takes 70000 and holds it at 65535, the most
  // a word can store.
  for (uint16_t k : {key::kBackspace, key::kBackspace}) t->keys->Push(k);
  t->keys->PushText("70000");
  t->keys->Push(key::kEnter);
  PressKeys(*t, {});
  EXPECT_EQ(t->door.session.user.Security(), 65535);
  EXPECT_EQ(RowText(*t, 25).substr(0, 15), "Security: 65535");
  EXPECT_EQ(s.WindowBottom(), 23);
  EXPECT_EQ(s.WhereX(), 7);
  EXPECT_EQ(s.WhereY(), 9);
  EXPECT_EQ(s.TextAttr(), 0x0E);
}

TEST(HotKeys, NoNewSecurityWithoutACaller) {
  auto t = MakeConsoleDoor();
  t->door.session.user.SetName("");
  t->keys->Push(key::Alt('S'));
  // Without a caller the prompt does not open, so the 1 is read as an ordinary key and the
  // fixture's security of 20 stays.
  t->keys->PushText("1");
  PressKeys(*t, {});
  EXPECT_EQ(t->door.session.user.Security(), 20);
}

// --- Leaving ---

TEST(HotKeys, AltXLeavesAtOnce) {
  auto t = MakeConsoleDoor();
  t->keys->Push(key::Alt('X'));
  // Alt-X ends the door from inside GetKey, so PressKeys does not return; RunUntilHalt catches the
  // halt and hands back the exit code.
  auto code = RunUntilHalt(*t, [&](Door&) { PressKeys(*t, {}); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(RowText(*t, 1).substr(0, 12), "\xFE EXITING...");
  // Leaving this way keeps the line up, whereas Alt-H hangs up.
  EXPECT_TRUE(t->line->DtrRaised());
}

// --- Configured programs ---

TEST(HotKeys, AltFunctionKeyRunsItsProgram) {
  auto t = MakeConsoleDoor();
  // Needed for the program to start at all; without the terminal the key only leaves a note on the
  // local screen.
  GiveSysopTerminal(*t);
  const auto marker = t->dir / "ran";
  // The extra blanks before, between and after the words must not end up in the program name or
  // its argument.
  t->door.session.config.SetSysopCommand(3, "  /usr/bin/touch   " + marker.string() + "  ");
  PressKeys(*t, {key::AltF(3)});
  EXPECT_TRUE(std::filesystem::exists(marker));
  // The first status row is back on the caller's page after the program has ended.
  EXPECT_EQ(RowText(*t, 24).substr(0, 13), "Mira Holloway");
}

TEST(HotKeys, AltFunctionKeyWithoutAProgramDoesNothing) {
  auto t = MakeConsoleDoor();
  t->door.host.screen->Write("before");
  // Forgets what was sent so far, so that the check below sees only what the key itself causes.
  t->line->ClearSent();
  PressKeys(*t, {key::AltF(4)});
  // Flushed before the check, so that output still waiting to go out would show up in Sent().
  t->line->Flush();
  EXPECT_EQ(t->line->Sent(), "");
  EXPECT_EQ(RowText(*t, 1).substr(0, 6), "before");
}

// --- Chat and shell ---

struct ChatTimeCase {
  const char* name;
  bool freeze;
  // Counted from the fixture's 60 minutes.
  uint16_t minutes_after;
  int16_t adjustment_after;
};

class ChatKey : public testing::TestWithParam<ChatTimeCase> {};

TEST_P(ChatKey, ChatsAndKeepsOrFreezesTheTime) {
  const ChatTimeCase& c = GetParam();
  auto t = MakeConsoleDoor();
  DoorSession& s = t->door.session;
  // Counting is switched on first, so that it can be seen running again after a chat that froze
  // it.
  s.time_counting = true;
  s.config.SetFreezeChatTime(c.freeze);
  s.exit_info.SetWantsChat(true);
  t->keys->Push(key::Alt('C'));
  // The half second puts the Esc past the third full minute.
  t->keys->Push(key::kEsc, 3 * 60 * 1000 + 500);  // three minutes of chat
  PressKeys(*t, {});
  EXPECT_EQ(s.minutes_left, c.minutes_after);
  EXPECT_EQ(s.time_adjustment, c.adjustment_after);
  EXPECT_TRUE(s.time_counting);
  EXPECT_FALSE(s.exit_info.WantsChat());
}

// Without freezing, three minutes of chat leave 57 and no adjustment. With freezing the caller
// keeps 60, and the adjustment records the 3 minutes given back.
INSTANTIATE_TEST_SUITE_P(HotKeys, ChatKey,
                         testing::Values(ChatTimeCase{"time_runs_on", false, 57, 0},
                                         ChatTimeCase{"time_frozen", true, 60, 3}),
                         [](const testing::TestParamInfo<ChatTimeCase>& info) { return info.param.name; });

TEST(HotKeys, ChatBetweenItsScreensThenTheOldScreenIsBack) {
  auto t = MakeConsoleDoor();
  WriteFile(t->system_dir / "STARTCHT.ANS", "Here comes the sysop");
  WriteFile(t->system_dir / "ENDCHT.ANS", "Back to the BBS");
  // Goes to the caller and onto the local screen. The line is cleared afterwards, so finding the
  // text there later proves that it was sent again.
  OutText(t->door, "the-callers-screen");
  t->line->Flush();
  t->line->ClearSent();
  t->keys->Push(key::Alt('C'));
  t->keys->PushText("hi");
  t->keys->Push(key::kEsc);
  PressKeys(*t, {});
  t->line->Flush();
  const std::string& sent = t->line->Sent();
  // The chat's opening frame, its end screen and the repaint are all looked for in the one stream,
  // so their offsets give the order in which the caller saw them.
  const size_t start = sent.find("Here comes the sysop"), frame = sent.find("REDRAW SCREEN"),
               end = sent.find("Back to the BBS"), repaint = sent.rfind("the-callers-screen");
  // A text that is not found gives npos, the largest size_t, which would pass as "later". The
  // frame needs no assert, since npos would fail the comparison with the end screen.
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  ASSERT_NE(repaint, std::string::npos);
  EXPECT_LT(start, frame);
  EXPECT_LT(frame, end);
  EXPECT_LT(end, repaint);
  EXPECT_EQ(RowText(*t, 1).substr(0, 18), "the-callers-screen");
}

TEST(HotKeys, ChatWithAnExternalProgram) {
  auto t = MakeConsoleDoor();
  const auto marker = t->dir / "chatted";
  // A configured chat program takes the place of the built-in chat. The sysop's terminal is not
  // set up here, and the program runs all the same.
  t->door.session.external_chat = "/usr/bin/touch " + marker.string();
  PressKeys(*t, {key::Alt('C')});
  EXPECT_TRUE(std::filesystem::exists(marker));
  EXPECT_EQ(RowText(*t, 1).find("SYSOP"), std::string::npos);
}

TEST(HotKeys, ShellRepaintsTheScreenAndTheStatusArea) {
  auto t = MakeConsoleDoor();
  GiveSysopTerminal(*t);
  // This program ends at once, so the test sees only what the door does around the shell.
  t->env->Set("COMSPEC", "/bin/true");
  OutText(t->door, "what the caller saw");
  t->line->Flush();
  // The caller's text was sent before this point, so what follows on the line belongs to the
  // shell.
  t->line->ClearSent();
  PressKeys(*t, {key::Alt('J')});
  t->line->Flush();
  EXPECT_NE(t->line->Sent().find("Sysop shelled to DOS"), std::string::npos);
  EXPECT_EQ(RowText(*t, 1).substr(0, 19), "what the caller saw");
  EXPECT_EQ(RowText(*t, 24).substr(0, 13), "Mira Holloway");
  EXPECT_EQ(t->door.host.screen->WindowBottom(), 23);
}

// Without the sysop's terminal (console none, or an attach console) the shell and the configured
// programs are not started: the local screen says why, and the caller gets nothing of it.
struct NotStartedCase {
  const char* name;
  uint16_t key;
  const char* note;
};

class SysopProgramNotStarted : public testing::TestWithParam<NotStartedCase> {};

TEST_P(SysopProgramNotStarted, SaysWhyOnTheLocalScreenAlone) {
  const NotStartedCase& c = GetParam();
  auto t = MakeConsoleDoor();
  const auto marker = t->dir / "ran";
  // Both ways to a program lead to the same marker file, so one check covers either key.
  t->env->Set("COMSPEC", "/usr/bin/touch " + marker.string());
  t->door.session.config.SetSysopCommand(3, "/usr/bin/touch " + marker.string());
  OutText(t->door, "what the caller saw");
  t->line->Flush();
  t->line->ClearSent();
  // F9 follows so that its help page proves the door still takes keys after the refusal.
  PressKeys(*t, {c.key, key::F(9)});
  t->line->Flush();
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_EQ(t->line->Sent(), "");
  // The refusal comes before any drop file is written.
  EXPECT_FALSE(std::filesystem::exists(t->node_dir / "DORINFO1.DEF"));
  EXPECT_EQ(RowText(*t, 1).substr(0, 19), "what the caller saw");
  // The whole row is compared, so nothing may stand behind the note.
  EXPECT_EQ(RowText(*t, 2), RowOf({{1, c.note}}));
  // Light red on black.
  EXPECT_EQ(AttrAt(*t, 2, 1), 12);
  EXPECT_EQ(RowText(*t, 24).substr(0, 11), "ALT: (C)hat");  // the door goes on with the next key
}

INSTANTIATE_TEST_SUITE_P(
    HotKeys, SysopProgramNotStarted,
    testing::Values(
        NotStartedCase{"Shell", key::Alt('J'), "! Shell not started: it runs only on the sysop's terminal (console tty)"},
        NotStartedCase{"AltF3", key::AltF(3), "! Alt-F3 not started: it runs only on the sysop's terminal (console tty)"}),
    [](const testing::TestParamInfo<NotStartedCase>& info) { return std::string(info.param.name); });

// --- Hot keys that end a started session ---

// The sample BBS's remote caller, started as the door starts it.
std::unique_ptr<TestDoor> StartedCaller(bool exit_info = true) {
  // Asking for no exit information gives a local session, which the local tests below assert
  // before they rely on it.
  SampleBbsOptions sample;
  sample.caller_speed = 38400;
  sample.exit_info = exit_info;
  auto t = MakeSampleTestDoor(sample);
  // The start-up can itself halt the door, so it runs where a halt is caught and reported as a
  // code.
  auto code = RunUntilHalt(*t, [](Door& d) {
    InitDoorEnvironment(d);
    StartSession(d, true);
    d.session.log_enabled = true;
    EnableStatusArea(d);
  });
  // An ASSERT cannot be used here, since it returns without a value and this function must return
  // the door.
  EXPECT_FALSE(code.has_value());
  return t;
}

// Gives the exit code if the key ended the door, or nothing if the door goes on.
std::optional<int> Press(TestDoor& t, uint16_t k) {
  t.keys->Push(k);
  return RunUntilHalt(t, [&](Door&) { PressKeys(t, {}); });
}

UserRecord UserInExitInfo(TestDoor& t) {
  ExitInfoRecord e;
  const std::string bytes = ReadFile(t.node_dir / "EXITINFO.BBS");
  EXPECT_GE(bytes.size(), ExitInfoRecord::kSize);
  // The check above reports a short file but does not stop, so the copy is limited to the bytes
  // that are there.
  std::copy_n(bytes.begin(), std::min(bytes.size(), ExitInfoRecord::kSize), e.bytes.begin());
  return e.User();
}

// A language text without its leading colour code, cut to a few words.
std::string WordsOf(std::string text) {
  // Drops "@X" and the two characters after it. The door turns such codes into colour sequences,
  // so they do not reach the line as written.
  if (text.rfind("@X", 0) == 0) text = text.substr(4);
  return text.substr(0, 12);
}

TEST(HotKeys, LockoutShowsTheLockoutScreen) {
  auto t = StartedCaller();
  // Makes sure that the 0 found afterwards is the work of the lockout.
  ASSERT_GT(t->door.session.user.Security(), 0);
  t->line->ClearSent();
  EXPECT_EQ(Press(*t, key::Alt('L')), exit_code::kLockout);
  EXPECT_EQ(UserInExitInfo(*t).Security(), 0);
  EXPECT_NE(t->line->Sent().find("Access Withdrawn"), std::string::npos);
  EXPECT_NE(t->line->Sent().find('\a'), std::string::npos);
  EXPECT_FALSE(t->line->Carrier());  // hung up
}

TEST(HotKeys, LockoutWithoutALockoutScreenShowsTheLanguageTexts) {
  auto t = StartedCaller();
  for (const auto& entry : std::filesystem::directory_iterator(t->sample->text_dir)) {
    // Comparing the stem removes the screen in whatever format it is stored.
    if (entry.path().stem() == "LOCKOUT") std::filesystem::remove(entry.path());
  }
  const std::string first = LanguageText(t->door, 74), second = LanguageText(t->door, 75);
  // An empty text would be found in any output and prove nothing.
  ASSERT_FALSE(first.empty());
  t->line->ClearSent();
  EXPECT_EQ(Press(*t, key::Alt('L')), exit_code::kLockout);
  EXPECT_EQ(UserInExitInfo(*t).Security(), 0);
  const std::string& sent = t->line->Sent();
  EXPECT_EQ(sent.find("Access Withdrawn"), std::string::npos);
  // The texts' own colour codes are expanded on the way; their words reach the caller.
  EXPECT_NE(sent.find(WordsOf(first)), std::string::npos) << sent;
  EXPECT_NE(sent.find(WordsOf(second)), std::string::npos) << sent;
  EXPECT_NE(sent.find("\x1B[1;31m"), std::string::npos);  // light red
}

TEST(HotKeys, NoLockoutInALocalSession) {
  auto t = StartedCaller(false);
  ASSERT_TRUE(t->door.session.local_mode);
  // No exit code: the key is ignored and the door goes on.
  EXPECT_FALSE(Press(*t, key::Alt('L')).has_value());
  EXPECT_EQ(t->door.session.user.Security(), 100);
}

// Alt-L while the session is not yet loaded (an online message waiting for Enter): the record
// goes straight into USERS.BBS, and the exit information stays as the BBS wrote it.
TEST(HotKeys, LockoutBeforeTheFilesAreLoadedWritesUsersBbs) {
  auto t = StartedCaller();
  const std::string exit_info = ReadFile(t->node_dir / "EXITINFO.BBS");
  const std::string users_before = ReadFile(t->sample->msgbase_dir / "USERS.BBS");
  // Records lie one after another at a fixed size and count from 0, so the number times the size
  // is where this one starts.
  const size_t offset = size_t{sample_bbs::kCallerRecord} * UserRecord::kSize;
  // Checked first, because the copy and the substr calls below need the whole record to be there.
  ASSERT_GE(users_before.size(), offset + UserRecord::kSize);
  t->door.session.files_loaded = false;
  EXPECT_EQ(Press(*t, key::Alt('L')), exit_code::kLockout);
  EXPECT_EQ(ReadFile(t->node_dir / "EXITINFO.BBS"), exit_info);
  const std::string users = ReadFile(t->sample->msgbase_dir / "USERS.BBS");
  // The same size means that the record was replaced in place and not appended.
  ASSERT_EQ(users.size(), users_before.size());
  UserRecord written;
  std::copy_n(users.begin() + static_cast<std::ptrdiff_t>(offset), UserRecord::kSize, written.bytes.begin());
  EXPECT_EQ(written.Name(), sample_bbs::kCallerName);
  EXPECT_EQ(written.Security(), 0);
  // The other records are left as they were.
  EXPECT_EQ(users.substr(0, offset), users_before.substr(0, offset));
  EXPECT_EQ(users.substr(offset + UserRecord::kSize), users_before.substr(offset + UserRecord::kSize));
}

// A USERS.BBS that cannot take the record (a full disk) keeps every record as it was, the sysop
// sees why, and the lockout still ends the door.
TEST(HotKeys, LockoutOnAFullDiskLeavesUsersBbsAsItWas) {
  auto t = StartedCaller();
  const auto users = t->sample->msgbase_dir / "USERS.BBS";
  const std::string users_before = ReadFile(users);
  auto faults = std::make_shared<DiskFaults>();
  faults->space_left = 100;
  // Only USERS.BBS is on the full disk; other files can still be written while the door ends.
  faults->on_disk = [path = users.string()](const std::string& host_path) { return host_path == path; };
  t->door.host.files->SetDiskFaults(faults);
  t->door.session.files_loaded = false;
  // Errors from the start-up are dropped, so the first line belongs to the lockout.
  t->error_lines.clear();
  EXPECT_EQ(Press(*t, key::Alt('L')), exit_code::kLockout);
  EXPECT_EQ(ReadFile(users), users_before);
  ASSERT_FALSE(t->error_lines.empty());
  EXPECT_EQ(t->error_lines.front().substr(0, 22), "! ERROR 101 : WRITING ");
}

// The local test session has its sysop as the caller, so the time keys work there too.
TEST(HotKeys, TimeKeysWorkInALocalSession) {
  auto t = StartedCaller(false);
  ASSERT_TRUE(t->door.session.local_mode);
  // The start values come from the sample session, so they are read here and the checks ask for a
  // change of one.
  const uint16_t minutes = t->door.session.minutes_left;
  const int16_t adjustment = t->door.session.time_adjustment;
  EXPECT_FALSE(Press(*t, key::kCtrlUp).has_value());
  EXPECT_EQ(t->door.session.minutes_left, minutes + 1);
  EXPECT_EQ(t->door.session.time_adjustment, adjustment + 1);
}

TEST(HotKeys, HangUpWritesNothingBack) {
  auto t = StartedCaller();
  const std::string before = ReadFile(t->node_dir / "EXITINFO.BBS");
  t->door.session.user.SetSecurity(7);  // a change that must not reach the BBS
  EXPECT_EQ(Press(*t, key::Alt('H')), exit_code::kOk);
  // The whole file is compared, so neither the changed security nor any other field may have been
  // written.
  EXPECT_EQ(ReadFile(t->node_dir / "EXITINFO.BBS"), before);
  EXPECT_FALSE(t->line->Carrier());
}

TEST(HotKeys, InactivityHangsUpLikeAltH) {
  auto t = StartedCaller();
  const std::string before = ReadFile(t->node_dir / "EXITINFO.BBS");
  t->door.session.config.SetInactivityTimeout(40);
  // The session has already started, so its running countdown is set along with the configured
  // limit.
  t->door.session.inactivity_seconds_left = 40;
  auto code = RunUntilHalt(*t, [](Door& d) {
    // The loop has no way out of its own; the test ends only because the timeout halts the door.
    for (;;) {
      KeyEvent event;
      GetKey(d, event);
      IdleTurn(d);
    }
  });
  EXPECT_EQ(code, exit_code::kOk);
  EXPECT_EQ(ReadFile(t->node_dir / "EXITINFO.BBS"), before);
  EXPECT_FALSE(t->line->Carrier());
}

TEST(HotKeys, LostCarrierEndsWithItsCodeAndALogLine) {
  auto t = StartedCaller();
  // The time is a point on the monotonic clock, so half a second is added to the present reading.
  t->line->DropCarrierAt(t->clock->MonotonicMs() + 500);
  auto code = RunUntilHalt(*t, [](Door& d) {
    for (;;) {
      KeyEvent event;
      GetKey(d, event);
      IdleTurn(d);
    }
  });
  EXPECT_EQ(code, exit_code::kCarrierLost);
  std::string log_name = t->door.session.config.LogFileName(), log_path;
  // "*N" in the configured name stands for the node number, here 1.
  if (const size_t node = log_name.find("*N"); node != std::string::npos) log_name.replace(node, 2, "1");
  // Turns the configured name into a host path; 0 means success, and without it there would be no
  // file to read.
  ASSERT_EQ(t->door.host.files->Resolve(log_name, log_path), 0);
  EXPECT_NE(ReadFile(log_path).find("Lost carrier"), std::string::npos);
  EXPECT_EQ(RowText(*t, 1).substr(0, 15), "\xFE Carrier lost!");
}

}  // namespace
}  // namespace veluna
