// How the real door ends, seen from outside: the exit code the BBS gets, whether EXITINFO.BBS
// was written back, the system log's last line, and what the door said where nobody watches.
#include <gtest/gtest.h>

#include <functional>

#include "e2e/door_process.h"
#include "e2e/sample_dialogue.h"

namespace veluna::e2e {
namespace {

// The caller waits for a text, then types (nothing when empty).
struct CallerStep {
  const char* wait_for;
  std::string send;
};

struct ExitCase {
  const char* name;
  std::function<void(const SampleBbs&)> prepare;
  std::map<std::string, std::string> env;
  std::string line;  // empty: the door finds its own line
  std::vector<CallerStep> caller;
  int signal;  // sent once the caller's steps are done; 0 none
  int code;
  bool exit_info_written;
  const char* last_log_line;  // the system log's last message; "" when the log stays empty
  const char* error_output;   // what the door says where nobody watches; "" nothing
  const char* error_file;     // part of the entry in BRX!ERR.TXT; "" when none is written
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class DoorExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(DoorExit, TellsTheBbsHowItEnded) {
  const ExitCase& c = GetParam();
  SampleBbs bbs(RemoteCaller());
  bbs.ShortPages();
  if (c.prepare) c.prepare(bbs);
  bbs.BackdateExitInfo();
  DoorProcess door(bbs, c.line, c.env);
  for (const CallerStep& step : c.caller) {
    ASSERT_TRUE(door.WaitFor(step.wait_for)) << door.Received() << door.Errors();
    if (!step.send.empty()) door.Send(step.send);
  }
  if (c.signal != 0) door.Signal(c.signal);
  EXPECT_EQ(door.Wait(), c.code);
  EXPECT_EQ(bbs.ExitInfoRewritten(), c.exit_info_written);
  EXPECT_EQ(LastLogMessage(bbs.SystemLog()), c.last_log_line) << bbs.SystemLog();
  std::string errors = door.Errors();
  if (*c.error_output == '\0') {
    EXPECT_EQ(errors, "");
  } else {
    EXPECT_NE(errors.find(c.error_output), std::string::npos) << errors;
  }
  std::string error_file = ReadFile(bbs.layout.system_dir / "BRX!ERR.TXT");
  if (*c.error_file == '\0') {
    EXPECT_EQ(error_file, "");
  } else {
    EXPECT_NE(error_file.find(c.error_file), std::string::npos) << error_file;
  }
}

void RaxitSemaphore(const SampleBbs& bbs) { WriteFile(fs::path(bbs.Config().SemaphorePath()) / "RAXIT1.NOW", ""); }

void ShortInactivity(const SampleBbs& bbs) {
  ConfigRecord c = bbs.Config();
  c.SetInactivityTimeout(2);
  bbs.SetConfig(c);
}

// The VIP caller's tune names a directory: it exists, but cannot be read as a tune.
void UnreadableTune(const SampleBbs& bbs) {
  fs::create_directory(bbs.layout.door_dir / "BROKEN.TUN");
  bbs.SetDoorKey("VIPTUNE", "@DOOR\\BROKEN.TUN");
}

void NoConfigRa(const SampleBbs& bbs) { fs::remove(bbs.ConfigRa()); }

void UnopenableDoorSys(const SampleBbs& bbs) { fs::create_directory(bbs.layout.node_dir / "DOOR.SYS"); }

// COM255 in MODEM.RA: its device, /dev/ttyS254, is beyond what Linux numbers serial ports with.
void PortWithoutADevice(const SampleBbs& bbs) {
  std::string modem = ReadFile(bbs.layout.node_dir / "MODEM.RA");
  modem[0] = static_cast<char>(255);
  WriteFile(bbs.layout.node_dir / "MODEM.RA", modem);
}

const ExitCase kExitCases[] = {
    {"QuitFromTheMenu", nullptr, {}, "stdio", {{kReasonScreen, "Leaving now\r"}, {kMenuShown, "8\r"}}, 0, 0,
     true, "Sysop paged (no response)", "", ""},
    {"EscInTheReason", nullptr, {}, "stdio", {{kReasonScreen, "\x1b"}}, 0, 0, true, "", "", ""},
    {"ReasonTooShort", nullptr, {}, "stdio", {{kReasonScreen, "x\r"}}, 0, 0, true, "", "", ""},
    {"RaxitSemaphore", RaxitSemaphore, {}, "stdio", {{kReasonScreen, ""}}, 0, 0, true, "", "", ""},
    {"InactivityHangsUp", ShortInactivity, {}, "stdio", {{kReasonScreen, ""}}, 0, 0, false,
     "User off-line  (BBS hang-up)", "", ""},
    {"BreakKey", nullptr, {}, "stdio", {{kReasonScreen, ""}}, SIGINT, 255, false, "", "", ""},
    {"AskedToEnd", nullptr, {}, "stdio", {{kReasonScreen, ""}}, SIGTERM, 255, false, "", "", ""},
    {"TerminalHungUp", nullptr, {}, "stdio", {{kReasonScreen, ""}}, SIGHUP, 6, false, "Lost carrier", "", ""},
    {"RunTimeError", UnreadableTune, {}, "stdio", {{kReasonScreen, "Play it\r"}}, 0, 5, false,
     "Reason for chat : Play it", "ERROR: File access denied (5) at ", "ERROR: File access denied (5) at "},
    {"NoRaVariable", nullptr, {{"RA", ""}}, "stdio", {}, 0, 1, false, "",
     "! Please set RA-Environment-Variable\nErrorlevel 1", ""},
    {"NoConfigRa", NoConfigRa, {}, "stdio", {}, 0, 1, false, "", "! ERROR 002 : ", ""},
    {"DoorSysNotOpenable", UnopenableDoorSys, {}, "stdio", {}, 0, 1, false, "",
     "! ERROR 005 : ACCESS TO DOOR.SYS DENIED", ""},
    {"NoLineForTheComPort", PortWithoutADevice, {}, "", {}, 0, 1, false, "",
     "cannot open /dev/ttyS254: No such file or directory\n! FOSSIL NOT FOUND FOR COM PORT 255", ""},
};

INSTANTIATE_TEST_SUITE_P(Exits, DoorExit, ::testing::ValuesIn(kExitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The node's USERDOES and RAREADY files go at the end of a caller's run; the local test session
// has no node to clear and leaves them.
struct SemaphoreCase {
  const char* name;
  bool exit_info;
  bool files_left;
};

void PrintTo(const SemaphoreCase& c, std::ostream* os) { *os << c.name; }

class NodeSemaphores : public ::testing::TestWithParam<SemaphoreCase> {};

TEST_P(NodeSemaphores, GoAtTheEndOfACallersRun) {
  SampleBbsOptions options = RemoteCaller();
  options.exit_info = GetParam().exit_info;
  SampleBbs bbs(options);
  bbs.DialogueWithoutKeys();
  fs::path semaphores = bbs.Config().SemaphorePath();
  WriteFile(semaphores / "USERDOES.1", "Paging the sysop\r\n");
  WriteFile(semaphores / "RAREADY.1", "");
  DoorStart start;
  start.sysop_terminal = !GetParam().exit_info;  // the local session is the sysop's, at the door's terminal
  DoorProcess door(bbs, "stdio", {}, {}, start);
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  EXPECT_EQ(fs::exists(semaphores / "USERDOES.1"), GetParam().files_left);
  EXPECT_EQ(fs::exists(semaphores / "RAREADY.1"), GetParam().files_left);
}

INSTANTIATE_TEST_SUITE_P(Sessions, NodeSemaphores,
                         ::testing::Values(SemaphoreCase{"Caller", true, false},
                                           SemaphoreCase{"LocalSession", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veluna::e2e
