#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/line.h"
#include "platform/line_stack.h"
#include "platform/signals.h"
#include "rig/test_processes.h"

namespace veluna {
namespace {

TEST(MakeLineTest, Settings) {
  struct Case { const char* setting; bool made; const char* error; };
  const Case cases[] = {
      {"stdio", true, ""},
      {"stdio,utf8", true, ""},
      {"fd:5", true, ""},
      {"fd:0,utf8", true, ""},
      {"listen:127.0.0.1:0", true, ""},
      {"listen:[127.0.0.1]:0,utf8", true, ""},
      {"listen:*:0", true, ""},
      {"fd:", false, "bad descriptor in line \"fd:\""},
      {"fd:5x", false, "bad descriptor in line \"fd:5x\""},
      {"fd:-1", false, "bad descriptor in line \"fd:-1\""},
      {"listen:2323", false, "listen line needs HOST:PORT"},
      {"fd:5,telnet", true, ""},
      {"stdio,utf8,telnet", true, ""},
      {"listen:127.0.0.1:0,telnet,utf8", true, ""},
      {"fd:5,fast", false, "unknown line option \"fast\""},
      {"fd:5,telnet,", false, "unknown line option \"\""},
      {"tty:/dev/ttyS0", true, ""},
      {"tty:/dev/no-such-device", true, ""},  // made; opening it is what fails
      {"tty:", false, "unknown line \"tty:\""},
      {"com1", false, "unknown line \"com1\""},
      {"", false, "unknown line \"\""},
  };
  for (const Case& c : cases) {
    std::string error;
    auto line = MakeLine(c.setting, error);
    EXPECT_EQ(line != nullptr, c.made) << c.setting;
    EXPECT_EQ(error, c.error) << c.setting;
  }
}

class SocketLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0);
  }
  void TearDown() override {
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  std::unique_ptr<Line> Make(const std::string& options = "") {
    std::string error;
    auto line = MakeLine("fd:" + std::to_string(fds_[0]) + options, error);
    EXPECT_TRUE(line) << error;
    EXPECT_TRUE(line->Open());
    return line;
  }
  std::string PeerReads() {
    std::string got;
    char buffer[65536];
    pollfd wait{fds_[1], POLLIN, 0};
    while (poll(&wait, 1, 0) > 0) {
      ssize_t n = read(fds_[1], buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }
  void PeerWrites(const std::string& bytes) { ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  std::string ReceiveAll(Line& line) {
    std::string got;
    while (line.DataReady()) got += static_cast<char>(line.Receive());
    return got;
  }
  int fds_[2];
};

TEST_F(SocketLineTest, OutputWaitsForFlushOrAFullBuffer) {
  auto line = Make();
  line->Send("hello");
  EXPECT_EQ(PeerReads(), "");
  line->Flush();
  EXPECT_EQ(PeerReads(), "hello");
  line->Send(std::string(4096, 'x'));
  EXPECT_EQ(PeerReads().size(), 4096u);
}

TEST_F(SocketLineTest, InputAndCarrier) {
  auto line = Make();
  EXPECT_TRUE(line->Carrier());
  EXPECT_FALSE(line->DataReady());
  PeerWrites("abc");
  EXPECT_EQ(ReceiveAll(*line), "abc");
  PeerWrites("zz");
  close(fds_[1]);
  fds_[1] = -1;
  EXPECT_EQ(ReceiveAll(*line), "");  // what came just before the hang-up goes with it
  EXPECT_FALSE(line->Carrier());
  line->Send("nobody");
  line->Flush();  // a peer that is gone costs nothing and raises no signal
}

// A caller that closes its sending side has hung up: whatever it sent and the door has not read
// yet (here a flood, and bytes already taken into the line's buffer) costs nothing.
TEST_F(SocketLineTest, TheEndOfTheInputIsTheEndOfTheCall) {
  auto line = Make();
  PeerWrites("first");
  ASSERT_TRUE(line->DataReady());
  EXPECT_EQ(line->Receive(), 'f');
  PeerWrites(std::string(60000, '\0'));
  shutdown(fds_[1], SHUT_WR);
  EXPECT_FALSE(line->Carrier());
  EXPECT_FALSE(line->DataReady());
  uint8_t byte;
  EXPECT_EQ(line->ReceiveSome(&byte, 1), 0u);
}

TEST_F(SocketLineTest, LoweringDtrHangsUpAfterTheLastOutput) {
  auto line = Make();
  line->Send("bye");
  line->SetDtr(false);
  EXPECT_FALSE(line->Carrier());
  char buffer[16];
  EXPECT_EQ(read(fds_[1], buffer, sizeof buffer), 3);
  EXPECT_EQ(read(fds_[1], buffer, sizeof buffer), 0);  // the peer sees the end of the call
}

TEST_F(SocketLineTest, PurgeInputDropsWhatHasArrived) {
  auto line = Make();
  PeerWrites("typed ahead");
  line->PurgeInput();
  EXPECT_FALSE(line->DataReady());
  line->Send("unsent");
  line->PurgeOutput();
  line->Flush();
  EXPECT_EQ(PeerReads(), "");
}

TEST_F(SocketLineTest, Utf8Conversion) {
  auto line = Make(",utf8");
  line->Send("\x1b[1m\xC9\xCD\xBB\r\n\x84");
  line->Flush();
  EXPECT_EQ(PeerReads(), "\x1b[1m\u2554\u2550\u2557\r\n\u00E4");
  PeerWrites("\u00E4\u20AC!");
  EXPECT_EQ(ReceiveAll(*line), "\x84?!");
}

TEST(StdioLineTest, WritingToAVanishedReaderDoesNotEndTheProgram) {
  int to_reader[2];
  ASSERT_EQ(pipe(to_reader), 0);
  close(to_reader[0]);  // the reader is gone
  std::string error;
  // An fd line on a pipe behaves as stdio does.
  auto line = MakeLine("fd:" + std::to_string(to_reader[1]), error);
  ASSERT_TRUE(line->Open());
  line->Send("lost");
  line->Flush();
  EXPECT_FALSE(line->Carrier());
  close(to_reader[1]);
}

// Standard input and output on pipes: the carrier is there until the input ends or the reader of
// the output has gone, whichever comes first; keys not read yet go with the call.
TEST(StdioLineTest, CarrierEndsWithTheInputOrTheOutput) {
  struct Case { const char* name; bool input_ends, reader_gone, carrier; };
  const Case cases[] = {{"both there", false, false, true},
                        {"input ended", true, false, false},
                        {"reader gone", false, true, false}};
  for (const Case& c : cases) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(write(in[1], "keys", 4), 4);
    if (c.input_ends) close(in[1]), in[1] = -1;
    if (c.reader_gone) close(out[0]), out[0] = -1;
    auto line = MakeDescriptorLine(in[0], out[1]);
    ASSERT_TRUE(line->Open());
    EXPECT_EQ(line->Carrier(), c.carrier) << c.name;
    EXPECT_EQ(line->DataReady(), c.carrier) << c.name;
    line.reset();
    for (int fd : {in[0], in[1], out[0], out[1]}) {
      if (fd >= 0) close(fd);
    }
  }
}

// A caller who takes nothing holds a write only for the bound; then the carrier is gone, and
// later output costs nothing.
TEST_F(SocketLineTest, ACallerWhoTakesNothingIsGoneAfterTheBound) {
  int small = 4096;
  setsockopt(fds_[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  setsockopt(fds_[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  auto line = Make();
  line->SetWriteBound(1);
  line->Send(std::string(1 << 20, 'x'));
  line->Flush();
  EXPECT_FALSE(line->Carrier());
  line->Send(std::string(1 << 20, 'y'));
  line->Flush();
  EXPECT_LT(PeerReads().size(), size_t{1 << 20});
}

// A break or a hang-up signalled while a write waits for a caller who takes nothing ends the wait
// at once, long before the bound. The door runs in a child process of its own here, so the
// signal marks nothing in the test program.
TEST(EndSignalTest, EndsAWriteThatWaits) {
  struct Case { int signal; bool carrier; };
  for (const Case c : {Case{SIGTERM, true}, Case{SIGINT, true}, Case{SIGHUP, false}}) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      InstallBreakSignalHandler();
      InstallHangUpSignalHandler();
      auto line = MakeDescriptorLine(fds[0], fds[0]);
      if (!line->Open()) _exit(2);
      line->SetWriteBound(10 * 60 * 1000);
      sigevent event{};
      event.sigev_notify = SIGEV_SIGNAL;
      event.sigev_signo = c.signal;
      timer_t timer;
      itimerspec soon{{0, 0}, {0, 50'000'000}};
      if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0 || timer_settime(timer, 0, &soon, nullptr) != 0) _exit(3);
      line->Send(std::string(8 << 20, 'x'));
      line->Flush();
      _exit(line->Carrier() ? 10 : 20);
    }
    close(fds[0]);
    std::optional<int> status = WaitForChild(pid);
    close(fds[1]);
    ASSERT_TRUE(status) << "the write went on after signal " << c.signal;
    EXPECT_TRUE(WIFEXITED(*status)) << c.signal;
    EXPECT_EQ(WEXITSTATUS(*status), c.carrier ? 10 : 20) << c.signal;
  }
}

sockaddr_in FreeLoopbackPort() {
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  close(probe);
  return address;
}

// The line listens from the start: a caller who connects before the door waits is taken.
TEST(ListenLineTest, TakesOneCaller) {
  sockaddr_in address = FreeLoopbackPort();
  std::string setting = "listen:127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  std::string error;
  auto line = MakeLine(setting, error);
  ASSERT_TRUE(line) << error;
  EXPECT_FALSE(line->Carrier());
  EXPECT_EQ(line->AwaitedAt(), setting.substr(7));
  const int listener = line->Descriptor();  // a wait watches it for the caller
  EXPECT_GE(listener, 0);
  EXPECT_FALSE(line->Open());  // nobody yet: the line does not wait itself

  std::string second_error;
  EXPECT_FALSE(MakeLine(setting, second_error));
  EXPECT_EQ(second_error, "cannot listen on 127.0.0.1:" + std::to_string(ntohs(address.sin_port)) +
                              ": Address already in use");

  int caller = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  pollfd arrival{listener, POLLIN, 0};
  ASSERT_EQ(poll(&arrival, 1, 5000), 1);
  ASSERT_TRUE(line->Open());
  EXPECT_TRUE(line->Carrier());
  EXPECT_EQ(line->AwaitedAt(), "");
  EXPECT_GE(line->Descriptor(), 0);
  ASSERT_EQ(write(caller, "hello", 5), 5);
  pollfd input{line->Descriptor(), POLLIN, 0};
  poll(&input, 1, 5000);
  std::string got;
  while (line->DataReady()) got += static_cast<char>(line->Receive());
  EXPECT_EQ(got, "hello");
  line->Send("welcome");
  line->SetDtr(false);
  got.clear();
  char buffer[64];
  ssize_t n;
  while ((n = read(caller, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
  EXPECT_EQ(got, "welcome");
  close(caller);
}

}  // namespace
}  // namespace veluna

namespace veluna {
namespace {

// A door on standard input/output pipes: lowering DTR ends the call while the door still runs.
TEST(StdioLineTest, LoweringDtrClosesTheCallersPipes) {
  int to_door[2], from_door[2], release[2];
  ASSERT_EQ(pipe(to_door), 0);
  ASSERT_EQ(pipe(from_door), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(to_door[0], 0);
    dup2(from_door[1], 1);
    for (int fd : {to_door[0], to_door[1], from_door[0], from_door[1], release[1]}) close(fd);
    std::string error;
    auto line = MakeLine("stdio", error);
    if (!line || !line->Open()) _exit(2);
    pollfd input{line->Descriptor(), POLLIN, 0};
    poll(&input, 1, 5000);
    if (line->Receive() != 'x') _exit(3);
    line->Send("hi");
    line->SetDtr(false);
    bool gone = !line->Carrier();
    char byte;
    [[maybe_unused]] ssize_t n = read(release[0], &byte, 1);  // still running while the caller looks
    _exit(gone ? 0 : 4);
  }
  close(to_door[0]);
  close(from_door[1]);
  close(release[0]);
  ASSERT_EQ(write(to_door[1], "x", 1), 1);
  std::string got;
  char buffer[16];
  ssize_t n;
  while ((n = read(from_door[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
  EXPECT_EQ(got, "hi");  // and then the end of the stream, before the door ended
  close(release[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(to_door[1]);
  close(from_door[0]);
}

}  // namespace
}  // namespace veluna
