// The real clock's waits. A wait for input returns as soon as a key or a byte comes or the line
// hangs up, however long it might sleep; the sysop's own dialogues leave the caller's bytes
// waiting, and the rest of a caller's key sequence the sysop's keys; a pause goes on through
// input and ends on a hang-up or a signal that ends the door.
// A wait that must wake has a deadline far beyond anything it takes, so one that slept through
// its wake-up shows as one that reached the deadline.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>

#include "platform/clock.h"
#include "platform/signals.h"
#include "rig/test_processes.h"

namespace veluna {
namespace {

constexpr int kLongMs = 60000;   // a wait that must wake long before this
constexpr int kShortMs = 200;    // a wait that must sleep all of this

// A caller on a socket and a console on a pipe, both watched by a real clock.
class RealClockTest : public ::testing::Test {
 public:
  void CallerSends() { ASSERT_EQ(write(caller_[1], "x", 1), 1); }
  void SysopTypes() { ASSERT_EQ(write(console_[1], "k", 1), 1); }
  void CallerHangsUp() {
    close(caller_[1]);
    caller_[1] = -1;
  }

 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, caller_), 0);
    ASSERT_EQ(pipe(console_), 0);
    clock_->SetWatchSource([this](WatchedDescriptors& fds) {
      fds.caller.push_back(caller_[0]);
      fds.console.push_back(console_[0]);
    });
  }
  void TearDown() override {
    for (int fd : {caller_[0], caller_[1], console_[0], console_[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  // Whether the wait returned before it had waited `ms`.
  bool WokeEarly(const std::function<void()>& wait, int ms) {
    const uint64_t until = clock_->MonotonicMs() + static_cast<uint64_t>(ms);
    wait();
    return clock_->MonotonicMs() < until;
  }
  void IdleUntil(int ms, WakeOn wake) { clock_->IdleUntil(clock_->MonotonicMs() + static_cast<uint64_t>(ms), 10, wake); }

  std::unique_ptr<Clock> clock_ = MakeRealClock();
  int caller_[2] = {-1, -1}, console_[2] = {-1, -1};
};

struct WakeCase {
  const char* name;
  void (RealClockTest::*event)();
  WakeOn wake;
  bool wakes;
};

void PrintTo(const WakeCase& c, std::ostream* os) { *os << c.name; }

class WaitForInput : public RealClockTest, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(WaitForInput, WakesOnWhatItWaitsFor) {
  const WakeCase& c = GetParam();
  (this->*c.event)();
  const int ms = c.wakes ? kLongMs : kShortMs;
  EXPECT_EQ(WokeEarly([&] { IdleUntil(ms, c.wake); }, ms), c.wakes);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, WaitForInput,
    ::testing::Values(WakeCase{"CallersByte", &RealClockTest::CallerSends, WakeOn::kAnyInput, true},
                      WakeCase{"SysopsKey", &RealClockTest::SysopTypes, WakeOn::kAnyInput, true},
                      WakeCase{"CallerHangsUp", &RealClockTest::CallerHangsUp, WakeOn::kAnyInput, true},
                      WakeCase{"CallersByteInASysopDialogue", &RealClockTest::CallerSends, WakeOn::kConsoleInput, false},
                      WakeCase{"SysopsKeyInASysopDialogue", &RealClockTest::SysopTypes, WakeOn::kConsoleInput, true},
                      WakeCase{"CallerHangsUpInASysopDialogue", &RealClockTest::CallerHangsUp, WakeOn::kConsoleInput, true},
                      WakeCase{"CallersByteInACallersSequence", &RealClockTest::CallerSends, WakeOn::kCallerInput, true},
                      WakeCase{"SysopsKeyInACallersSequence", &RealClockTest::SysopTypes, WakeOn::kCallerInput, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealClockTest, PauseGoesOnThroughInput) {
  CallerSends();
  SysopTypes();
  EXPECT_FALSE(WokeEarly([&] { clock_->Pause(kShortMs); }, kShortMs));
}

// A hang-up ends a pause once and is told to the time check once; the descriptor that stays hung
// up wakes no wait after that.
TEST_F(RealClockTest, AHangUpEndsAPauseOnce) {
  CallerHangsUp();
  EXPECT_TRUE(WokeEarly([&] { clock_->Pause(kLongMs); }, kLongMs));
  EXPECT_TRUE(clock_->TakeHangUp());
  EXPECT_FALSE(clock_->TakeHangUp());
  EXPECT_FALSE(WokeEarly([&] { clock_->Pause(kShortMs); }, kShortMs));
  EXPECT_FALSE(WokeEarly([&] { IdleUntil(kShortMs, WakeOn::kAnyInput); }, kShortMs));
}

// A signal that ends the door ends a pause that is under way. The pause runs in a child process,
// so the signal marks nothing in the test program.
TEST(RealClockSignals, AnEndSignalEndsAPause) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      InstallBreakSignalHandler();
      InstallHangUpSignalHandler();
      sigevent event{};
      event.sigev_notify = SIGEV_SIGNAL;
      event.sigev_signo = signal;
      timer_t timer;
      itimerspec soon{{0, 0}, {0, 50'000'000}};
      if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0 || timer_settime(timer, 0, &soon, nullptr) != 0) _exit(3);
      MakeRealClock()->Pause(10 * 60 * 1000);
      _exit(EndSignalled() ? 10 : 20);
    }
    std::optional<int> status = WaitForChild(pid);
    ASSERT_TRUE(status) << "the pause went on after signal " << signal;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 10) << signal;
  }
}

}  // namespace
}  // namespace veluna
