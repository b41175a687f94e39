// The page dialogue of the real door as its caller and the BBS see it: the page-hours and
// over-try gates, the reason, the menu, keys during the page, the sysop's answer, and
// VELUNA!.CTL written the ways a sysop writes it.
#include <gtest/gtest.h>

#include <sstream>

#include "door/tune_script.h"
#include "e2e/door_process.h"
#include "e2e/letter_dialogue.h"
#include "e2e/wav_reader.h"

namespace veluna::e2e {
namespace {

void SetPagesMade(const SampleBbs& bbs, uint16_t pages) {
  ExitInfoRecord info = bbs.ExitInfo();
  info.SetPagesMade(pages);
  bbs.SetExitInfo(info);
}

// A normal page outside the page hours is refused unless the caller has page priority; a window
// that runs past midnight counts on the next day too.
struct HoursCase {
  const char* name;
  const char* start;  // on every day of the week
  const char* end;
  bool priority;
  bool pages;
};

void PrintTo(const HoursCase& c, std::ostream* os) { *os << c.name; }

class PageHoursGate : public ::testing::TestWithParam<HoursCase> {};

TEST_P(PageHoursGate, DecidesWhetherThePageHappens) {
  const HoursCase& c = GetParam();
  SampleBbs bbs(RemoteCaller());
  bbs.ShortPages();
  bbs.SetPageHours(c.start, c.end);
  ExitInfoRecord info = bbs.ExitInfo();
  UserRecord user = info.User();
  user.SetAttribute2(static_cast<uint8_t>(c.priority ? user.Attribute2() | 0x10 : user.Attribute2() & ~0x10));
  info.SetUser(user);
  bbs.SetExitInfo(info);
  DoorProcess door(bbs, "stdio");
  if (c.pages) {
    ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Received();
    door.Send("Let me through\r");
  } else {
    ASSERT_TRUE(door.WaitFor(kPageHoursScreen)) << door.Received();
    door.Send("\r");  // the prompt under the page hours
  }
  ASSERT_TRUE(door.WaitFor(kMenuShown)) << door.Received();
  door.Send(kUpToQuit);
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  EXPECT_EQ(Contains(door.Received(), kReasonScreen), c.pages);
  EXPECT_EQ(Contains(door.Received(), kPageHoursScreen), !c.pages);
  EXPECT_EQ(bbs.ExitInfo().PagesMade(), info.PagesMade() + (c.pages ? 1 : 0));
  EXPECT_EQ(Contains(bbs.SystemLog(), "Sysop paged (no response)"), c.pages);
}

INSTANTIATE_TEST_SUITE_P(
    Hours, PageHoursGate,
    ::testing::Values(HoursCase{"NoHoursAtAll", "00:00", "00:00", false, false},
                      HoursCase{"NoHoursButPagePriority", "00:00", "00:00", true, true},
                      // Past midnight up to a time beyond every minute of the day: each minute
                      // lies inside the previous day's window.
                      HoursCase{"InsideThePreviousDaysWindow", "99:99", "99:98", false, true},
                      HoursCase{"AllDay", "00:00", "24:00", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The refused caller sees each day's hours as stored, Monday first, one line each below the
// other at the configured place and colour, and then the prompt at the foot of the screen.
TEST(PageDialogue, PageHoursAreListedMondayFirst) {
  SampleBbs bbs(RemoteCaller());
  ConfigRecord config = bbs.Config();
  for (int day = 0; day < 7; ++day) {  // Sunday is day 0; a window from a time to itself is none
    std::string time = "0" + std::to_string(day) + ":0" + std::to_string(day);
    config.SetPageStart(day, time);
    config.SetPageEnd(day, time);
  }
  bbs.SetConfig(config);
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor(kPageHoursScreen)) << door.Received();
  door.Send("\r");
  ASSERT_TRUE(door.WaitFor(kMenuShown)) << door.Received();
  door.Send(kUpToQuit);
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  EXPECT_TRUE(Contains(door.Received(),
                       "\x1b[9;42H\x1b[1;33m01:01 - 01:01\x1b[10;42H02:02 - 02:02\x1b[11;42H03:03 - 03:03"
                       "\x1b[12;42H04:04 - 04:04\x1b[13;42H05:05 - 05:05\x1b[14;42H06:06 - 06:06"
                       "\x1b[15;42H00:00 - 00:00\x1b[23;1H"))
      << door.Received();
}

// The emergency page is offered whatever the hours and the pages made, and counts as no page.
TEST(PageDialogue, EmergencyPageOutsideTheHoursAfterTheMaximum) {
  SampleBbs bbs(RemoteCaller());
  bbs.ShortPages();
  bbs.SetPageHours("00:00", "00:00");
  uint16_t pages = static_cast<uint16_t>(bbs.Config().MaxPages() + 1);
  SetPagesMade(bbs, pages);
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor(kPageHoursScreen)) << door.Received();
  door.Send("\r");
  ASSERT_TRUE(door.WaitFor(kMenuShown)) << door.Received();
  size_t menu = door.Received().find(kMenuShown) + 1;
  door.Send("\r");
  ASSERT_TRUE(door.WaitFor(kPasswordScreen)) << door.Received();
  door.Send(std::string(sample_bbs::kEmergencyPassword) + "\r");
  ASSERT_TRUE(door.WaitFor(kMenuShown, menu)) << door.Received();
  door.Send(kUpToQuit);
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  EXPECT_TRUE(Contains(door.Received(), kPagingScreen));
  std::string log = bbs.SystemLog();
  EXPECT_TRUE(Contains(log, "EMERGENCY PAGED SYSOP !\r\n")) << log;
  EXPECT_TRUE(Contains(log, "Sysop paged (no response)\r\n")) << log;
  EXPECT_EQ(bbs.ExitInfo().PagesMade(), pages);
  EXPECT_EQ(bbs.ExitInfo().PageReason(), "");
}

TEST(PageDialogue, PagesEqualToTheMaximumStillPage) {
  SampleBbs bbs(RemoteCaller());
  bbs.ShortPages();
  uint16_t maximum = bbs.Config().MaxPages();
  SetPagesMade(bbs, maximum);
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Received();
  door.Send("Once more\r");
  ASSERT_TRUE(door.WaitFor(kMenuShown)) << door.Received();
  door.Send(kUpToQuit);
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  EXPECT_EQ(bbs.ExitInfo().PagesMade(), maximum + 1);
}

// With the BBS's reason switch off nobody is asked: the fixed reason is stored and only the
// page's outcome is logged.
TEST(PageDialogue, ReasonSwitchOff) {
  SampleBbs bbs(RemoteCaller());
  bbs.ShortPages();
  ConfigRecord config = bbs.Config();
  config.SetAskPageReason(false);
  bbs.SetConfig(config);
  uint16_t pages_before = bbs.ExitInfo().PagesMade();
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor(kMenuShown)) << door.Received();
  door.Send(kUpToQuit);
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  EXPECT_FALSE(Contains(door.Received(), kReasonScreen));
  EXPECT_TRUE(Contains(door.Received(), kPagingScreen));
  ExitInfoRecord info = bbs.ExitInfo();
  EXPECT_EQ(info.PageReason(), "CONFIGURED FOR NO PAGEREASON.");
  EXPECT_EQ(info.PagesMade(), pages_before + 1);
  EXPECT_TRUE(info.WantsChat());
  std::string log = bbs.SystemLog();
  EXPECT_TRUE(Contains(log, "Sysop paged (no response)\r\n")) << log;
  EXPECT_FALSE(Contains(log, "Reason for chat")) << log;
  EXPECT_FALSE(fs::exists(bbs.layout.door_dir / "VELUNA.LOG"));
}

// One character is too short: the message fades from white through grey to black where the
// field was, and the door ends without a page.
TEST(PageDialogue, OneCharacterReasonFadesOut) {
  SampleBbs bbs(RemoteCaller());
  uint16_t pages_before = bbs.ExitInfo().PagesMade();
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Received();
  door.Send("x\r");
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  EXPECT_TRUE(Contains(door.Received(),
                       "\x1b[14;12H\x1b[1;40mReason too short!\x1b[0;30m \b"
                       "\x1b[14;12H\x1b[37mReason too short!\x1b[14;12H\x1b[1;30mReason too short!"
                       "\x1b[14;12H\x1b[0;30mReason too short!\x1b[2J"))
      << door.Received();
  EXPECT_EQ(bbs.ExitInfo().PagesMade(), pages_before);
  EXPECT_EQ(bbs.SystemLog(), "");
  EXPECT_FALSE(fs::exists(bbs.layout.door_dir / "VELUNA.LOG"));
}

// With LEAVEMSGAREA 0, Enter on the message entry sends nothing; the next key moves on.
TEST(PageDialogue, MessageEntryWithoutAnAreaDoesNothing) {
  SampleBbs bbs(RemoteCaller());
  bbs.ShortPages();
  bbs.SetDoorKey("LEAVEMSGAREA", "0");
  DoorProcess door(bbs, "stdio");
  Caller caller{door};
  std::vector<DialogueStep> steps = LetterSteps("A letter", "", "");
  steps.resize(4);  // up to Enter on the message entry
  ASSERT_TRUE(caller.TakeAll(steps));
  const size_t after_enter = caller.from;
  door.Send("2\r");  // down to quit, and out
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  EXPECT_EQ(door.Received().compare(after_enter, 8, "\x1b[12;26H"), 0) << door.Received().substr(after_enter);
}

// Keys the caller types while the page runs: "c" is no answer (only the sysop's keyboard
// answers), Esc stops the page at once; either way the menu follows.
struct PageKeyCase {
  const char* name;
  uint16_t page_seconds;
  const char* keys;
};

void PrintTo(const PageKeyCase& c, std::ostream* os) { *os << c.name; }

class CallerKeysDuringThePage : public ::testing::TestWithParam<PageKeyCase> {};

TEST_P(CallerKeysDuringThePage, LeadToTheMenu) {
  SampleBbs bbs(RemoteCaller());
  ConfigRecord config = bbs.Config();
  config.SetPageLength(GetParam().page_seconds);
  bbs.SetConfig(config);
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Received();
  door.Send("Waiting\r");
  ASSERT_TRUE(door.WaitFor(kPagingScreen)) << door.Received();
  door.Send(GetParam().keys);
  ASSERT_TRUE(door.WaitFor(kMenuShown)) << door.Received();
  door.Send(kUpToQuit);
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  std::string log = bbs.SystemLog();
  EXPECT_TRUE(Contains(log, "Sysop paged (no response)\r\n")) << log;
  EXPECT_TRUE(bbs.ExitInfo().WantsChat());
}

INSTANTIATE_TEST_SUITE_P(Keys, CallerKeysDuringThePage,
                         ::testing::Values(PageKeyCase{"SmallCIsNoAnswer", 1, "c"},
                                           PageKeyCase{"EscStopsALongPage", 255, "\x1b"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The sysop answers with "C" on the door's own terminal: the chat runs, its end screen follows,
// and the page counts as answered.
TEST(PageDialogue, SysopAnswersOnTheConsole) {
  SampleBbs bbs(RemoteCaller());
  ConfigRecord config = bbs.Config();
  config.SetPageLength(255);
  bbs.SetConfig(config);
  DoorStart start;
  start.sysop_terminal = true;
  DoorProcess door(bbs, "listen:127.0.0.1:" + std::to_string(FreePort()), {}, {}, start);
  ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Received();
  door.Send("Chat, please\r");
  ASSERT_TRUE(door.WaitFor(kPagingScreen)) << door.Received();
  door.TypeOnConsole("C");
  ASSERT_TRUE(door.WaitFor("CTRL-W")) << door.Received();  // the chat's help line
  door.Send("hello");
  ASSERT_TRUE(door.WaitFor("hello")) << door.Received();
  door.TypeOnConsole("\x1b");  // the sysop ends the chat
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(Contains(door.Received(), "The chat is over."));
  std::string log = bbs.SystemLog();
  EXPECT_TRUE(Contains(log, "Sysop paged (chatted with user)\r\n")) << log;
  EXPECT_FALSE(Contains(log, "no response")) << log;
  ExitInfoRecord info = bbs.ExitInfo();
  EXPECT_FALSE(info.WantsChat());
  EXPECT_EQ(info.StatusPage(), 1);
}

// The frequency of the first tone of a tune file of the door directory.
double FirstToneHz(const SampleBbs& bbs, const char* tune) {
  std::istringstream lines(ReadFile(bbs.layout.door_dir / tune));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (std::optional<ToneStep> tone = ParseToneLine(line)) return tone->frequency;
  }
  return 0;
}

// VIP.CTL in the BBS's system directory: a line that is the caller's name or handle, in any
// letter case, gives the VIP tune; a blank in front, or an empty line for a caller without a
// handle, does not.
struct VipCase {
  const char* name;
  const char* vip_file;
  bool handle;
  const char* tune;  // the tune the page plays
};

void PrintTo(const VipCase& c, std::ostream* os) { *os << c.name; }

class VipList : public ::testing::TestWithParam<VipCase> {};

TEST_P(VipList, PlaysTheVipTuneForTheCaller) {
  const VipCase& c = GetParam();
  SampleBbsOptions options = RemoteCaller();
  options.caller_handle = c.handle;
  SampleBbs bbs(options);
  bbs.ShortPages();
  WriteFile(bbs.layout.system_dir / "VIP.CTL", c.vip_file);
  fs::path wav_path = bbs.dir / "page.wav";
  DoorProcess door(bbs, "stdio", {{"VELUNA_SPEAKER", "wav:" + wav_path.string()}});
  ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Received();
  door.Send("Which tune\r");
  ASSERT_TRUE(door.WaitFor(kMenuShown)) << door.Received();
  door.Send(kUpToQuit);
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  Wav wav = ParseWav(ReadFile(wav_path));
  ASSERT_GT(wav.sample_rate, 0);
  double start = FirstSoundAt(wav), hz = FirstToneHz(bbs, c.tune);
  EXPECT_NEAR(FrequencyBetween(wav, start, start + 0.1), hz, hz * 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, VipList,
    ::testing::Values(VipCase{"NameInSmallLetters", "somebody else\r\nilse marwick\r\n", true, "VIP.TUN"},
                      VipCase{"HandleInCapitals", "KESTREL\r\n", true, "VIP.TUN"},
                      VipCase{"BlankInFrontIsNoMatch", " Ilse Marwick\r\n Kestrel\r\n", true, "PAGE.TUN"},
                      VipCase{"EmptyLineIsNoHandle", "\r\nsomebody else\r\n", false, "PAGE.TUN"}),
    [](const auto& info) { return std::string(info.param.name); });

// The progress bar: none at length 0; the whole bar at once when a character would last less
// than a hundredth of a second.
struct BarCase {
  const char* name;
  const char* length;
  size_t first_bar;  // characters of the first bar drawn; 0: no bar at all
};

void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class ProgressBar : public ::testing::TestWithParam<BarCase> {};

TEST_P(ProgressBar, GrowsAsConfigured) {
  SampleBbs bbs(RemoteCaller());
  bbs.ShortPages();
  bbs.SetDoorKey("PAGEWINLENGTH", GetParam().length);
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Received();
  door.Send("Watch the bar\r");
  ASSERT_TRUE(door.WaitFor(kMenuShown)) << door.Received();
  door.Send(kUpToQuit);
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  const std::string& received = door.Received();
  std::string page = received.substr(received.find(kPagingScreen));
  page = page.substr(0, page.find(kMenuShown));
  const std::string bar_start = "\x1b[13;16H\x1b[1;33m";  // PAGEWINPOS, PAGEWINCHARCLR
  size_t at = page.find(bar_start);
  if (GetParam().first_bar == 0) {
    EXPECT_EQ(at, std::string::npos);
    return;
  }
  ASSERT_NE(at, std::string::npos);
  at += bar_start.size();
  size_t end = page.find_first_not_of('\xdb', at);
  EXPECT_EQ(end - at, GetParam().first_bar);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ProgressBar,
                         ::testing::Values(BarCase{"NoBar", "0", 0}, BarCase{"StepZeroDrawsItWhole", "200", 200}),
                         [](const auto& info) { return std::string(info.param.name); });

// VELUNA!.CTL as sysops write it: comments after values, quotes around blanks, the section
// header in any case, "@DOOR\" in small letters, and the end marker, also as a value.
struct ConfigCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> edits;  // text of the sample's file -> new text
  std::vector<std::pair<std::string, std::string>> caller;  // wait for, then type
  const char* shown;      // what the caller receives
  const char* not_shown;  // what must not reach the caller; "" none
};

void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class ConfigurationAsWritten : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigurationAsWritten, ReachesTheCaller) {
  const ConfigCase& c = GetParam();
  SampleBbs bbs(RemoteCaller());
  bbs.ShortPages();
  for (const auto& [from, to] : c.edits) bbs.EditDoorConfig(from, to);
  DoorProcess door(bbs, "stdio");
  for (const auto& [wait_for, keys] : c.caller) {
    ASSERT_TRUE(door.WaitFor(wait_for)) << door.Received();
    door.Send(keys);
  }
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  EXPECT_TRUE(Contains(door.Received(), c.shown)) << door.Received();
  if (*c.not_shown != '\0') {
    EXPECT_FALSE(Contains(door.Received(), c.not_shown));
  }
}

const std::vector<std::pair<std::string, std::string>> kPageAndQuit = {{kReasonScreen, "Reading the settings\r"},
                                                                       {kMenuShown, kUpToQuit}};

const ConfigCase kConfigCases[] = {
    {"QuotesKeepBlanksCommentGoes",
     {{"EMPWDFALSE      = That is not the password.", "EMPWDFALSE = \"  No luck.  \"   ; said twice"}},
     {{kReasonScreen, "Reading the settings\r"}, {kMenuShown, "\r"}, {kPasswordScreen, "wrong\r"}, {"No luck", ""},
      {kMenuShown, kUpToQuit}},
     "  No luck.  \x1b[", "said twice"},
    {"HeaderInSmallLettersWithBlanksAndComment",
     {{"[DEFINITIONS]", "SELECTQUIT = Not in the section\r\n   [definitions]   ; the door's settings"}},
     kPageAndQuit, "Back to the BBS", "Not in the section"},
    {"DoorMacroInSmallLetters", {{"INPUTANSI       = @DOOR\\REASON", "inputansi = @door\\reason  ; lower case"}},
     kPageAndQuit, kReasonScreen, ""},
    {"KeysAfterTheEndMarkerAreNotRead", {{"[END]", "[END]\r\nSELECTQUIT=After the end"}}, kPageAndQuit,
     "Back to the BBS", "After the end"},
    {"EndMarkerAsAValue",
     {{"EMERGENCYANSI", "NOTE=[end]\r\nEMERGENCYANSI"}, {"[END]", "SELECTQUIT = After the marker\r\n[END]"}},
     kPageAndQuit, "Back to the BBS", "After the marker"},
    // Without the section every value is empty or 0: no screens, a reason field without room.
    {"NoSection", {{"[DEFINITIONS]", "[SETTINGS]"}}, {{"", "\r"}}, "Reason too short!", kReasonScreen},
};

INSTANTIATE_TEST_SUITE_P(Files, ConfigurationAsWritten, ::testing::ValuesIn(kConfigCases),
                         [](const auto& info) { return std::string(info.param.name); });

// LOGFILE through "@DOOR\" in small letters, into a directory of another letter case, with a
// comment: the door log is created there on the first entry.
TEST(PageDialogue, DoorLogNamedThroughTheDoorDirectory) {
  SampleBbs bbs(RemoteCaller());
  bbs.ShortPages();
  fs::create_directory(bbs.layout.door_dir / "LOGS");
  bbs.EditDoorConfig("LOGFILE         = @DOOR\\VELUNA.LOG", "LOGFILE = @door\\logs\\pages.log   ; why they paged");
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Received();
  door.Send("Into the log\r");
  ASSERT_TRUE(door.WaitFor(kMenuShown)) << door.Received();
  door.Send(kUpToQuit);
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  std::string log = ReadFile(bbs.layout.door_dir / "LOGS" / "pages.log");
  EXPECT_TRUE(Contains(log, std::string(sample_bbs::kCallerName) + " (" + sample_bbs::kCallerHandle +
                                ")\r\nInto the log\r\n\r\n"))
      << log;
}

}  // namespace
}  // namespace veluna::e2e
