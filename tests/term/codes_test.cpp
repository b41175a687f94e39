// The text macro expander and the language file's prompts.
#include "term/codes.h"

#include <gtest/gtest.h>

#include "term/output.h"
#include "term/term_rig.h"

namespace veluna {
namespace {

using term_test::Emulation;
using term_test::Esc;
using term_test::TermRig;

// One row of the expander table: what is written, what goes down the line, and what the local
// screen shows.
struct ExpandCase {
  std::string name;
  std::vector<std::string> writes;  // separate OutText calls
  std::string sent;
  std::string row1;  // local screen, trailing blanks trimmed
  // The default lets most rows leave the emulation out; only the AVATAR rows name another.
  Emulation emulation = Emulation::kAnsi;
};

class Expander : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(Expander, CallerAndScreenSeeTheExpansion) {
  const ExpandCase& c = GetParam();
  TermRig rig(c.emulation);
  // Splitting the text over several calls tests that a half-collected code is kept in the door
  // between them. "@X1" followed by "FA" must act like "@X1FA".
  for (const std::string& text : c.writes) OutText(rig.d, text);
  EXPECT_EQ(rig.Sent(), c.sent);
  EXPECT_EQ(rig.Trimmed(1), c.row1);
}

// A finished code becomes an action; one that fails to fit is given back as written, to caller and
// screen alike. Colour output holds only what changes: from the starting colour to 0x1F it is
// bright and blue background, "1;44", with no new foreground. Two cases break the pattern: a line
// feed inside a code goes out at once while collecting goes on, and an X after "@C" drops
// everything collected.
INSTANTIATE_TEST_SUITE_P(
    Codes, Expander,
    ::testing::Values(
        ExpandCase{"colour", {"@X1FA"}, Esc("[1;44m") + "A", "A"},
        ExpandCase{"colour_split_across_writes", {"@X1", "FA"}, Esc("[1;44m") + "A", "A"},
        ExpandCase{"colour_split_after_at", {"@", "X", "1F", "A"}, Esc("[1;44m") + "A", "A"},
        ExpandCase{"colour_small_hex", {"@x1f"}, "@x1f", "@x1f"},
        ExpandCase{"colour_lower_digits", {"@X1fA"}, Esc("[1;44m") + "A", "A"},
        ExpandCase{"colour_bad_first_digit", {"@XZ9"}, "@XZ9", "@XZ9"},
        ExpandCase{"colour_bad_second_digit", {"@X1Z"}, "@X1Z", "@X1Z"},
        ExpandCase{"clear_screen", {"AB@CLS@C"}, "AB" + Esc("[2J") + "C", "C"},
        ExpandCase{"cls_mismatch", {"@CLA"}, "@CLA", "@CLA"},
        ExpandCase{"at_small_letter", {"@a"}, "@a", "@a"},
        ExpandCase{"at_line_feed_keeps_code", {"@\nX0C"}, "\n" + Esc("[1;31m"), ""},
        ExpandCase{"x_after_collected_dropped", {"@CX"}, "", ""},
        ExpandCase{"ctrl_k_colour", {"\x0b[1EZ"}, Esc("[1;33;44m") + "Z", "Z"},
        ExpandCase{"ctrl_k_colour_bad", {"\x0b[G1"}, "\x0b[G1", "\x0b[G1"},
        ExpandCase{"ctrl_k_prompt_bad", {"\x0b]1x"}, "\x0b]1x", "\x0b]1x"},
        ExpandCase{"ctrl_f_unknown", {"\x06~"}, "\x06~", "\x06~"},
        ExpandCase{"ctrl_k_unknown", {"\x0b~"}, "\x0b~", "\x0b~"},
        ExpandCase{"ctrl_k_fixed", {"\x0bL\x0bN\x0bP"}, "000000", "000000"},
        ExpandCase{"ctrl_k_clear_to_end", {"ABCD\r\x0b/"}, "ABCD\r" + Esc("[K"), ""},
        ExpandCase{"prompt_range_bad", {"@Y01x"}, "@Y01x", "@Y01x"},
        ExpandCase{"prompt_range_bad_dash", {"@Y0012"}, "@Y0012", "@Y0012"},
        ExpandCase{"escape_sequence_passes", {"\x1b[1m@X"}, "\x1b[1m", ""},
        // An "@" inside an AVATAR sequence is its attribute or repeated character, not a code.
        ExpandCase{"avatar_attribute_at", {"\x16\x01@X"}, "\x16\x01@X", "X", Emulation::kAvatar},
        ExpandCase{"avatar_repeat_at", {"\x19@\x03" "A"}, "\x19@\x03" "A", "@@@A", Emulation::kAvatar}),
    [](const auto& info) { return info.param.name; });

// The caller's record for the value codes.
void FillUser(Door& d) {
  UserRecord& u = d.session.user;
  u.SetName("JOHN DOE");
  u.SetCity("EINDHOVEN");
  u.SetHandle("JD");
  u.SetSecurity(10);
  u.SetCalls(1234);
  // A negative count is possible here and must be shown with its sign.
  u.SetMinutesUsedToday(-5);
  u.SetAttribute(0x08);   // ANSI
  u.SetAttribute2(0x02);  // AVATAR
  u.SetFlags(0, 0x05);
  // Format 4 is the one whose pattern is shown as DD-Mmm-YY in the table below.
  u.SetDateFormat(4);
  u.SetDefaultProtocol('Z');
  u.SetTodayKb(30);
  // With the 30 KB already used today, the limit of 100 leaves the 70 expected for the "[" code.
  d.session.download_limit = 100;
  d.session.sys_info.SetTotalCalls(4711);
  d.session.sys_info.SetLastCaller("JANE ROE");
  d.session.exit_info.SetTimeLimit(60);
  d.session.exit_info.SetPagesMade(2);
  d.session.node = 3;
  d.session.limits.SetDailyTime(90);
}

struct ValueCase {
  std::string code;
  std::string value;
};

class MacroValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(MacroValues, Expand) {
  // Plain emulation keeps colour sequences out of the output, so it can be compared with the bare
  // value.
  TermRig rig(Emulation::kPlain);
  FillUser(rig.d);
  OutText(rig.d, GetParam().code);
  EXPECT_EQ(rig.Sent(), GetParam().value);
}

// Dots between the control character and the letter set a field as wide as the code itself: three
// dots make 5 columns, so "10" becomes "   10" and "JD" becomes "JD   ". Numbers stand at the
// right, texts at the left, and both are cut at the right, as 1234 to "123". The literals are
// split after the escape because a letter from A to F would otherwise be read as part of the hex
// number.
INSTANTIATE_TEST_SUITE_P(
    Codes, MacroValues,
    ::testing::Values(ValueCase{"\x06" "A", "JOHN DOE"}, ValueCase{"\x06" "B", "EINDHOVEN"},
                      ValueCase{"\x06" "3", "JD"}, ValueCase{"\x06" "O", "10"}, ValueCase{"\x06" "P", "1234"},
                      ValueCase{"\x06" "U", "-5"}, ValueCase{"\x06" "H", "X-X-----"}, ValueCase{"\x06" "<", "DD-Mmm-YY"},
                      ValueCase{"\x06" "=", "OFF"}, ValueCase{"\x06" "!", "Z"}, ValueCase{"\x06" "W", "JOHN"},
                      ValueCase{"\x06" "[", "70"}, ValueCase{"\x06" "#", "Not available"},
                      ValueCase{"\x06" ")", "Not Available"}, ValueCase{"\x06...O", "   10"},
                      ValueCase{"\x06..A", "JOHN"}, ValueCase{"\x06.A", "JOH"},
                      ValueCase{"\x06....B", "EINDHO"}, ValueCase{"\x06...3", "JD   "},
                      ValueCase{"\x06.P", "123"}, ValueCase{"\x0b" "A", "4711"}, ValueCase{"\x0b" "B", "JANE ROE"},
                      ValueCase{"\x0b" "F", "2"}, ValueCase{"\x0b" "O", "60"}, ValueCase{"\x0b" "Q", "90"},
                      ValueCase{"\x0b" "R", "9600"}, ValueCase{"\x0b" "W", "3"}, ValueCase{"\x0b" "S", "Tue"},
                      ValueCase{"\x0b" "I", "14:30:00"}, ValueCase{"\x0b" "J", "22.12.26"},
                      ValueCase{"\x0b..W", "   3"}, ValueCase{"\x0b" "Y", "Not Available"}));

// The first name is the part before a blank. Without a blank the result is empty, not the whole
// name.
TEST(MacroValues, FirstNameOfAOneWordNameIsEmpty) {
  TermRig rig(Emulation::kPlain);
  rig.d.session.user.SetName("SYSOP");
  OutText(rig.d, "[\x06W]");
  EXPECT_EQ(rig.Sent(), "[]");
}

struct OnlineCase {
  int hour, minute;
  std::string login, expected;
};

class MinutesOnline : public ::testing::TestWithParam<OnlineCase> {};

TEST_P(MinutesOnline, CountsAcrossMidnight) {
  TestDoorOptions options;
  // The start time is set before the rig is built, so the door's clock stands at the case's hour
  // and minute from the beginning.
  options.start = {2026, 12, 23, GetParam().hour, GetParam().minute, 0, 0, 3};
  TermRig rig(Emulation::kPlain, true, options);
  rig.d.session.exit_info.SetLoginTime(GetParam().login);
  // At 00:10 with a login at 23:50 the plain difference is -1420 minutes; a day of 1440 added
  // gives 20. An empty login time gives an empty text, not a count.
  OutText(rig.d, "[\x0bK]");
  EXPECT_EQ(rig.Sent(), "[" + GetParam().expected + "]");
}

INSTANTIATE_TEST_SUITE_P(Times, MinutesOnline,
                         ::testing::Values(OnlineCase{0, 10, "23:50", "20"}, OnlineCase{14, 30, "14:00", "30"},
                                           OnlineCase{14, 30, "", ""}));

TEST(MacroValues, FileAndMessageGroupNamesComeFromTheirRecords) {
  TermRig rig(Emulation::kPlain);
  GroupRecord first, second;
  first.SetName("FIRST GROUP");
  second.SetName("SECOND GROUP");
  // The file is nothing but fixed-size records back to back, so a record's place follows from its
  // number.
  std::string bytes(first.bytes.begin(), first.bytes.end());
  bytes.append(second.bytes.begin(), second.bytes.end());
  term_test::WriteFile(rig.t->system_dir / "fgroups.ra", bytes);
  // Group numbers count from 1: group 2 is the second record of the file.
  rig.d.session.user.SetFileGroup(2);
  rig.d.session.user.SetMessageGroup(1);
  OutText(rig.d, "\x06#|\x06*|\x06)");
  // No mgroups.ra: the read is reported locally and the name is empty.
  EXPECT_EQ(rig.Sent(), "SECOND GROUP|2|");
  EXPECT_TRUE(rig.ScreenHas("ERROR 002"));
}

// Writes records one after the other, as the BBS's record files hold them.
template <typename Record>
std::string RecordFile(const std::vector<Record>& records) {
  std::string bytes;
  for (const Record& r : records) bytes.append(r.bytes.begin(), r.bytes.end());
  return bytes;
}

// Values read from the BBS's files: the language file, USERS.BBS, EVENTS.RA, the area files.
class FileValues : public ::testing::TestWithParam<ValueCase> {
 protected:
  void SetUp() override {
    // Colour 0 puts no colour code in front of a prompt, so the expanded text is the bare name.
    std::vector<std::pair<uint8_t, std::string>> prompts(660, {0x00, "UNUSED"});
    // The vector counts from 0 but prompts from 1, so these are prompts 251 to 257. The day number
    // starts at Sunday, which makes Tuesday DAY2.
    for (int day = 0; day < 7; ++day) prompts[250 + day] = {0x00, "DAY" + std::to_string(day)};
    prompts[650] = {0x00, "Unknown"};
    prompts[651] = {0x00, "Male"};
    prompts[652] = {0x00, "Female"};
    rig.Language(prompts);
    rig.d.session.message_base_dir = rig.d.session.system_dir;
    // Three whole records and 100 spare bytes: the user count comes from the file size and must
    // ignore the incomplete record, giving 3.
    term_test::WriteFile(rig.t->system_dir / "USERS.BBS", std::string(3 * UserRecord::kSize + 100, '\0'));

    MessageAreaRecord first_area, second_area;
    first_area.SetName("LOCAL MAIL");
    second_area.SetName("SYSOP MAIL");
    term_test::WriteFile(rig.t->system_dir / "MESSAGES.RA", RecordFile(std::vector{first_area, second_area}));
    FileAreaRecord file_area;
    file_area.SetName("UPLOADS");
    term_test::WriteFile(rig.t->system_dir / "FILES.RA", RecordFile(std::vector{file_area}));
    // Area numbers also start at 1, so this selects SYSOP MAIL.
    rig.d.session.user.SetMessageArea(2);
    rig.d.session.user.SetFileArea(1);

    // Now is Tuesday 14:30: the event at 15:10 is the next one.
    std::vector<EventRecord> events(EventRecord::kCount);
    events[0].SetStatus(EventRecord::kActive);
    events[0].SetStartTime("18:00");
    events[0].SetDays(0x7F);
    events[1].SetStatus(EventRecord::kActive);
    events[1].SetStartTime("15:10");
    // Bit 2 stands for Tuesday, counting from Sunday as bit 0. The event at 15:10 is therefore due
    // in 40 minutes and comes before the daily one at 18:00, although it stands second in the
    // table.
    events[1].SetDays(0x04);
    term_test::WriteFile(rig.t->node_dir / "EVENTS.RA", RecordFile(events));
  }
  TermRig rig{Emulation::kPlain};
};

TEST_P(FileValues, Expand) {
  OutText(rig.d, GetParam().code);
  EXPECT_EQ(rig.Sent(), GetParam().value);
  // Unreadable files are reported on the local screen, so this shows that the values really came
  // from the files.
  EXPECT_FALSE(rig.ScreenHas("ERROR"));
}

// "U" is the minutes to the next event and "V" its start time. Six dots make a field of 8 columns,
// filled behind DAY2.
INSTANTIATE_TEST_SUITE_P(
    Codes, FileValues,
    ::testing::Values(ValueCase{"\x0b" "G", "DAY2"}, ValueCase{"\x0b" "H", "3"}, ValueCase{"\x0b" "Y", "SYSOP MAIL"},
                      ValueCase{"\x0b" "Z", "UPLOADS"}, ValueCase{"\x0b" "U", "40"},
                      ValueCase{"\x0b" "U|\x0b" "V", "40|15:10"}, ValueCase{"\x0b" "2|\x0b" "1", "1|2"},
                      ValueCase{"\x06" "'", "Unknown"}, ValueCase{"\x0b......G", "DAY2    "}));

struct SexCase {
  uint8_t sex;
  std::string shown;
};

class SexPrompt : public ::testing::TestWithParam<SexCase> {};

TEST_P(SexPrompt, IsALanguagePrompt) {
  TermRig rig(Emulation::kAnsi);
  // 653 entries reach just to the last prompt needed: the values 0, 1 and 2 pick prompts 651, 652
  // and 653.
  std::vector<std::pair<uint8_t, std::string>> prompts(653, {0x07, "UNUSED"});
  prompts[650] = {0x07, "Unknown"};
  prompts[651] = {0x0B, "Male"};
  prompts[652] = {0x0D, "Female"};
  rig.Language(prompts);
  rig.d.session.user.SetSex(GetParam().sex);
  OutText(rig.d, "[\x06']");
  EXPECT_EQ(rig.Sent(), GetParam().shown);
}

// The first prompt's colour 0x07 is already in force, so no sequence is sent. After a coloured
// prompt the closing bracket follows with no sequence of its own: the colour is not put back. The
// value 3 has no prompt and expands to nothing.
INSTANTIATE_TEST_SUITE_P(Values, SexPrompt,
                         ::testing::Values(SexCase{0, "[Unknown]"}, SexCase{1, "[" + Esc("[1;36m") + "Male]"},
                                           SexCase{2, "[" + Esc("[1;35m") + "Female]"}, SexCase{3, "[]"}));

TEST(ControlK, HangUpDropsTheLineAndEmitsNothing) {
  TermRig rig(Emulation::kPlain);
  OutText(rig.d, "A\x0bX");
  EXPECT_EQ(rig.Sent(), "A");
  // The hang-up works by ending the connection, so the carrier must be gone as soon as the text
  // has been written.
  EXPECT_FALSE(rig.t->line->Carrier());
}

TEST(ControlK, HangUpInALocalSessionDoesNothing) {
  TermRig rig(Emulation::kPlain, /*remote=*/false);
  OutText(rig.d, "A\x0bX");
  // There is no caller to drop, so the line signal must stay as it was.
  EXPECT_TRUE(rig.t->line->DtrRaised());
  EXPECT_EQ(rig.Trimmed(1), "A");
}

struct FileNameCase {
  std::string name, text, sent;
};

class DisplayFileCode : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(DisplayFileCode, ShowsTheNamedFile) {
  TermRig rig(Emulation::kPlain);
  rig.d.session.text_dir = rig.t->system_dir.string() + "/";
  // The file is always written under its real name, while the text may ask for it with another
  // extension or an overlong name.
  term_test::WriteFile(rig.t->system_dir / GetParam().name, "SHOWN");
  OutText(rig.d, GetParam().text);
  EXPECT_EQ(rig.Sent(), GetParam().sent);
}

// The "|" ends the name and is not sent. NEWS.TXT still shows NEWS.ASC, so the extension in the
// code does not decide which file is opened.
INSTANTIATE_TEST_SUITE_P(
    Names, DisplayFileCode,
    ::testing::Values(FileNameCase{"NEWS.ASC", "<\x0b!NEWS.TXT|>", "<SHOWN>"},
                      // The name is cut to 12 characters.
                      FileNameCase{"BULLETIN.ASC", "<\x0b!BULLETIN.ASCXYZ|>", "<SHOWN>"},
                      // A control character in the name gives the code back as written.
                      FileNameCase{"NEWS.ASC", "<\x0b!NE\x02WS|>", "<\x0b!NE\x02WS|>"}));

// Each code changes only the user's attribute bit 0x04 and sends nothing; the bit stays set
// between the two calls.
TEST(ControlCodes, CtrlDAndCtrlESetAndClearThePausingBit) {
  TermRig rig(Emulation::kPlain);
  OutText(rig.d, "\x04");
  EXPECT_EQ(rig.d.session.user.Attribute() & 0x04, 0x04);
  OutText(rig.d, "\x05");
  EXPECT_EQ(rig.d.session.user.Attribute() & 0x04, 0);
  EXPECT_EQ(rig.Sent(), "");
}

TEST(ControlCodes, CtrlWPausesAboutOneSecond) {
  TermRig rig(Emulation::kPlain);
  OutText(rig.d, "A\x17" "B");
  // The pause is 18 timer ticks of 55 ms, 990 ms on the test clock.
  EXPECT_EQ(rig.t->clock->MonotonicMs(), 18u * 55u);
  EXPECT_EQ(rig.Sent(), "AB");
}

TEST(ControlCodes, CtrlAWaitsForEnterFromEitherSide) {
  TermRig rig(Emulation::kPlain);
  // The caller's "x" arrives first and must not end the wait; the Enter typed locally at 2000 ms
  // does. Neither key is echoed, so only "AB" is sent.
  rig.t->line->Script("x", 1000);
  rig.t->keys->Push(key::kEnter, 2000);
  OutText(rig.d, "A\x01" "B");
  EXPECT_GE(rig.t->clock->MonotonicMs(), 2000u);
  EXPECT_EQ(rig.Sent(), "AB");
}

class LanguageTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    // Index n of this vector is prompt n + 1: index 116 is prompt 117 and index 119 the last one,
    // 120.
    std::vector<std::pair<uint8_t, std::string>> prompts(120, {0x07, "PROMPT"});
    prompts[0] = {0x0E, "FIRST"};
    prompts[1] = {0x00, "NO COLOUR"};
    prompts[116] = {0x0A, "Yes, certainly"};
    prompts[117] = {0x0C, "No"};
    prompts[119] = {0x1F, "LAST ONE"};
    rig.Language(prompts);
  }
  TermRig rig{Emulation::kAnsi};
};

TEST_F(LanguageTexts, PromptsCarryTheirColourInFront) {
  EXPECT_EQ(LanguageText(rig.d, 1), "@X0EFIRST");
  EXPECT_EQ(LanguageText(rig.d, 2), "NO COLOUR");
  EXPECT_EQ(LanguageText(rig.d, 120), "@X1FLAST ONE");
  // 0 and 121 lie just outside the file's 120 prompts and give an empty text.
  EXPECT_EQ(LanguageText(rig.d, 0), "");
  EXPECT_EQ(LanguageText(rig.d, 121), "");
}

// The ten characters include the four of the colour code, so only six of the prompt remain: "Yes,
// c". The last argument is a bit number: bit 3 of 0x08 is set and picks yes, bit 2 is clear and
// picks no.
TEST_F(LanguageTexts, YesNoIsCutToTenCharacters) {
  EXPECT_EQ(YesNoText(rig.d, 0x08, 3), "@X0AYes, c");
  EXPECT_EQ(YesNoText(rig.d, 0x08, 2), "@X0CNo");
}

TEST_F(LanguageTexts, CtrlKPromptShowsThePromptInItsColour) {
  // The number has three digits, so the "!" is ordinary text again. Shown this way the prompt is
  // not cut to ten characters.
  OutText(rig.d, "\x0b]117!");
  EXPECT_EQ(rig.Sent(), Esc("[1;32m") + "Yes, certainly!");
  EXPECT_EQ(rig.At(1, 1), (Cell{'Y', 0x0A}));
}

TEST_F(LanguageTexts, YesNoMacrosShowThePromptInItsColourNotItsCode) {
  rig.d.session.user.SetAttribute(0x08);
  OutText(rig.d, "\x06X/\x06Y");
  // The cut to ten happens before the colour code is expanded, hence "Yes, c". Bright is already
  // on from 0x0A, so the change to 0x0C needs only "31".
  EXPECT_EQ(rig.Sent(), Esc("[1;32m") + "Yes, c/" + Esc("[31m") + "No");
}

TEST(LanguageText, MissingFileGivesEmptyTextAndAReport) {
  TermRig rig(Emulation::kAnsi);
  rig.d.session.language.SetTextFile((rig.t->system_dir / "MISSING.LNG").string());
  EXPECT_EQ(LanguageText(rig.d, 1), "");
  EXPECT_TRUE(rig.ScreenHas("ERROR 002"));
  // The report stays on the local screen; the caller sees nothing of it.
  EXPECT_EQ(rig.Sent(), "");
}

// The lowest bit is the leftmost character, the reverse of how the number is written: 0x05 gives
// "X-X-----".
TEST(FlagText, BitZeroFirst) {
  EXPECT_EQ(FlagText(0x00), "--------");
  EXPECT_EQ(FlagText(0x81), "X------X");
  EXPECT_EQ(FlagText(0x05), "X-X-----");
}

TEST(ControlK, FileNameShowsTheDisplayFileOfTheTextDirectory) {
  TermRig rig(Emulation::kPlain);
  rig.d.session.text_dir = rig.t->system_dir.string() + "/";
  term_test::WriteFile(rig.t->system_dir / "NEWS.ASC", "FRESH NEWS");
  // A name without an extension finds the .ASC file, and the text around the code continues after
  // the file has been shown.
  OutText(rig.d, "<\x0b!NEWS|>");
  EXPECT_EQ(rig.Sent(), "<FRESH NEWS>");
}

}  // namespace
}  // namespace veluna
