// Where the real door takes its caller's line, port and node from: DOOR.SYS, MODEM.RA,
// DOOR32.SYS, the -L option, the local test session without EXITINFO.BBS, and DOS paths
// through the drive map.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include "e2e/door_process.h"
#include "e2e/sample_dialogue.h"

namespace veluna::e2e {
namespace {

// Without VELUNA_LINE the door opens the serial line of its COM port, which it takes from
// DOOR.SYS when there is one, else from MODEM.RA; the report names the port, and the line above
// it the port's device. The machine's own device of that port is hidden from the door.
struct PortCase {
  const char* name;
  const char* door_sys_port;  // DOOR.SYS's first line; nullptr: no DOOR.SYS
  uint8_t modem_port;         // MODEM.RA's port (1 = COM1); 0: no MODEM.RA
  const char* report;
  int com_port;  // the port the report names
};

void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }

class ComPort : public ::testing::TestWithParam<PortCase> {};

TEST_P(ComPort, ComesFromDoorSysBeforeModemRa) {
  const PortCase& c = GetParam();
  SampleBbsOptions options = RemoteCaller();
  options.door_sys = true;
  SampleBbs bbs(options);
  fs::path door_sys = bbs.layout.node_dir / "DOOR.SYS";
  if (c.door_sys_port) {
    std::string text = ReadFile(door_sys);
    WriteFile(door_sys, c.door_sys_port + text.substr(text.find("\r\n")));
  } else {
    fs::remove(door_sys);
  }
  fs::path modem = bbs.layout.node_dir / "MODEM.RA";
  if (c.modem_port != 0) {
    std::string bytes = ReadFile(modem);
    bytes[0] = static_cast<char>(c.modem_port);
    WriteFile(modem, bytes);
  } else {
    fs::remove(modem);
  }
  DoorStart start;
  start.hidden_serial_port = c.com_port;
  DoorProcess door(bbs, "", {}, {}, start);
  const std::optional<int> code = door.Wait();
  if (code == kSerialPortNotHidden) GTEST_SKIP() << "COM" << c.com_port << " is a serial device here that cannot be hidden";
  EXPECT_EQ(code, 1);
  std::string errors = door.Errors();
  const std::string device = "/dev/ttyS" + std::to_string(c.com_port - 1);
  // No such device here, or the plain file that stands in for the machine's.
  EXPECT_TRUE(Contains(errors, "cannot open " + device + ": No such file or directory\n" + c.report + "\n") ||
              Contains(errors, device + " is no terminal\n" + c.report + "\n"))
      << errors;
  EXPECT_EQ(door.Received(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, ComPort,
    ::testing::Values(PortCase{"DoorSysPort", "COM3:", 2, "! FOSSIL NOT FOUND FOR COM PORT 3", 3},
                      PortCase{"DoorSysPortZeroIsComOne", "COM0:", 2, "! FOSSIL NOT FOUND FOR COM PORT 1", 1},
                      PortCase{"ModemRaPort", nullptr, 2, "! FOSSIL NOT FOUND FOR COM PORT 2", 2},
                      PortCase{"NeitherFile", nullptr, 0, "! FOSSIL NOT FOUND FOR COM PORT 1", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// DOOR.SYS names the node: the system log of that node gets the lines, with the node's number,
// and the node's record in USERON.BBS holds the caller.
TEST(LineSettings, DoorSysNamesTheNode) {
  SampleBbsOptions options = RemoteCaller();
  options.node = 3;
  SampleBbs bbs(options);
  bbs.ShortPages();
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Received();
  door.Send("On node three\r");
  ASSERT_TRUE(door.WaitFor(kMenuShown)) << door.Received();
  door.Send("8\r");
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  std::string log = ReadFile(bbs.layout.system_dir / "RA3.LOG");
  EXPECT_TRUE(Contains(log, " RA03 Reason for chat : On node three\r\n")) << log;
  std::string online = ReadFile(bbs.layout.system_dir / "USERON.BBS");
  ASSERT_EQ(online.size(), 3 * UserOnRecord::kSize);
  UserOnRecord record;
  std::copy_n(online.begin() + 2 * UserOnRecord::kSize, UserOnRecord::kSize, record.bytes.begin());
  EXPECT_EQ(record.Name(), sample_bbs::kCallerName);
}

// DOOR32.SYS of comm type 1 hands the door its caller as an inherited descriptor.
TEST(LineSettings, Door32SysDescriptor) {
  SampleBbs bbs(RemoteCaller());
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  const int caller = pair[0], door_end = pair[1];
  WriteFile(bbs.layout.node_dir / "DOOR32.SYS",
            "1\r\n" + std::to_string(door_end) + "\r\n38400\r\nThe Quiet Lighthouse\r\n1\r\n" +
                sample_bbs::kCallerName + "\r\n" + sample_bbs::kCallerHandle + "\r\n50\r\n45\r\n1\r\n1\r\n");
  DoorStart start;
  start.inherited_fd = door_end;
  DoorProcess door(bbs, "", {}, {}, start);
  ::close(door_end);
  std::string received;
  char buffer[4096];
  pollfd p{caller, POLLIN, 0};
  for (ssize_t n; !Contains(received, kReasonScreen) && ::poll(&p, 1, kTextWaitMs) > 0 &&
                  (n = ::read(caller, buffer, sizeof buffer)) > 0;) {
    received.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_TRUE(Contains(received, kReasonScreen)) << door.Errors();
  ASSERT_EQ(::write(caller, "\x1b", 1), 1);
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  EXPECT_EQ(door.Received(), "");  // nothing on standard output
  ::close(caller);
}

// -L (any case, "-" or "/") ignores the caller's speed: the door runs on the local side only,
// sends nothing to the line, needs none, and writes the speed back as 0. The sysop then is the
// caller, at the door's own terminal. DOOR32.SYS of comm type 0 (a local caller) does the same
// unless VELUNA_LINE names a line.
struct LocalOptionCase {
  const char* name;
  std::vector<std::string> args;
  std::string line;
  bool caller_served;
  const char* door32_sys = nullptr;
};

void PrintTo(const LocalOptionCase& c, std::ostream* os) { *os << c.name; }

class LocalOption : public ::testing::TestWithParam<LocalOptionCase> {};

TEST_P(LocalOption, LeavesTheLineAlone) {
  SampleBbs bbs(RemoteCaller());
  bbs.DialogueWithoutKeys();
  if (GetParam().door32_sys) WriteFile(bbs.layout.node_dir / "DOOR32.SYS", GetParam().door32_sys);
  DoorStart start;
  start.sysop_terminal = !GetParam().caller_served;
  start.hidden_serial_port = 1;  // a door that wrongly looked for its line would find none
  DoorProcess door(bbs, GetParam().line, {}, GetParam().args, start);
  const std::optional<int> code = door.Wait();
  if (code == kSerialPortNotHidden) GTEST_SKIP() << "COM1 is a serial device here that cannot be hidden";
  EXPECT_EQ(code, 0) << door.Errors();
  EXPECT_EQ(!door.Received().empty(), GetParam().caller_served);
  EXPECT_EQ(bbs.ExitInfo().Speed(), GetParam().caller_served ? 38400 : 0);
}

INSTANTIATE_TEST_SUITE_P(Options, LocalOption,
                         ::testing::Values(LocalOptionCase{"Dash", {"-L"}, "stdio", false},
                                           LocalOptionCase{"SlashSmall", {"/l"}, "stdio", false},
                                           LocalOptionCase{"AmongOthers", {"-D", "-l"}, "stdio", false},
                                           LocalOptionCase{"NoLineNeeded", {"-L"}, "", false},
                                           LocalOptionCase{"StatusAreaOnly", {"-D"}, "stdio", true},
                                           LocalOptionCase{"None", {}, "stdio", true},
                                           LocalOptionCase{"Door32SysLocalCaller", {}, "", false, "0\r\n0\r\n38400\r\n"},
                                           LocalOptionCase{"Door32SysLocalCallerButALineSet", {}, "stdio", true,
                                                           "0\r\n0\r\n38400\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every file of the sample BBS with its bytes (the door program itself aside).
std::map<std::string, std::string> AllFiles(const SampleBbs& bbs) {
  std::map<std::string, std::string> all;
  for (const auto& entry : fs::recursive_directory_iterator(bbs.dir)) {
    if (!entry.is_symlink() && entry.is_regular_file()) all[entry.path().string()] = ReadFile(entry.path());
  }
  return all;
}

// Without EXITINFO.BBS the door runs its local test session (at the sysop's terminal) and leaves
// every file of the BBS as it was: no exit information, no logs, no online record.
TEST(LineSettings, LocalSessionTouchesNoFile) {
  SampleBbsOptions options;
  options.exit_info = false;
  SampleBbs bbs(options);
  bbs.DialogueWithoutKeys();
  std::map<std::string, std::string> before = AllFiles(bbs);
  DoorStart start;
  start.sysop_terminal = true;
  DoorProcess door(bbs, "stdio", {}, {}, start);
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  EXPECT_EQ(door.Received(), "");
  EXPECT_TRUE(AllFiles(bbs) == before);
}

// The sysop runs the whole dialogue locally, reason and emergency page included: still no file
// of the BBS changes.
TEST(LineSettings, LocalDialogueOnTheConsoleTouchesNoFile) {
  SampleBbsOptions options;
  options.exit_info = false;
  SampleBbs bbs(options);
  bbs.ShortPages();
  std::map<std::string, std::string> before = AllFiles(bbs);
  DoorStart start;
  start.sysop_terminal = true;
  DoorProcess door(bbs, "stdio", {}, {}, start);
  ASSERT_TRUE(door.WaitOnConsole(kReasonScreen)) << door.Shown();
  door.TypeOnConsole("Trying it out\r");
  ASSERT_TRUE(door.WaitOnConsole(kMenuShown)) << door.Shown();
  size_t menu = door.Shown().size();
  door.TypeOnConsole("\r");
  ASSERT_TRUE(door.WaitOnConsole("Emergency password:", menu)) << door.Shown();
  door.TypeOnConsole(std::string(sample_bbs::kEmergencyPassword) + "\r");
  ASSERT_TRUE(door.WaitOnConsole(kMenuShown, menu)) << door.Shown();
  door.TypeOnConsole("8\r");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(AllFiles(bbs) == before);
}

// RA as a DOS path, resolved through VELUNA_DRIVES whatever its letter case and separators; a
// drive the map does not name is a path that is not there.
struct DosPathCase {
  const char* name;
  const char* ra;
  int code;
  const char* error;
};

void PrintTo(const DosPathCase& c, std::ostream* os) { *os << c.name; }

class DosSystemPath : public ::testing::TestWithParam<DosPathCase> {};

TEST_P(DosSystemPath, ReachesTheBbs) {
  const DosPathCase& c = GetParam();
  SampleBbsOptions options = RemoteCaller();
  options.paths = SamplePaths::kDos;
  SampleBbs bbs(options);
  DoorProcess door(bbs, "stdio", {{"RA", c.ra}});
  if (c.code == 0) {
    ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Errors();
    door.Send("\x1b");
  }
  EXPECT_EQ(door.Wait(), c.code);
  EXPECT_TRUE(Contains(door.Errors(), c.error)) << door.Errors();
}

INSTANTIATE_TEST_SUITE_P(Paths, DosSystemPath,
                         ::testing::Values(DosPathCase{"AsWritten", "C:\\RA\\", 0, ""},
                                           DosPathCase{"SmallLettersNoBackslash", "c:\\ra", 0, ""},
                                           DosPathCase{"Slashes", "C:/RA/", 0, ""},
                                           DosPathCase{"UnmappedDrive", "D:\\RA\\", 1,
                                                       "! ERROR 003 : PATH D:\\RA\\ NOT FOUND"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veluna::e2e
