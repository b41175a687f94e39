// Key input from both sides, the caller's cursor sequences, and the inactivity count-down.
#include "term/key_input.h"

#include <gtest/gtest.h>

#include "term/term_rig.h"

namespace veluna {
namespace {

using term_test::Emulation;
using term_test::TermRig;

// Scripts bytes on the caller's line and keys on the local keyboard, then checks the KeyEvent that
// ReadKeyEvent makes of them. Tables cover the translation of cursor sequences and of local key
// codes, including how long the reader waits for the rest of a sequence. The Inactivity fixture
// polls the same function over simulated time to follow the count-down, its warning on row 24 and
// the event at zero. The count-down advances inside ReadKeyEvent, so it needs regular polling.
struct CallerKeyCase {
  std::string name;
  std::string bytes;
  uint8_t character, scan_code;
  uint64_t min_wait_ms;  // the reader waited at least this long for missing bytes
};

class CallerKeys : public ::testing::TestWithParam<CallerKeyCase> {};

TEST_P(CallerKeys, BecomeKeyEventsFromTheCaller) {
  const CallerKeyCase& c = GetParam();
  TermRig rig;
  rig.t->line->Script(c.bytes);
  KeyEvent event;
  ReadKeyEvent(rig.d, event);
  EXPECT_EQ(event.character, c.character);
  EXPECT_EQ(event.scan_code, c.scan_code);
  EXPECT_FALSE(event.local);
  EXPECT_GE(rig.t->clock->MonotonicMs(), c.min_wait_ms);
  // The upper limit leaves room for timing but still catches a needless wait: a lone Esc has to
  // arrive between 500 and 1600 ms.
  EXPECT_LE(rig.t->clock->MonotonicMs(), c.min_wait_ms + 1100);
}

// An unfinished or unknown sequence comes back as a plain Esc, and its other bytes do not show in
// the event. A NUL announces a scan code; when none follows within half a second, the event is
// empty. Those strings need an explicit length because of the NUL.
INSTANTIATE_TEST_SUITE_P(
    Sequences, CallerKeys,
    ::testing::Values(CallerKeyCase{"plain", "a", 'a', 0, 0},
                      CallerKeyCase{"up", "\x1b[A", 0, 0x48, 0},
                      CallerKeyCase{"down_o", "\x1bOB", 0, 0x50, 0},
                      CallerKeyCase{"right", "\x1b[C", 0, 0x4D, 0},
                      CallerKeyCase{"left", "\x1b[D", 0, 0x4B, 0},
                      CallerKeyCase{"home", "\x1b[H", 0, 0x47, 0},
                      CallerKeyCase{"end", "\x1b[K", 0, 0x4F, 0},
                      CallerKeyCase{"unknown_final_is_esc", "\x1b[X", 27, 0, 0},
                      CallerKeyCase{"other_second_is_esc", "\x1bq", 27, 0, 0},
                      CallerKeyCase{"esc_alone_after_half_second", "\x1b", 27, 0, 500},
                      CallerKeyCase{"esc_bracket_alone", "\x1b[", 27, 0, 500},
                      CallerKeyCase{"delete_127", "\x7f", 0, 0x53, 0},
                      CallerKeyCase{"extended_f1", std::string("\0\x3b", 2), 0, 0x3B, 0},
                      CallerKeyCase{"extended_missing_scan", std::string("\0", 1), 0, 0, 500}),
    [](const auto& info) { return info.param.name; });

// The pieces come 200 ms apart and 400 ms in all, both under the half second after which a lone
// Esc is given up on.
TEST(CallerKeys, TheSequenceMayArriveInPieces) {
  TermRig rig;
  rig.t->line->Script("\x1b", 0);
  rig.t->line->Script("[", 200);
  rig.t->line->Script("B", 400);
  KeyEvent event;
  ReadKeyEvent(rig.d, event);
  EXPECT_EQ(event.Code(), key::kDown);
}

TEST(CallerKeys, NotReadInALocalSession) {
  TermRig rig(Emulation::kAnsi, /*remote=*/false);
  rig.t->line->Script("a");
  KeyEvent event;
  ReadKeyEvent(rig.d, event);
  EXPECT_TRUE(event.Empty());
}

// A pushed code has the scan code in its high byte and the character in its low byte: 0x1E61 is
// scan code 0x1E with 'a'.
struct LocalKeyCase {
  uint16_t pushed;
  uint8_t character, scan_code;
};

class LocalKeys : public ::testing::TestWithParam<LocalKeyCase> {};

TEST_P(LocalKeys, ComeFirstAndAreMarkedLocal) {
  TermRig rig;
  // A caller's key is waiting as well, so the test also shows that the local keyboard is read
  // first.
  rig.t->line->Script("z");
  rig.t->keys->Push(GetParam().pushed);
  KeyEvent event;
  ReadKeyEvent(rig.d, event);
  EXPECT_EQ(event.character, GetParam().character);
  EXPECT_EQ(event.scan_code, GetParam().scan_code);
  EXPECT_TRUE(event.local);
}

// A low byte of 0xE0 becomes 0, so the grey Up equals the normal one. A local 127 stays a
// character, unlike the caller's 127, which turns into Delete.
INSTANTIATE_TEST_SUITE_P(Keys, LocalKeys,
                         ::testing::Values(LocalKeyCase{key::kBackspace, 8, 0x0E},
                                           LocalKeyCase{0x48E0, 0, 0x48},  // grey Up
                                           LocalKeyCase{key::kUp, 0, 0x48}, LocalKeyCase{0x1E61, 'a', 0x1E},
                                           LocalKeyCase{0x537F, 127, 0x53}));

class Inactivity : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.d.session.config.SetInactivityTimeout(60);
    // The running count is separate from the configured time and has to be set as well.
    rig.d.session.inactivity_seconds_left = 60;
  }
  // Polls as the key readers' callers do, until `ms` of simulated time have passed.
  KeyEvent PollFor(uint64_t ms) {
    // Returns early with the first key, so fewer than `ms` may have passed. Idle moves the
    // simulated clock on; without it the loop would not end.
    KeyEvent event;
    uint64_t end = rig.t->clock->MonotonicMs() + ms;
    while (rig.t->clock->MonotonicMs() < end) {
      ReadKeyEvent(rig.d, event);
      if (!event.Empty()) return event;
      rig.t->clock->Idle(10);
    }
    return event;
  }
  TermRig rig;
};

// The count starts at 60, so no warning is due after 29.5 s, and after 31.1 s it shows 29. One
// second later it shows 28, with the rest of the line erased and a bell.
TEST_F(Inactivity, WarnsInTheLastSecondsAndHangsUpAtZero) {
  PollFor(29500);
  EXPECT_EQ(rig.Sent().find("INACTIVITY"), std::string::npos);
  PollFor(1600);
  EXPECT_NE(rig.Sent().find("\r" + term_test::Esc("[1;31m") + "INACTIVITY TIMEOUT IN 29 sec.!"), std::string::npos);
  EXPECT_NE(rig.Sent().find("\x1b[24;1H"), std::string::npos);
  EXPECT_EQ(rig.Trimmed(24), "INACTIVITY TIMEOUT IN 29 sec.!");
  EXPECT_EQ(rig.At(24, 1).attr, 0x0C);
  rig.ClearSent();
  PollFor(1000);
  EXPECT_NE(rig.Sent().find("IN 28 sec.!" + term_test::Esc("[K") + "\a"), std::string::npos);
  KeyEvent event = PollFor(40000);
  // No key was pushed here: at zero the reader itself makes up a local key event, so its callers
  // learn of the time-out as they would of a key.
  EXPECT_EQ(event.Code(), 0x2300);
  EXPECT_TRUE(event.local);
  EXPECT_NEAR(static_cast<double>(rig.t->clock->MonotonicMs()), 60000.0, 100.0);
}

TEST_F(Inactivity, AKeyErasesTheWarningAndRestartsTheCount) {
  PollFor(35000);
  // Scripted for the current simulated time, 35 s, when the warning is already showing.
  rig.t->line->Script("k", rig.t->clock->MonotonicMs());
  KeyEvent event = PollFor(100);
  EXPECT_EQ(event.character, 'k');
  EXPECT_EQ(rig.Trimmed(24), "");
  EXPECT_TRUE(rig.Sent().ends_with("\x1b[24;1H\x1b[0;30m\x1b[K"));
  rig.ClearSent();
  // After 29 s without a key nothing is sent, and 31 s after the key the count is at 29 again, so
  // it restarted from the full 60.
  PollFor(29000);
  EXPECT_EQ(rig.Sent(), "");
  PollFor(2000);
  EXPECT_NE(rig.Sent().find("IN 29 sec.!"), std::string::npos);
}

TEST_F(Inactivity, LocalModeHasNoCountDown) {
  rig.d.session.local_mode = true;
  KeyEvent event = PollFor(70000);
  EXPECT_TRUE(event.Empty());
  EXPECT_EQ(rig.d.session.inactivity_seconds_left, 60);
  EXPECT_EQ(rig.Sent(), "");
}

// The running count is still 60 from SetUp, so the configured zero alone has to stop the
// count-down.
TEST_F(Inactivity, NoTimeOutConfiguredMeansNoCountDown) {
  rig.d.session.config.SetInactivityTimeout(0);
  KeyEvent event = PollFor(70000);
  EXPECT_TRUE(event.Empty());
  EXPECT_EQ(rig.Sent(), "");
}

}  // namespace
}  // namespace veluna
