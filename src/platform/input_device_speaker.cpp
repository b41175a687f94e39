// The PC speaker through the Linux input device its driver makes: tones are sound events.
#include <fcntl.h>
#include <linux/input.h>
#include <linux/major.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/speaker.h"

namespace veluna {

namespace {

// The name the kernel's PC speaker drivers give their device.
constexpr const char* kPcSpeakerName = "PC Speaker";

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

// What an open descriptor says of itself: false when it is no input device at all.
bool TakesTones(int fd, bool& takes) {
  unsigned long sounds = 0;
  if (::ioctl(fd, EVIOCGBIT(EV_SND, sizeof sounds), &sounds) < 0) return false;
  takes = (sounds >> SND_TONE) & 1;
  return true;
}

std::string DeviceName(int fd) {
  char name[256] = {};
  if (::ioctl(fd, EVIOCGNAME(sizeof name - 1), name) < 0) return "";
  return name;
}

// The event devices of the directory in their numbers' order (event2 before event10).
std::vector<std::string> EventDevices(const std::string& directory) {
  std::vector<std::pair<int, std::string>> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("event", 0) != 0 || name.size() == 5 || name.size() > 12) continue;
    if (name.find_first_not_of("0123456789", 5) != std::string::npos) continue;
    found.emplace_back(std::stoi(name.substr(5)), entry.path().string());
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (auto& [number, path] : found) paths.push_back(path);
  return paths;
}

// The device named by the sysop, when it is an input device that takes tones. Anything else
// (a file, a FIFO, a serial port) is never opened for writing, so no sound event lands in it.
std::unique_ptr<Speaker> OpenNamed(const std::string& device, std::string& what, std::string& why) {
  struct stat status {};
  if (::stat(device.c_str(), &status) < 0) {
    why = device + ": " + std::strerror(errno);
    return nullptr;
  }
  if (!S_ISCHR(status.st_mode) || major(status.st_rdev) != INPUT_MAJOR) {
    why = device + " is no input device";
    return nullptr;
  }
  int fd = ::open(device.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    why = device + ": " + std::strerror(errno);
    return nullptr;
  }
  bool takes = false;
  if (!TakesTones(fd, takes) || !takes) {
    ::close(fd);
    why = device + " takes no tones";
    return nullptr;
  }
  std::string name = DeviceName(fd);
  what = name.empty() ? device : device + " (" + name + ")";
  return MakeInputDeviceSpeaker(fd);
}

// The device named as the PC speaker, else the first that takes tones.
std::unique_ptr<Speaker> Search(const std::string& directory, std::string& what, std::string& why) {
  int chosen = -1;
  std::string refused;
  for (const std::string& path : EventDevices(directory)) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      if (refused.empty()) refused = "; " + path + ": " + std::strerror(errno);
      continue;
    }
    bool takes = false;
    std::string name = DeviceName(fd);
    bool pc_speaker = name == kPcSpeakerName;
    if (!TakesTones(fd, takes) || !takes || (chosen >= 0 && !pc_speaker)) {
      ::close(fd);
      continue;
    }
    if (chosen >= 0) ::close(chosen);
    chosen = fd;
    what = path + " (" + name + ")";
    if (pc_speaker) break;
  }
  if (chosen < 0) {
    why = "no input device in " + directory + " takes tones" + refused;
    return nullptr;
  }
  return MakeInputDeviceSpeaker(chosen);
}

}  // namespace

std::unique_ptr<Speaker> MakeInputDeviceSpeaker(int fd) { return std::make_unique<InputDeviceSpeaker>(fd); }

std::unique_ptr<Speaker> OpenInputDeviceSpeaker(const std::string& device, const std::string& directory,
                                                std::string& what, std::string& why) {
  return device.empty() ? Search(directory, what, why) : OpenNamed(device, what, why);
}

}  // namespace veluna
