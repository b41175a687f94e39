// The real door on real lines: a pseudo-terminal as its serial device, the Debian telnet client
// on a listen: line with the telnet layer, a telnet socket handed over by DOOR32.SYS, callers who
// flood and hang up or stop reading, and the wait for a caller ended by the sysop or a signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "console/tmux_pane.h"
#include "e2e/door_process.h"
#include "e2e/sample_dialogue.h"

namespace veluna::e2e {
namespace {

using namespace std::string_literals;

constexpr char kIac = '\xFF', kWill = '\xFB', kDo = '\xFD', kDont = '\xFE', kSb = '\xFA', kSe = '\xF0';
constexpr char kBinary = 0, kEcho = 1, kSga = 3, kNaws = 31;

// Whether a socket listens on the port (the door is waiting for its caller there).
bool Listening(int port) {
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  std::ifstream tcp("/proc/net/tcp");
  std::string line;
  std::getline(tcp, line);  // the heading
  while (std::getline(tcp, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (state == "0A" && local.size() > 5 && local.substr(local.size() - 5) == wanted) return true;
  }
  return false;
}

bool WaitUntilListening(int port) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTextWaitMs);
  while (!Listening(port)) {
    if (std::chrono::steady_clock::now() > until) return false;
    ::poll(nullptr, 0, 20);
  }
  return true;
}

// Reads what arrives on fd until `text` is among it; false when it did not come in time.
bool ReadUntil(int fd, std::string& received, const std::string& text) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTextWaitMs);
  char buffer[4096];
  while (received.find(text) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    received.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

void WriteAll(int fd, const std::string& bytes) { ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

// A pseudo-terminal stands in for the modem's serial device: the door takes it raw, at the
// locked speed, with hardware flow control; its other side closing is the carrier's loss.
TEST(RealLines, PseudoTerminalAsTheSerialDevice) {
  SampleBbs bbs(RemoteCaller());
  std::string exit_info_before = ReadFile(bbs.layout.node_dir / "EXITINFO.BBS");
  int modem = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(modem, 0);
  ASSERT_EQ(::grantpt(modem), 0);
  ASSERT_EQ(::unlockpt(modem), 0);
  const std::string device = ::ptsname(modem);
  DoorProcess door(bbs, "tty:" + device);
  std::string received;
  ASSERT_TRUE(ReadUntil(modem, received, kReasonScreen)) << received << door.Errors();
  int probe = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  termios t{};
  ASSERT_EQ(::tcgetattr(probe, &t), 0);
  ::close(probe);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cflag & (CRTSCTS | HUPCL | CLOCAL), tcflag_t{CRTSCTS});
  EXPECT_EQ(::cfgetospeed(&t), B38400);  // the sample's locked speed
  received.clear();
  WriteAll(modem, "H");
  ASSERT_TRUE(ReadUntil(modem, received, "H")) << received;  // the field's echo, in its colours
  ::close(modem);
  EXPECT_EQ(door.Wait(), 6) << door.Errors();
  EXPECT_TRUE(Contains(bbs.SystemLog(), "Lost carrier")) << bbs.SystemLog();
  EXPECT_EQ(ReadFile(bbs.layout.node_dir / "EXITINFO.BBS"), exit_info_before);
}

bool HaveTelnet() {
  int status = -1;
  tmux::Run({"sh", "-c", "command -v telnet"}, &status);
  return status == 0;
}

// The Debian telnet client, as a caller would start it, runs the page dialogue to its end: the
// door's offers put it in character mode with the door's echo, and nothing of the negotiation
// reaches the caller's screen.
TEST(RealLines, TelnetClientRunsThePageDialogue) {
  if (!tmux::HaveTmux() || !HaveTelnet()) GTEST_SKIP() << "tmux or telnet is not installed";
  SampleBbs bbs(RemoteCaller());
  bbs.ShortPages();
  const int port = FreePort();
  DoorProcess door(bbs, "", {{"VELUNA_LINE", "listen:127.0.0.1:" + std::to_string(port) + ",telnet,utf8"}});
  ASSERT_TRUE(WaitUntilListening(port)) << door.Errors();
  tmux::Pane pane("veluna-telnet-" + std::to_string(::getpid()), 25);
  ASSERT_TRUE(pane.Start("telnet 127.0.0.1 " + std::to_string(port) + "; sleep 600"));
  auto shows = [&](const std::string& text) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTextWaitMs);
    for (;;) {
      for (const std::string& row : pane.Rows()) {
        if (row.find(text) != std::string::npos) return true;
      }
      if (std::chrono::steady_clock::now() > until) return false;
      ::poll(nullptr, 0, 50);
    }
  };
  ASSERT_TRUE(shows(kReasonScreen));
  pane.Literal("By telnet");
  ASSERT_TRUE(shows("By telnet"));
  pane.Keys({"Enter"});
  ASSERT_TRUE(shows(kMenuShown));
  pane.Keys({"8"});
  pane.Keys({"Enter"});
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  std::string screen;
  for (const std::string& row : pane.Rows()) screen += row + "\n";
  EXPECT_FALSE(Contains(screen, "\uFFFD")) << screen;
  EXPECT_FALSE(Contains(screen, "\u00FF")) << screen;
  EXPECT_FALSE(Contains(screen, "BByy")) << screen;  // typed keys were not echoed twice
  EXPECT_TRUE(Contains(bbs.SystemLog(), "Reason for chat : By telnet")) << bbs.SystemLog();
}

// DOOR32.SYS comm type 2: the BBS hands over the caller's raw telnet socket. The door offers its
// options on it, answers the caller's requests, and reads the keys between the commands.
TEST(RealLines, Door32SysTelnetSocket) {
  SampleBbs bbs(RemoteCaller());
  bbs.ShortPages();
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t size = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
  const int caller = ConnectToLoopback(ntohs(a.sin_port));
  ASSERT_GE(caller, 0);
  const int handed_over = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(handed_over, 0);
  ::close(listener);
  WriteFile(bbs.layout.node_dir / "door32.sys",
            "2\r\n" + std::to_string(handed_over) + "\r\n38400\r\nThe Quiet Lighthouse\r\n1\r\n" +
                sample_bbs::kCallerName + "\r\n" + sample_bbs::kCallerHandle + "\r\n50\r\n45\r\n1\r\n1\r\n");
  DoorStart start;
  start.inherited_fd = handed_over;
  DoorProcess door(bbs, "", {}, {}, start);
  ::close(handed_over);
  std::string received;
  const std::string offers = {kIac, kWill, kEcho, kIac, kWill, kSga, kIac, kWill, kBinary, kIac, kDo, kBinary};
  ASSERT_TRUE(ReadUntil(caller, received, kReasonScreen)) << received << door.Errors();
  EXPECT_EQ(received.rfind(offers, 0), 0u);
  EXPECT_EQ(received.find(kIac, offers.size()), std::string::npos);  // the screen itself is data only
  WriteAll(caller, "By"s + kIac + kDo + kEcho + " tel" + kIac + kWill + kNaws + "ne");
  WriteAll(caller, "t"s + kIac + kSb + kNaws + '\0' + 'P' + '\0' + '\x18' + kIac + kSe + "\r\n");
  ASSERT_TRUE(ReadUntil(caller, received, std::string{kIac, kDont, kNaws})) << received;
  ASSERT_TRUE(ReadUntil(caller, received, kMenuShown)) << received;
  WriteAll(caller, "8\r"s + '\0');
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  EXPECT_TRUE(Contains(bbs.SystemLog(), "Reason for chat : By telnet")) << bbs.SystemLog();
  ::close(caller);
}

// 64 KB of NUL bytes and then the hang-up: the flood goes with the call, and the door ends at
// once as on a lost carrier (it used to read each NUL first, for minutes).
TEST(RealLines, FloodBeforeTheHangUpCostsNothing) {
  SampleBbs bbs(RemoteCaller());
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Received();
  door.Send(std::string(64 * 1024, '\0'));
  door.HangUp();
  EXPECT_EQ(door.Wait(), 6) << door.Errors();
  EXPECT_TRUE(Contains(bbs.SystemLog(), "Lost carrier"));
}

// Menu keys by the thousand, each redrawing the bar, and a caller who reads none of it: the
// door's output backs up until its writes wait.
void FloodTheMenu(DoorProcess& door) {
  ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Received();
  door.Send("Nobody reads\r");
  ASSERT_TRUE(door.WaitFor(kMenuShown)) << door.Received();
  door.Send(std::string(3000, '8'));
}

// A caller who stops reading is dropped once a write has waited the inactivity limit.
TEST(RealLines, CallerWhoStopsReadingIsDroppedAfterTheBound) {
  SampleBbs bbs(RemoteCaller());
  bbs.ShortPages();
  ConfigRecord c = bbs.Config();
  c.SetInactivityTimeout(2);
  bbs.SetConfig(c);
  DoorProcess door(bbs, "stdio");
  FloodTheMenu(door);
  EXPECT_EQ(door.WaitUnread(), 6) << door.Errors();
  EXPECT_TRUE(Contains(bbs.SystemLog(), "Lost carrier"));
}

// A signal ends a write that waits for such a caller at once, with the signal's own exit code.
TEST(RealLines, SignalEndsAWriteThatWaits) {
  struct Case { int signal, code; };
  for (const Case c : {Case{SIGTERM, 255}, Case{SIGHUP, 6}}) {
    SampleBbs bbs(RemoteCaller());
    bbs.ShortPages();
    DoorProcess door(bbs, "stdio");
    FloodTheMenu(door);
    // The output backs up: a full pipe that grows no more, the door waiting to write.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTextWaitMs);
    for (int last = -1; door.UnreadOutput() != last || last < 32768;) {
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "the door's output does not back up";
      last = door.UnreadOutput();
      ::poll(nullptr, 0, 300);
    }
    door.Signal(c.signal);
    EXPECT_EQ(door.WaitUnread(), c.code) << c.signal << door.Errors();
  }
}

// Standard output that breaks (the caller's screen has gone) is a lost carrier, not a SIGPIPE.
TEST(RealLines, BrokenStandardOutputIsALostCarrier) {
  SampleBbs bbs(RemoteCaller());
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Received();
  door.CloseScreen();
  door.Send("echoed to nobody");
  EXPECT_EQ(door.WaitUnread(), 6) << door.Errors();
  EXPECT_TRUE(Contains(bbs.SystemLog(), "Lost carrier"));
}

// While the door waits for its caller on listen:, the end signals end it as a break, and so does
// Esc on the sysop's console, which says where the door waits. Nothing is written back.
TEST(RealLines, WaitForTheCallerEnds) {
  struct Case { const char* name; int signal; };
  const Case cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}, {"Esc", 0}};
  for (const Case& c : cases) {
    SampleBbs bbs(RemoteCaller());
    bbs.BackdateExitInfo();
    const int port = FreePort();
    DoorStart start;
    start.sysop_terminal = c.signal == 0;
    DoorProcess door(bbs, "", {{"VELUNA_LINE", "listen:127.0.0.1:" + std::to_string(port)}}, {}, start);
    ASSERT_TRUE(WaitUntilListening(port)) << c.name;
    if (c.signal != 0) {
      door.Signal(c.signal);
    } else {
      ASSERT_TRUE(door.WaitOnConsole("Waiting for a caller on 127.0.0.1:" + std::to_string(port) + ", Esc ends"))
          << door.Shown();
      door.TypeOnConsole("\x1b");
    }
    EXPECT_EQ(door.Wait(), 255) << c.name << door.Errors();
    EXPECT_FALSE(bbs.ExitInfoRewritten()) << c.name;
  }
}

// A listen address that another program holds: the door says so, and only that, where the sysop
// reads it, and ends as a start-up failure without writing anything back.
TEST(RealLines, ListenAddressInUseSaysSo) {
  SampleBbs bbs(RemoteCaller());
  bbs.BackdateExitInfo();
  int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(holder, 1), 0);
  socklen_t size = sizeof a;
  ::getsockname(holder, reinterpret_cast<sockaddr*>(&a), &size);
  const std::string address = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  DoorProcess door(bbs, "", {{"VELUNA_LINE", "listen:" + address + ",telnet"}});
  EXPECT_EQ(door.Wait(), 1);
  ::close(holder);
  EXPECT_EQ(door.Errors(), "! cannot listen on " + address + ": Address already in use\n");
  EXPECT_FALSE(bbs.ExitInfoRewritten());
}

}  // namespace
}  // namespace veluna::e2e
