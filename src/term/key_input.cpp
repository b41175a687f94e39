// One key from the local keyboard or the caller, the caller's cursor sequences, and the
// inactivity count-down that warns an idle caller and finally hangs up.
#include "term/key_input.h"

#include "door_context.h"
#include "platform/keyboard.h"
#include "session/fossil.h"
#include "support/helpers.h"
#include "term/output.h"

namespace veluna {

namespace {

constexpr uint8_t kEsc = key::CharacterOf(key::kEsc);
constexpr int32_t kSequenceWait = 50;  // hundredths: the longest wait for one byte of a sequence
constexpr int kSequencePollMs = 10;
constexpr uint16_t kWarningSeconds = 30;
constexpr int32_t kCountDownCentiseconds = 100;  // the count-down's step: a second

// The next byte from the caller within half a second; 0 when none came (a 0 counts as none).
uint8_t NextSequenceByte(Door& d) {
  int32_t start = HourCentiseconds(d);
  for (;;) {
    if (FossilDataReady(d)) {
      uint8_t b = FossilReceive(d);
      if (b != 0) return b;
    }
    if (TimeIsUp(d, start, kSequenceWait)) return 0;
    Clock& clock = *d.host.clock;
    clock.IdleUntil(clock.MonotonicMs() + static_cast<uint64_t>(MsUntilTimeIsUp(d, start, kSequenceWait)), kSequencePollMs,
                    WakeOn::kCallerInput);
  }
}

uint8_t CursorScanCode(uint8_t final) {
  switch (final) {
    case 'A': return key::ScanOf(key::kUp);
    case 'B': return key::ScanOf(key::kDown);
    case 'C': return key::ScanOf(key::kRight);
    case 'D': return key::ScanOf(key::kLeft);
    case 'H': return key::ScanOf(key::kHome);
    case 'K': return key::ScanOf(key::kEnd);
    default: return 0;
  }
}

void ReadCallerKey(Door& d, KeyEvent& event) {
  event.character = FossilReceive(d);
  if (event.character == 0) {
    event.scan_code = NextSequenceByte(d);
    return;
  }
  if (event.character != kEsc) return;
  uint8_t second = NextSequenceByte(d);
  if (second != 'O' && second != '[') return;
  uint8_t scan = CursorScanCode(NextSequenceByte(d));
  if (scan != 0) {
    event.character = 0;
    event.scan_code = scan;
  }
}

// The warning line: column 1 of the caller's last row, and of the local row above the last.
void GoToWarningLine(Door& d) {
  GotoXY(d, 1, d.session.screen_rows);
  d.host.screen->GotoXY(1, d.host.screen->Rows() - 1);
}

void CountDownInactivity(Door& d, KeyEvent& event) {
  uint16_t timeout = d.session.config.InactivityTimeout();
  if (timeout == 0) return;
  uint16_t& left = d.session.inactivity_seconds_left;
  if (!event.Empty()) {
    if (left < kWarningSeconds) {
      GoToWarningLine(d);
      SetColour(d, 0);
      ClearToEndOfLine(d);
    }
    left = timeout;
  }
  if (d.session.local_mode) return;
  int32_t now = HourCentiseconds(d);
  if (!d.term.last_inactivity_tick) d.term.last_inactivity_tick = now;
  if (!TimeIsUp(d, *d.term.last_inactivity_tick, kCountDownCentiseconds)) return;
  d.term.last_inactivity_tick = now;
  if (left > 0) --left;
  if (left < kWarningSeconds) {
    GoToWarningLine(d);
    OutText(d, "\r@X0CINACTIVITY TIMEOUT IN " + TwoDigitText(left) + " sec.!");
    ClearToEndOfLine(d);
    OutText(d, "\a");
  }
  if (left == 0) event = KeyEvent{0, key::ScanOf(key::Alt('H')), true};
}

}  // namespace

std::optional<int> InactivityDueMs(Door& d) {
  if (d.session.config.InactivityTimeout() == 0 || d.session.local_mode || !d.term.last_inactivity_tick) return std::nullopt;
  return MsUntilTimeIsUp(d, *d.term.last_inactivity_tick, kCountDownCentiseconds);
}

bool LocalKeyWaiting(Door& d) { return d.host.keyboard->KeyPressed(); }

uint16_t LocalKeyRead(Door& d) { return d.host.keyboard->ReadKey(); }

void ReadKeyEvent(Door& d, KeyEvent& event) {
  event = KeyEvent{};
  if (LocalKeyWaiting(d)) {
    uint16_t code = LocalKeyRead(d);
    event.character = static_cast<uint8_t>(code);
    event.scan_code = static_cast<uint8_t>(code >> 8);
    // Grey cursor keys look like their number-pad twins.
    if (event.character == key::kGreyPrefix) event.character = 0;
    event.local = true;
  } else if (d.session.remote && FossilDataReady(d)) {
    ReadCallerKey(d, event);
    if (event.character == 127) event = KeyEvent{0, key::ScanOf(key::kDelete), false};
  }
  CountDownInactivity(d, event);
}

}  // namespace veluna
