// The key waits: idle turns while nothing comes, the line flushed before them, Enter awaited.
#include "term/key_wait.h"

#include <gtest/gtest.h>

#include "term/output.h"
#include "term/term_rig.h"

namespace veluna {
namespace {

using term_test::TermRig;

TEST(WaitKey, GivesIdleTurnsAndFlushesTheLineWhileWaiting) {
  TermRig rig;
  OutText(rig.d, "PROMPT");
  rig.t->line->Script("y", 1000);
  KeyEvent event;
  WaitKey(rig.d, event);
  EXPECT_EQ(event.character, 'y');
  // Each empty read gave one idle turn of the clock, and the prompt left before the wait.
  EXPECT_EQ(rig.t->clock->MonotonicMs(), 1000u);
  EXPECT_EQ(rig.t->clock->IdleCalls(), 1000u / kIdleTurnMs);
  EXPECT_EQ(rig.t->line->Sent(), "PROMPT");
}

TEST(WaitForEnter, IgnoresOtherKeys) {
  TermRig rig;
  rig.t->line->Script("abc", 10);
  rig.t->keys->Push(key::kEnter, 500);
  WaitForEnter(rig.d);
  EXPECT_EQ(rig.t->clock->MonotonicMs(), 500u);
}

// How long an idle turn would sleep on the real clock: until the next periodic check of the time
// check, or the next second of the inactivity count-down (the two taken at one wake-up when they
// come close), or the next minute, whichever comes first.
TEST(IdleTurn, SleepsUntilTheNextThingDue) {
  struct Case {
    const char* name;
    uint16_t inactivity_seconds;  // 0: no count-down
    int second, hundredths;       // of the clock's minute when the turn comes
    uint64_t sleeps_ms;
  };
  const Case cases[] = {
      {"periodic check", 0, 10, 0, 910},
      {"count-down second with the periodic check", 120, 10, 0, 1010},
      {"end of the minute", 0, 59, 50, 510},
  };
  for (const Case& c : cases) {
    TermRig rig;
    rig.d.session.config.SetInactivityTimeout(c.inactivity_seconds);
    LocalTime start = rig.t->clock->Now();
    start.second = c.second;
    start.hundredths = c.hundredths;
    rig.t->clock->Set(start);
    KeyEvent event;
    PollKey(rig.d, event);  // the time check and the count-down have just run
    const uint64_t now = rig.t->clock->MonotonicMs();
    IdleTurn(rig.d);
    EXPECT_EQ(rig.t->clock->LastIdleUntil() - now, c.sleeps_ms) << c.name;
    EXPECT_EQ(rig.t->clock->MonotonicMs() - now, static_cast<uint64_t>(kIdleTurnMs)) << c.name;
  }
}

// The waits run the console's key readers: a hot key acts there. Without them (a door with no
// console registered) the wait still takes the bare key.
TEST(WaitKey, RunsTheRegisteredKeyReaders) {
  for (bool registered : {true, false}) {
    TermRig rig;
    if (!registered) rig.d.hooks.key_readers = nullptr;
    rig.t->keys->Push(key::Alt('N'), 20);
    KeyEvent event;
    WaitKey(rig.d, event);
    EXPECT_EQ(event.Code(), key::Alt('N')) << registered;
    EXPECT_EQ(rig.d.session.exit_info.SysopNext(), registered) << registered;
  }
}

}  // namespace
}  // namespace veluna
