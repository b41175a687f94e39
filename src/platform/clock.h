#pragma once
// Local date and time, a monotonic millisecond counter, and the one way the door waits.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace veluna {

struct LocalTime {
  int year = 1980, month = 1, day = 1;  // month 1..12
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  int weekday = 0;  // 0 = Sunday
};

// The descriptors a wait watches: the caller's line (or the socket where it waits for its caller)
// and the sysop's console.
struct WatchedDescriptors {
  std::vector<int> caller;
  std::vector<int> console;
};

// What wakes a wait for input besides its time, a hang-up of a watched descriptor and a signal
// that ends the door: input from either side, from the caller only (the rest of a key sequence),
// or from the console only (the sysop's own dialogues, which leave the caller's bytes waiting in
// the line).
enum class WakeOn { kAnyInput, kCallerInput, kConsoleInput };

// Every wait ends early once a signal that ends the door has come (signals.h), and when a watched
// descriptor hangs up: the caller's line or the console has gone.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Now() const = 0;
  virtual uint64_t MonotonicMs() const = 0;
  // Waits up to ms milliseconds; the real clock returns early when a watched descriptor has input.
  // Before waiting, the hook runs (the line flushes its output there).
  virtual void Idle(int ms) = 0;
  // One turn of a loop that polls for input: the real clock sleeps until the monotonic time
  // until_ms or the input `wake` names, as nothing changes between two turns without input;
  // a clock of virtual time lets one turn of turn_ms pass, as Idle(turn_ms) does.
  virtual void IdleUntil(uint64_t /*until_ms*/, int turn_ms, WakeOn /*wake*/) { Idle(turn_ms); }
  // Waits the whole ms milliseconds, whatever input arrives meanwhile: a timed delay, a tone's
  // length, a lock's retry. The hook runs first, as for Idle.
  virtual void Pause(int ms) = 0;
  // A wait shorter than a millisecond, for a reader that lets a fast stream gather before it
  // reads on; input does not cut it short. A clock that counts whole milliseconds pauses one.
  virtual void PauseMicroseconds(int us) { Pause((us + 999) / 1000); }
  void SetBeforeIdle(std::function<void()> hook) { before_idle_ = std::move(hook); }
  // Asked at every wait for the descriptors to watch, so they may come and go between waits
  // (a caller who connects, an attach console's client).
  using WatchSource = std::function<void(WatchedDescriptors& fds)>;
  void SetWatchSource(WatchSource source) { watch_source_ = std::move(source); }
  // Whether a wait has ended early because a watched descriptor hung up, since the last call:
  // the time check then looks at the carrier at once.
  bool TakeHangUp() { return std::exchange(hung_up_, false); }

 protected:
  void BeforeIdle() { if (before_idle_) before_idle_(); }
  WatchedDescriptors Watched() const {
    WatchedDescriptors fds;
    if (watch_source_) watch_source_(fds);
    return fds;
  }
  std::function<void()> before_idle_;
  WatchSource watch_source_;
  bool hung_up_ = false;
};

std::unique_ptr<Clock> MakeRealClock();

// Tests: virtual time that advances only on Idle (and Advance); nothing sleeps.
class SimulatedClock : public Clock {
 public:
  explicit SimulatedClock(LocalTime start = {2026, 12, 22, 14, 30, 0, 0, 2});
  LocalTime Now() const override;
  uint64_t MonotonicMs() const override { return elapsed_ms_; }
  // Lets ms pass (at least 1 ms, so a polling loop always moves on); runs the hook first.
  // While the input test says input is waiting, Idle lets only 1 ms pass, as the real clock
  // returns at once then; Pause always lets all of ms pass.
  void Idle(int ms) override;
  // One turn of turn_ms as Idle; the time the real clock would sleep until is kept (LastIdleUntil).
  void IdleUntil(uint64_t until_ms, int turn_ms, WakeOn wake) override;
  void Pause(int ms) override;
  uint64_t LastIdleUntil() const { return last_idle_until_; }
  void SetInputWaiting(std::function<bool()> waiting) { input_waiting_ = std::move(waiting); }
  // Runs at every Idle and Pause after the before-idle hook: a test's scripted peer acts on what
  // the door sent so far. The door never replaces it, as it does the before-idle hook.
  void SetEveryPass(std::function<void()> hook) { every_pass_ = std::move(hook); }
  void Advance(uint64_t ms) { elapsed_ms_ += ms; }
  // Sets the local time from now on; the monotonic counter runs on undisturbed.
  void Set(LocalTime start);
  uint64_t IdleCalls() const { return idle_calls_; }  // Idle and Pause

 private:
  void Pass(int ms);
  std::function<bool()> input_waiting_;
  std::function<void()> every_pass_;
  int64_t base_ms_;  // local time at monotonic 0, as milliseconds since 1970 (no time zone)
  uint64_t elapsed_ms_ = 0;
  uint64_t idle_calls_ = 0;
  uint64_t last_idle_until_ = 0;
};

}  // namespace veluna
