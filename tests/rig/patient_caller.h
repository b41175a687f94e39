#pragma once
// A caller who types as people do: each step's keys go in once the door has read everything
// typed before and a while has passed, or once a text the step waits for is on the caller's
// screen. Keys come on the caller's line, or from the local keyboard for a local session. When
// the steps are done the caller waits a while more and hangs up; a door still running long after
// that counts as stuck, and the sysop's Alt-X is pressed for it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rig/test_door.h"

namespace veluna {

struct CallerStep {
  std::string keys;      // characters; CR is Enter
  std::string wait_for;  // a text the caller waits to see first; empty: the caller is patient
  // Something that happens at that moment instead of, or besides, typing (the sysop's key, the
  // line dropping); it may end the steps with Finish.
  std::function<void(TestDoor&)> act;
};

class PatientCaller {
 public:
  // How long a caller waits for the door without a text to wait for: longer than a page.
  static constexpr uint64_t kPatienceMs = 25000;
  // After the steps: the wait before hanging up (longer than the sample BBS's inactivity
  // time-out, so the door's own time-out comes first), and the time after which it is stuck.
  static constexpr uint64_t kHangUpAfterMs = 300000;
  static constexpr uint64_t kStuckAfterMs = 3'600'000;

  // Acts at every pass of t's clock. local: the keys come from the local keyboard and the caller
  // reads the local screen.
  PatientCaller(TestDoor& t, std::vector<CallerStep> steps, bool local = false);
  ~PatientCaller() { t_.clock->SetEveryPass(nullptr); }
  PatientCaller(const PatientCaller&) = delete;
  PatientCaller& operator=(const PatientCaller&) = delete;

  size_t StepsTaken() const { return next_; }
  bool HungUp() const { return hung_up_; }
  bool Stuck() const { return stuck_; }
  // What the caller has seen: the bytes of the line, or the local screen's text.
  std::string Seen() const;

 private:
  static constexpr uint64_t kAfterTextMs = 2000;  // reading time once the awaited text is there
  void Turn();
  bool Ready(uint64_t now);
  bool SeesText(const std::string& text);
  void Take(const CallerStep& step, uint64_t now);
  void HangUp(uint64_t now);
  TestDoor& t_;
  std::vector<CallerStep> steps_;
  bool local_;
  size_t next_ = 0;
  size_t seen_from_ = 0;       // where the next step's text is looked for in Seen()
  uint64_t busy_until_ = 0;    // the last time keys of the caller were still unread
  uint64_t text_seen_at_ = 0;  // when the next step's text came; 0: not yet
  uint64_t done_at_ = 0;
  bool hung_up_ = false, stuck_ = false;
  std::string screen_text_;    // local sessions: the local screen as last read
  uint64_t screen_version_ = UINT64_MAX;
};

}  // namespace veluna
