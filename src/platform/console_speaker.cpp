// The PC speaker through a virtual console, which sounds it with the timer divisor of the tone.
#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/speaker.h"

namespace veluna {

namespace {

constexpr unsigned long kTimerHz = 1193181;  // the PC's timer chip, whose divisor sets the pitch

class ConsoleSpeaker : public Speaker {
 public:
  explicit ConsoleSpeaker(int fd) : fd_(fd) {}
  ~ConsoleSpeaker() override {
    Off();
    ::close(fd_);
  }
  void Tone(unsigned frequency_hz) override {
    if (frequency_hz == 0) return Off();
    ::ioctl(fd_, KIOCSOUND, kTimerHz / frequency_hz);
  }
  void Off() override { ::ioctl(fd_, KIOCSOUND, 0UL); }

 private:
  int fd_;
};

}  // namespace

// A console that takes the silence request takes tones too.
std::unique_ptr<Speaker> OpenConsoleSpeaker(const std::vector<std::string>& consoles, std::string& what,
                                            std::string& why) {
  why = "no virtual console:";
  for (const std::string& device : consoles) {
    int fd = ::open(device.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0 && ::ioctl(fd, KIOCSOUND, 0UL) == 0) {
      what = device;
      return std::make_unique<ConsoleSpeaker>(fd);
    }
    why += (why.back() == ':' ? " " : ", ") + device + " (" + std::strerror(errno) + ")";
    if (fd >= 0) ::close(fd);
  }
  return nullptr;
}

}  // namespace veluna
