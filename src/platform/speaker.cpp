// The real speakers: the PC speaker through the Linux input device or the virtual console,
// and the choice among them by name.
#include <fcntl.h>
#include <glob.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/speaker.h"

namespace veluna {

namespace {

// The pcspkr driver's input device takes tones as sound events.
class InputDeviceSpeaker : public Speaker {
 public:
  explicit InputDeviceSpeaker(int fd) : fd_(fd) {}
  ~InputDeviceSpeaker() override {
    Off();
    ::close(fd_);
  }
  void Tone(unsigned frequency_hz) override { Send(static_cast<int>(frequency_hz)); }
  void Off() override { Send(0); }

 private:
  void Send(int value) {
    input_event event = {};
    event.type = EV_SND;
    event.code = SND_TONE;
    event.value = value;
    [[maybe_unused]] ssize_t ignored = ::write(fd_, &event, sizeof event);
  }
  int fd_;
};

// A virtual console sounds the speaker with the timer divisor of the tone.
class ConsoleSpeaker : public Speaker {
 public:
  explicit ConsoleSpeaker(int fd) : fd_(fd) {}
  ~ConsoleSpeaker() override {
    Off();
    ::close(fd_);
  }
  void Tone(unsigned frequency_hz) override {
    if (frequency_hz == 0) return Off();
    ::ioctl(fd_, KIOCSOUND, static_cast<unsigned long>(1193180 / frequency_hz));
  }
  void Off() override { ::ioctl(fd_, KIOCSOUND, 0UL); }

 private:
  int fd_;
};

std::unique_ptr<Speaker> OpenInputDeviceSpeaker() {
  glob_t found;
  if (::glob("/dev/input/by-path/*-pcspkr-event-spkr", 0, nullptr, &found) != 0) return nullptr;
  int fd = -1;
  for (size_t i = 0; i < found.gl_pathc && fd < 0; ++i) fd = ::open(found.gl_pathv[i], O_WRONLY | O_CLOEXEC);
  ::globfree(&found);
  if (fd < 0) return nullptr;
  return std::make_unique<InputDeviceSpeaker>(fd);
}

std::unique_ptr<Speaker> OpenConsoleSpeaker() {
  for (const char* device : {"/dev/tty0", "/dev/console"}) {
    int fd = ::open(device, O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    if (::ioctl(fd, KIOCSOUND, 0UL) == 0) return std::make_unique<ConsoleSpeaker>(fd);
    ::close(fd);
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<Speaker> MakeSpeaker(const std::string& setting, const Clock& clock, std::string& error) {
  std::unique_ptr<Speaker> speaker;
  if (setting == "none") return MakeNullSpeaker();
  if (setting == "auto") {
    speaker = OpenInputDeviceSpeaker();
    if (!speaker) speaker = OpenConsoleSpeaker();
    return speaker ? std::move(speaker) : MakeNullSpeaker();
  }
  if (setting == "pcspkr") {
    speaker = OpenInputDeviceSpeaker();
    if (!speaker) error = "no pcspkr input device can be opened";
  } else if (setting == "console") {
    speaker = OpenConsoleSpeaker();
    if (!speaker) error = "the console speaker cannot be opened (/dev/tty0, /dev/console)";
  } else if (setting == "alsa") {
    error = "alsa speaker not built in";
  } else if (setting.rfind("wav:", 0) == 0 && setting.size() > 4) {
    speaker = MakeWavSpeaker(setting.substr(4), clock);
    if (!speaker) error = "cannot write " + setting.substr(4) + ": " + std::strerror(errno);
  } else {
    error = "unknown speaker \"" + setting + "\"";
  }
  return speaker;
}

}  // namespace veluna
