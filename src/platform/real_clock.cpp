// The host's clock: local time of day, a monotonic counter, and waits that wake up on input.
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "platform/clock.h"

namespace veluna {

namespace {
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

  // Returns early on input, and on a signal: a wait is never longer than asked.
  void Idle(int ms) override {
    BeforeIdle();
    std::vector<int> watched = WatchedDescriptors();
    std::erase_if(ended_, [&](int fd) { return std::find(watched.begin(), watched.end(), fd) == watched.end(); });
    std::vector<pollfd> fds;
    for (int fd : watched) {
      if (fd >= 0 && !ended_.contains(fd)) fds.push_back(pollfd{fd, POLLIN | POLLRDHUP, 0});
    }
    if (::poll(fds.data(), fds.size(), std::max(ms, 0)) <= 0) return;
    ForgetEndedDescriptors(fds);
  }

  // A signal does not shorten it either: the wait goes on to its end.
  void Pause(int ms) override {
    BeforeIdle();
    const uint64_t end = MonotonicMs() + static_cast<uint64_t>(std::max(ms, 0));
    for (uint64_t now = MonotonicMs(); now < end; now = MonotonicMs()) {
      ::poll(nullptr, 0, static_cast<int>(end - now));
    }
  }

  void PauseMicroseconds(int us) override {
    struct timespec wait = {0, static_cast<long>(std::max(us, 0)) * 1000};
    while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
  }

 private:
  // A descriptor whose other end has gone reads as ready for ever; watching it would turn every
  // wait into a busy loop. What it still holds is read without waiting for it. It is watched
  // again once its owner has stopped naming it for a wait (the number may then be a new one).
  void ForgetEndedDescriptors(const std::vector<pollfd>& fds) {
    for (const pollfd& p : fds) {
      if (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) ended_.insert(p.fd);
    }
  }
  std::set<int> ended_;
};
}  // namespace

std::unique_ptr<Clock> MakeRealClock() { return std::make_unique<RealClock>(); }

}  // namespace veluna
