#pragma once
// Local date and time, a monotonic millisecond counter, and the one way the door waits.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace veluna {

struct LocalTime {
  int year = 1980, month = 1, day = 1;  // month 1..12
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  int weekday = 0;  // 0 = Sunday
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() const = 0;
  virtual uint64_t MonotonicMs() const = 0;
  // Waits up to ms milliseconds; the real clock returns early when a watched descriptor has input.
  // Before waiting, the hook runs (the line flushes its output there).
  virtual void Idle(int ms) = 0;
  void SetBeforeIdle(std::function<void()> hook) { before_idle_ = std::move(hook); }
  void WatchDescriptors(std::vector<int> fds) { watched_ = std::move(fds); }

 protected:
  void BeforeIdle() { if (before_idle_) before_idle_(); }
  std::function<void()> before_idle_;
  std::vector<int> watched_;
};

std::unique_ptr<Clock> MakeRealClock();

// Tests: virtual time that advances only on Idle (and Advance); nothing sleeps.
class SimulatedClock : public Clock {
 public:
  explicit SimulatedClock(LocalTime start = {2026, 12, 22, 14, 30, 0, 0, 2});
  LocalTime Now() const override;
  uint64_t MonotonicMs() const override { return elapsed_ms_; }
  void Idle(int ms) override;
  void Advance(uint64_t ms) { elapsed_ms_ += ms; }
  void Set(LocalTime start);  // restarts the virtual time at this local time
  uint64_t IdleCalls() const { return idle_calls_; }

 private:
  int64_t start_seconds_;  // seconds since 1970 of the start, as local time
  int start_hundredths_;
  uint64_t elapsed_ms_ = 0;
  uint64_t idle_calls_ = 0;
};

}  // namespace veluna
