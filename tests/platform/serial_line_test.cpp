// A pseudo-terminal pair as the caller's serial line: the door's end is tty:DEVICE (or an
// inherited fd:N), the test holds the other side and looks at the device's settings through a
// descriptor of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/line.h"

namespace veluna {
namespace {

class PtyLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    device_ = ptsname(master_);
    probe_ = open(device_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(probe_, 0);
    // As a BBS might leave it: cooked, 9600 baud, hanging up on close, modem lines ignored.
    ASSERT_EQ(tcgetattr(probe_, &before_), 0);
    cfsetspeed(&before_, B9600);
    before_.c_cflag |= HUPCL | CLOCAL;
    before_.c_cflag &= ~CRTSCTS;
    ASSERT_EQ(tcsetattr(probe_, TCSANOW, &before_), 0);
    ASSERT_EQ(tcgetattr(probe_, &before_), 0);
  }
  void TearDown() override {
    line_.reset();
    if (probe_ >= 0) close(probe_);
    if (master_ >= 0) close(master_);
  }
  Line& Make(const std::string& setting) {
    std::string error;
    line_ = MakeLine(setting, error);
    EXPECT_TRUE(line_) << error;
    EXPECT_TRUE(line_->Open());
    return *line_;
  }
  termios Now() const {
    termios t{};
    EXPECT_EQ(tcgetattr(probe_, &t), 0);
    return t;
  }
  void CallerTypes(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    pollfd arrived{probe_, POLLIN, 0};
    ASSERT_EQ(poll(&arrived, 1, 5000), 1);
  }
  int master_ = -1, probe_ = -1;
  std::string device_;
  termios before_{};
  std::unique_ptr<Line> line_;
};

void ExpectRaw(const termios& t) {
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | IXON | ISTRIP), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
}

TEST_F(PtyLineTest, SerialDeviceGetsRawModeTheSpeedFlowControlAndKeepsTheCallOnClose) {
  struct Case { uint32_t speed; speed_t constant; };
  const Case cases[] = {{57600, B57600}, {115200, B115200}, {230400, B230400}, {1200, B1200}};
  Line& line = Make("tty:" + device_);
  for (const Case& c : cases) {
    line.SetSpeed(c.speed);
    termios t = Now();
    ExpectRaw(t);
    EXPECT_EQ(cfgetospeed(&t), c.constant) << c.speed;
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t{CS8});
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | HUPCL | CLOCAL), 0u);
    EXPECT_EQ(t.c_cflag & CRTSCTS, tcflag_t{CRTSCTS});
  }
}

// The FOSSIL's line setting: speed and the parameter byte's framing (a pseudo-terminal keeps
// 8 bits and no parity whatever it is told, so its stop bits show the framing here).
TEST_F(PtyLineTest, LineSettingTakesSpeedAndFraming) {
  struct Case { uint32_t speed; uint8_t params; speed_t constant; tcflag_t stop; };
  const Case cases[] = {
      {19200, 0x03, B19200, 0},
      {2400, 0xBE, B2400, CSTOPB},  // 7E2
      {38400, 0x2A, B38400, 0},     // 7O1
      {14400, 0x07, B0, CSTOPB},    // no termios constant: the kernel takes the number
  };
  Line& line = Make("tty:" + device_);
  for (const Case& c : cases) {
    line.SetLine(c.speed, c.params);
    termios t = Now();
    if (c.constant != B0) {
      EXPECT_EQ(cfgetospeed(&t), c.constant) << c.speed;
    }
    EXPECT_EQ(t.c_cflag & CSTOPB, c.stop) << c.speed;
    EXPECT_EQ(t.c_cflag & CRTSCTS, tcflag_t{CRTSCTS});
  }
}

// What the device had comes back at the end and around a child program, but for the hang-up on
// close: the BBS still has the call after the door.
TEST_F(PtyLineTest, SettingsAreRestoredButTheCallStaysUp) {
  Line& line = Make("tty:" + device_);
  line.SetSpeed(115200);
  auto expect_restored = [&] {
    termios t = Now();
    EXPECT_EQ(t.c_lflag, before_.c_lflag);
    EXPECT_EQ(t.c_iflag, before_.c_iflag);
    EXPECT_EQ(t.c_oflag, before_.c_oflag);
    EXPECT_EQ(t.c_cflag, before_.c_cflag & ~HUPCL);
    EXPECT_EQ(cfgetospeed(&t), B9600);
  };
  line.Suspend();
  expect_restored();
  line.Resume();
  termios resumed = Now();
  ExpectRaw(resumed);
  EXPECT_EQ(cfgetospeed(&resumed), B115200);
  line_.reset();
  expect_restored();
}

// An inherited terminal is the BBS's: raw mode only, never another speed or flow control.
TEST_F(PtyLineTest, InheritedTerminalGetsRawModeOnly) {
  Line& line = Make("fd:" + std::to_string(probe_));
  line.SetSpeed(115200);
  line.SetLine(38400, 0x23);
  termios t = Now();
  ExpectRaw(t);
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & (CRTSCTS | HUPCL | CLOCAL), before_.c_cflag & (CRTSCTS | HUPCL | CLOCAL));
  line_.reset();
  EXPECT_EQ(Now().c_lflag, before_.c_lflag);
}

// A pseudo-terminal has no DCD: its carrier is the other side being open. What the caller typed
// last goes with the call.
TEST_F(PtyLineTest, CarrierWhileTheOtherSideIsOpen) {
  for (const char* setting : {"tty:", "fd:"}) {
    SetUp();
    Line& line = Make(setting == std::string("tty:") ? "tty:" + device_ : "fd:" + std::to_string(probe_));
    EXPECT_TRUE(line.Carrier()) << setting;
    CallerTypes("hello");
    ASSERT_TRUE(line.DataReady());
    EXPECT_EQ(line.Receive(), 'h');
    close(master_);
    master_ = -1;
    EXPECT_FALSE(line.Carrier()) << setting;
    EXPECT_FALSE(line.DataReady());
    TearDown();
  }
}

TEST_F(PtyLineTest, OutputAndPurges) {
  Line& line = Make("tty:" + device_);
  line.Send("out\r\n");  // raw: the line end goes unchanged
  line.Flush();
  char buffer[16];
  pollfd out{master_, POLLIN, 0};
  ASSERT_EQ(poll(&out, 1, 5000), 1);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(read(master_, buffer, sizeof buffer))), "out\r\n");
  CallerTypes("typed ahead");
  line.PurgeInput();
  EXPECT_FALSE(line.DataReady());
}

// Without modem lines there is no DTR to drop: the hang-up lets go of the caller at once.
TEST_F(PtyLineTest, HangingUpWithoutModemLines) {
  Line& line = Make("tty:" + device_);
  line.SetDtr(false);
  EXPECT_FALSE(line.Carrier());
}

// A line that does not open says why, through the layers above it too.
TEST(SerialLineTest, LineThatDoesNotOpenSaysWhy) {
  const std::string file = ::testing::TempDir() + "veluna-not-a-device";
  { std::ofstream(file) << "notes"; }
  const int closed = ::open("/dev/null", O_RDONLY | O_CLOEXEC);  // a number that is free again
  ::close(closed);
  struct Case { std::string setting, why; };
  const Case cases[] = {
      {"tty:/dev/null", "/dev/null is no terminal"},
      {"tty:/no/such/device", "cannot open /no/such/device: No such file or directory"},
      {"tty:/no/such/device,telnet,utf8", "cannot open /no/such/device: No such file or directory"},
      {"tty:" + file, file + " is no terminal"},
      {"fd:" + std::to_string(closed), "descriptor " + std::to_string(closed) + " is not open"},
      {"fd:" + std::to_string(closed) + ",telnet", "descriptor " + std::to_string(closed) + " is not open"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto line = MakeLine(c.setting, error);
    ASSERT_TRUE(line) << error;
    EXPECT_FALSE(line->Open()) << c.setting;
    EXPECT_EQ(line->OpenFailure(), c.why) << c.setting;
    EXPECT_FALSE(line->Carrier());
  }
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "notes");
  std::remove(file.c_str());
}

}  // namespace
}  // namespace veluna
