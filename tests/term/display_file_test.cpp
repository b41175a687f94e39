// Display files: which variant is sent, stop and pause keys, RIP callers.
#include "term/display_file.h"

#include <gtest/gtest.h>

#include "term/output.h"
#include "term/term_rig.h"

namespace veluna {
namespace {

using term_test::Emulation;
using term_test::TermRig;
using term_test::WriteFile;

// Writes small files into the rig's system directory, runs DisplayFile on a base name and checks
// three results: the returned key, the text sent to the caller and the text on the local screen.
// Two tables of cases cover the choice of extension and what a RIP session shows on each side. The
// StopKeys fixture shares one long file and two key sets among the tests for keys pressed during
// the display. Keys have to be scripted before the call, because DisplayFile returns once the
// display has ended.
struct ChoiceCase {
  std::string name;
  Emulation emulation;
  bool rip;
  std::vector<std::string> present;  // extensions that exist
  std::string sent;                   // the chosen file's contents are its extension
};

class ExtensionChoice : public ::testing::TestWithParam<ChoiceCase> {};

// Each file holds its own extension as its contents, so the sent text tells which variant was
// opened. The name is passed with .TXT although no such file is written, so the extension has to
// be replaced. With ASC, ANS and PCB present, an ANSI terminal is sent "PCB".
TEST_P(ExtensionChoice, SendsTheVariantForTheTerminal) {
  const ChoiceCase& c = GetParam();
  TermRig rig(c.emulation);
  rig.d.session.rip = c.rip;
  for (const std::string& ext : c.present) WriteFile(rig.t->system_dir / ("MENU." + ext), ext);
  EXPECT_EQ(DisplayFile(rig.d, rig.d.session.system_dir + "MENU.TXT"), 0);
  EXPECT_EQ(rig.Sent(), c.sent);
}

// A variant the terminal cannot use is passed over even when it is the sole one present: plain
// text with just MENU.ANS sends nothing. Avatar without ANSI falls back to ASC although ANS
// exists. A RIP file is preceded by a carriage return.
INSTANTIATE_TEST_SUITE_P(
    Terminals, ExtensionChoice,
    ::testing::Values(ChoiceCase{"pcb_beats_ansi", Emulation::kAnsi, false, {"ASC", "ANS", "PCB"}, "PCB"},
                      ChoiceCase{"ansi", Emulation::kAnsi, false, {"ASC", "ANS", "AVT"}, "ANS"},
                      ChoiceCase{"avatar_beats_ansi", Emulation::kAnsiAvatar, false, {"ANS", "AVT"}, "AVT"},
                      ChoiceCase{"avatar_only_without_avt", Emulation::kAvatar, false, {"ASC", "ANS"}, "ASC"},
                      ChoiceCase{"plain_gets_asc", Emulation::kPlain, false, {"ASC", "ANS", "PCB"}, "ASC"},
                      ChoiceCase{"plain_without_asc", Emulation::kPlain, false, {"ANS"}, ""},
                      ChoiceCase{"rip_beats_all", Emulation::kAnsi, true, {"ANS", "PCB", "RIP"}, "\rRIP"}),
    [](const auto& info) { return info.param.name; });

// The return value 0 does not tell a missing file from a display that ran to its end. The error
// names MENU.ASC, the variant chosen for plain text, and not the MENU.ANS that exists.
TEST(DisplayFile, AMissingChosenFileIsReportedLocallyOnly) {
  TermRig rig(Emulation::kPlain);
  WriteFile(rig.t->system_dir / "MENU.ANS", "ANS");
  EXPECT_EQ(DisplayFile(rig.d, rig.d.session.system_dir + "MENU"), 0);
  EXPECT_EQ(rig.Sent(), "");
  EXPECT_TRUE(rig.ScreenHas("ERROR 002"));
  EXPECT_TRUE(rig.ScreenHas("MENU.ASC"));
}

TEST(DisplayFile, EmptyBaseNameShowsNothing) {
  TermRig rig(Emulation::kAnsi);
  EXPECT_EQ(DisplayFile(rig.d, ""), 0);
  EXPECT_EQ(rig.Sent(), "");
  EXPECT_EQ(rig.Trimmed(1), "");
}

// The directory name holds a dot too. Cutting the path at "TXT.DIR" would look for the file
// outside that directory.
TEST(DisplayFile, ExtensionIsRemovedOnlyFromTheFileName) {
  TermRig rig(Emulation::kPlain);
  std::filesystem::create_directories(rig.t->system_dir / "TXT.DIR");
  WriteFile(rig.t->system_dir / "TXT.DIR" / "MENU.ASC", "IN DIR");
  EXPECT_EQ(DisplayFile(rig.d, rig.d.session.system_dir + "TXT.DIR/MENU.XYZ"), 0);
  EXPECT_EQ(rig.Sent(), "IN DIR");
}

TEST(DisplayFile, RipCallerGetsTheRipFileWhileTheSysopSeesTheAnsiVariant) {
  TermRig rig(Emulation::kAnsi);
  rig.d.session.rip = true;
  WriteFile(rig.t->system_dir / "MENU.ANS", "\x1b[1;31mANSI SCREEN");
  WriteFile(rig.t->system_dir / "MENU.RIP", "!|RIP DATA");
  EXPECT_EQ(DisplayFile(rig.d, rig.d.session.system_dir + "MENU"), 0);
  EXPECT_EQ(rig.Sent(), "\r!|RIP DATA");
  EXPECT_EQ(rig.Trimmed(1), "ANSI SCREEN");
  // ESC[1;31m gives red, 4 in the screen attribute, plus 8 for bright: 0x0C.
  EXPECT_EQ(rig.At(1, 1).attr, 0x0C);
  EXPECT_FALSE(rig.d.term.local_output_off);
  // Text sent after the file appears right behind the ANSI variant, so local drawing is on again
  // and the RIP bytes have not moved the local cursor.
  OutText(rig.d, "!");
  EXPECT_EQ(rig.Trimmed(1), "ANSI SCREEN!");
}

// A RIP caller always gets the RIP file; the ANSI variant is looked for either way and drawn only
// for a sysop whose local output was on.
struct RipCase {
  std::string name;
  bool ans_present;
  bool local_output_off;
  bool sysop_sees_ansi;
  // The missing ANSI variant is named on the local screen even when local output is off, as the
  // last case expects.
  bool error_reported;
};

class RipCaller : public ::testing::TestWithParam<RipCase> {};

TEST_P(RipCaller, GetsTheRipFileWhateverTheSysopSees) {
  const RipCase& c = GetParam();
  TermRig rig(Emulation::kAnsi);
  rig.d.session.rip = true;
  rig.d.term.local_output_off = c.local_output_off;
  if (c.ans_present) WriteFile(rig.t->system_dir / "MENU.ANS", "ANSI SCREEN");
  WriteFile(rig.t->system_dir / "MENU.RIP", "!|RIP DATA");
  EXPECT_EQ(DisplayFile(rig.d, rig.d.session.system_dir + "MENU"), 0);
  EXPECT_EQ(rig.Sent(), "\r!|RIP DATA");
  EXPECT_EQ(rig.ScreenHas("ANSI SCREEN"), c.sysop_sees_ansi);
  EXPECT_EQ(rig.ScreenHas("MENU.ANS"), c.error_reported);
  EXPECT_FALSE(rig.ScreenHas("RIP DATA"));
  // The flag has to come back to the value it had, not simply to false: a sysop who had switched
  // local output off keeps it off.
  EXPECT_EQ(rig.d.term.local_output_off, c.local_output_off);
}

INSTANTIATE_TEST_SUITE_P(
    Companion, RipCaller,
    ::testing::Values(RipCase{"ansi_variant_drawn", true, false, true, false},
                      RipCase{"ansi_variant_missing", false, false, false, true},
                      RipCase{"local_output_already_off", true, true, false, false},
                      RipCase{"local_output_off_and_missing", false, true, false, true}),
    [](const auto& info) { return info.param.name; });

// The 78 letters fill offsets 0 to 77, so the first block ends after "@X" and "1F" opens the
// second. The escape sequence starts at offset 157, and the second block ends after ESC[3. Both
// have to be carried over to the next block.
TEST(DisplayFile, ColourCodesAndSequencesWorkAcrossBlocks) {
  TermRig rig(Emulation::kAnsi);
  // The colour code and the escape sequence straddle the 80-byte block borders.
  std::string text = std::string(78, 'a') + "@X1F" + "b" + std::string(74, 'c') + "\x1b[3;5HX";
  WriteFile(rig.t->system_dir / "MENU.ANS", text);
  DisplayFile(rig.d, rig.d.session.system_dir + "MENU");
  // The colour code takes no cell, so the b follows the 78 letters in column 79.
  EXPECT_EQ(rig.At(1, 79), (Cell{'b', 0x1F}));
  EXPECT_EQ(rig.At(3, 5), (Cell{'X', 0x1F}));
  EXPECT_EQ(rig.Sent().find("@X"), std::string::npos);
}

// The file has ten lines of 8 bytes and ninety of 9, 890 bytes in all. The rig is plain text, so
// the file carries the extension ASC.
class StopKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "LINE " + std::to_string(i) + "\r\n";
    WriteFile(rig.t->system_dir / "LONG.ASC", text);
    full_size = text.size();
    // The sets hold capitals while the tests type small letters, so a key has to be upper-cased
    // before it is looked up.
    for (char c : std::string("YN")) stop.set(static_cast<uint8_t>(c));
    pause.set('P');
  }
  uint8_t Show() { return DisplayFile(rig.d, rig.d.session.system_dir + "LONG", stop, pause); }
  TermRig rig{Emulation::kPlain};
  CharSet stop, pause;
  size_t full_size = 0;
};

// The key is waiting from the start, yet one block of 80 bytes goes out before the display ends.
TEST_F(StopKeys, AStopKeyEndsTheDisplayAndIsReturnedUpperCased) {
  rig.t->line->Script("n");
  EXPECT_EQ(Show(), 'N');
  EXPECT_EQ(rig.Sent().size(), 80u);
}

TEST_F(StopKeys, OtherKeysAreDropped) {
  rig.t->line->Script("xz");
  EXPECT_EQ(Show(), 0);
  EXPECT_EQ(rig.Sent().size(), full_size);
}

// The q comes at 3000 ms, so the clock shows that the display waited. The pause takes that key
// itself: it is neither returned nor left in the queue.
TEST_F(StopKeys, APauseKeyWaitsForAnyKey) {
  rig.t->line->Script("p");
  rig.t->keys->Push(key::Char('q'), 3000);
  EXPECT_EQ(Show(), 0);
  EXPECT_EQ(rig.Sent().size(), full_size);
  EXPECT_GE(rig.t->clock->MonotonicMs(), 3000u);
  EXPECT_EQ(rig.t->keys->Pending(), 0u);
}

// 12345 bytes make 154 blocks of 80 and a last one of 25. The numbered rows would show a lost or
// swapped block.
TEST(DisplayFile, AFileOfManyReadsIsSentWholeAndInOrder) {
  TermRig rig(Emulation::kPlain);
  std::string text;
  for (int i = 0; text.size() < 12345; ++i) text += "row " + std::to_string(i) + "\r\n";
  text.resize(12345);
  WriteFile(rig.t->system_dir / "BIG.ASC", text);
  EXPECT_EQ(DisplayFile(rig.d, rig.d.session.system_dir + "BIG"), 0);
  EXPECT_EQ(rig.Sent(), text);
}

// Leaving out both sets makes them empty. The two keys then stay queued for whoever reads next,
// Esc included.
TEST_F(StopKeys, WithBothSetsEmptyNoKeyIsRead) {
  rig.t->keys->Push(key::Char('n'));
  rig.t->keys->Push(key::kEsc);
  EXPECT_EQ(DisplayFile(rig.d, rig.d.session.system_dir + "LONG"), 0);
  EXPECT_EQ(rig.Sent().size(), full_size);
  EXPECT_EQ(rig.t->keys->Pending(), 2u);
}

}  // namespace
}  // namespace veluna
