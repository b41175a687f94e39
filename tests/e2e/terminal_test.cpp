// The caller's side of the real door's terminal: the variant of a screen each terminal gets and
// what its colour codes and macros become there, a caller on a UTF-8 line, the animated prompt
// and its plain fallback, and an online message from another node.
#include <gtest/gtest.h>

#include <vector>

#include "e2e/door_process.h"
#include "e2e/sample_dialogue.h"

namespace veluna::e2e {
namespace {

using namespace std::string_literals;

SampleBbsOptions Caller(SampleTerminal terminal) {
  SampleBbsOptions o;
  o.caller_speed = 38400;
  o.terminal = terminal;
  return o;
}

// The caller's terminal says ANSI and AVATAR at once.
void BothEmulations(const SampleBbs& bbs) {
  ExitInfoRecord info = bbs.ExitInfo();
  UserRecord user = info.User();
  user.SetAttribute(static_cast<uint8_t>(user.Attribute() | 0x08));
  user.SetAttribute2(static_cast<uint8_t>(user.Attribute2() | 0x02));
  info.SetUser(user);
  bbs.SetExitInfo(info);
}

// The reason screen in exactly the given variants (each one names itself first).
void ReasonScreens(const SampleBbs& bbs, const std::vector<std::string>& extensions, const std::string& body) {
  for (const auto& entry : fs::directory_iterator(bbs.layout.door_dir)) {
    if (entry.path().stem() == "REASON") fs::remove(entry.path());
  }
  for (const std::string& ext : extensions) WriteFile(bbs.layout.door_dir / ("REASON." + ext), ext + body);
}

// A colour, the caller's first name in a field of 3, a clear to the end of the line, a colour
// code with a wrong digit, which stays as it was written, a bell and a clear screen.
constexpr const char* kCodedScreen = "@X1Fa\x06.WZ\x0b/@X1ZQ\a@CLS@\r\n";
const std::string kFirstNameCut = std::string(sample_bbs::kCallerName).substr(0, 3);

struct VariantCase {
  const char* name;
  SampleTerminal terminal;
  bool both_emulations;
  std::vector<std::string> extensions;  // the variants of the screen in the door's directory
  const char* input_ansi;               // INPUTANSI; empty: the sample's
  std::string received;                 // what the caller gets first; empty: nothing
  const char* error;                    // in the door's error output; empty: no error
  bool rip = false;                     // the caller has RIP graphics
};

void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.name; }

// A RIP caller, whose sysop sees the ANSI variant in a colour of its own.
void RipCaller(const SampleBbs& bbs) {
  ExitInfoRecord info = bbs.ExitInfo();
  info.SetRip(true);
  bbs.SetExitInfo(info);
  WriteFile(bbs.layout.door_dir / "REASON.ANS", "\x1b[1;33mANS\r\n");
}

class ScreenVariant : public ::testing::TestWithParam<VariantCase> {};

TEST_P(ScreenVariant, SuitsTheCallersTerminalAndCarriesItsCodes) {
  const VariantCase& c = GetParam();
  SampleBbs bbs(Caller(c.terminal));
  if (c.both_emulations) BothEmulations(bbs);
  ReasonScreens(bbs, c.extensions, kCodedScreen);
  if (c.rip) RipCaller(bbs);
  if (*c.input_ansi) bbs.SetDoorKey("INPUTANSI", c.input_ansi);
  DoorProcess door(bbs, "stdio");
  if (!c.received.empty()) {
    ASSERT_TRUE(door.WaitFor(c.received)) << door.Received();
  }
  door.Send("\x1b");
  EXPECT_EQ(door.Wait(), 0);
  if (c.received.empty()) {
    EXPECT_EQ(door.Received(), "");
  } else {
    EXPECT_EQ(door.Received().substr(0, c.received.size()), c.received);
  }
  std::string errors = door.Errors();
  if (*c.error) {
    EXPECT_TRUE(Contains(errors, c.error)) << errors;
  } else {
    EXPECT_EQ(errors, "");
  }
}

const std::string kAnsiCodes = "\x1b[1;44ma" + kFirstNameCut + "Z\x1b[K@X1ZQ\a\x1b[2J\r\n";
const std::string kAvatarCodes = "\x16\x01\x1f" "a" + kFirstNameCut + "Z\x16\x07@X1ZQ\a\f\r\n";
const std::string kPlainCodes = "a" + kFirstNameCut + "Z@X1ZQ\a\r\n";

INSTANTIATE_TEST_SUITE_P(
    Terminals, ScreenVariant,
    ::testing::Values(
        VariantCase{"Ansi", SampleTerminal::kAnsi, false, {"ASC", "ANS", "AVT"}, "", "ANS" + kAnsiCodes, ""},
        VariantCase{"Avatar", SampleTerminal::kAvatar, false, {"ASC", "ANS", "AVT"}, "", "AVT" + kAvatarCodes, ""},
        VariantCase{"Plain", SampleTerminal::kPlain, false, {"ASC", "ANS", "AVT"}, "", "ASC" + kPlainCodes, ""},
        VariantCase{"BothTakeTheAvatarFile", SampleTerminal::kAnsi, true, {"ANS", "AVT"}, "",
                    "AVT" + kAvatarCodes, ""},
        VariantCase{"BothWithOnlyTheAnsiFileSendAvatarColours", SampleTerminal::kAnsi, true, {"ANS"}, "",
                    "ANS" + kAvatarCodes, ""},
        VariantCase{"AnsiWithoutItsFileGetsTheAsciiFile", SampleTerminal::kAnsi, false, {"ASC", "AVT"}, "",
                    "ASC" + kAnsiCodes, ""},
        VariantCase{"PcboardFileBeforeAnsi", SampleTerminal::kAnsi, false, {"ANS", "PCB"}, "",
                    "PCB" + kAnsiCodes, ""},
        VariantCase{"ExtensionOfTheNameIsDropped", SampleTerminal::kAnsi, false, {"ASC", "ANS"},
                    "@DOOR\\REASON.TXT", "ANS" + kAnsiCodes, ""},
        VariantCase{"PlainWithoutItsFileSeesNothing", SampleTerminal::kPlain, false, {"ANS", "AVT"}, "", "",
                    "REASON.ASC"},
        // The colours of the sysop's variant never reached the caller, so the caller's colours are
        // still worked out from the ones before it.
        VariantCase{"RipCallerGetsTheRipFile", SampleTerminal::kAnsi, false, {"ANS", "PCB", "RIP"}, "",
                    "\rRIP" + kAnsiCodes, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Codes in a screen that act: a file of the text directory shown in place, a language prompt in
// its colour, a prompt file's animation that waits for Enter, and control-A, which waits for Enter
// too (that Enter does not reach the reason field).
TEST(ScreenCodes, ShowFilesAndPromptsAndWaitForEnter) {
  SampleBbs bbs(Caller(SampleTerminal::kAnsi));
  bbs.ShortPages();
  WriteFile(bbs.layout.text_dir / "NOTE.ANS", "note\r\n");
  fs::path prompts = bbs.layout.system_dir / "PROMPTS";
  fs::remove_all(prompts);
  fs::create_directory(prompts);
  WriteFile(prompts / "PROMPT.2", "1 NO 1 0\r\nframe\r\n");
  ReasonScreens(bbs, {"ANS"}, "\x0b!NOTE|B\x0b]117C@Y002-002D\x01" "E\r\n");
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor("ANSnote\r\nB\x1b[1;32mYesC\rframe\x1b[0;30m\x1b[K\x1b[1;32m\rframe")) << door.Received();
  size_t animated = door.Received().size();
  door.Send("\r");
  ASSERT_TRUE(door.WaitFor("D", animated)) << door.Received();
  size_t waiting = door.Received().size();
  door.Send("\r");
  ASSERT_TRUE(door.WaitFor("E\r\n", waiting)) << door.Received();
  door.Send("Why not\r");
  ASSERT_TRUE(door.WaitFor(kMenuShown)) << door.Received();
  door.Send(kUpToQuit);
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(Contains(bbs.SystemLog(), "Reason for chat : Why not\r\n")) << bbs.SystemLog();
}

// On a UTF-8 line the caller gets the screen's glyphs in UTF-8 with every sequence intact, and
// what the caller types in UTF-8 arrives as the BBS's characters.
TEST(Utf8Line, GlyphsGoOutAndTypedLettersComeInAsTheBbsCharacters) {
  SampleBbs bbs(Caller(SampleTerminal::kAnsi));
  bbs.ShortPages();
  ReasonScreens(bbs, {"ANS"}, "\xC9\xCD\xBB @X0Eok\r\n");
  DoorProcess door(bbs, "stdio,utf8");
  ASSERT_TRUE(door.WaitFor("ANS\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \x1b[1;33mok\r\n")) << door.Received();
  size_t typed = door.Received().size();
  door.Send("Gr\xC3\xBC\xC3\x9F" "e\r");
  // Both letters are of one class, so they come back in one colour, one after the other.
  ASSERT_TRUE(door.WaitFor("\xC3\xBC\xC3\x9F", typed)) << door.Received();
  ASSERT_TRUE(door.WaitFor(kMenuShown, typed)) << door.Received();
  door.Send(kUpToQuit);
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(Contains(bbs.SystemLog(), "Reason for chat : Gr\x81\xE1" "e")) << bbs.SystemLog();
  EXPECT_TRUE(Contains(bbs.DoorLog(), "Gr\x81\xE1" "e")) << bbs.DoorLog();
}

// The caller's keys in the reason field: the terminal's cursor keys (ESC [ and ESC O forms, or a
// 0 and the scan code), Delete as 127, Backspace, and an unknown sequence that counts as Esc. A plain-text terminal
// edits only with Backspace.
struct TypingCase {
  const char* name;
  SampleTerminal terminal;
  std::string keys;
  const char* reason;  // as the system log records it; empty: the field was left with Esc
};

void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.name; }

class ReasonTyping : public ::testing::TestWithParam<TypingCase> {};

TEST_P(ReasonTyping, EditsAsTheCallersTerminalAllows) {
  const TypingCase& c = GetParam();
  SampleBbs bbs(Caller(c.terminal));
  bbs.ShortPages();
  ReasonScreens(bbs, {"ASC", "ANS", "AVT"}, "R\r\n");
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor("R\r\n")) << door.Received();
  door.Send(c.keys);
  if (*c.reason) {
    ASSERT_TRUE(door.WaitFor(kMenuShown)) << door.Received();
    door.Send(kUpToQuit);
  }
  EXPECT_EQ(door.Wait(), 0);
  std::string log = bbs.SystemLog();
  if (*c.reason) {
    EXPECT_TRUE(Contains(log, std::string("Reason for chat : ") + c.reason + "\r\n")) << log;
  } else {
    EXPECT_FALSE(Contains(log, "Reason for chat")) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ReasonTyping,
    ::testing::Values(
        TypingCase{"LeftAndInsert", SampleTerminal::kAnsi, "abc\x1b[D\x1b[DX\r", "aXbc"},
        TypingCase{"HomeRightEndAndDelete", SampleTerminal::kAnsi,
                   "abc\x1b[D\x1b[DX\x1b[H\x1b[CZ\x1bOK!\x1b[D\x1b[D\x7f\r", "aZXb!"},
        TypingCase{"BackspaceInsideTheText", SampleTerminal::kAvatar, "abcd\x1bOD\x1bOD\x08\r", "acd"},
        TypingCase{"ExtendedKeysAsZeroAndScanCode", SampleTerminal::kAnsi, "abc\0\x4b\0\x4bX\0\x47Y\r"s,
                   "YaXbc"},
        TypingCase{"UnknownSequenceIsEsc", SampleTerminal::kAnsi, "abc\x1b[X", ""},
        TypingCase{"PlainIgnoresCursorKeys", SampleTerminal::kPlain, "abc\x1b[D\x1b[DX\x7f\r", "abcX"},
        TypingCase{"PlainBackspace", SampleTerminal::kPlain, "abc\x08\x08" "d\r", "ad"}),
    [](const auto& info) { return std::string(info.param.name); });

// An idle caller is warned on the last line of the screen each second before the time-out; a key
// takes the warning away and starts the count again, and at the end the caller is hung up.
struct IdleCase {
  const char* name;
  SampleTerminal terminal;
  std::string warning;  // the first warning, from the move to the last line
  std::string removal;  // what a key sends before its echo
};

void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.name; }

class IdleCaller : public ::testing::TestWithParam<IdleCase> {};

TEST_P(IdleCaller, IsWarnedEachSecondAndThenHungUp) {
  const IdleCase& c = GetParam();
  SampleBbs bbs(Caller(c.terminal));
  ConfigRecord config = bbs.Config();
  config.SetInactivityTimeout(3);
  bbs.SetConfig(config);
  ReasonScreens(bbs, {"ASC", "ANS", "AVT"}, "R\r\n");
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor(c.warning)) << door.Received();
  size_t warned = door.Received().size();
  door.Send("x");
  ASSERT_TRUE(door.WaitFor(c.removal + "x", warned)) << door.Received();
  EXPECT_TRUE(door.WaitFor("INACTIVITY TIMEOUT IN 00 sec.!", warned)) << door.Received();
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(Contains(bbs.SystemLog(), "User off-line  (BBS hang-up)")) << bbs.SystemLog();
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, IdleCaller,
    ::testing::Values(IdleCase{"Ansi", SampleTerminal::kAnsi,
                               "\x1b[24;1H\r\x1b[31;40mINACTIVITY TIMEOUT IN 02 sec.!\x1b[K\a",
                               "\x1b[24;1H\x1b[0;30m\x1b[K\x1b[37;44m"},
                      IdleCase{"Avatar", SampleTerminal::kAvatar,
                               "\x16\x08\x18\x01\r\x16\x01\x0cINACTIVITY TIMEOUT IN 02 sec.!\x16\x07\a",
                               "\x16\x08\x18\x01\x16\x01\x00\x16\x07\x16\x01\x17"s},
                      IdleCase{"Plain", SampleTerminal::kPlain, "\rINACTIVITY TIMEOUT IN 02 sec.!\a", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the caller waits for Enter after a refusal: a terminal with ANSI gets the prompt file's
// animation, every other one the language file's centred prompt.
struct PromptCase {
  const char* name;
  SampleTerminal terminal;
  bool both_emulations;
  std::string shown;  // after the refusal screen
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class RefusalPrompt : public ::testing::TestWithParam<PromptCase> {};

TEST_P(RefusalPrompt, AnimatesForAnsiAndFallsBackOtherwise) {
  const PromptCase& c = GetParam();
  SampleBbs bbs(Caller(c.terminal));
  if (c.both_emulations) BothEmulations(bbs);
  ExitInfoRecord info = bbs.ExitInfo();
  info.SetPagesMade(static_cast<uint16_t>(bbs.Config().MaxPages() + 1));
  bbs.SetExitInfo(info);
  for (const char* ext : {"ASC", "ANS", "AVT"}) {
    WriteFile(bbs.layout.door_dir / (std::string("OVERTRY.") + ext), "OT\r\n");
  }
  fs::path prompts = bbs.layout.system_dir / "PROMPTS";
  fs::remove_all(prompts);
  fs::create_directory(prompts);
  // Three frames forth and back, a tick apart, ten columns in; trailing blanks are not drawn.
  WriteFile(prompts / "PROMPT.1", "3 YES 1 10\r\n@X0Aone   \r\ntwo\r\nthree\r\n");
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor("OT\r\n" + c.shown)) << door.Received();
  door.Send("\r");
  ASSERT_TRUE(door.WaitFor(kMenuShown)) << door.Received();
  door.Send(kUpToQuit);
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(door.Received().substr(0, 4 + c.shown.size()), "OT\r\n" + c.shown);
}

// Each frame: to the line start, the offset, the text, the rest of the line cleared in black and
// the frame's colour back.
std::string Frame(const std::string& text) { return "\r\x1b[10C" + text + "\x1b[0;30m\x1b[K\x1b[1;32m"; }

// The same where the caller has AVATAR too: AVATAR colours and clear, the ANSI move.
std::string AvatarFrame(const std::string& text) {
  return "\r\x1b[10C" + text + "\x16\x01\x00\x16\x07\x16\x01\x0a"s;
}

// The sample language's prompt 258 in its colour, centred by its length with the colour code.
constexpr const char* kPressEnter = "Press [Enter] to go on";
constexpr int kPressEnterMove = 40 - (22 + 4) / 2;

std::string AvatarRight(int n) {
  std::string moves;
  for (int i = 0; i < n; ++i) moves += "\x16\x06";
  return moves;
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, RefusalPrompt,
    ::testing::Values(PromptCase{"Ansi", SampleTerminal::kAnsi, false,
                                 Frame("\x1b[1;32mone") + Frame("two") + Frame("three") + Frame("three") +
                                     Frame("two") + Frame("one") + Frame("one") + Frame("two")},
                      PromptCase{"AnsiAndAvatar", SampleTerminal::kAnsi, true,
                                 AvatarFrame("\x16\x01\x0aone") + AvatarFrame("two") + AvatarFrame("three") +
                                     AvatarFrame("three") + AvatarFrame("two")},
                      PromptCase{"Avatar", SampleTerminal::kAvatar, false,
                                 "\r" + AvatarRight(kPressEnterMove) + "\x16\x01\x0f\x16\x01\x0e" + kPressEnter},
                      PromptCase{"Plain", SampleTerminal::kPlain, false,
                                 "\r" + std::string(kPressEnterMove, ' ') + kPressEnter}),
    [](const auto& info) { return std::string(info.param.name); });

// An online message from another node over the reason field: shown in its box while the caller
// waits, a control-A inside it waits for Enter once, and afterwards the file is gone and the
// field goes on.
TEST(OnlineMessage, ShownInItsBoxOnceAndThenGone) {
  SampleBbs bbs(Caller(SampleTerminal::kAnsi));
  fs::path message = fs::path(bbs.Config().SemaphorePath()) / "NODE1.RA";
  WriteFile(message, "\r\n\r\nHELLO @X0Cthere\r\nwait\x01here\x01now\r\n");
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor("wait here")) << door.Received();
  size_t waiting = door.Received().size();
  door.Send("\r");  // the second control-A
  ASSERT_TRUE(door.WaitFor("HiT ENTER", waiting)) << door.Received();
  door.Send("\r");  // the box
  door.Send("\x1b");
  EXPECT_EQ(door.Wait(), 0);
  const std::string& got = door.Received();
  size_t top = got.find("\x1b[1;1H");
  ASSERT_NE(top, std::string::npos) << got;
  EXPECT_TRUE(Contains(got, "\xDA" + std::string(31, '\xC4'))) << got;
  EXPECT_EQ(got.find("ONLINE MESSAGE", got.find("ONLINE MESSAGE") + 1), std::string::npos) << got;
  EXPECT_LT(got.find("HELLO \x1b[31mthere"), got.find("wait here"));
  EXPECT_LT(got.find("wait here"), got.find("now"));
  EXPECT_LT(got.find("now"), got.find("HiT ENTER"));
  EXPECT_FALSE(fs::exists(message));
}

// After the sysop's user editor the caller's screen is drawn again from the local one. ANSI: a
// short blank run sent as spaces, a long one skipped, blank rows crossed with one move, trailing
// blanks never sent. AVATAR: runs of equal cells as repeats, each row ended with a move to the
// next, each blank row started with a move to it. Then the colour and the cursor of before.
struct RepaintCase {
  const char* name;
  SampleTerminal terminal;
  std::string field;    // the move to the reason field's start
  std::string repaint;  // from the colour and clear that start it
};

void PrintTo(const RepaintCase& c, std::ostream* os) { *os << c.name; }

class SysopScreen : public ::testing::TestWithParam<RepaintCase> {};

TEST_P(SysopScreen, CallersScreenIsRepaintedAfterTheUserEditor) {
  const RepaintCase& c = GetParam();
  SampleBbs bbs(Caller(c.terminal));
  ReasonScreens(bbs, {"ANS", "AVT"}, "@X07AB    C     D\r\n");
  DoorStart start;
  start.sysop_terminal = true;
  DoorProcess door(bbs, "listen:127.0.0.1:" + std::to_string(FreePort()), {}, {}, start);
  ASSERT_TRUE(door.WaitFor(c.field)) << door.Received();
  ASSERT_TRUE(door.WaitFor(c.field, door.Received().find(c.field) + 1)) << door.Received();  // waiting there
  size_t before = door.Received().size();
  door.TypeOnConsole("\x1b" "e");  // Alt-E
  ASSERT_TRUE(door.WaitFor("one moment, please.", before)) << door.Received();
  door.TypeOnConsole("\x1b");
  ASSERT_TRUE(door.WaitFor(c.repaint + c.field, before)) << door.Received();
  door.Send("\x1b");
  EXPECT_EQ(door.Wait(), 0);
}

const std::string kPattern(sample_bbs::kReasonLength, '\xFA');

std::string AvatarRowStarts(int first, int last) {
  std::string moves;
  for (int row = first; row <= last; ++row) moves += std::string{0x16, 0x08, static_cast<char>(row), 1};
  return moves;
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, SysopScreen,
    ::testing::Values(RepaintCase{"Ansi", SampleTerminal::kAnsi, "\x1b[14;12H",
                                  "\x1b[0;36m\x1b[2J\x1b[37mANSAB\x1b[36m    \x1b[37mC\x1b[5CD\x1b[14;1H\x1b[11C"
                                  "\x1b[1;30;44m" + kPattern + "\x1b[0;1;30;44m"},
                      RepaintCase{"Avatar", SampleTerminal::kAvatar, "\x16\x08\x0e\x0c",
                                  "\x16\x01\x03\x0c\x16\x01\x07" "AVTAB\x19 \x04" "C\x19 \x05" "D" +
                                      AvatarRowStarts(2, 14) + "\x19 \x0b\x16\x01\x18\x19\xFA" +
                                      std::string(1, static_cast<char>(kPattern.size())) +
                                      AvatarRowStarts(15, 23) + "\x16\x01\x18"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veluna::e2e
