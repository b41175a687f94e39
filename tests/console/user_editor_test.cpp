// The user record editor: the form, the walk between fields, and what editing a field does to the
// record and the session.
#include "console/user_editor.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "console/user_form.h"
#include "console_fixture.h"
#include "support/crc.h"
#include "session/records.h"
#include "term/output.h"

namespace veluna {
namespace {

// Checks the user record editor at three levels: NextFormField is called directly for the walk,
// UserFormImage is read cell by cell for the form, and EditUserRecord runs on a console door whose
// keys and clock the test controls. Those direct runs go through Edit, which queues timed keys,
// expects the editor to return and empties the queue again, so one door can be edited several
// times in a test. What is compared afterwards is the screen rows, the user record and the live
// session.
constexpr uint8_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D;

// --- The walk ---

struct WalkCase {
  const char* name;
  // Field numbers, not screen rows. The numbering has gaps at 24-33, 49-60 and 67, which the walk
  // must step over.
  int from;
  // A bare one-byte scan code; the editor runs further down take 16-bit key words instead.
  uint8_t scan;
  int to;
};

class FieldWalk : public testing::TestWithParam<WalkCase> {};

// Up and Down follow the field numbers, Left and Right follow the screen rows. From Name (1), Down
// gives 2 but Right gives 61, the field in the right-hand part of the same row.
TEST_P(FieldWalk, Moves) {
  const WalkCase& c = GetParam();
  EXPECT_EQ(NextFormField(c.from, c.scan), c.to);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores. The last case passes a scan code that is none of the four arrows and
// expects the field to stay the same.
INSTANTIATE_TEST_SUITE_P(
    UserEditor, FieldWalk,
    testing::Values(WalkCase{"right_from_sub_date_to_a_flags", 37, kRight, 8},
                    WalkCase{"left_from_name_to_post_bill", 1, kLeft, 83},
                    WalkCase{"right_from_post_bill_to_name", 83, kRight, 1},
                    WalkCase{"up_from_messages_posted_to_todayk", 61, kUp, 48},
                    WalkCase{"down_from_last_msg_group_to_deleted", 66, kDown, 68},
                    WalkCase{"up_from_deleted_to_last_msg_group", 68, kUp, 66},
                    WalkCase{"down_from_todayk_to_messages_posted", 48, kDown, 61},
                    WalkCase{"down_from_ad3_to_last_time", 23, kDown, 34},
                    WalkCase{"up_from_last_time_to_ad3", 34, kUp, 23},
                    WalkCase{"up_from_name_wraps", 1, kUp, 83},
                    WalkCase{"down_from_post_bill_wraps", 83, kDown, 1},
                    WalkCase{"left_from_a_flags_to_the_end_of_row_7", 8, kLeft, 37},
                    WalkCase{"left_from_b_flags_to_deleted_on_row_8", 9, kLeft, 68},
                    WalkCase{"right_from_messages_posted_to_handle", 61, kRight, 2},
                    WalkCase{"right_from_name_over_the_empty_middle", 1, kRight, 61},
                    WalkCase{"left_from_high_msg_read_over_the_empty_middle", 62, kLeft, 2},
                    WalkCase{"right_from_fwd_to_xfer_priority", 19, kRight, 79},
                    WalkCase{"other_keys_stay", 5, 0x47, 5}),
    [](const testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

TEST(UserEditor, EveryMoveLandsOnAField) {
  for (const FormField& f : FormFields()) {
    for (uint8_t scan : {kUp, kDown, kLeft, kRight}) {
      const int to = NextFormField(f.number, scan);
      // A fatal check, because the row comparison below dereferences the field that was found.
      ASSERT_NE(FindFormField(to), nullptr) << f.number << " " << int(scan) << " -> " << to;
      if (scan == kLeft || scan == kRight) {
        // Sideways stays on the row, or goes to the row before or after.
        const int rows = FindFormField(to)->row - f.row;
        // Fields 1 and 83 are exempt because the walk wraps between them: Left from 1 gives 83 and
        // Right from 83 gives 1, which is many rows away.
        EXPECT_TRUE(rows == 0 || rows == (scan == kLeft ? -1 : 1) || (f.number == 1 || f.number == 83))
            << f.number << " -> " << to;
      }
    }
  }
}

// Starts at 1 and goes down until 1 comes round again. The form has 23 + 15 + 6 + 16 = 60 fields,
// so the limit of 100 steps is reached only if the walk gets caught in a loop that misses field 1.
TEST(UserEditor, DownWalksEveryFieldInOrder) {
  std::vector<int> seen;
  int f = 1;
  do {
    seen.push_back(f);
    f = NextFormField(f, kDown);
  } while (f != 1 && seen.size() < 100);
  std::vector<int> expected;
  for (int n = 1; n <= 23; ++n) expected.push_back(n);
  for (int n = 34; n <= 48; ++n) expected.push_back(n);
  for (int n = 61; n <= 66; ++n) expected.push_back(n);
  for (int n = 68; n <= 83; ++n) expected.push_back(n);
  EXPECT_EQ(seen, expected);
}

// --- The form ---

TEST(UserEditor, FormLabelsEndAtTheirDot) {
  const FormImage& image = UserFormImage();
  // Rows and columns count from 1 as on the screen, while the image is one flat array of 80-cell
  // rows: row 8, column 4 is index 7 * 80 + 3 = 563.
  auto cell = [&](int row, int column) { return image[(row - 1) * 80 + (column - 1)]; };
  // Both end columns are included, so columns 1 to 11 give eleven characters.
  auto text = [&](int row, int from, int to) {
    std::string s;
    for (int column = from; column <= to; ++column) s += static_cast<char>(cell(row, column).ch);
    return s;
  };
  EXPECT_EQ(text(1, 1, 11), "      Name\xF9");
  // A word fades from its first letter: N is 0x0F, a is 0x0B, m is 0x03, and the closing dot is
  // bright again. The fade restarts with the next word, as the F of "A Flags" shows below.
  EXPECT_EQ(cell(1, 7).attr, 0x0F);
  EXPECT_EQ(cell(1, 8).attr, 0x0B);
  EXPECT_EQ(cell(1, 9).attr, 0x03);
  EXPECT_EQ(cell(1, 11).attr, 0x0F);
  EXPECT_EQ(text(8, 1, 11), "   A Flags\xF9");
  EXPECT_EQ(cell(8, 4).attr, 0x0F);  // "A"
  EXPECT_EQ(cell(8, 6).attr, 0x0F);  // "F"
  EXPECT_EQ(cell(8, 7).attr, 0x0B);  // "l"
  EXPECT_EQ(text(19, 1, 6), "  Fwd\xF9");
  EXPECT_EQ(text(9, 25, 42), "  Time left today\xF9");
  EXPECT_EQ(text(1, 54, 71), "  Messages posted\xF9");
  // The on/off fields are built the other way round: the mark stands in column 58, before its
  // label.
  EXPECT_EQ(text(8, 58, 66), "\xFA Deleted");
  // The form leaves row 24 blank, since the status area is shown there.
  EXPECT_EQ(text(24, 1, 80), std::string(80, ' '));
}

// --- Running the editor ---

std::vector<uint16_t> Moves(uint16_t k, int n) { return std::vector<uint16_t>(n, k); }

// Joins key groups in order. A braced list inside the call is a group of single keys, so Moves and
// Typed can be mixed with plain keys.
std::vector<uint16_t> Seq(std::initializer_list<std::vector<uint16_t>> parts) {
  std::vector<uint16_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The cast to uint8_t keeps characters above 0x7F from being sign-extended on their way into a key
// word.
std::vector<uint16_t> Typed(const char* text) {
  std::vector<uint16_t> keys;
  for (; *text != '\0'; ++text) keys.push_back(key::Char(static_cast<uint8_t>(*text)));
  return keys;
}

// Ten minutes on the test's clock. It must lie well beyond the last scripted key; the slowest
// script here has 12 keys and an Esc at 50 ms, which ends after 650 ms.
constexpr uint64_t kGuardMs = 600000;

// Runs the editor with the keys (each at its time, from `at` on) and a last Esc that leaves it.
void Edit(TestDoor& t, const std::vector<uint16_t>& keys, uint64_t step_ms = 0) {
  // The key times are relative to the clock at entry, so a second Edit on the same door starts
  // where the first one left the clock.
  const uint64_t start = t.clock->MonotonicMs();
  uint64_t at = start;
  for (uint16_t k : keys) t.keys->Push(k, at += step_ms);
  t.keys->Push(key::kEsc, at + step_ms);
  t.keys->Push(key::kEsc, start + kGuardMs);  // a guard, should a field still be open
  // No value means that the editor returned by itself and did not halt the door.
  EXPECT_FALSE(RunUntilHalt(t, [](Door& d) { EditUserRecord(d); }).has_value());
  // Exactly the guard must be left. If a field were still open, the last Esc would only close that
  // field, the guard would then leave the editor, and nothing would be pending.
  EXPECT_EQ(t.keys->Pending(), 1u);
  // The guard is not wanted by the next run.
  t.clock->Advance(kGuardMs);
  // The clock has just passed the guard's time, so this read takes it out of the queue.
  t.keys->ReadKey();
}

// Takes a column counted from 1, as on the screen, and turns it into a string offset.
std::string ValueAt(TestDoor& t, int row, int column, int width) { return RowText(t, row).substr(column - 1, width); }

TEST(UserEditor, ShowsTheRecordAndTellsTheCaller) {
  auto t = MakeConsoleDoor();
  t->door.session.user.SetSecurity(20);
  t->door.session.user.SetFlags(0, 0x03);
  // Drops what was sent while the door was set up, so the sequences looked for below come from the
  // editor.
  t->line->ClearSent();
  Edit(*t, {});
  EXPECT_EQ(ValueAt(*t, 1, 1, 24), "      Name\xF9Mira Holloway");
  EXPECT_EQ(ValueAt(*t, 4, 12, 13), "NOT ViSiBLE  ");
  EXPECT_EQ(ValueAt(*t, 5, 12, 3), "20 ");
  // Bit 0 is the leftmost flag: 0x03 sets the first two, giving "XX------".
  EXPECT_EQ(ValueAt(*t, 8, 12, 8), "XX------");
  EXPECT_EQ(ValueAt(*t, 9, 43, 3), "60 ");
  EXPECT_EQ(ValueAt(*t, 11, 58, 1), "\xFB");  // ANSI graphics
  EXPECT_EQ(ValueAt(*t, 12, 58, 1), "\xFA");  // AVATAR graphics
  EXPECT_EQ(AttrAt(*t, 1, 12), 0x0F);
  // Field 1 is highlighted up to its dot.
  EXPECT_EQ(AttrAt(*t, 1, 1), 0x17);
  // The highlight changes only the background: the dot's 0x0F becomes 0x1F. The value after it,
  // from column 12 on, keeps 0x0F.
  EXPECT_EQ(AttrAt(*t, 1, 11), 0x1F);
  EXPECT_EQ(AttrAt(*t, 1, 12), 0x0F);
  // The caller heard that the sysop is busy, at the bottom of the caller's screen.
  t->line->Flush();
  // The first sequence moves the caller's cursor to row 24, column 1; the second erases from the
  // cursor to the end of the line.
  EXPECT_NE(t->line->Sent().find("\x1B[24;1H"), std::string::npos);
  EXPECT_NE(t->line->Sent().find("\x1B[K"), std::string::npos);
  // The status area stays below the form.
  EXPECT_EQ(RowText(*t, 24).substr(0, 13), "Mira Holloway");
}

TEST(UserEditor, HighlightFollowsTheCursorKeys) {
  auto t = MakeConsoleDoor();
  Edit(*t, {key::kRight});
  // Moving right from Name takes the highlight off its label and puts it on Messages posted (61),
  // whose label fills columns 54 to 71.
  EXPECT_EQ(AttrAt(*t, 1, 11), 0x0F);
  EXPECT_EQ(AttrAt(*t, 1, 54), 0x17);
  EXPECT_EQ(AttrAt(*t, 1, 71), 0x1F);
  EXPECT_EQ(AttrAt(*t, 1, 72), 0x0F);
}

TEST(UserEditor, AnsiOffWithoutAvatarMeansPlainText) {
  auto t = MakeConsoleDoor();
  ASSERT_EQ(RowText(*t, 25).substr(41, 6), "(ANSI)");
  // From Name: Left to Post bill (83), up to ANSI graphics (71).
  Edit(*t, Seq({{key::kLeft}, Moves(key::kUp, 12), {key::kEnter}}));
  // Bit 0x08 of the attribute byte is the ANSI flag. Turning it off must also reach the running
  // session and the status row, not only the stored record.
  EXPECT_EQ(t->door.session.user.Attribute() & 0x08, 0);
  EXPECT_FALSE(t->door.session.ansi);
  EXPECT_TRUE(t->door.session.PlainText());
  EXPECT_EQ(RowText(*t, 25).substr(41, 6), "      ");
  EXPECT_EQ(ValueAt(*t, 11, 58, 1), "\xFA");
}

TEST(UserEditor, SpaceTogglesAnAttributeFlag) {
  auto t = MakeConsoleDoor();
  // Left to Post bill (83), up to AVATAR graphics (72), Space.
  Edit(*t, Seq({{key::kLeft}, Moves(key::kUp, 11), {key::Char(' ')}}));
  // Space switches the flag just as Enter does in the test above. Turning AVATAR on leaves ANSI
  // on.
  EXPECT_TRUE(t->door.session.user.Avatar());
  EXPECT_TRUE(t->door.session.avatar);
  EXPECT_TRUE(t->door.session.ansi);
}

TEST(UserEditor, LoweringTimeLeftLowersTheAdjustment) {
  auto t = MakeConsoleDoor();
  t->door.session.minutes_left = 60;
  // Down to B Flags (9), Right to Time left today (39).
  Edit(*t, Seq({Moves(key::kDown, 8), {key::kRight, key::kEnter, key::kBackspace, key::kBackspace}, Typed("50"),
                {key::kEnter}}));
  EXPECT_EQ(t->door.session.minutes_left, 50);
  // The change is carried over as a difference: 50 - 60 = -10.
  EXPECT_EQ(t->door.session.time_adjustment, -10);
}

struct PasswordCase {
  const char* name;
  // The keys after the Enter that opens the password field. The first one answers a yes/no
  // question, so "n" needs no Enter behind it.
  std::vector<uint16_t> answer;
  bool changed;
};

class NewPassword : public testing::TestWithParam<PasswordCase> {};

// Runs with a known CRC in the record and compares whole records afterwards, so a stray write to
// another field fails too. Answering yes and then entering nothing keeps the old CRC.
TEST_P(NewPassword, StoresOnlyTheCrc) {
  const PasswordCase& c = GetParam();
  auto t = MakeConsoleDoor();
  t->door.session.user.SetPasswordCrc(0x12345678);
  const UserRecord before = t->door.session.user;
  Edit(*t, Seq({Moves(key::kDown, 3), {key::kEnter}, c.answer}));
  UserRecord expected = before;
  if (c.changed) expected.SetPasswordCrc(UpperNameCrc32("secret"));
  EXPECT_EQ(t->door.session.user, expected);  // no other byte of the record moved
  EXPECT_EQ(ValueAt(*t, 4, 12, 13), "NOT ViSiBLE  ");
}

INSTANTIATE_TEST_SUITE_P(
    UserEditor, NewPassword,
    testing::Values(PasswordCase{"yes_and_a_password", Seq({Typed("y"), Typed("secret"), {key::kEnter}}), true},
                    PasswordCase{"yes_and_nothing", Seq({Typed("Y"), {key::kEnter}}), false},
                    PasswordCase{"no", Typed("n"), false},
                    PasswordCase{"escape", {key::kEsc}, false}),
    [](const testing::TestParamInfo<PasswordCase>& info) { return info.param.name; });

TEST(UserEditor, TypedPasswordIsNotShown) {
  auto t = MakeConsoleDoor();
  struct Watcher : Display {
    bool saw_password = false;
    // Latches: once the text has been seen in row 4, where the password field is, later refreshes
    // cannot clear the result.
    void Refresh(const Screen& s) override { saw_password |= s.RowText(4).find("secret") != std::string::npos; }
  };
  auto watcher = std::make_unique<Watcher>();
  // The door takes ownership of the display below, so this plain pointer is kept for reading the
  // result and is valid only while the door holds the watcher.
  Watcher* seen = watcher.get();
  t->door.host.display = std::move(watcher);
  // The sysop types slowly enough for the screen to be seen after every key.
  Edit(*t, Seq({Moves(key::kDown, 3), {key::kEnter}, Typed("y"), Typed("secret"), {key::kEnter}}), 50);
  EXPECT_FALSE(seen->saw_password);
  // The password was typed in small letters, yet the CRC is that of the capitals: case is folded
  // before hashing.
  EXPECT_EQ(t->door.session.user.PasswordCrc(), UpperNameCrc32("SECRET"));
}

TEST(UserEditor, TextFlagAndNumberFields) {
  auto t = MakeConsoleDoor();
  Edit(*t, Seq({{key::kEnter, key::kEnd}, Typed(" Jr"), {key::kEnter},  // Name
                Moves(key::kDown, 7), {key::kEnter}, Typed("18"), {key::kEnter},  // A Flags
                Moves(key::kDown, 4), {key::kEnter, key::kBackspace}, Typed("4000"), {key::kEnter}}));  // Credit
  EXPECT_EQ(t->door.session.user.Name(), "Mira Holloway Jr");
  // The typed digits name the flags from 1 to 8: "18" sets bit 0 and bit 7, which is 0x81.
  EXPECT_EQ(t->door.session.user.Flags(0), 0x81);
  EXPECT_EQ(t->door.session.user.Credit(), 4000u);
  EXPECT_EQ(ValueAt(*t, 12, 12, 5), "4000 ");
}

// The new length must arrive in two places, the user record and the row count that the running
// session works with.
TEST(UserEditor, ScreenLengthReachesTheSession) {
  auto t = MakeConsoleDoor();
  // Down to C Flags (10), Right to Screen length (41... via 40) : 10 -> 40, then Down to 41.
  Edit(*t, Seq({Moves(key::kDown, 9), {key::kRight, key::kDown, key::kEnter, key::kBackspace, key::kBackspace},
                Typed("50"), {key::kEnter}}));
  EXPECT_EQ(t->door.session.user.ScreenLength(), 50);
  EXPECT_EQ(t->door.session.screen_rows, 50);
}

// Enter steps these fields to their next value without opening an input, so the next Down moves on
// at once. Sex wraps from 2 to 0, the date format from 4 to 1.
TEST(UserEditor, SexAndDateFormatCycle) {
  auto t = MakeConsoleDoor();
  t->door.session.user.SetSex(2);
  t->door.session.user.SetDateFormat(4);
  Edit(*t, Seq({Moves(key::kDown, 14), {key::kEnter, key::kEnter},  // Sex: 2 -> 0 -> 1
                Moves(key::kDown, 3), {key::kEnter}}));            // Date: 4 -> 1
  EXPECT_EQ(t->door.session.user.Sex(), 1);
  EXPECT_EQ(ValueAt(*t, 15, 12, 7), "Male   ");
  EXPECT_EQ(t->door.session.user.DateFormat(), 1);
  EXPECT_EQ(ValueAt(*t, 18, 12, 9), "DD-MM-YY ");
}

// Writes fixed-size records back to back with no header. An empty name still takes up a record,
// which is how the test below gets its gap.
void WriteLanguages(TestDoor& t, const std::vector<std::string>& names) {
  std::string bytes;
  for (const std::string& name : names) {
    LanguageRecord r;
    r.SetName(name);
    bytes.append(reinterpret_cast<const char*>(r.Data()), LanguageRecord::kSize);
  }
  WriteFile(t.system_dir / "LANGUAGE.RA", bytes);
}

TEST(UserEditor, LanguageStepsThroughTheNamedRecords) {
  auto t = MakeConsoleDoor();
  WriteLanguages(*t, {"English", "", "Deutsch-Oesterreich"});
  t->door.session.user.SetLanguage(1);
  Edit(*t, Seq({Moves(key::kDown, 16), {key::kEnter}}));
  // The stored number counts only the named records: the third record of the file is language 2.
  // Its name is cut to ten characters on the form.
  EXPECT_EQ(t->door.session.user.Language(), 2);
  EXPECT_EQ(ValueAt(*t, 17, 12, 16), "Deutsch-Oe      ");
  t->door.session.user.SetLanguage(2);
  Edit(*t, Seq({Moves(key::kDown, 16), {key::kEnter}}));
  // Stepping on from the last named record wraps round to 1.
  EXPECT_EQ(t->door.session.user.Language(), 1);
  EXPECT_EQ(ValueAt(*t, 17, 12, 12), "English     ");
}

TEST(UserEditor, MissingLanguageFileLeavesOnePlaceholder) {
  auto t = MakeConsoleDoor();
  t->door.session.user.SetLanguage(3);
  Edit(*t, Seq({Moves(key::kDown, 16), {key::kEnter}}));
  // With no file the list holds a single entry, so even a stored 3 steps to 1. The form shows the
  // file's own name, cut to ten characters like any language name.
  EXPECT_EQ(t->door.session.user.Language(), 1);
  EXPECT_EQ(ValueAt(*t, 17, 12, 15), "LANGUAGE.R     ");
}

TEST(UserEditor, ProtocolStepsThroughTheAvailableOnes) {
  auto t = MakeConsoleDoor();
  DoorSession& s = t->door.session;
  s.config.SetProtocolAvailability(0, 2);  // Xmodem, error-free lines only: this one is not
  s.config.SetProtocolAvailability(5, 1);  // Zmodem
  // A full-size file of zero bytes in which only the first two slots are filled: the hidden
  // protocol, then Kermit.
  std::string bytes(ProtocolRecord::kSize * ProtocolRecord::kCount, '\0');
  ProtocolRecord kermit, hidden;
  kermit.SetName("Kermit");
  kermit.SetKey('K');
  kermit.SetAttribute(1);
  hidden.SetName("Hidden");
  hidden.SetKey('H');
  // Attribute 2 keeps the record out of the list on this line, as the value 2 does for Xmodem
  // above; attribute 1 lets Kermit in.
  hidden.SetAttribute(2);
  std::copy_n(reinterpret_cast<const char*>(hidden.Data()), ProtocolRecord::kSize, bytes.begin());
  std::copy_n(reinterpret_cast<const char*>(kermit.Data()), ProtocolRecord::kSize, bytes.begin() + ProtocolRecord::kSize);
  WriteFile(t->system_dir / "PROTOCOL.RA", bytes);

  s.user.SetDefaultProtocol('Q');  // in no list: shown as nothing, the first Enter takes the first
  const std::vector<uint16_t> to_protocol = Moves(key::kDown, 15);
  Edit(*t, to_protocol);
  EXPECT_EQ(ValueAt(*t, 16, 12, 15), std::string(15, ' '));
  std::vector<uint8_t> keys;
  for (int i = 0; i < 4; ++i) {
    // Each run opens the editor anew on Name, so the way down to the protocol field is walked
    // again every time.
    Edit(*t, Seq({to_protocol, {key::kEnter}}));
    keys.push_back(s.user.DefaultProtocol());
  }
  // The configured protocols come first, then those from the file, then 0 for none, and then the
  // list starts over.
  EXPECT_EQ(keys, (std::vector<uint8_t>{'Z', 'K', 0, 'Z'}));
  EXPECT_EQ(ValueAt(*t, 16, 12, 15), "Zmodem         ");
}

TEST(UserEditor, DateFieldEditsTheRecordsText) {
  auto t = MakeConsoleDoor();
  t->door.session.user.SetBirthDate("01-15-80");
  // Down to A Flags (8), Right to Birthdate (38).
  Edit(*t, Seq({Moves(key::kDown, 7), {key::kRight, key::kEnter}, Typed("0704"), {key::kEnter}}));
  EXPECT_EQ(t->door.session.user.BirthDate(), "07-04-80");
}

// --- Through the hot key ---

TEST(UserEditor, AltERepaintsTheScreenAfterwards) {
  auto t = MakeConsoleDoor();
  // The hot key opens the editor only when the session is not local; the next test covers the
  // other case.
  t->door.session.local_mode = false;
  OutText(t->door, "the caller's screen");
  t->keys->Push(key::Alt('E'));
  t->keys->Push(key::kEsc);
  PressKeys(*t, {});
  EXPECT_EQ(RowText(*t, 1).substr(0, 19), "the caller's screen");
}

TEST(UserEditor, NoEditorInALocalSession) {
  auto t = MakeConsoleDoor();
  t->door.session.local_mode = true;
  OutText(t->door, "unchanged");
  PressKeys(*t, {key::Alt('E')});
  EXPECT_EQ(RowText(*t, 1).substr(0, 9), "unchanged");
  // The form would have filled row 2, so a blank row shows that the editor never opened. No Esc is
  // queued, as there is nothing to leave.
  EXPECT_EQ(RowText(*t, 2), std::string(80, ' '));
}

}  // namespace
}  // namespace veluna
