// The status rows as the sysop sees them: each page's fields at their columns, its colours, and
// the text window around it.
#include <gtest/gtest.h>

#include <string>

#include "console/status_area.h"
#include "console_fixture.h"
#include "session/time_limits.h"
#include "support/helpers.h"
#include "term/output.h"
#include "term/time_check.h"

namespace veluna {
namespace {

// Selects a page and draws it at once, without waiting for a time check. Session values must be
// set before the call, since they are read while drawing; a test that changes them later has to
// call this again.
void ShowPage(TestDoor& t, int page) {
  t.door.session.exit_info.SetStatusPage(static_cast<uint8_t>(page));
  DrawStatusArea(t.door);
}

TEST(StatusArea, CallerPageWithHandle) {
  auto t = MakeConsoleDoor();
  // This flag puts "/ARQ" behind the speed; the next test leaves it alone and expects a plain
  // "2400 BPS".
  t->door.session.error_free = true;
  ShowPage(*t, 1);
  EXPECT_EQ(RowText(*t, 24), RowOf({{1, "Mira Holloway (Wren) of Harrowby at 38400/ARQ BPS"},
                                    {60, "(PAGE ON)"},
                                    {70, "(Node 1)"}}));
  EXPECT_EQ(RowText(*t, 25), RowOf({{1, "Security: 20  Time: 60 mins"}, {42, "(ANSI)"}, {70, "(F9)=Help"}}));
  // Covers the blank columns as well as the text, so a field that leaves its own colour behind is
  // caught; the column is printed on failure.
  for (int column = 1; column <= 80; ++column) {
    ASSERT_EQ(AttrAt(*t, 24, column), kNormal) << column;
    ASSERT_EQ(AttrAt(*t, 25, column), kNormal) << column;
  }
}

TEST(StatusArea, CallerPageWithoutHandleHasNoParentheses) {
  auto t = MakeConsoleDoor();
  t->door.session.user.SetHandle("");
  t->door.session.connect_speed = 2400;
  ShowPage(*t, 1);
  // The text is 37 characters long, and the three blanks up to column 40 show that nothing follows
  // "BPS".
  EXPECT_EQ(RowText(*t, 24).substr(0, 40), "Mira Holloway of Harrowby at 2400 BPS   ");
}

// Depends on the drawing order. The names fill columns 1 to 72 and ") of Har" runs on to column
// 80, so the rest of the text spills into row 25. The paging and node fields then cover columns 60
// to 68 and 70 to 77, leaving "Har" in 78 to 80, and the security text must be written after the
// first row to hide the spill.
TEST(StatusArea, LaterFieldsOverwriteALongFirstRowThatRunsOnIntoTheSecond) {
  auto t = MakeConsoleDoor();
  t->door.session.user.SetName(std::string(35, 'N'));
  t->door.session.user.SetHandle(std::string(35, 'H'));
  ShowPage(*t, 1);
  EXPECT_EQ(RowText(*t, 24), RowOf({{1, std::string(35, 'N') + " (" + std::string(35, 'H') + ") of Harrowby"},
                                    {60, "(PAGE ON)"},
                                    {70, "(Node 1)"}}));
  EXPECT_EQ(RowText(*t, 25), RowOf({{1, "Security: 20  Time: 60 mins"}, {42, "(ANSI)"}, {70, "(F9)=Help"}}));
}

struct FlagCase {
  const char* name;
  bool emsi, ansi, avatar, rip, sysop_next;
  const char* expected_from_35;  // columns 35..61
};

class CallerFlags : public testing::TestWithParam<FlagCase> {};

TEST_P(CallerFlags, ShowSideBySide) {
  const FlagCase& c = GetParam();
  auto t = MakeConsoleDoor();
  DoorSession& s = t->door.session;
  s.emsi = c.emsi, s.ansi = c.ansi, s.avatar = c.avatar, s.rip = c.rip;
  s.exit_info.SetSysopNext(c.sysop_next);
  ShowPage(*t, 1);
  // Columns count from 1 and string positions from 0, so column 35 is position 34; 27 characters
  // reach column 61.
  EXPECT_EQ(RowText(*t, 25).substr(34, 27), c.expected_from_35);
}

// The flags do not all have fixed places. (IEMSI) starts at 35 and (ANSI) at 42, but (AVT) follows
// (ANSI) at 48 or takes 42 when ANSI is off. (RIP) starts at 53, and (SN) stands at 58 behind it
// or at 53 without it. Each expected string must be exactly 27 characters long.
INSTANTIATE_TEST_SUITE_P(
    Page1, CallerFlags,
    testing::Values(FlagCase{"ansi_and_avatar", false, true, true, false, false, "       (ANSI)(AVT)         "},
                    FlagCase{"avatar_only", false, false, true, false, false, "       (AVT)               "},
                    FlagCase{"none", false, false, false, false, false, "                           "},
                    FlagCase{"iemsi_rip_sysop_next", true, true, false, true, true, "(IEMSI)(ANSI)     (RIP)(SN)"},
                    FlagCase{"sysop_next_alone", false, false, false, false, true, "                  (SN)     "}),
    [](const testing::TestParamInfo<FlagCase>& info) { return info.param.name; });

TEST(StatusArea, WantsChatBlinksInTheHighlightColours) {
  auto t = MakeConsoleDoor();
  t->door.session.exit_info.SetWantsChat(true);
  ShowPage(*t, 1);
  // The blanks on both sides belong to the field, which therefore fills columns 57 to 68; the
  // attribute checks below test both of its ends and the first column after it.
  EXPECT_EQ(RowText(*t, 25).substr(56, 12), " WANTS CHAT ");
  // Highlight background 4 + 8 (blink) and highlight foreground 14.
  EXPECT_EQ(AttrAt(*t, 25, 57), 0xCE);
  EXPECT_EQ(AttrAt(*t, 25, 68), 0xCE);
  EXPECT_EQ(AttrAt(*t, 25, 69), kNormal);
}

// The state character decides whether start and end count at all; attr tells a state set by hand
// (kHighlight) from one that follows the hours (kNormal).
struct PagingCase {
  const char* name;
  char state;
  const char* start;
  const char* end;
  int hour, minute;
  const char* shown;  // columns 60..69
  uint8_t attr;
};

class PagingIndicator : public testing::TestWithParam<PagingCase> {};

TEST_P(PagingIndicator, FollowsItsOwnRule) {
  const PagingCase& c = GetParam();
  auto t = MakeConsoleDoor();
  DoorSession& s = t->door.session;
  s.paging_state = c.state;
  // 2026-12-22 is a Tuesday (weekday 2); the other days hold a window that would match.
  s.config.SetPageStart(2, c.start);
  s.config.SetPageEnd(2, c.end);
  // The last value is the weekday and is given by hand. It must stay equal to the day index in
  // SetPageStart and SetPageEnd above, or another day's hours would be tested.
  t->clock->Set({2026, 12, 22, c.hour, c.minute, 0, 0, 2});
  ShowPage(*t, 1);
  EXPECT_EQ(RowText(*t, 24).substr(59, 10), c.shown);
  EXPECT_EQ(AttrAt(*t, 24, 60), c.attr);
}

// State '1' compares strictly at both ends: with 10:00 to 18:00, paging is on from 10:01 to 17:59
// and off at 10:00 and 18:00. There is no wrapping past midnight, so 22:00 to 06:00 is off at
// 23:00, and equal times give no window. States '2' and '3' ignore the hours, and the unknown
// state '7' leaves the ten columns blank.
INSTANTIATE_TEST_SUITE_P(
    Page1, PagingIndicator,
    testing::Values(PagingCase{"start_minute_is_off", '1', "10:00", "18:00", 10, 0, "(PAGE OFF)", kNormal},
                    PagingCase{"minute_after_start_is_on", '1', "10:00", "18:00", 10, 1, "(PAGE ON) ", kNormal},
                    PagingCase{"end_minute_is_off", '1', "10:00", "18:00", 18, 0, "(PAGE OFF)", kNormal},
                    PagingCase{"minute_before_end_is_on", '1', "10:00", "18:00", 17, 59, "(PAGE ON) ", kNormal},
                    PagingCase{"midnight_to_midnight_is_off", '1', "00:00", "00:00", 12, 0, "(PAGE OFF)", kNormal},
                    PagingCase{"past_midnight_window_is_off", '1', "22:00", "06:00", 23, 0, "(PAGE OFF)", kNormal},
                    PagingCase{"forced_off_inside_hours", '2', "00:00", "23:59", 12, 0, "(PAGE OFF)", kHighlight},
                    PagingCase{"forced_on_outside_hours", '3', "10:00", "11:00", 23, 0, "(PAGE ON) ", kHighlight},
                    PagingCase{"unknown_state_shows_nothing", '7', "00:00", "23:59", 12, 0, "          ", kNormal}),
    [](const testing::TestParamInfo<PagingCase>& info) { return info.param.name; });

// The organisation text is where the password is looked for; column is where the shown text must
// start, which differs between the help hint at 70 and the password field at 60.
struct PasswordCase {
  const char* name;
  bool view;
  const char* organisation;
  int column;
  const char* shown;
  uint8_t attr;
};

class PasswordField : public testing::TestWithParam<PasswordCase> {};

TEST_P(PasswordField, ShowsWhatTheViewAsks) {
  const PasswordCase& c = GetParam();
  auto t = MakeConsoleDoor();
  t->door.console.password_view = c.view;
  t->door.session.user.SetOrganisation(c.organisation);
  ShowPage(*t, 1);
  const std::string shown = c.shown;
  EXPECT_EQ(RowText(*t, 25).substr(c.column - 1, shown.size()), shown);
  EXPECT_EQ(AttrAt(*t, 25, c.column), c.attr);
  // The last column of the text, for example 60 + 19 - 1 = 78, so the colour must hold over the
  // whole field.
  EXPECT_EQ(AttrAt(*t, 25, c.column + static_cast<int>(shown.size()) - 1), c.attr);
}

// The password is what follows "PWD:" in the organisation, whatever the case of the marker, and
// blanks inside it are kept. Of the 17 letters a to q only the first 15 are shown, which with "PW:
// " makes 19 columns. The text for a missing marker has the same foreground and background as
// 0x4F, with the blink bit 0x80 added.
INSTANTIATE_TEST_SUITE_P(
    Page1, PasswordField,
    testing::Values(PasswordCase{"view_off", false, "Acme PWD:secret", 70, "(F9)=Help", kNormal},
                    PasswordCase{"marker_in_small_letters", true, "Acme pwd:Se cret", 60, "PW: Se cret", 0x4F},
                    PasswordCase{"at_most_fifteen_characters", true, "PWD:abcdefghijklmnopq", 60,
                                 "PW: abcdefghijklmno", 0x4F},
                    PasswordCase{"no_marker", true, "Acme Ltd", 60, "BRX!LOGIN REQUiRED!", 0xCF}),
    [](const testing::TestParamInfo<PasswordCase>& info) { return info.param.name; });

TEST(StatusArea, CallsPage) {
  auto t = MakeConsoleDoor();
  UserRecord& u = t->door.session.user;
  u.SetVoicePhone("555-0101");
  u.SetDataPhone("555-0199");
  u.SetLastTime("21:05");
  u.SetLastDate("12-25-95");
  u.SetFirstDate("13-01-90");  // no such month: empty month name
  u.SetBirthDate("01-15-80");
  // More than 16 bits can hold: a narrowed counter would show 4464.
  u.SetCalls(70000);
  ShowPage(*t, 2);
  EXPECT_EQ(RowText(*t, 24), RowOf({{1, "Voice#: 555-0101"},
                                    {26, "Last call: 21:05 on 25-Dec-95"},
                                    {59, "First call: 01--90"}}));
  // The age comes from the clock, not from the record: 46 is right for this birthday only from 15
  // January 2026 to 14 January 2027, so moving the fixture's date beyond that changes this line.
  EXPECT_EQ(RowText(*t, 25), RowOf({{1, "Data #: 555-0199"},
                                    {23, "Times called: 70000"},
                                    {48, "Age: 46"},
                                    {60, "Birthdate: 15-Jan-80"}}));
}

TEST(StatusArea, TransfersPageShowsFlagSets) {
  auto t = MakeConsoleDoor();
  UserRecord& u = t->door.session.user;
  u.SetUploadsKb(5000000);
  u.SetUploads(12);
  u.SetDownloadsKb(300);
  u.SetDownloads(4);
  // Bit 0 is the leftmost mark: 0x01 gives X-------, 0x80 gives -------X, and 0x05, bits 0 and 2,
  // gives X-X-----.
  u.SetFlags(0, 0x01);
  u.SetFlags(1, 0x80);
  u.SetFlags(2, 0xFF);
  u.SetFlags(3, 0x05);
  ShowPage(*t, 3);
  EXPECT_EQ(RowText(*t, 24), RowOf({{1, "Uploads: 5000000k (12)"}, {25, "Downloads: 300k (4)"}}));
  EXPECT_EQ(RowText(*t, 25), RowOf({{1, "Flags: (A):X-------  (B):-------X  (C):XXXXXXXX  (D):X-X-----"}}));
}

TEST(StatusArea, SystemPage) {
  auto t = MakeConsoleDoor();
  DoorSession& s = t->door.session;
  s.sys_info.SetLastCaller("Tamsin Oakridge");
  s.sys_info.SetTotalCalls(123456);
  s.printer = true;
  ShowPage(*t, 4);
  EXPECT_EQ(RowText(*t, 24), RowOf({{1, "Last caller: Tamsin Oakridge    Total system calls: 123456"},
                                    {68, "(Time 14:30)"}}));
  EXPECT_EQ(RowText(*t, 25), RowOf({{1, "(Printer ON )"}, {20, "(Local screen OFF)"},
                                    {46, "Next event none, errorlevel 0"}}));
  // Until the event is active the page says "none" with errorlevel 0; from here on the event's own
  // start time and level are shown.
  s.next_event.SetStatus(EventRecord::kActive);
  s.next_event.SetStartTime("23:15");
  s.next_event.SetErrorLevel(42);
  ShowPage(*t, 4);
  // Cut at column 46 on both sides, so only the event field is compared again.
  EXPECT_EQ(RowText(*t, 25).substr(45), RowOf({{46, "Next event 23:15, errorlevel 42"}}).substr(45));
}

TEST(StatusArea, MessagesPage) {
  auto t = MakeConsoleDoor();
  UserRecord& u = t->door.session.user;
  u.SetMessagesPosted(17);
  // Above 65535, so a value narrowed to 16 bits would show as 34463.
  u.SetLastRead(99999);
  u.SetGroup(3);
  u.SetCredit(250);
  t->door.session.language.SetName("English");
  ShowPage(*t, 5);
  EXPECT_EQ(RowText(*t, 24), RowOf({{1, "Msgs posted    : 17"}, {28, "Highread : 99999"}, {59, "English"},
                                    {70, "Group 3"}}));
  EXPECT_EQ(RowText(*t, 25), RowOf({{1, "Credit         : 250"}, {28, "Handle   : Wren"}}));
}

TEST(StatusArea, ReasonPage) {
  auto t = MakeConsoleDoor();
  ShowPage(*t, 6);
  EXPECT_EQ(RowText(*t, 24), std::string(80, ' '));
  EXPECT_EQ(RowText(*t, 25), std::string(80, ' '));
  // The empty page is still painted: its blanks carry the status colour, not whatever was there
  // before.
  EXPECT_EQ(AttrAt(*t, 25, 40), kNormal);
  t->door.session.exit_info.SetPageReason("The upload area is full");
  ShowPage(*t, 6);
  EXPECT_EQ(RowText(*t, 24), RowOf({{1, "Chat (Mira Holloway):"}}));
  EXPECT_EQ(RowText(*t, 25), RowOf({{1, "The upload area is full"}}));
}

// Eighty characters end in the bottom right corner, where writing a character normally makes a
// text window scroll. A scroll would push the heading out of row 24 and the reason up into it, so
// both rows are checked.
TEST(StatusArea, FullWidthReasonDoesNotScrollTheArea) {
  auto t = MakeConsoleDoor();
  const std::string reason(80, 'r');
  t->door.session.exit_info.SetPageReason(reason);
  ShowPage(*t, 6);
  EXPECT_EQ(RowText(*t, 24), RowOf({{1, "Chat (Mira Holloway):"}}));
  EXPECT_EQ(RowText(*t, 25), reason);
}

TEST(StatusArea, EmsiPage) {
  auto t = MakeConsoleDoor();
  ShowPage(*t, 7);
  EXPECT_EQ(RowText(*t, 24), std::string(80, ' '));
  EXPECT_EQ(RowText(*t, 25), std::string(80, ' '));
  t->door.session.emsi = true;
  // The text is split at its commas: "Term" and "2.0" become the program name and version in row
  // 24, "77" the serial number in row 25. The other text is shown unsplit from column 52.
  t->door.session.exit_info.SetEmsiText2("Term,2.0,77");
  t->door.session.exit_info.SetEmsiText1("NEWS,MAIL");
  ShowPage(*t, 7);
  EXPECT_EQ(RowText(*t, 24), RowOf({{1, "Remote is using Term 2.0"}}));
  EXPECT_EQ(RowText(*t, 25), RowOf({{1, "Serial number 77"}, {52, "NEWS,MAIL"}}));
  t->door.session.exit_info.SetEmsiText2("Lonely");  // no comma: no name, all of it is the serial
  ShowPage(*t, 7);
  EXPECT_EQ(RowText(*t, 24), RowOf({{1, "Remote is using "}}));
  // Only the first 30 columns are compared, because "NEWS,MAIL" is still set and shows from column
  // 52.
  EXPECT_EQ(RowText(*t, 25).substr(0, 30), RowOf({{1, "Serial number Lonely"}}).substr(0, 30));
}

TEST(StatusArea, CreditAndHelpPages) {
  auto t = MakeConsoleDoor();
  ShowPage(*t, 8);
  EXPECT_EQ(RowText(*t, 24), RowOf({{1, "veluna 1.0"}}));
  EXPECT_EQ(RowText(*t, 25),
            RowOf({{1, "The chat door: pages the sysop, chats, or takes a message for later."}}));
  ShowPage(*t, 9);
  EXPECT_EQ(RowText(*t, 24),
            RowOf({{1, "ALT: (C)hat          (H)angup (J)Shell (L)ockout (P)WDview (E)dit, (N)extOn"}}));
  // \x18 and \x19 are the up and down arrows of the PC character set. The hyphen after each also
  // ends the hex escape; a hex digit in its place would be taken into the character code.
  EXPECT_EQ(RowText(*t, 25),
            RowOf({{1, "     (S)ecurity (O)verride Paging ^\x18-Inc Time ^\x19-Dec Time (F1)-(F7)=Extra Stats"}}));
}

TEST(StatusArea, DrawingLeavesCursorAttributeAndWindowAsTheyWere) {
  auto t = MakeConsoleDoor();
  Screen& s = *t->door.host.screen;
  s.SetWindow(3, 2, 70, 20);
  s.GotoXY(5, 7);
  s.SetTextAttr(0x2A);
  ShowPage(*t, 2);
  EXPECT_EQ(s.WindowLeft(), 3);
  EXPECT_EQ(s.WindowTop(), 2);
  // The left and top edges come back as 3 and 2, but the right and bottom ones become 80 and 23,
  // the full width down to the row above the status area, not the 70 and 20 set before. The cursor
  // position stays valid since it counts from the left and top edges.
  EXPECT_EQ(s.WindowRight(), 80);
  EXPECT_EQ(s.WindowBottom(), 23);
  EXPECT_EQ(s.WhereX(), 5);
  EXPECT_EQ(s.WhereY(), 7);
  EXPECT_EQ(s.TextAttr(), 0x2A);
}

// Built from MakeTestDoor because the steps must come in this order. The last periodic check is
// set to the present moment first, so no redraw is due by the passing of time; enabling must make
// one due by itself. The name changes after enabling, so seeing it in row 24 proves that
// CheckTimeLeft drew the rows again.
TEST(StatusArea, TheFirstTimeCheckAfterEnablingRedrawsAtOnce) {
  auto t = MakeTestDoor();
  SetUpConsoleSession(*t);
  t->door.session.last_periodic_check = HourCentiseconds(t->door);
  EnableStatusArea(t->door);
  t->door.session.user.SetName("Corin Vale");
  CheckTimeLeft(t->door);
  EXPECT_EQ(RowText(*t, 24).substr(0, 10), "Corin Vale");
}

// The session is filled in but EnableStatusArea is not called, so drawing must do nothing. The
// attribute is compared with that of a default Cell because rows painted with blanks would pass
// the text check.
TEST(StatusArea, NothingBeforeItIsEnabled) {
  auto t = MakeTestDoor();
  SetUpConsoleSession(*t);
  DrawStatusArea(t->door);
  EXPECT_EQ(RowText(*t, 24), std::string(80, ' '));
  EXPECT_EQ(AttrAt(*t, 24, 1), Cell{}.attr);
}

TEST(StatusArea, PageTenDrawsNothingAndKeepsTheWholeScreen) {
  auto t = MakeTestDoor();
  SetUpConsoleSession(*t);
  // Has to be set before enabling, which otherwise takes the two status rows from the window; here
  // the bottom edge stays at 25 instead of 23.
  t->door.session.exit_info.SetStatusPage(kStatusAreaOff);
  EnableStatusArea(t->door);
  EXPECT_EQ(RowText(*t, 24), std::string(80, ' '));
  EXPECT_EQ(AttrAt(*t, 25, 1), Cell{}.attr);
  EXPECT_EQ(t->door.host.screen->WindowBottom(), 25);
}

// The rows are counted from the bottom of the screen: with 50 rows the area is 49 and 50, the
// window ends at 48, and row 24 is an ordinary empty row.
TEST(StatusArea, FiftyRowScreen) {
  auto t = MakeConsoleDoor({.rows = 50});
  EXPECT_EQ(t->door.host.screen->WindowBottom(), 48);
  EXPECT_EQ(RowText(*t, 49).substr(0, 13), "Mira Holloway");
  EXPECT_EQ(RowText(*t, 50).substr(0, 12), "Security: 20");
  EXPECT_EQ(RowText(*t, 24), std::string(80, ' '));
}

TEST(StatusArea, NothingOfItGoesToTheCaller) {
  auto t = MakeConsoleDoor();
  // Drops what the setup may have sent, so only output from the nine draws below could show up.
  t->line->ClearSent();
  for (int page = 1; page <= 9; ++page) ShowPage(*t, page);
  // Pushes out bytes still held back; otherwise output waiting in a buffer would go unnoticed.
  t->line->Flush();
  EXPECT_EQ(t->line->Sent(), "");
}

// The input is month-day-year and the result day-month-year. A month that is out of range or not a
// number gives an empty name while day and year are kept, so "00-25-95" becomes "25--95"; empty
// input leaves just the two hyphens.
TEST(StatusArea, DateText) {
  EXPECT_EQ(StatusDateText("12-25-95"), "25-Dec-95");
  EXPECT_EQ(StatusDateText("00-25-95"), "25--95");
  EXPECT_EQ(StatusDateText("xx-25-95"), "25--95");
  EXPECT_EQ(StatusDateText(""), "--");
}

}  // namespace
}  // namespace veluna
