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
