// The time check before every key read: the minutes counted, the warnings, time-up, and the
// periodic carrier and RAXIT looks.
#include "term/time_check.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <csignal>

#include "session/bbs_files.h"
#include "session/exit.h"
#include "session/wait_ends.h"

namespace veluna {
namespace {

// Drives CheckTimeLeft by moving a simulated clock forward and looks at the minutes, the text sent
// and the exit code. Caller starts the door, and a test then sets the session's time fields
// itself. RunUntilHalt gives a code when the check ended the door and no value when the door goes
// on. The clock has to be advanced before a check, because both the minute count and the periodic
// look go by it; only a break takes effect without that.
constexpr uint64_t kMinuteMs = 60 * 1000;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search goes on one character after each match, so overlapping matches would count too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(CheckTimeLeftTest, MidnightCountsOneMinute) {
  Started s = Caller({2026, 12, 22, 23, 59, 30, 0, 2});
  ASSERT_FALSE(s.code.has_value());
  DoorSession& ses = s.d().session;
  ses.time_counting = true;
  ses.minutes_left = 30;
  s.t->clock->Advance(kMinuteMs);  // 00:00:30 the next day
  EXPECT_FALSE(RunUntilHalt(*s.t, CheckTimeLeft).has_value());
  EXPECT_EQ(ses.minutes_left, 29);
  EXPECT_EQ(ses.last_time_check_minute, 0);
  // The count follows the time that has passed and not the number of checks: one check after three
  // minutes takes off 3, from 29 to 26.
  s.t->clock->Advance(3 * kMinuteMs);  // several minutes between two checks
  EXPECT_FALSE(RunUntilHalt(*s.t, CheckTimeLeft).has_value());
  EXPECT_EQ(ses.minutes_left, 26);
}

TEST(CheckTimeLeftTest, TimeNotCountingIsHandedBack) {
  Started s = Caller();
  DoorSession& ses = s.d().session;
  ses.time_counting = false;  // as the paging door runs
  ses.minutes_left = 3;
  s.t->line->ClearSent();
  for (int i = 0; i < 4; ++i) {
    s.t->clock->Advance(kMinuteMs);
    ASSERT_FALSE(RunUntilHalt(*s.t, CheckTimeLeft).has_value());
  }
  EXPECT_EQ(ses.minutes_left, 3);
  // Each of the four minutes goes into the adjustment instead of off the time left. The exit
  // record then shows the limit raised by 4 and the minutes used lowered by 4.
  EXPECT_EQ(ses.time_adjustment, 4);
  EXPECT_EQ(s.t->line->Sent().find("TIME REMAINING"), std::string::npos);
  WriteExitInfo(s.d());
  ExitInfoRecord e = ReadRecordAt<ExitInfoRecord>(s.t->node_dir / "EXITINFO.BBS");
  EXPECT_EQ(e.TimeLimit(), 30 + 4);
  EXPECT_EQ(e.User().MinutesUsedToday(), 15 - 4);
}

TEST(CheckTimeLeftTest, ThreeWarningsThenTheTimeUpExit) {
  Started s = Caller();
  DoorSession& ses = s.d().session;
  ses.time_counting = true;
  ses.minutes_left = 4;
  ses.time_adjustment = 1;  // the sysop added a minute: shows the write-back
  s.t->line->ClearSent();
  const auto path = s.t->node_dir / "EXITINFO.BBS";
  std::optional<int> code;
  int checks = 0;
  // The limit of 10 ends the loop if the door never halts; the fourth check is the one expected to
  // do so, as 4 minutes go down to 0.
  while (!code && checks < 10) {
    s.t->clock->Advance(kMinuteMs);
    code = RunUntilHalt(*s.t, CheckTimeLeft);
    ++checks;
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(checks, 4);
  const std::string sent = s.t->line->Sent();
  for (int left : {3, 2, 1}) {
    EXPECT_EQ(Count(sent, "\rTIME REMAINING: " + std::to_string(left) + " min.!\a\a"), 1u) << sent;
  }
  EXPECT_EQ(Count(sent, "TIME REMAINING: "), 4u);  // the last one reads 0 as the door ends
  // The caller's cursor goes to the last row of the caller's screen first.
  EXPECT_NE(sent.find("\x1b[24;1H"), std::string::npos);
  // The limit of 30 plus the one minute of adjustment set above.
  EXPECT_EQ(ReadRecordAt<ExitInfoRecord>(path).TimeLimit(), 31);  // written back
  EXPECT_NE(s.d().host.screen->RowText(23).find("TIME REMAINING: 0 min.!"), std::string::npos)
      << s.d().host.screen->RowText(23);
}

TEST(CheckTimeLeftTest, NoWarningAboveFiveMinutes) {
  Started s = Caller();
  s.d().session.time_counting = true;
  s.d().session.minutes_left = 7;
  s.t->line->ClearSent();
  // Seven minutes become six here, which gives no warning; the next minute reaches five, the first
  // value that does.
  s.t->clock->Advance(kMinuteMs);
  ASSERT_FALSE(RunUntilHalt(*s.t, CheckTimeLeft).has_value());
  EXPECT_EQ(s.t->line->Sent().find("TIME REMAINING"), std::string::npos);
  s.t->clock->Advance(kMinuteMs);
  ASSERT_FALSE(RunUntilHalt(*s.t, CheckTimeLeft).has_value());
  EXPECT_NE(s.t->line->Sent().find("TIME REMAINING: 5 min.!"), std::string::npos);
}

TEST(CheckTimeLeftTest, CarrierIsTestedEveryNinetyHundredths) {
  Started s = Caller();
  s.t->line->DropCarrierAt(s.t->clock->MonotonicMs());
  // The carrier is already gone, but at 890 ms the door has not looked yet. Ten more make 900 ms,
  // and the loss is found.
  s.t->clock->Advance(890);
  EXPECT_FALSE(RunUntilHalt(*s.t, CheckTimeLeft).has_value());  // not yet time to look
  s.t->clock->Advance(10);
  EXPECT_EQ(RunUntilHalt(*s.t, CheckTimeLeft), exit_code::kCarrierLost);
}

TEST(CheckRaxitTest, LookedForInThePeriodicCheck) {
  Started s = Caller();
  // The file is empty, so its presence alone ends the door, with code 0.
  WriteText(s.t->system_dir / "RAXIT1.NOW", "");
  s.t->clock->Advance(900);
  EXPECT_EQ(RunUntilHalt(*s.t, CheckTimeLeft), 0);
}

TEST(CheckTimeLeftTest, BreakEndsTheDoorAtTheNextKeyRead) {
  Started s = Caller();
  struct sigaction saved {};
  sigaction(SIGINT, nullptr, &saved);
  InstallBreakHandler(s.d());
  raise(SIGINT);
  // The old handler goes back right after the signal, so a later SIGINT in this process does not
  // reach this door. The break has been noted by then, and the next check acts on it without the
  // clock having moved.
  sigaction(SIGINT, &saved, nullptr);
  const auto ready = s.t->system_dir / "RAREADY.1";
  WriteText(ready, "");
  EXPECT_EQ(RunUntilHalt(*s.t, CheckTimeLeft), exit_code::kBreak);
  EXPECT_FALSE(std::filesystem::exists(ready));  // the exit handler ran
  EXPECT_EQ(ReadRecordAt<ExitInfoRecord>(s.t->node_dir / "EXITINFO.BBS"), MakeExitInfo({}));
}

}  // namespace
}  // namespace veluna
