// The host's clock: local time of day, a monotonic counter, and waits that wake up on input, on a
// hang-up and on the signals that end the door.
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <set>

#include "platform/clock.h"
#include "platform/signals.h"

namespace veluna {

namespace {

constexpr short kHangUpEvents = POLLHUP | POLLRDHUP | POLLERR | POLLNVAL;

class RealClock : public Clock {
 public:
  LocalTime Now() const override {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct tm t;
    ::localtime_r(&now.tv_sec, &t);
    return LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                     static_cast<int>(now.tv_nsec / 10'000'000), t.tm_wday};
  }

  uint64_t MonotonicMs() const override {
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec / 1'000'000);
  }

  // Returns early on input, and on any signal: a wait is never longer than asked.
  void Idle(int ms) override { Wait(MonotonicMs() + static_cast<uint64_t>(std::max(ms, 0)), Watch::kAnyInput); }

  void IdleUntil(uint64_t until_ms, int, WakeOn wake) override {
    switch (wake) {
      case WakeOn::kAnyInput: return Wait(until_ms, Watch::kAnyInput);
      case WakeOn::kCallerInput: return Wait(until_ms, Watch::kCallerInput);
      case WakeOn::kConsoleInput: return Wait(until_ms, Watch::kConsoleInput);
    }
  }

  // Input does not shorten it, nor a signal that leaves the door running.
  void Pause(int ms) override { Wait(MonotonicMs() + static_cast<uint64_t>(std::max(ms, 0)), Watch::kHangUps); }

  void PauseMicroseconds(int us) override {
    struct timespec wait = {0, static_cast<long>(std::max(us, 0)) * 1000};
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
  }

 private:
  enum class Watch { kAnyInput, kCallerInput, kConsoleInput, kHangUps };

  void Wait(uint64_t until_ms, Watch watch) {
    BeforeIdle();
    std::vector<pollfd> fds = Descriptors(watch);
    for (uint64_t now = MonotonicMs(); now < until_ms; now = MonotonicMs()) {
      const int timeout = static_cast<int>(std::min<uint64_t>(until_ms - now, INT_MAX));
      const int ready = PollUnlessEnded(fds.data(), fds.size(), timeout);
      if (ready < 0 && (EndSignalled() || errno != EINTR || watch != Watch::kHangUps)) return;
      if (ready > 0) {
        ForgetEndedDescriptors(fds);
        return;
      }
    }
  }

  // Input wakes a wait only where the wait asks for it; a hang-up always does.
  std::vector<pollfd> Descriptors(Watch watch) {
    const WatchedDescriptors watched = Watched();
    std::erase_if(ended_, [&](int fd) { return !Named(watched.caller, fd) && !Named(watched.console, fd); });
    std::vector<pollfd> fds;
    auto add = [&](const std::vector<int>& list, bool input) {
      for (int fd : list) {
        if (fd >= 0 && !ended_.contains(fd)) fds.push_back(pollfd{fd, static_cast<short>(input ? POLLIN | POLLRDHUP : POLLRDHUP), 0});
      }
    };
    add(watched.caller, watch == Watch::kAnyInput || watch == Watch::kCallerInput);
    add(watched.console, watch == Watch::kAnyInput || watch == Watch::kConsoleInput);
    return fds;
  }

  static bool Named(const std::vector<int>& list, int fd) { return std::find(list.begin(), list.end(), fd) != list.end(); }

  // A descriptor whose other end has gone reads as ready for ever; watching it would turn every
  // wait into a busy loop. What it still holds is read without waiting for it. It is watched
  // again once its owner has stopped naming it for a wait (the number may then be a new one).
  void ForgetEndedDescriptors(const std::vector<pollfd>& fds) {
    for (const pollfd& p : fds) {
      if (p.revents & kHangUpEvents) {
        ended_.insert(p.fd);
        hung_up_ = true;
      }
    }
  }

  std::set<int> ended_;
};

}  // namespace

std::unique_ptr<Clock> MakeRealClock() { return std::make_unique<RealClock>(); }

}  // namespace veluna
