// The sysop's terminal goes away under the door: the tmux pane is killed. With a caller on the
// line the door goes on without its console, sleeping while it waits, notes it in the door log,
// and the caller ends the visit as usual; a local session (the sysop was the caller) ends as a
// lost carrier, and a door still waiting for its caller ends as a break.
#include <unistd.h>

#include "console/tmux_pane.h"
#include "e2e/proc_figures.h"

namespace veluna {
namespace {

constexpr const char* kReasonScreen = "Your reason:";
constexpr const char* kMenuShown = "choose with Enter.";
constexpr int kQuietSeconds = 5;

class ConsoleGone : public tmux::PaneDoor {
 protected:
  // The door's own process in the pane; 0 when it is not (or no longer) there.
  pid_t DoorPid() const {
    for (pid_t pid : pane_->Running()) {
      if (e2e::ProcessName(pid) == "veluna") return pid;
    }
    return 0;
  }

  // The share of one core the door uses over some seconds of its wait, the caller's bytes read
  // meanwhile.
  double CpuShareWhileWaiting(pid_t pid) {
    const long before = e2e::CpuTicks(pid);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kQuietSeconds);
    while (std::chrono::steady_clock::now() < until) {
      caller_.Drain();
      ::poll(nullptr, 0, 50);
    }
    return static_cast<double>(e2e::CpuTicks(pid) - before) / (kQuietSeconds * static_cast<double>(::sysconf(_SC_CLK_TCK)));
  }

  // After the console has gone: the door sleeps, has noted it, and still serves its caller to the end.
  void GoesOnForTheCaller() {
    const pid_t door = DoorPid();
    ASSERT_NE(door, 0) << "the door ended with its console";
    EXPECT_LT(CpuShareWhileWaiting(door), 0.01);
    EXPECT_NE(bbs_->DoorLog().find("Sysop console lost"), std::string::npos) << bbs_->DoorLog();
    caller_.Send("Still here\r");
    ASSERT_TRUE(WaitForCaller(kMenuShown));
    caller_.Send("8\r");
    EXPECT_EQ(ExitCode(), "0\n");
  }
};

TEST_F(ConsoleGone, AtTheReasonTheDoorGoesOnForTheCaller) {
  Bbs().ShortPages();
  Start();
  ASSERT_TRUE(WaitForCaller(kReasonScreen));
  pane_->Kill();
  GoesOnForTheCaller();
}

// The editor closes as on Esc and the visit goes on: the caller's reason is taken again.
TEST_F(ConsoleGone, InTheUserEditorTheDoorGoesOnForTheCaller) {
  Bbs().ShortPages();
  Start();
  ASSERT_TRUE(WaitForAt(25, 1, "Security: ")) << Shown();
  pane_->Keys({"M-e"});
  ASSERT_TRUE(WaitForAt(1, 12, "Ilse Marwick")) << Shown();
  pane_->Kill();
  GoesOnForTheCaller();
}

struct EndCase {
  const char* name;
  bool exit_info;  // false: the local session of the sysop
  const char* code;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ConsoleGoneEnds : public ConsoleGone, public testing::WithParamInterface<EndCase> {};

TEST_P(ConsoleGoneEnds, WithoutACaller) {
  SampleBbsOptions options;
  options.exit_info = GetParam().exit_info;
  Bbs(options);
  Start({}, false);
  ASSERT_TRUE(WaitFor([](const std::vector<std::string>& rows) {
    for (const std::string& row : rows) {
      if (row.find("Waiting for a caller") != std::string::npos || row.find("Your reason:") != std::string::npos) return true;
    }
    return false;
  })) << Shown();
  pane_->Kill();
  EXPECT_EQ(ExitCode(), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Sessions, ConsoleGoneEnds,
                         testing::Values(EndCase{"WaitingForTheCaller", true, "255\n"},
                                         EndCase{"LocalSession", false, "6\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veluna
