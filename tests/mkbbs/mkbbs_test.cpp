// The sample BBS of veluna-mkbbs, read back by the door's own code: the session start-up, the
// configuration reader, the language texts, the display files and the VIP list find what the
// writer put there, in both path styles.
#include "mkbbs/sample_bbs.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "door/configuration.h"
#include "door/door_log.h"
#include "door/program_flow.h"
#include "support/crc.h"
#include "platform/keyboard.h"
#include "rig/test_door.h"
#include "rig/test_processes.h"
#include "session/start_up.h"
#include "session/system_log.h"
#include "term/codes.h"
#include "term/display_file.h"

namespace veluna {
namespace {

namespace fs = std::filesystem;
using namespace sample_bbs;

// Opens in binary so that CR LF pairs and control bytes reach the checks unchanged. A file that
// cannot be opened yields an empty string and no error of its own, so callers notice it through
// their next check on the length or the contents.
std::string ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads the record at a zero-based index by loading the whole file and copying kSize bytes from
// offset index * kSize. With records of 1016 bytes, index 2 needs a file of at least 3048 bytes
// and copies from offset 2032. A shorter file fails the test and gives back a record without the
// file's data.
template <typename Record>
Record RecordAt(const fs::path& file, size_t index) {
  Record r;
  std::string bytes = ReadWhole(file);
  EXPECT_GE(bytes.size(), (index + 1) * Record::kSize) << file;
  // EXPECT_GE notes a failure but lets the function go on, so the length has to be tested again
  // before the copy, which would otherwise read past the end of the string.
  if (bytes.size() >= (index + 1) * Record::kSize)
    std::copy_n(bytes.data() + index * Record::kSize, Record::kSize, r.bytes.begin());
  return r;
}

// A door on the sample BBS whose environment and session are started, with the configuration
// read, as the door's main line does before its dialogue.
struct StartedSample {
  // Owns the door and its sample. Returning a StartedSample moves only this pointer, so the door
  // stays at its address; references taken through d() or layout() hold only while the
  // StartedSample lives.
  std::unique_ptr<TestDoor> t;
  // Empty when the start-up steps ran to their end; otherwise the code with which the door halted
  // in one of them.
  std::optional<int> code;
  Door& d() { return t->door; }
  const SampleBbsLayout& layout() { return *t->sample; }
};

// Writes a sample with these options, then runs the three start-up steps under RunUntilHalt, which
// turns a halt of the door into a returned code. A halt skips the steps after it, so tests check
// that code is empty before they look at the session or the configuration.
StartedSample StartSample(const SampleBbsOptions& options) {
  StartedSample s;
  s.t = MakeSampleTestDoor(options);
  s.code = RunUntilHalt(*s.t, [](Door& d) {
    InitDoorEnvironment(d);
    StartSession(d, true);
    ReadConfiguration(d, "DEFINITIONS");
  });
  return s;
}

// Sets the four options the caller cases vary and leaves the others at the defaults of
// SampleBbsOptions, so that a case fits into the parameter list as one expression.
SampleBbsOptions Options(uint16_t speed, SampleTerminal terminal, bool handle, SamplePaths paths) {
  SampleBbsOptions o;
  o.caller_speed = speed;
  o.terminal = terminal;
  o.caller_handle = handle;
  o.paths = paths;
  return o;
}

// --- Sizes ---

struct SizeCase {
  const char* file;  // below the sample's root
  // Exact length in bytes. Files of several records are given as count times record size, so 15 *
  // 550 stands for 8250 and a wrong count can be told from a wrong record length.
  size_t size;
};

// GoogleTest finds this overload by the argument's type and uses it to describe the parameter;
// without it a failure would show the struct as raw bytes. The other parameter structs have theirs
// for the same reason.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.file; }

class SampleFileSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(SampleFileSizeTest, RecordFileHasItsExactSize) {
  auto t = MakeSampleTestDoor();
  fs::path file = t->sample->root / GetParam().file;
  // The check must come first: fs::file_size throws for a missing file, and the files of size 0 in
  // the list have to exist as well.
  ASSERT_TRUE(fs::exists(file)) << file;
  EXPECT_EQ(fs::file_size(file), GetParam().size) << GetParam().file;
}

// The counts belong together: USERS.BBS holds four records of 1016 bytes and USERSIDX.BBS four
// entries of 8 bytes, one for each user. A user added to the sample changes both lines.
INSTANTIATE_TEST_SUITE_P(
    EveryRecordFile, SampleFileSizeTest,
    testing::Values(SizeCase{"RA/CONFIG.RA", 6331}, SizeCase{"RA/SYSINFO.BBS", 168},
                    SizeCase{"RA/LIMITS.RA", 5 * 80}, SizeCase{"RA/LANGUAGE.RA", 466},
                    SizeCase{"RA/PROTOCOL.RA", 15 * 550}, SizeCase{"RA/MESSAGES.RA", 2 * 224},
                    SizeCase{"RA/MESSAGES.RDX", 2 * 2}, SizeCase{"RA/FGROUPS.RA", 153},
                    SizeCase{"RA/MGROUPS.RA", 153}, SizeCase{"RA/FILES.RA", 168},
                    SizeCase{"RA/MSGBASE/USERS.BBS", 4 * 1016},
                    SizeCase{"RA/MSGBASE/USERSIDX.BBS", 4 * 8},
                    SizeCase{"RA/MSGBASE/MSGINFO.BBS", 406}, SizeCase{"RA/MSGBASE/MSGHDR.BBS", 0},
                    SizeCase{"RA/MSGBASE/MSGIDX.BBS", 0}, SizeCase{"RA/MSGBASE/MSGTOIDX.BBS", 0},
                    SizeCase{"RA/MSGBASE/MSGTXT.BBS", 0}, SizeCase{"RA/JAM/CHATTER.JHR", 1024},
                    SizeCase{"RA/JAM/CHATTER.JDT", 0}, SizeCase{"RA/JAM/CHATTER.JDX", 0},
                    SizeCase{"RA/JAM/CHATTER.JLR", 0}, SizeCase{"NODE1/EXITINFO.BBS", 2363},
                    SizeCase{"NODE1/EVENTS.RA", 20 * 19}, SizeCase{"NODE1/MODEM.RA", 1159}));

// --- The session started from the sample ---

struct CallerCase {
  // Becomes the last part of the test's name, so it must be unique within the list and consist of
  // letters, digits and underscores only.
  const char* label;
  SampleBbsOptions options;
  // The flags expected in the session, written out beside the options instead of being worked out
  // from them. Both are false for the plain terminal.
  bool ansi, avatar;
  uint16_t download_limit;  // LIMITS.RA column of the caller's speed, security 50
};

void PrintTo(const CallerCase& c, std::ostream* os) { *os << c.label; }

class SampleSessionTest : public testing::TestWithParam<CallerCase> {};

TEST_P(SampleSessionTest, SessionHoldsTheSampleCaller) {
  const CallerCase& c = GetParam();
  StartedSample s = StartSample(c.options);
  // The message is put together only when the assertion fails, that is, when code holds a value,
  // so the dereference in it never meets an empty optional.
  ASSERT_FALSE(s.code.has_value()) << "the door ended with " << *s.code;
  const DoorSession& ses = s.d().session;
  // Not the same as the remote flag below. The LocalAnsi case has speed 0 and so is not remote,
  // yet local_mode is false for it too: that mode belongs to a start without exit information,
  // which WithoutExitInfoTheDoorRunsItsLocalSession covers.
  EXPECT_FALSE(ses.local_mode);
  EXPECT_EQ(ses.user.Name(), kCallerName);
  EXPECT_EQ(ses.user.Handle(), c.options.caller_handle ? kCallerHandle : "");
  EXPECT_EQ(ses.user.City(), kCallerCity);
  EXPECT_EQ(ses.user.Security(), kCallerSecurity);
  EXPECT_EQ(ses.exit_info.UserRecordNumber(), kCallerRecord);
  EXPECT_EQ(ses.minutes_left, kCallerTimeLimit);
  EXPECT_EQ(ses.connect_speed, c.options.caller_speed);
  EXPECT_EQ(ses.remote, c.options.caller_speed != 0);
  EXPECT_EQ(ses.ansi, c.ansi);
  EXPECT_EQ(ses.avatar, c.avatar);
  EXPECT_EQ(ses.PlainText(), !c.ansi && !c.avatar);
  EXPECT_EQ(ses.screen_rows, 24);
  EXPECT_EQ(ses.limits.Security(), kCallerSecurity);
  EXPECT_EQ(ses.limits.DailyTime(), 90);
  // The limit is looked up by the caller's speed and must arrive both in the session and in the
  // exit information. At 38400 the expected figure is 3840, at 2400 it is 240.
  EXPECT_EQ(ses.download_limit, c.download_limit);
  EXPECT_EQ(ses.exit_info.DownloadLimit(), c.download_limit);
  EXPECT_EQ(ses.config.SysopName(), kSysopName);
  EXPECT_TRUE(ses.new_config_version);
  EXPECT_EQ(ses.language.Name(), "English");
  EXPECT_EQ(ses.sys_info.LastCaller(), "Tobias Fenwright");
  EXPECT_EQ(ses.node, 1);
  EXPECT_EQ(ses.com_port, 0);  // MODEM.RA names COM1
  EXPECT_EQ(ses.locked_speed, 38400u);
  // Tuesday 14:30: the nightly event at 03:00 is the next one.
  EXPECT_EQ(ses.next_event.StartTime(), "03:00");
  // The wait runs over midnight: 1440 - 870 = 570 minutes are left of the day at 14:30, and 180
  // more lead to 03:00, which makes 750.
  EXPECT_EQ(ses.minutes_to_next_event, 24 * 60 - (14 * 60 + 30) + 3 * 60);
  EXPECT_TRUE(s.t->error_lines.empty()) << s.t->error_lines.front();
}

// Checks the directories by finding known files through the door's own Files, in both path styles.
// File names are appended with no separator between, so each directory string has to end in one
// itself.
TEST_P(SampleSessionTest, DirectoriesOfTheBbsFilesResolve) {
  StartedSample s = StartSample(GetParam().options);
  ASSERT_FALSE(s.code.has_value());
  const DoorSession& ses = s.d().session;
  const Files& files = *s.d().host.files;
  EXPECT_TRUE(files.Exists(ses.system_dir + "VIP.CTL"));
  EXPECT_TRUE(files.Exists(ses.text_dir + "LOCKOUT.A??"));
  EXPECT_TRUE(files.Exists(ses.text_dir + "STARTCHT.*"));
  EXPECT_TRUE(files.Exists(ses.text_dir + "ENDCHT.*"));
  EXPECT_TRUE(files.Exists(ses.message_base_dir + "USERS.BBS"));
  EXPECT_TRUE(files.Exists(ses.message_base_dir + "USERSIDX.BBS"));
  EXPECT_TRUE(files.Exists(ses.message_base_dir + "MSGINFO.BBS"));
  // No particular file is expected in these two directories, so they are resolved to a host path
  // instead, which must then be a directory. Resolve reports success as 0 and puts the path into
  // its second argument.
  for (const std::string& dir : {ses.semaphore_dir, ses.config.AttachPath()}) {
    std::string host;
    EXPECT_EQ(files.Resolve(dir, host), 0) << dir;
    EXPECT_TRUE(fs::is_directory(host)) << dir;
  }
  EXPECT_TRUE(files.Exists(ses.language.TextFile()));
  EXPECT_TRUE(files.Exists(ses.system_dir + "PROMPTS\\PROMPT.1"));
}

TEST_P(SampleSessionTest, ConfigurationNamesTheSampleScreensAndTunes) {
  StartedSample s = StartSample(GetParam().options);
  ASSERT_FALSE(s.code.has_value());
  const PageConfig& c = s.d().config;
  const Files& files = *s.d().host.files;
  EXPECT_EQ(c.input_pos.column, kReasonField.column);
  EXPECT_EQ(c.input_pos.row, kReasonField.row);
  EXPECT_EQ(c.input_length, kReasonLength);
  EXPECT_EQ(c.page_win_pos.column, kPageBar.column);
  EXPECT_EQ(c.page_win_length, kPageBarLength);
  EXPECT_EQ(c.select_win_width, kMenuWidth);
  // Entry 2 is the third and last one, the entry by which the caller leaves in
  // UnansweredPageThenQuit.
  EXPECT_EQ(c.select_entries[2], "Back to the BBS");
  EXPECT_EQ(c.emergency_pwd, kEmergencyPassword);
  EXPECT_EQ(c.leave_msg_area, kHudsonArea);
  EXPECT_EQ(c.chat_program, "INTERNAL");
  EXPECT_EQ(c.input_clr.background, 1);
  EXPECT_EQ(c.input_clr.high, 11);
  // The cast keeps the comparison unsigned. Where char is signed, the byte 0xFA would be widened
  // to -6 and would not equal 0xFA.
  EXPECT_EQ(static_cast<uint8_t>(c.input_patt), 0xFA);
  // The configuration holds screen names without an extension, and the terminal decides the form,
  // so six names stand for eighteen files. The tunes further down are named with their full file
  // names.
  for (const std::string* screen : {&c.input_ansi, &c.paging_ansi, &c.select_ansi,
                                    &c.emergency_ansi, &c.overtry_ansi, &c.page_hours_ansi})
    for (const char* ext : {".ASC", ".ANS", ".AVT"})
      EXPECT_TRUE(files.Exists(*screen + ext)) << *screen << ext;
  for (const std::string* tune : {&c.page_tune, &c.vip_tune, &c.emergency_tune})
    EXPECT_TRUE(files.Exists(*tune)) << *tune;
  EXPECT_EQ(c.log_file, s.d().session.program_dir + "VELUNA.LOG");
}

// The four cases cover both path styles, the three terminals, a caller with and without a handle,
// and local as well as remote speeds. The last figure of a case is the download limit the test
// expects for its speed.
INSTANTIATE_TEST_SUITE_P(
    Callers, SampleSessionTest,
    testing::Values(
        CallerCase{"LocalAnsi", Options(0, SampleTerminal::kAnsi, true, SamplePaths::kHost), true,
                   false, 5000},
        CallerCase{"RemoteAvatarNoHandle",
                   Options(38400, SampleTerminal::kAvatar, false, SamplePaths::kHost), false, true,
                   3840},
        CallerCase{"RemotePlainDosPaths",
                   Options(2400, SampleTerminal::kPlain, true, SamplePaths::kDos), false, false,
                   240},
        // 33600 has no column of its own and takes the 14400 column.
        CallerCase{"OddSpeedDosPaths",
                   Options(33600, SampleTerminal::kAnsi, true, SamplePaths::kDos), true, false,
                   1440}),
    [](const testing::TestParamInfo<CallerCase>& info) { return std::string(info.param.label); });

// With no exit information to read, the start-up must not halt but set up a session of its own,
// whose user is named Sysop instead of the sample's caller. The last check shows that the start-up
// does not create the file either.
TEST(SampleBbsTest, WithoutExitInfoTheDoorRunsItsLocalSession) {
  SampleBbsOptions o;
  o.exit_info = false;
  StartedSample s = StartSample(o);
  ASSERT_FALSE(s.code.has_value());
  EXPECT_TRUE(s.d().session.local_mode);
  EXPECT_EQ(s.d().session.user.Name(), "Sysop");
  EXPECT_FALSE(fs::exists(s.layout().node_dir / "EXITINFO.BBS"));
}

// Writes a second sample over the first in the same directory. If the old EXITINFO.BBS stayed
// behind, the door would start the former caller's session although the options ask for none.
TEST(SampleBbsTest, RewritingWithoutExitInfoRemovesTheOldOne) {
  auto t = MakeSampleTestDoor();
  ASSERT_TRUE(fs::exists(t->sample->node_dir / "EXITINFO.BBS"));
  SampleBbsOptions o;
  o.exit_info = false;
  std::string error;
  ASSERT_TRUE(WriteSampleBbs(t->dir / "bbs", o, error)) << error;
  EXPECT_FALSE(fs::exists(t->sample->node_dir / "EXITINFO.BBS"));
}

// The node number reaches the door through DOOR.SYS; both logs land where the sample names them.
struct NodeCase {
  uint8_t node;
  bool door_sys;
  SamplePaths paths;
  uint16_t speed;
};

void PrintTo(const NodeCase& c, std::ostream* os) { *os << "node " << int(c.node); }

class SampleNodeTest : public testing::TestWithParam<NodeCase> {};

// Starts the door on a given node, writes one line to each log and reads the files back from the
// directories in the layout, not from the paths the door holds, so a wrong path in the
// configuration shows up as a missing line.
TEST_P(SampleNodeTest, LogsLandWhereTheSampleNamesThem) {
  const NodeCase& c = GetParam();
  SampleBbsOptions o;
  o.node = c.node;
  o.door_sys = c.door_sys;
  o.paths = c.paths;
  o.caller_speed = c.speed;
  StartedSample s = StartSample(o);
  ASSERT_FALSE(s.code.has_value());
  Door& d = s.d();
  EXPECT_EQ(d.session.node, c.node);
  EXPECT_EQ(d.session.connect_speed, c.speed);
  EXPECT_EQ(d.session.com_port, 0);
  EXPECT_EQ(d.session.locked_speed, 38400u);
  // Switched on by hand, so that the two writes below do not depend on what the start-up left in
  // the flag.
  d.session.log_enabled = true;
  WriteSystemLog(d, "Reason for chat : the tide tables");
  WriteDoorLog(d, "the tide tables");

  // The file name carries the node number as it is, while the line inside has a zero before it:
  // node 7 gives RA7.LOG and " RA07 ". The way both strings are built here holds for nodes of one
  // digit only.
  fs::path system_log = s.layout().system_dir / ("RA" + std::to_string(c.node) + ".LOG");
  std::string log = ReadWhole(system_log);
  EXPECT_EQ(log.substr(0, 2), "> ") << system_log;
  EXPECT_NE(log.find(" RA0" + std::to_string(c.node) + " Reason for chat : the tide tables\r\n"),
            std::string::npos)
      << log;
  // The text must be a line by itself. The line break in front of it also requires that something
  // was written to the door's log before it.
  EXPECT_NE(ReadWhole(s.layout().door_dir / "VELUNA.LOG").find("\r\nthe tide tables\r\n"),
            std::string::npos);
  // Goes by the file itself and not by the door_sys option, so the count of 52 lines is checked
  // whenever the writer has made a DOOR.SYS.
  if (fs::exists(s.layout().node_dir / "DOOR.SYS")) {
    std::string door_sys = ReadWhole(s.layout().node_dir / "DOOR.SYS");
    EXPECT_EQ(std::count(door_sys.begin(), door_sys.end(), '\n'), 52);
  }
}

INSTANTIATE_TEST_SUITE_P(Nodes, SampleNodeTest,
                         testing::Values(NodeCase{1, false, SamplePaths::kHost, 0},
                                         NodeCase{1, true, SamplePaths::kHost, 19200},
                                         NodeCase{3, false, SamplePaths::kDos, 9600},
                                         NodeCase{7, false, SamplePaths::kHost, 0}));

// --- A whole page on the sample ---

struct DialogueCase {
  const char* label;
  uint16_t speed;
  SampleTerminal terminal;
  bool handle;
  unsigned first_tone;  // the VIP tune for the handle in VIP.CTL, else the page tune
  const char* terminal_mark;  // bytes only this terminal's screens send the caller
};

void PrintTo(const DialogueCase& c, std::ostream* os) { *os << c.label; }

class SampleDialogueTest : public testing::TestWithParam<DialogueCase> {};

// The caller gives a reason, nobody answers the page, and the caller leaves by the menu's last
// entry: every screen, tune and log the sample names is found, and the exit information comes
// back with the page in it.
TEST_P(SampleDialogueTest, UnansweredPageThenQuit) {
  const DialogueCase& c = GetParam();
  SampleBbsOptions o;
  o.caller_speed = c.speed;
  o.terminal = c.terminal;
  o.caller_handle = c.handle;
  auto t = MakeSampleTestDoor(o);
  // The page lasts the sample's 20 seconds; the menu keys come after it.
  constexpr uint64_t kAfterPage = 40000;
  // A local caller types on the keyboard and a remote one over the line, so the same conversation
  // is fed into whichever input the case uses. The first text carries no time and is there when
  // the reason is asked for.
  if (c.speed == 0) {
    t->keys->PushText("Tide tables, please\r");
    // The menu starts on its first entry: two steps down reach the third, and Enter takes it. The
    // remote branch does the same with 2, 2 and a carriage return.
    for (uint16_t k : {key::kDown, key::kDown, key::kEnter}) t->keys->Push(k, kAfterPage);
  } else {
    t->line->Script("Tide tables, please\r");
    t->line->Script("22\r", kAfterPage);  // 2 is Down in the menu
  }
  // Runs the door from start to finish. FinishDoor has to be part of the run, because the checks
  // below read the exit information from the disk and not from the session.
  std::optional<int> code = RunUntilHalt(*t, [](Door& d) {
    InitDoorEnvironment(d);
    StartPagingDoor(d);
    RunPageDialogue(d);
    FinishDoor(d);
  });
  // Here the door is meant to halt by itself, unlike in StartSample. An empty optional does not
  // equal 0, so a run that merely returned would fail as well.
  ASSERT_EQ(code, 0);
  EXPECT_TRUE(t->error_lines.empty()) << t->error_lines.front();

  auto exit_info = RecordAt<ExitInfoRecord>(t->node_dir / "EXITINFO.BBS", 0);
  EXPECT_EQ(exit_info.PagesMade(), 1);
  EXPECT_EQ(exit_info.PageReason(), "Tide tables, please");
  EXPECT_EQ(exit_info.StatusPage(), 1);
  std::string log = ReadWhole(t->system_dir / "RA1.LOG");
  EXPECT_NE(log.find("Reason for chat : Tide tables, please\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Sysop paged (no response)\r\n"), std::string::npos) << log;
  EXPECT_NE(ReadWhole(t->program_dir / "VELUNA.LOG").find("Tide tables, please"),
            std::string::npos);

  // The first tone tells which tune was played: 784 Hz opens the VIP tune and 523 Hz the page
  // tune. The list must be known to hold something before front() is called on it.
  const auto& tones = t->speaker->Events();
  ASSERT_FALSE(tones.empty());
  EXPECT_EQ(tones.front().frequency_hz, c.first_tone);
  // Only a remote caller has line traffic to look at. The marks differ by terminal: ESC [2J is the
  // ANSI sequence that clears the screen, while +=== can only come from a frame drawn in plain
  // characters.
  if (c.speed != 0) {
    EXPECT_NE(t->line->Sent().find(c.terminal_mark), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Callers, SampleDialogueTest,
    testing::Values(DialogueCase{"LocalAnsiVip", 0, SampleTerminal::kAnsi, true, 784, ""},
                    DialogueCase{"RemoteAnsi", 38400, SampleTerminal::kAnsi, false, 523,
                                 "\x1b[2J"},
                    DialogueCase{"RemoteAvatarVip", 38400, SampleTerminal::kAvatar, true, 784,
                                 "\x16\x01"},
                    DialogueCase{"RemotePlain", 2400, SampleTerminal::kPlain, false, 523,
                                 "+==="}),
    [](const testing::TestParamInfo<DialogueCase>& info) { return std::string(info.param.label); });

// --- Language texts ---

struct PromptCase {
  uint16_t number;
  const char* text;  // with its colour code, as LanguageText gives it
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << "prompt " << c.number; }

class SampleLanguageTest : public testing::TestWithParam<PromptCase> {};

TEST_P(SampleLanguageTest, PromptComesBackWithItsColour) {
  StartedSample s = StartSample({});
  ASSERT_FALSE(s.code.has_value());
  EXPECT_EQ(LanguageText(s.d(), GetParam().number), GetParam().text);
}

// A prompt that was written comes back as @X, two hexadecimal digits of colour and the text, so 0E
// is colour 14 on background 0. An empty prompt comes back without any code. The weekdays run from
// Sunday at 251 to Saturday at 257, that is 251 + 6.
INSTANTIATE_TEST_SUITE_P(
    AcrossTheFile, SampleLanguageTest,
    testing::Values(PromptCase{1, ""},  // not written: colour 0, no characters
                    PromptCase{72, "@X0EThe sysop is looking at your account - one moment, please."},
                    PromptCase{117, "@X0AYes"}, PromptCase{118, "@X0CNo"},
                    PromptCase{251, "@X0FSunday"}, PromptCase{257, "@X0FSaturday"},
                    PromptCase{258, "@X0EPress [Enter] to go on"},
                    PromptCase{486, "@X0CNobody of that name is a user here."},
                    PromptCase{653, "@X07Female"}, PromptCase{664, ""}, PromptCase{665, ""}));

// --- Display files ---

// The cells a screen of the sample draws on a fresh local screen when the door shows it to a
// caller with this terminal: through the display file's choice of form and the output channel.
std::array<Cell, Screen::kColumns * Screen::kMaxRows> Drawn(const std::string& base,
                                                            SampleTerminal terminal) {
  // A new door for each call means a new screen, so nothing drawn by an earlier call can hide a
  // difference.
  auto t = MakeSampleTestDoor();
  DoorSession& ses = t->door.session;
  // The session is not started here; these two flags are all that is set to pick the terminal. For
  // kPlain both become false.
  ses.ansi = terminal == SampleTerminal::kAnsi;
  ses.avatar = terminal == SampleTerminal::kAvatar;
  DisplayFile(t->door, (t->sample->root / base).string());
  EXPECT_TRUE(t->error_lines.empty()) << t->error_lines.front();
  // The cells are handed back by value, because the door and its screen are gone once the function
  // returns.
  return t->door.host.screen->Cells();
}

struct ScreenCase {
  const char* file;  // below the sample's root, without extension
  // Counted from 1, as in the configuration. The tests subtract 1 from both when they index the
  // cells.
  int column, row;   // a cell that ties the screen to the configuration
  uint8_t ch, attr;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.file; }

class SampleScreenTest : public testing::TestWithParam<ScreenCase> {};

// Draws both forms on separate doors and compares character and colour cell by cell, so an edit to
// one form of a screen has to be made in the other too.
TEST_P(SampleScreenTest, AnsiAndAvatarFormsDrawTheSameScreen) {
  auto ansi = Drawn(GetParam().file, SampleTerminal::kAnsi);
  auto avatar = Drawn(GetParam().file, SampleTerminal::kAvatar);
  // Stops at the first difference, since one misplaced sequence would shift many cells. The
  // message turns the index back into a place: 1234 is row 16, column 35, as 1234 = 15 * 80 + 34.
  for (size_t i = 0; i < ansi.size(); ++i)
    ASSERT_EQ(ansi[i], avatar[i]) << "row " << i / 80 + 1 << ", column " << i % 80 + 1;
}

TEST_P(SampleScreenTest, ScreenDrawsWhereTheConfigurationPointsIntoIt) {
  const ScreenCase& c = GetParam();
  auto cells = Drawn(c.file, SampleTerminal::kAnsi);
  // Cells lie row after row, so with 80 columns the place column 5, row 3 is index 2 * 80 + 4 =
  // 164.
  Cell cell = cells[(c.row - 1) * Screen::kColumns + (c.column - 1)];
  EXPECT_EQ(cell.ch, c.ch);
  EXPECT_EQ(cell.attr, c.attr);
}

TEST_P(SampleScreenTest, PlainFormClearsAndKeepsToPlainCharacters) {
  auto t = MakeSampleTestDoor();
  // concat adds the extension to the file name itself, where the / operator would have made it a
  // further path component.
  std::string ascii = ReadWhole((t->sample->root / GetParam().file).concat(".ASC"));
  // Has to stop the test for a missing or empty file: ReadWhole gives an empty string then, and
  // substr(1) throws on one.
  ASSERT_FALSE(ascii.empty());
  // A form feed clears the screen and may stand only here at the start. The loop skips this byte
  // and would reject another one.
  EXPECT_EQ(ascii[0], '\x0C');
  for (char ch : ascii.substr(1)) {
    auto b = static_cast<uint8_t>(ch);
    EXPECT_TRUE(b == '\r' || b == '\n' || (b >= 32 && b < 127)) << "byte " << int(b);
  }
}

// Expected places are worked out from the constants that also go into the configuration, so moving
// a field without redrawing its screen fails. Two columns left and one row up from the first entry
// is the frame's corner, which leaves one blank column between frame and text. The codes are box
// characters of code page 437: 0xDA and 0xC9 are upper left corners, 0xBC a lower right one.
INSTANTIATE_TEST_SUITE_P(
    EveryScreen, SampleScreenTest,
    testing::Values(
        // The reason field lies on the field's blue strip.
        ScreenCase{"DOOR/REASON", kReasonField.column, kReasonField.row, ' ', 0x10},
        // The bar's first cell is the dim track the bar grows over.
        ScreenCase{"DOOR/PAGING", kPageBar.column, kPageBar.row, 0xB0, 0x08},
        // The menu's frame sits just outside its first entry.
        ScreenCase{"DOOR/SELECT", kMenu.column - 2, kMenu.row - 1, 0xDA, 0x0B},
        ScreenCase{"DOOR/EMERGNCY", kPasswordField.column - 2, kPasswordField.row - 1, 0xDA,
                   0x0B},
        ScreenCase{"DOOR/OVERTRY", 5, 3, 0xC9, 0x0B},
        // Monday's name stands on the row of the first page hours line.
        ScreenCase{"DOOR/PAGEHRS", kPageHoursList.column - 14, kPageHoursList.row, 'M', 0x0F},
        ScreenCase{"RA/TXT/LOCKOUT", 5, 3, 0xC9, 0x0B},
        ScreenCase{"RA/TXT/STARTCHT", 15, 2, 0xC9, 0x0B},
        ScreenCase{"RA/TXT/ENDCHT", 66, 4, 0xBC, 0x0B}));

// What the door writes into a screen of the sample stands inside the screen's box on its rows:
// an upright of a frame on either side and none under the text. Places and lengths come from
// the sample's configuration as the door reads it.
struct Span {
  // A stretch of cells on one row, with places counted from 1. It ends at column + width - 1.
  int column, row, width;
};

struct BoxCase {
  const char* name;
  const char* file;  // below the sample's root, without extension
  // A function and not a fixed list, because the places are known only after the door has read its
  // configuration.
  std::function<std::vector<Span>(const PageConfig&)> spans;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

// Knows the single and the double vertical line of code page 437. Corners and junctions do not
// count, so a span must lie on a row where the frame's sides are plain lines.
bool IsUpright(uint8_t ch) { return ch == 0xB3 || ch == 0xBA; }

class SampleBoxTest : public testing::TestWithParam<BoxCase> {};

// Uses two doors with the same default sample: one reads the configuration that gives the spans,
// the other, inside Drawn, supplies the cells. The door's text itself is not written; only the
// room for it is measured.
TEST_P(SampleBoxTest, WhatTheDoorWritesFitsItsBox) {
  const BoxCase& c = GetParam();
  StartedSample s = StartSample(SampleBbsOptions{});
  ASSERT_FALSE(s.code.has_value());
  auto cells = Drawn(c.file, SampleTerminal::kAnsi);
  auto at = [&](int column, int row) { return cells[(row - 1) * Screen::kColumns + (column - 1)].ch; };
  for (const Span& span : c.spans(s.d().config)) {
    SCOPED_TRACE(testing::Message() << "row " << span.row << ", columns " << span.column << " to "
                                    << span.column + span.width - 1);
    // A span of width 0, as an empty refusal text would give, would pass the next loop without a
    // single cell being looked at.
    ASSERT_GT(span.width, 0);
    for (int column = span.column; column < span.column + span.width; ++column) {
      EXPECT_FALSE(IsUpright(at(column, span.row))) << "column " << column;
    }
    // Looks for a frame side anywhere to the left and to the right, not just next to the text. For
    // column 10 and width 13 the span covers 10 to 22, the left search takes 1 to 9 and the right
    // one starts at 23.
    bool left = false, right = false;
    for (int column = 1; column < span.column; ++column) left = left || IsUpright(at(column, span.row));
    for (int column = span.column + span.width; column <= Screen::kColumns; ++column) {
      right = right || IsUpright(at(column, span.row));
    }
    EXPECT_TRUE(left && right);
  }
}

// The three menu entries stand on consecutive rows from the top of the selection window, all with
// the same column and width.
std::vector<Span> Entries(const PageConfig& c) {
  std::vector<Span> rows;
  for (int k = 0; k < 3; ++k) rows.push_back({c.select_win_pos.column, c.select_win_pos.row + k, c.select_win_width});
  return rows;
}

// One line for each day of the week, on consecutive rows. The width is 5 + 3 + 5 = 13 characters
// for two times and the dash with its blanks.
std::vector<Span> PageHourLines(const PageConfig& c) {
  std::vector<Span> rows;
  for (int k = 0; k < 7; ++k) rows.push_back({c.page_hours_pos.column, c.page_hours_pos.row + k, 13});  // "HH:MM - HH:MM"
  return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SampleBoxTest,
    testing::Values(
        BoxCase{"ReasonField", "DOOR/REASON",
                [](const PageConfig& c) {
                  // The refusal is written at the start of the field, so the box has to hold both
                  // the field's full length and the 17 characters of the message.
                  return std::vector<Span>{{c.input_pos.column, c.input_pos.row, c.input_length},
                                           {c.input_pos.column, c.input_pos.row, 17}};  // "Reason too short!"
                }},
        BoxCase{"PageBar", "DOOR/PAGING",
                [](const PageConfig& c) {
                  return std::vector<Span>{{c.page_win_pos.column, c.page_win_pos.row, c.page_win_length}};
                }},
        BoxCase{"MenuEntries", "DOOR/SELECT", Entries},
        BoxCase{"PasswordFieldAndItsRefusal", "DOOR/EMERGNCY",
                [](const PageConfig& c) {
                  const ScreenPosition p = c.em_pwd_input_pos;
                  // The refusal's text comes from the configuration, so its length is taken from
                  // there and a longer text is tested against the box too. The cast is needed
                  // because a braced list does not allow narrowing from size_t to int.
                  return std::vector<Span>{{p.column, p.row, c.em_pwd_input_len},
                                           {p.column, p.row, static_cast<int>(c.em_pwd_false.size())}};
                }},
        BoxCase{"PageHours", "DOOR/PAGEHRS", PageHourLines}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Users, areas, bases ---

TEST(SampleBbsTest, VipListHoldsTheHandleButNotTheName) {
  // The list distinguishes the two names of the same caller. The dialogue cases rest on this: with
  // a handle they expect the VIP tune, without one the page tune.
  StartedSample s = StartSample({});
  ASSERT_FALSE(s.code.has_value());
  EXPECT_TRUE(IsVipName(s.d(), kCallerHandle, "VIP.CTL"));
  EXPECT_FALSE(IsVipName(s.d(), kCallerName, "VIP.CTL"));
}

// The index finds a user's record by the CRC of the name or of the handle, as the message
// writer looks recipients up.
int IndexedRecord(const fs::path& index, uint32_t crc) {
  // The number of entries follows from the file's length, 32 / 8 = 4. An entry's position is also
  // the number of the user's record in USERS.BBS; the first match is returned, and -1 if there is
  // none.
  size_t count = fs::file_size(index) / UserIndexRecord::kSize;
  for (size_t r = 0; r < count; ++r) {
    auto rec = RecordAt<UserIndexRecord>(index, r);
    if (rec.NameCrc() == crc || rec.HandleCrc() == crc) return static_cast<int>(r);
  }
  return -1;
}

TEST(SampleBbsTest, UserIndexFindsUsersByNameAndHandle) {
  auto t = MakeSampleTestDoor();
  fs::path dir = t->sample->msgbase_dir;
  struct Lookup {
    const char* typed;
    const char* name;  // of the record found
  };
  // The names are typed in different cases on purpose: UpperNameCrc32 must bring them to the form
  // the index was built from. A caller's name and handle have to lead to the same record.
  for (Lookup l : {Lookup{"ilse marwick", kCallerName}, Lookup{"KESTREL", kCallerName},
                   Lookup{"Rowan Ashgrove", kSysopName}, Lookup{"hollis breck", "Hollis Breck"}}) {
    int r = IndexedRecord(dir / "USERSIDX.BBS", UpperNameCrc32(l.typed));
    // Must stop at -1, because RecordAt takes an unsigned index: the value would wrap, and index +
    // 1 would come out as 0 in its length check.
    ASSERT_GE(r, 0) << l.typed;
    EXPECT_EQ(RecordAt<UserRecord>(dir / "USERS.BBS", r).Name(), l.name);
  }
  // The caller's record in USERS.BBS is the one the exit information carries.
  auto exit_info = RecordAt<ExitInfoRecord>(t->sample->node_dir / "EXITINFO.BBS", 0);
  // The record number in the exit information counts from 0 and is used as the index unchanged.
  // The whole records are compared, so a field changed in only one of the two files is noticed.
  EXPECT_EQ(RecordAt<UserRecord>(dir / "USERS.BBS", exit_info.UserRecordNumber()),
            exit_info.User());
  // Hollis Breck's record is deleted, so a letter to that name finds nobody.
  EXPECT_TRUE(RecordAt<UserRecord>(dir / "USERS.BBS", 2).Attribute() & 1);
}

TEST(SampleBbsTest, MessageAreasPointAtTheirBases) {
  for (SamplePaths paths : {SamplePaths::kHost, SamplePaths::kDos}) {
    SampleBbsOptions o;
    o.paths = paths;
    auto t = MakeSampleTestDoor(o);
    const Files& files = *t->door.host.files;
    fs::path areas = t->sample->system_dir / "MESSAGES.RA";
    // Area numbers start at 1 and records at 0, so area n lies at index n - 1. The number stored
    // in the record is checked against its place just below.
    auto hudson = RecordAt<MessageAreaRecord>(areas, kHudsonArea - 1);
    auto jam = RecordAt<MessageAreaRecord>(areas, kJamArea - 1);
    EXPECT_EQ(hudson.AreaNum(), kHudsonArea);
    // Bit 0x80 of the attribute tells the two kinds of area apart: clear for the Hudson area, set
    // for the JAM area, whose record also names the files of its base.
    EXPECT_EQ(hudson.Attribute() & 0x80, 0);
    EXPECT_EQ(jam.AreaNum(), kJamArea);
    EXPECT_EQ(jam.Attribute() & 0x80, 0x80);
    EXPECT_TRUE(files.Exists(jam.JamBase() + ".JHR")) << jam.JamBase();

    std::string rdx = ReadWhole(t->sample->system_dir / "MESSAGES.RDX");
    ConstBytes words(reinterpret_cast<const uint8_t*>(rdx.data()), rdx.size());
    // The index holds one 16-bit word for each area record, in the same order, so area n is found
    // at byte 2 * (n - 1) and area 2 at byte 2.
    EXPECT_EQ(GetU16(words, 2 * (kHudsonArea - 1)), kHudsonArea);
    EXPECT_EQ(GetU16(words, 2 * (kJamArea - 1)), kJamArea);
  }
}

TEST(SampleBbsTest, JamBaseIsEmptyAndNumbersFromOne) {
  auto t = MakeSampleTestDoor();
  std::string jhr = ReadWhole(fs::path(t->sample->jam_base).concat(".JHR"));
  // The fields below are read at fixed offsets up to byte 23, so a shorter file has to end the
  // test here.
  ASSERT_EQ(jhr.size(), 1024u);
  ConstBytes h(reinterpret_cast<const uint8_t*>(jhr.data()), jhr.size());
  // The length is given because the signature contains a zero byte; built from the literal alone,
  // the string would end after JAM.
  EXPECT_EQ(jhr.substr(0, 4), std::string("JAM\0", 4));
  EXPECT_NE(GetU32(h, 4), 0u);            // created
  EXPECT_EQ(GetU32(h, 12), 0u);           // no active messages
  EXPECT_EQ(GetU32(h, 16), 0xFFFFFFFFu);  // no password
  EXPECT_EQ(GetU32(h, 20), 1u);           // the first message is number 1
}

// --- Paths, options, the environment file ---

TEST(SampleBbsTest, PathsTooLongForTheirFieldsAreRefused) {
  auto t = MakeTestDoor();
  SampleBbsOptions dos;
  dos.paths = SamplePaths::kDos;
  // A root of 55 characters: its host paths overflow CONFIG.RA's 60-character fields, while its
  // DOS paths fit.
  fs::path deep = t->dir / std::string(54 - t->dir.string().size(), 'd');
  // The root is made of the test's directory, one separator and the fill: a directory of 20
  // characters gets 34 letters, and 20 + 1 + 34 = 55. The directory has to be shorter than 54
  // characters for the sum to work out.
  ASSERT_EQ(deep.string().size(), 55u);
  std::string error;
  EXPECT_FALSE(WriteSampleBbs(deep, {}, error));
  // The message must point to the way out, which the next call then takes with the same root.
  EXPECT_NE(error.find("DOS paths"), std::string::npos) << error;
  EXPECT_TRUE(WriteSampleBbs(deep, dos, error)) << error;
  // Host paths outside the BBS files (the door's own directory, RA) have no such limit.
  EXPECT_TRUE(WriteSampleBbs(t->dir / std::string(120, 'd'), dos, error)) << error;
}

TEST(SampleBbsTest, OptionsThatCannotStandInTheFilesAreRefused) {
  auto t = MakeTestDoor();
  struct Bad {
    const char* label;
    SampleBbsOptions options;
  };
  // Each of these spoils a single setting and keeps the defaults otherwise, so a refusal can only
  // come from that setting. The drive needs the DOS path style beside it, as that is the style
  // that uses a drive letter.
  SampleBbsOptions node0, password, program, drive;
  node0.node = 0;
  password.emergency_password = "OPEN;SESAME";
  program.door_program = t->dir / "no-such-door";
  drive.paths = SamplePaths::kDos;
  drive.dos_drive = '3';
  for (const Bad& b : {Bad{"node 0", node0}, Bad{"password with ;", password},
                       Bad{"missing door", program}, Bad{"drive 3", drive}}) {
    std::string error;
    EXPECT_FALSE(WriteSampleBbs(t->dir / "bbs", b.options, error)) << b.label;
    EXPECT_FALSE(error.empty()) << b.label;
  }
}

TEST(SampleBbsTest, DoorProgramIsLinkedOrCopiedBesideItsConfiguration) {
  auto t = MakeTestDoor();
  fs::path program = t->dir / "built-door";
  // The temporary stream is closed at the end of this statement, so the file is complete on disk
  // before the writer links or copies it.
  std::ofstream(program) << "door";
  // The order matters: the copy is made second, in the directory where the first pass left a link,
  // so the writer has to replace the link with a real file.
  for (bool copy : {false, true}) {
    SampleBbsOptions o;
    o.door_program = program;
    o.copy_door = copy;
    std::string error;
    auto layout = WriteSampleBbs(t->dir / "bbs", o, error);
    ASSERT_TRUE(layout) << error;
    EXPECT_EQ(layout->door_program, layout->door_dir / "veluna");
    EXPECT_EQ(fs::is_symlink(layout->door_program), !copy);
    EXPECT_EQ(ReadWhole(layout->door_program), "door");
    EXPECT_TRUE(fs::exists(layout->door_dir / "VELUNA!.CTL"));
  }
}

// Puts text into single quotes for the shell. A quote inside closes the word, adds an escaped
// quote and opens the word again, so it's becomes 'it'\''s'.
std::string ShellWord(const std::string& text) {
  std::string word = "'";
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// What a shell that sources env.sh sees in a variable.
std::string SourcedValue(const fs::path& env_file, const std::string& variable) {
  // The file's path is passed as $0 and not written into the script, so it needs only one level of
  // quoting. The variable's name does go into the script and must be a plain identifier. printf
  // adds no newline, so the output can be compared as it is, and && prevents a value from being
  // printed when the file cannot be sourced.
  std::string command = "sh -c '. \"$0\" && printf %s \"$" + variable + "\"' " +
                        ShellWord(env_file.string());
  return RunShellCommand(command).output;
}

TEST(SampleBbsTest, EnvironmentFileGivesRaAndTheDriveMap) {
  auto t = MakeTestDoor();
  for (SamplePaths paths : {SamplePaths::kHost, SamplePaths::kDos}) {
    SampleBbsOptions o;
    o.paths = paths;
    o.dos_drive = 'D';
    std::string error;
    // A quote in the directory's name must survive the shell's quoting.
    auto layout = WriteSampleBbs(t->dir / "it's here", o, error);
    ASSERT_TRUE(layout) << error;
    fs::path env = layout->root / "env.sh";
    EXPECT_EQ(SourcedValue(env, "RA"), layout->ra);
    EXPECT_EQ(SourcedValue(env, "VELUNA_DRIVES"), layout->drives);
    EXPECT_EQ(SourcedValue(env, "SAMPLE_NODE_DIR"), layout->node_dir.string());
    EXPECT_EQ(SourcedValue(env, "SAMPLE_DOOR"), (layout->door_dir / "veluna").string());
  }
  // Both passes wrote to the same directory, so the file left now is that of the DOS pass, and
  // drive D stands for the sample's root.
  EXPECT_EQ(SourcedValue(t->dir / "it's here" / "env.sh", "VELUNA_DRIVES"),
            "D=" + (t->dir / "it's here").string());
}

// --- The command ---

int RunMkbbs(const std::string& args) {
  std::string command = std::string(VELUNA_BIN_DIR) + "/veluna-mkbbs " + args + " >/dev/null 2>&1";
  int status = std::system(command.c_str());
  // std::system returns a wait status, not the exit code. A command that did not end normally
  // gives -1, which none of the expected codes equals.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MkbbsCommandTest, ExitCodesAndDosSample) {
  // The command is a program of its own that a build may leave out; the test is then skipped and
  // does not count as failed.
  if (!fs::exists(fs::path(VELUNA_BIN_DIR) / "veluna-mkbbs")) GTEST_SKIP() << "not built";
  auto t = MakeTestDoor();
  std::string dir = ShellWord((t->dir / "cli").string());
  // Code 2 answers a command line that cannot be used: no directory, an unknown terminal, or a
  // remote caller with speed 0, the speed that stands for a local one in the options.
  EXPECT_EQ(RunMkbbs(""), 2);
  EXPECT_EQ(RunMkbbs("--terminal=vt52 " + dir), 2);
  EXPECT_EQ(RunMkbbs("--remote=0 " + dir), 2);
  EXPECT_EQ(RunMkbbs("--node=7 --dos-paths=e --remote=9600 --terminal=avatar --no-handle "
                     "--emergency-password=TIDE --message-area=jam " + dir),
            0);
  fs::path root = t->dir / "cli";
  // The drive was given as a small e and must come out as a capital.
  EXPECT_EQ(SourcedValue(root / "env.sh", "RA"), "E:\\RA\\");
  EXPECT_EQ(SourcedValue(root / "env.sh", "SAMPLE_EMERGENCY_PASSWORD"), "TIDE");
  auto exit_info = RecordAt<ExitInfoRecord>(root / "NODE7" / "EXITINFO.BBS", 0);
  EXPECT_EQ(exit_info.Speed(), 9600);
  EXPECT_EQ(exit_info.User().Handle(), "");
  EXPECT_TRUE(exit_info.User().Avatar());
  std::string ctl = ReadWhole(root / "DOOR" / "VELUNA!.CTL");
  // The JAM area is number 2. The blank after it in the search keeps a longer number such as 20
  // from matching.
  EXPECT_NE(ctl.find("LEAVEMSGAREA    = 2 "), std::string::npos);
}

}  // namespace
}  // namespace veluna
