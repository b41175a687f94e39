// The key readers: time keeping first, hot keys only for local keys, the menu's digit keys.
#include "console/key_readers.h"

#include <gtest/gtest.h>

#include "term/term_rig.h"

namespace veluna {
namespace {

using term_test::TermRig;

// One line input and the key code it must yield: sent holds the raw bytes the caller types, code
// what GetMenuKey leaves in the event.
struct MenuCase {
  std::string sent;
  uint16_t code;
};

class MenuKeys : public ::testing::TestWithParam<MenuCase> {};

// Script puts the bytes on the caller's line and a single GetMenuKey call must use them up as one
// key: "8" gives kUp, and so do the three bytes of ESC [ A. "5" has no direction and stays '5'.
// The local flag must stay false even when the digit was turned into a cursor key.
TEST_P(MenuKeys, DigitsFromTheCallerBecomeCursorKeys) {
  TermRig rig;
  rig.t->line->Script(GetParam().sent);
  KeyEvent event;
  GetMenuKey(rig.d, event);
  EXPECT_EQ(event.Code(), GetParam().code);
  EXPECT_FALSE(event.local);
}

INSTANTIATE_TEST_SUITE_P(Digits, MenuKeys,
                         ::testing::Values(MenuCase{"8", key::kUp}, MenuCase{"2", key::kDown},
                                           MenuCase{"4", key::kLeft}, MenuCase{"6", key::kRight},
                                           MenuCase{"5", '5'}, MenuCase{"\x1b[A", key::kUp}));

TEST(MenuKeys, LocalDigitBecomesACursorKeyToo) {
  TermRig rig;
  rig.t->keys->Push(key::Char('8'));
  KeyEvent event;
  GetMenuKey(rig.d, event);
  EXPECT_EQ(event.Code(), key::kUp);
  EXPECT_TRUE(event.local);
}

TEST(GetKey, CallersExtendedKeysAreNeverHotKeys) {
  TermRig rig;
  rig.d.session.exit_info.SetStatusPage(3);
  // The length 6 is needed because the literal starts with a zero byte; without it the string
  // would be empty. Each key is a zero byte followed by its scan code.
  rig.t->line->Script(std::string("\0\x3b\0\x23\0\x2d", 6));  // F1, Alt-H, Alt-X from the line
  for (uint8_t scan : {0x3B, 0x23, 0x2D}) {
    KeyEvent event;
    // An empty result means GetKey returned normally; a value would mean the door had halted on
    // the key.
    std::optional<int> halted = RunUntilHalt(*rig.t, [&](Door& d) { GetKey(d, event); });
    EXPECT_FALSE(halted.has_value());
    EXPECT_EQ(event.scan_code, scan);
    EXPECT_FALSE(event.local);
  }
  EXPECT_EQ(rig.d.session.exit_info.StatusPage(), 3);
}

TEST(GetKey, LocalHotKeyActsAndTheKeyStillReachesTheCaller) {
  TermRig rig;
  rig.t->keys->Push(key::Alt('N'));
  KeyEvent event;
  GetKey(rig.d, event);
  EXPECT_TRUE(rig.d.session.exit_info.SysopNext());
  EXPECT_EQ(event.Code(), key::Alt('N'));
  EXPECT_TRUE(event.local);
}

TEST(SysopKeyCheck, LeavesTheSecondTableAlone) {
  TermRig rig;
  rig.t->keys->Push(key::Alt('C'));
  KeyEvent event;
  SysopKeyCheck(rig.d, event);
  EXPECT_EQ(event.Code(), key::Alt('C'));
  EXPECT_EQ(rig.Sent(), "");
  EXPECT_EQ(rig.Trimmed(1), "");
}

TEST(GetKey, WithoutAKeyReturnsEmptyAfterTheTimeKeeping) {
  TermRig rig;
  // Zero differs from the rig's 14:30, which is minute 870 of the day, so the later check proves
  // that the time was noted even though no key came.
  rig.d.session.last_time_check_minute = 0;
  // The event starts out filled, so it can only end up empty and not local if GetKey clears it.
  KeyEvent event{'x', 1, true};
  GetKey(rig.d, event);
  EXPECT_TRUE(event.Empty());
  EXPECT_FALSE(event.local);
  EXPECT_EQ(rig.d.session.last_time_check_minute, 14 * 60 + 30);
  EXPECT_EQ(rig.t->clock->MonotonicMs(), 0u);
}

}  // namespace
}  // namespace veluna
