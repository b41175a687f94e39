// tty:DEVICE — a serial device with a modem on it: raw mode at the locked speed, 8N1 unless the
// door's line setting says otherwise, hardware flow control, DCD as the carrier and DTR for the
// hang-up. Closing the device must not drop the call, which the BBS still has after the door.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/line_stack.h"
#include "platform/serial_speed.h"
#include "platform/stream_line.h"

namespace veluna {

namespace {

struct Framing {
  tcflag_t data_bits = CS8;
  tcflag_t parity = 0;  // PARENB, with PARODD for odd
  tcflag_t stop_bits = 0;  // CSTOPB for two
};

// The FOSSIL parameter byte's framing: data bits in bits 1-0, stop bits in bit 2, parity in 4-3.
Framing FramingOf(uint8_t params) {
  static const tcflag_t kDataBits[] = {CS5, CS6, CS7, CS8};
  Framing f;
  f.data_bits = kDataBits[params & 0x03];
  f.stop_bits = (params & 0x04) ? CSTOPB : 0;
  switch (params & 0x18) {
    case 0x08: f.parity = PARENB | PARODD; break;
    case 0x18: f.parity = PARENB; break;
    default: break;
  }
  return f;
}

// The termios constant of a speed; B0 when there is none (the kernel takes it as a number then).
speed_t StandardSpeed(uint32_t speed) {
  static const struct { uint32_t speed; speed_t constant; } kSpeeds[] = {
      {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
      {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
      {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
      {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
      {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
      {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
      {3500000, B3500000}, {4000000, B4000000},
  };
  for (const auto& s : kSpeeds) {
    if (s.speed == speed) return s.constant;
  }
  return B0;
}

class SerialLine : public StreamLine {
 public:
  explicit SerialLine(std::string device) : StreamLine(-1, -1, true), device_(std::move(device)) {}

  bool Open() override {
    if (IsOpen()) return true;
    int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      OpenFailed("cannot open " + device_ + ": " + std::strerror(errno));
      return false;
    }
    const bool terminal = ::isatty(fd) == 1;
    if (!terminal) OpenFailed(device_ + " is no terminal");
    if (!terminal || !Adopt(fd, fd)) {
      ::close(fd);
      return false;
    }
    KeepCallOnClose();  // the device goes back as it was, except that closing it does not hang up
    return true;
  }

  void SetLine(uint32_t speed, uint8_t params) override {
    speed_ = speed;
    framing_ = FramingOf(params);
    ApplySettings();
  }

  void SetSpeed(uint32_t speed) override {
    speed_ = speed;
    ApplySettings();
  }

  void SendBreak() override {
    if (IsOpen()) ::tcsendbreak(InFd(), 0);
  }

 protected:
  void TerminalSettings(termios& t) const override {
    StreamLine::TerminalSettings(t);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | HUPCL | CLOCAL);
    t.c_cflag |= framing_.data_bits | framing_.parity | framing_.stop_bits | CRTSCTS | CREAD;
    if (speed_t constant = StandardSpeed(speed_); constant != B0) ::cfsetspeed(&t, constant);
  }

  void SettingsApplied() override {
    if (speed_ != 0 && StandardSpeed(speed_) == B0) SetCustomSpeed(InFd(), speed_);
  }

 private:
  std::string device_;
  uint32_t speed_ = 0;  // 0: the speed the device has
  Framing framing_;
};

}  // namespace

std::unique_ptr<Line> MakeSerialLine(const std::string& device) { return std::make_unique<SerialLine>(device); }

}  // namespace veluna
