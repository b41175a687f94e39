/*
 * Plays a list of caller steps from a hook that the simulated clock runs at every pass. Turn first
 * waits until the typed keys are read, then asks Ready whether the next step may go; Take carries
 * it out and resets the state for the one after. With no steps left, the time since the last one
 * drives the hang-up and the final Alt-X.
 */
#include "rig/patient_caller.h"

#include "platform/keyboard.h"

namespace veluna {

namespace {

std::string ScreenText(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= screen.Rows(); ++row) text += screen.RowText(row) + "\n";
  return text;
}

}  // namespace

PatientCaller::PatientCaller(TestDoor& t, std::vector<CallerStep> steps, bool local)
    : t_(t), steps_(std::move(steps)), local_(local) {
  t_.clock->SetEveryPass([this] { Turn(); });
}

std::string PatientCaller::Seen() const {
  return local_ ? ScreenText(*t_.door.host.screen) : t_.line->Sent();
}

void PatientCaller::Turn() {
  const uint64_t now = t_.clock->MonotonicMs();
  const size_t unread = local_ ? t_.keys->Pending() : t_.line->Unread();
  // Unread keys restart the patience time. After the hang-up they hold nothing back, so a door
  // that stops reading still reaches the stuck check.
  if (unread > 0 && !hung_up_) {
    busy_until_ = now;
    return;
  }
  if (next_ < steps_.size()) {
    if (Ready(now)) Take(steps_[next_++], now);
    return;
  }
  if (!hung_up_ && now - done_at_ >= kHangUpAfterMs) HangUp(now);
  if (hung_up_ && now - done_at_ >= kHangUpAfterMs + kStuckAfterMs && t_.keys->Pending() == 0) {
    stuck_ = true;
    t_.keys->Push(key::Alt('X'), now);
  }
}

bool PatientCaller::Ready(uint64_t now) {
  const CallerStep& step = steps_[next_];
  if (step.wait_for.empty()) return now - busy_until_ >= kPatienceMs;
  if (text_seen_at_ == 0) {
    if (!SeesText(step.wait_for)) return false;
    text_seen_at_ = now;
  }
  return now - text_seen_at_ >= kAfterTextMs;
}

bool PatientCaller::SeesText(const std::string& text) {
  if (!local_) return t_.line->Sent().find(text, seen_from_) != std::string::npos;
  const Screen& screen = *t_.door.host.screen;
  // The text is rebuilt only when the screen's version changes, as this can run at every pass.
  if (screen.Version() != screen_version_) {
    screen_text_ = ScreenText(screen);
    screen_version_ = screen.Version();
  }
  return screen_text_.find(text) != std::string::npos;
}

void PatientCaller::Take(const CallerStep& step, uint64_t now) {
  if (step.act) step.act(t_);
  if (local_) {
    t_.keys->PushText(step.keys.c_str(), now);
  } else {
    t_.line->Script(step.keys, now);
  }
  // Bytes sent before this point cannot satisfy the next step; a local screen is searched whole.
  seen_from_ = local_ ? 0 : t_.line->Sent().size();
  text_seen_at_ = 0;
  busy_until_ = done_at_ = now;
}

// A caller on the line hangs up; at the local keyboard, the sysop leaves with Alt-X.
void PatientCaller::HangUp(uint64_t now) {
  hung_up_ = true;
  if (local_) {
    t_.keys->Push(key::Alt('X'), now);
  } else {
    t_.line->DropCarrierAt(now);
  }
}

}  // namespace veluna
