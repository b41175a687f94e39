/*
 * Checks what a door leaves behind when it ends: its exit code, EXITINFO.BBS, the error file, the
 * node's activity files, and what the screen, speaker and line received. Most tests start a
 * session with Start(), assert that start-up did not already halt, and then run a body that ends
 * the door. RunUntilHalt yields the code given to Halt, while RunDoorMain also turns an escaped
 * exception into a run-time error code. An end uses up the exit handler, so tables of cases start
 * a new door for each case. Fatal signals end the whole process and are therefore raised in a
 * forked child.
 */
#include "session/exit.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ios>
#include <new>
#include <regex>
#include <stdexcept>
#include <system_error>

#include "bbs_files.h"
#include "platform/signals.h"
#include "session/drop_files.h"
#include "session/system_log.h"
#include "session/time_limits.h"
#include "support/halt.h"
#include "support/helpers.h"
#include "term/time_check.h"

namespace veluna {
namespace {

// Rows count from 1 and are joined by line feeds, so a phrase is found only if it stands within a
// single row.
std::string ScreenText(const Door& d) {
  std::string all;
  for (int row = 1; row <= d.host.screen->Rows(); ++row) all += d.host.screen->RowText(row) + "\n";
  return all;
}

// The adjustment is a total for the run, not an amount to add at each write. With 5 minutes the
// limit goes from 30 to 35 and the minutes used from 15 to 10, and a repeated write must not make
// that 40 and 5.
TEST(WriteExitInfoTest, TimeAdjustmentReachesTheFileOnce) {
  Started s = Start();
  ASSERT_FALSE(s.code.has_value());
  const auto path = s.t->node_dir / "EXITINFO.BBS";
  const std::string before = ReadAll(path);
  s.d().session.time_adjustment = 5;  // the door gave back 5 minutes
  WriteExitInfo(s.d());
  WriteExitInfo(s.d());  // a second write counts the same minutes once

  const std::string after = ReadAll(path);
  ASSERT_EQ(after.size(), ExitInfoRecord::kSize);
  ExitInfoRecord e = ReadRecordAt<ExitInfoRecord>(path);
  EXPECT_EQ(e.TimeLimit(), 30 + 5);
  EXPECT_EQ(e.User().MinutesUsedToday(), 15 - 5);
  EXPECT_EQ(e.Speed(), 9600);
  for (size_t i = 0; i < after.size(); ++i) {
    // The two 16-bit values that may differ lie at bytes 1293 and 1294 and at bytes 721 and 722
    // (241 + 480 and 481). MakeExitInfo fills the record with a byte pattern first, so a field the
    // door dropped or zeroed shows up here.
    const bool changed = i == 1293 || i == 1294 || i == 241 + 480 || i == 241 + 481;
    if (!changed) {
      ASSERT_EQ(after[i], before[i]) << "byte " << i << " not carried";
    }
  }

  // The new total of 7 replaces the 5 already written: the limit becomes 37, not 35 + 7 = 42.
  s.d().session.time_adjustment = 7;  // two more minutes later in the run
  WriteExitInfo(s.d());
  EXPECT_EQ(ReadRecordAt<ExitInfoRecord>(path).TimeLimit(), 30 + 7);
}

// The BBS wrote 9600, but with -L the session's speed is 0, and that is what must be written back.
TEST(WriteExitInfoTest, ConnectSpeedIsTheSessionsOne) {
  Started s = Start({"-L"});
  ASSERT_FALSE(s.code.has_value());
  WriteExitInfo(s.d());
  EXPECT_EQ(ReadRecordAt<ExitInfoRecord>(s.t->node_dir / "EXITINFO.BBS").Speed(), 0);
}

// Without an EXITINFO.BBS at the start there is nothing to give back, so even a pending adjustment
// must not create one.
TEST(WriteExitInfoTest, LocalSysopWritesNothing) {
  Started s = Start({}, false);
  ASSERT_FALSE(s.code.has_value());
  s.d().session.time_adjustment = 3;
  WriteExitInfo(s.d());
  EXPECT_FALSE(std::filesystem::exists(s.t->node_dir / "EXITINFO.BBS"));
}

// Which ends write EXITINFO.BBS back: the orderly ones do, the others leave it as the BBS did.
TEST(ExitCodesTest, CodeAndExitInfoOfEachEnd) {
  // The body gets the whole rig, not just the door, so that it can also move the clock, drop the
  // carrier or place files.
  struct Case {
    const char* end;
    std::function<void(TestDoor&)> body;
    int code;
    bool written;
  };
  const Case cases[] = {
      {"the door's body returns", [](TestDoor&) {}, 0, false},
      {"orderly finish", [](TestDoor& t) { WriteExitInfo(t.door); Halt(t.door, 0); }, 0, true},
      {"RAXIT semaphore",
       [](TestDoor& t) {
         // An empty file will do; its presence is the signal.
         WriteText(t.system_dir / "RAXIT1.NOW", "");
         CheckRaxit(t.door);
       },
       0, true},
      {"time used up",
       [](TestDoor& t) {
         // The one minute left is used up by the 60 seconds that pass before the check.
         t.door.session.time_counting = true;
         t.door.session.minutes_left = 1;
         t.clock->Advance(60 * 1000);
         CheckTimeLeft(t.door);
       },
       0, true},
      {"carrier lost",
       [](TestDoor& t) {
         // The same check as in the case above, but a lost carrier gives code 6 and leaves
         // EXITINFO.BBS alone.
         t.line->DropCarrierAt(0);
         CheckTimeLeft(t.door);
       },
       6, false},
      {"start-up error", [](TestDoor& t) { SetupErrorExit(t.door, 1, "! no"); }, 1, false},
      {"run-time error", [](TestDoor&) { throw std::out_of_range("index"); }, 201, false},
      {"lockout", [](TestDoor& t) { WriteExitInfo(t.door); Halt(t.door, exit_code::kLockout); }, 5, true},
  };
  for (const Case& c : cases) {
    Started s = Start();
    ASSERT_FALSE(s.code.has_value());
    s.d().session.time_adjustment = 4;  // makes a write-back visible
    // Stamping the last check and then moving the clock by one second gives every body the same
    // gap since that check.
    s.d().session.last_periodic_check = HourCentiseconds(s.d());
    s.t->clock->Advance(1000);
    const auto path = s.t->node_dir / "EXITINFO.BBS";
    const std::string before = ReadAll(path);
    TestDoor& t = *s.t;
    // RunDoorMain hands over a Door, while the cases want the rig around it, so the lambda passes
    // t instead.
    int code = RunDoorMain(s.d(), [&](Door&) { c.body(t); });
    EXPECT_EQ(code, c.code) << c.end;
    // With an adjustment of 4 a write-back turns the limit of 30 into 34, so equal bytes mean that
    // nothing was written.
    EXPECT_EQ(ReadAll(path) != before, c.written) << c.end;
    // The handler takes itself out of the hook when it runs, so an empty hook shows that it did.
    EXPECT_FALSE(s.d().hooks.exit_handler) << c.end << ": the exit handler ran";
  }
}

// A caller's session removes both files, and a missing RAREADY is no error. A local session leaves
// whatever it finds.
TEST(ExitHandlerTest, RemovesTheNodesActivityFiles) {
  struct Case { bool local; bool ready_there; };
  for (Case c : {Case{false, true}, Case{false, false}, Case{true, true}}) {
    // Leaving out EXITINFO.BBS is what makes the session a local one.
    Started s = Start({}, !c.local);
    ASSERT_FALSE(s.code.has_value());
    const auto user_does = s.t->system_dir / "USERDOES.1";
    const auto ready = s.t->system_dir / "RAREADY.1";
    WriteText(user_does, "paging\r\n");
    if (c.ready_there) WriteText(ready, "");
    EXPECT_EQ(RunUntilHalt(*s.t, [](Door& d) { Halt(d, 0); }), 0);
    EXPECT_EQ(std::filesystem::exists(user_does), c.local) << "local " << c.local;
    EXPECT_EQ(std::filesystem::exists(ready), c.local && c.ready_there) << "local " << c.local;
    EXPECT_TRUE(s.t->error_lines.empty());
  }
}

// The first Halt uses the handler up. RAREADY.1 is written after that, so its survival shows that
// the second Halt did not run the handler again.
TEST(ExitHandlerTest, RunsOncePerProgramStart) {
  Started s = Start();
  const auto ready = s.t->system_dir / "RAREADY.1";
  EXPECT_EQ(RunUntilHalt(*s.t, [](Door& d) { Halt(d, 0); }), 0);
  WriteText(ready, "");
  EXPECT_EQ(RunUntilHalt(*s.t, [](Door& d) { Halt(d, 0); }), 0);
  EXPECT_TRUE(std::filesystem::exists(ready));
}

TEST(RunTimeErrorTest, ShownLocallyAndAppendedToTheErrorFile) {
  Started s = Start();
  ASSERT_FALSE(s.code.has_value());
  // Drops what start-up sent, so that the check below sees only output from the error.
  s.t->line->ClearSent();
  int code = RunDoorMain(s.d(), [](Door&) { throw std::out_of_range("x"); });
  EXPECT_EQ(code, 201);

  const std::string screen = ScreenText(s.d());
  // An exception carries no address, so it is shown as 0000:0000.
  EXPECT_NE(screen.find("ERROR: Range check error (201) at 0000:0000."), std::string::npos) << screen;
  EXPECT_NE(screen.find("Please call one of the Braxo! Reg or Distsites, upload the BRX!ERR.TXT"),
            std::string::npos);
  EXPECT_NE(screen.find("and notify the coder of this program. Thanks for your support!"),
            std::string::npos);
  EXPECT_EQ(s.d().host.screen->At(1, 1).attr, 12);
  EXPECT_EQ(s.t->line->Sent(), "");  // the caller sees nothing of it

  // The whole file is compared: date and time from the rig's clock, the program path, the message
  // and a rule of 50 dashes, each ending in CR LF.
  const std::string entry = "22.12.26 14:30:00\r\nProgram " + s.d().host.program_path +
                            "\r\nERROR: Range check error (201) at 0000:0000.\r\n" +
                            std::string(50, '-') + "\r\n";
  EXPECT_EQ(ReadAll(s.t->system_dir / "BRX!ERR.TXT"), entry);

  // Four short beeps and a long one.
  const auto& events = s.t->speaker->Events();
  int tones = 0;
  // Counts the 1000 Hz events alone, so other entries in the speaker's list do not matter.
  for (const auto& e : events) tones += e.frequency_hz == 1000;
  EXPECT_EQ(tones, 5);
}

// Files the ends write that cannot be made: each is reported, and the end still comes with its
// own code (and, for a run-time error, its beeps).
TEST(ExitCodesTest, AFileThatCannotBeMadeIsReportedAndTheCodeStays) {
  struct Case {
    const char* blocked;
    bool in_node_dir;  // else the system directory
    std::function<void(Door&)> body;
    int code;
    const char* shown;
    size_t tones;
  };
  // The failed write is reported with one beep. The run-time error adds its own five, which makes
  // 1 + 5 = 6 in the second case.
  const Case cases[] = {
      {"EXITINFO.BBS", true, [](Door& d) { CheckRaxit(d); }, 0,
       "EXITINFO.BBS DENIED", 1},
      {"BRX!ERR.TXT", false, [](Door&) { throw std::out_of_range("x"); }, 201, "BRX!ERR.TXT DENIED", 6},
  };
  for (const Case& c : cases) {
    Started s = Start();
    ASSERT_FALSE(s.code.has_value());
    // Written for both cases, though only the first body calls CheckRaxit.
    WriteText(s.t->system_dir / "RAXIT1.NOW", "");
    const auto blocked = (c.in_node_dir ? s.t->node_dir : s.t->system_dir) / c.blocked;
    // Start has already made EXITINFO.BBS, and a directory cannot be created while a file has its
    // name. For the error file there is nothing to remove, which does no harm.
    std::filesystem::remove(blocked);
    std::filesystem::create_directory(blocked);
    // Counting begins here so that sounds from start-up are left out.
    const size_t events_before = s.t->speaker->Events().size();
    EXPECT_EQ(RunDoorMain(s.d(), c.body), c.code) << c.blocked;
    std::string shown;
    for (const std::string& line : s.t->error_lines) shown += line + "\n";
    EXPECT_NE(shown.find(c.shown), std::string::npos) << c.blocked << ": " << shown;
    size_t tones = 0;
    const auto& events = s.t->speaker->Events();
    for (size_t i = events_before; i < events.size(); ++i) tones += events[i].frequency_hz == 1000;
    EXPECT_EQ(tones, c.tones) << c.blocked << ": the report's beep, and the run-time error's five";
    // Reporting the failure must not remove what was in the way.
    EXPECT_TRUE(std::filesystem::is_directory(blocked)) << c.blocked;
  }
}

// A file that opens but cannot take its bytes (a full disk) ends the door through the run-time
// error path, whichever of the door's writers it is (EXITINFO.BBS is the one exception: the door
// then ends its own way).
TEST(RunTimeErrorTest, AFailingWriteAfterTheOpenEndsTheDoor) {
  struct Case { const char* file; bool in_node_dir; std::function<void(Door&)> write; };
  const Case cases[] = {
      {"RA1.LOG", false, [](Door& d) { d.session.log_enabled = true; WriteSystemLog(d, "x"); }},
      {"USERON.BBS", false, [](Door& d) { RegisterOnline(d, "BrAxO!PAGE"); }},
      {"DORINFO1.DEF", true, [](Door& d) { WriteDorinfo(d, false); }},
      {"DOOR.SYS", true, WriteDoorSys},
      {"USERDOES.1", false, [](Door& d) { WriteUserDoes(d, "Paging"); }},
  };
  for (const Case& c : cases) {
    Started s = Start();
    ASSERT_FALSE(s.code.has_value());
    // The fault compares path strings, so this must be spelled exactly as the door opens the file.
    const std::string full = ((c.in_node_dir ? s.t->node_dir : s.t->system_dir) / c.file).string();
    auto faults = std::make_shared<DiskFaults>();
    // With no space left the open still succeeds and the first byte written fails, unlike the
    // blocked names in the test above.
    faults->space_left = 0;
    // The file's disk is full; the error file's is not.
    faults->on_disk = [full](const std::string& path) { return path == full; };
    // Set after Start, so the writes of start-up are not affected. The error file stays writable,
    // which lets the entry for error 101 be checked.
    s.d().host.files->SetDiskFaults(faults);
    EXPECT_EQ(RunDoorMain(s.d(), c.write), 101) << c.file;
    EXPECT_NE(ReadAll(s.t->system_dir / "BRX!ERR.TXT").find("ERROR: Disk write error (101) at "),
              std::string::npos) << c.file;
  }
}

TEST(RunTimeErrorTest, EntriesAreAppended) {
  Started s = Start();
  WriteText(s.t->system_dir / "BRX!ERR.TXT", "earlier\r\n");
  // The address is shown as two halves of 16 bits: 0x1234ABCD becomes 1234:ABCD.
  RunDoorMain(s.d(), [](Door& d) { RunTimeError(d, 100, 0x1234ABCD); });
  const std::string all = ReadAll(s.t->system_dir / "BRX!ERR.TXT");
  EXPECT_EQ(all.rfind("earlier\r\n", 0), 0u);
  EXPECT_NE(all.find("ERROR: Disk read error (100) at 1234:ABCD.\r\n"), std::string::npos);
}

// Some of these types derive from others in the table: overflow_error and system_error from
// runtime_error, and ios_base::failure from system_error. The narrower type has to be recognised
// first, or an overflow would give 217 instead of 215. A plain system_error is told apart by its
// error code.
TEST(RunTimeErrorTest, NumberOfAnEscapedException) {
  struct Case { std::function<void()> raise; int number; };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, 203},
      {[] { throw std::out_of_range("x"); }, 201},
      {[] { throw std::length_error("x"); }, 201},
      {[] { throw std::overflow_error("x"); }, 215},
      {[] { throw std::invalid_argument("x"); }, 106},
      {[] { throw std::ios_base::failure("x"); }, 100},
      {[] { throw std::system_error(std::make_error_code(std::errc::no_space_on_device)); }, 101},
      {[] { throw std::system_error(std::make_error_code(std::errc::permission_denied)); }, 5},
      {[] { throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory)); }, 2},
      {[] { throw std::runtime_error("x"); }, 217},
  };
  for (const Case& c : cases) {
    try {
      c.raise();
    } catch (const std::exception& e) {
      // The exception arrives as a std::exception reference, so the number must come from its
      // dynamic type.
      EXPECT_EQ(RunTimeErrorNumber(e), c.number) << e.what();
    }
  }
}

// Higher bits are ignored: 256 + 201 = 457 has the low byte 201 and gets that text. 217, the
// number for an exception of no special kind, has no text of its own.
TEST(RunTimeErrorTest, TextOfTheLowByte) {
  struct Case { int number; const char* text; };
  const Case cases[] = {{2, "File not found"},       {101, "Disk write error"},
                        {158, "Sector Not Found"},    {200, "Division by zero"},
                        {216, "General Protection fault"}, {256 + 201, "Range check error"},
                        {7, "Unknown Error"},         {217, "Unknown Error"}};
  for (const Case& c : cases) EXPECT_EQ(RunTimeErrorText(c.number), c.text) << c.number;
}

// No session is started and no system file exists here, so this exit has to work before either is
// there. The rows are compared by their beginnings because a screen row can go on past the text.
TEST(SetupErrorExitTest, ShowsTextAndErrorlevel) {
  auto t = MakeTestDoor();
  EXPECT_EQ(RunUntilHalt(*t, [](Door& d) { SetupErrorExit(d, 3, "! Broken"); }), 3);
  EXPECT_EQ(t->door.host.screen->RowText(2).substr(0, 8), "! Broken");
  EXPECT_EQ(t->door.host.screen->RowText(3).substr(0, 12), "Errorlevel 3");
  ASSERT_FALSE(t->speaker->Events().empty());
  EXPECT_EQ(t->speaker->Events().front().frequency_hz, 1000u);
}

// A modem that keeps the carrier after DTR drops and hangs up after some "ATH0" commands.
class ModemLine : public Line {
 public:
  // The number of commands the modem ignores, plus one: with 1 it hangs up at the first, with 9 it
  // outlasts every try made here.
  explicit ModemLine(int hang_up_after) : hang_up_after_(hang_up_after) {}
  bool Open() override { return true; }
  bool IsOpen() const override { return true; }
  void SetLine(uint32_t, uint8_t) override {}
  void Send(uint8_t byte) override {
    sent += static_cast<char>(byte);
    // Bytes arrive one at a time, so a command counts once the last six sent are ATH0 and CR LF,
    // whatever came before.
    if (sent.size() >= 6 && sent.compare(sent.size() - 6, 6, "ATH0\r\n") == 0) ++commands_;
  }
  using Line::Send;
  void Flush() override {}
  bool DataReady() override { return false; }
  uint8_t Receive() override { return 0; }
  bool Carrier() override { return commands_ < hang_up_after_; }
  // Keeps the order of the changes: "01" means lowered, then raised again.
  void SetDtr(bool raised) override { dtr += raised ? "1" : "0"; }
  void PurgeInput() override {}
  void PurgeOutput() override {}
  std::string sent, dtr;

 private:
  int hang_up_after_;
  int commands_ = 0;
};

// The caller keeps typing meanwhile: the waits around "+++" still last their whole 3 s each,
// or the modem would not take it as its escape.
TEST(HangUpTest, DropsDtrThenCommandsTheModemWhileTheCarrierStays) {
  struct Case { int hang_up_after; const char* sent; bool gone; uint64_t ms; };
  // The DTR drop takes 18 ticks, 18 * 55 = 990 ms, and each command adds two waits of 3 s. After
  // three commands HangUp gives up and returns false: 990 + 18000 ms in the last case.
  const Case cases[] = {
      {1, "+++ATH0\r\n", true, 18 * 55 + 6000},
      {2, "+++ATH0\r\n+++ATH0\r\n", true, 18 * 55 + 12000},
      {9, "+++ATH0\r\n+++ATH0\r\n+++ATH0\r\n", false, 18 * 55 + 18000},
  };
  for (const Case& c : cases) {
    Started s = Start();
    auto modem = std::make_unique<ModemLine>(c.hang_up_after);
    // The host takes ownership of the modem, so this pointer is kept to read what it recorded.
    ModemLine* m = modem.get();
    s.d().host.line = std::move(modem);
    s.t->clock->SetInputWaiting([] { return true; });
    const uint64_t start = s.t->clock->MonotonicMs();
    EXPECT_EQ(HangUp(s.d()), c.gone);
    EXPECT_EQ(m->dtr, "01");
    EXPECT_EQ(m->sent, c.sent);
    EXPECT_EQ(s.t->clock->MonotonicMs() - start, c.ms) << c.sent;
  }
}

// The rig's line loses its carrier with DTR, so the 990 ms of the drop are all the time it takes.
TEST(HangUpTest, CarrierGoneAtOnceSendsNoCommandAndLogs) {
  Started s = Start();
  s.d().session.log_enabled = true;
  const uint64_t start = s.t->clock->MonotonicMs();
  EXPECT_TRUE(HangUp(s.d()));
  EXPECT_EQ(s.t->line->Sent().find("+++"), std::string::npos);
  EXPECT_TRUE(s.t->line->DtrRaised());  // raised again after the drop
  EXPECT_EQ(s.t->clock->MonotonicMs() - start, 18u * 55);
  const std::string log = ReadAll(s.t->system_dir / "RA1.LOG");
  EXPECT_NE(log.find(" User off-line  (BBS hang-up)\r\n"), std::string::npos) << log;
}

// A fatal signal ends a child door with the error number, its entry in the error file and the
// node's activity files removed.
int Recurse(int depth) {
  // The volatile array and the addition after the call keep the compiler from turning the
  // recursion into a loop, so the stack really runs out. Called with 1, depth only grows and the
  // branch that returns 0 is not reached.
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  return depth > 0 ? Recurse(depth + 1) + frame[0] : 0;
}

TEST(FatalSignalTest, SignalWritesTheEntryAndEndsWithItsNumber) {
  // installed_before: a handler was installed before the session started (no error file, no
  // node files); installing again must replace what it does.
  struct Case { std::function<void()> fault; int number; const char* text; bool installed_before = false; };
  // The recursion case needs a handler that runs on a stack of its own, since the normal one is
  // exhausted when the signal comes.
  const Case cases[] = {{[] { raise(SIGFPE); }, 200, "Division by zero"},
                        {[] { raise(SIGSEGV); }, 216, "General Protection fault"},
                        {[] { raise(SIGBUS); }, 216, "General Protection fault"},
                        {[] { Recurse(1); }, 216, "General Protection fault"},
                        {[] { raise(SIGSEGV); }, 216, "General Protection fault", true}};
  for (const Case& c : cases) {
    Started s = Start();
    ASSERT_FALSE(s.code.has_value());
    WriteText(s.t->system_dir / "RAREADY.1", "");
    WriteText(s.t->system_dir / "USERDOES.1", "x\r\n");
    // Output still buffered would be copied into the child by fork and could then appear twice.
    fflush(nullptr);
    // The child writes to the same directories on disk, so the parent can check the files once it
    // has ended.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // An empty plan has no files to write or remove, so if it stayed in force the checks on the
      // entry and the activity files would fail.
      if (c.installed_before) InstallFatalSignalHandler(FatalSignalPlan{});
      InstallFatalSignalHandlers(s.d());
      c.fault();
      // Reached only if the fault did not end the process. 99 matches none of the expected
      // numbers, and _exit keeps the child from going on with the parent's tests.
      _exit(99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The handler must exit by itself; a child killed by the signal would have no exit code to
    // compare.
    ASSERT_TRUE(WIFEXITED(status)) << c.text;
    EXPECT_EQ(WEXITSTATUS(status), c.number);
    const std::string entry = ReadAll(s.t->system_dir / "BRX!ERR.TXT");
    // A pattern is used because the time and address cannot be known beforehand. regex_match must
    // cover the whole file, so exactly one entry is allowed.
    const std::regex shape("\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\r\nProgram " +
                           s.d().host.program_path + "\r\nERROR: " + c.text + " \\(" +
                           std::to_string(c.number) + "\\) at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n-{50}\r\n");
    EXPECT_TRUE(std::regex_match(entry, shape)) << entry;
    EXPECT_FALSE(std::filesystem::exists(s.t->system_dir / "RAREADY.1"));
    EXPECT_FALSE(std::filesystem::exists(s.t->system_dir / "USERDOES.1"));
  }
}

}  // namespace
}  // namespace veluna
