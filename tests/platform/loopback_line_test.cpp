/*
 * Runs a LoopbackLine on a SimulatedClock, so arriving bytes, idle flushes and a lost carrier
 * happen at exact simulated times without sleeping. Input is scripted with a due time and read
 * back through ReadAll; output goes in through Send and shows in Sent once flushed. The clock is
 * built before the line, which is constructed on it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/line.h"

namespace veluna {
namespace {

// Stops as soon as nothing is due, so bytes scripted for a later time stay queued.
std::string ReadAll(LoopbackLine& line) {
  std::string got;
  while (line.DataReady()) got += static_cast<char>(line.Receive());
  return got;
}

TEST(LoopbackLineTest, ScriptBytesArriveAtTheirTimes) {
  SimulatedClock clock;
  LoopbackLine line(clock);
  line.Script("later", 1000);
  line.Script("now", 0);
  // Shares its time with "later" and was scripted after it, so the two read back as "later!".
  line.Script("!", 1000);
  EXPECT_EQ(ReadAll(line), "now");
  clock.Advance(999);
  EXPECT_FALSE(line.DataReady());
  EXPECT_EQ(line.Receive(), 0);
  clock.Advance(1);
  EXPECT_EQ(ReadAll(line), "later!");
}

TEST(LoopbackLineTest, SentBytesAppearOnlyWhenFlushed) {
  SimulatedClock clock;
  LoopbackLine line(clock);
  clock.SetBeforeIdle([&] { line.Flush(); });
  line.Send("Hello");
  line.Send(uint8_t{'!'});
  EXPECT_EQ(line.Sent(), "");
  clock.Idle(10);
  EXPECT_EQ(line.Sent(), "Hello!");
}

TEST(LoopbackLineTest, FullBufferFlushesByItself) {
  SimulatedClock clock;
  LoopbackLine line(clock);
  line.Send(std::string(5000, 'x'));
  // The buffer goes out at 4096 bytes; the other 904 stay pending, as nothing flushes them.
  EXPECT_EQ(line.Sent().size(), 4096u);
}

TEST(LoopbackLineTest, CarrierDropsAtItsTime) {
  SimulatedClock clock;
  LoopbackLine line(clock);
  line.Script("abc", 0);
  line.DropCarrierAt(500);
  EXPECT_TRUE(line.Carrier());
  clock.Advance(500);
  EXPECT_FALSE(line.Carrier());
  // The unread "abc" was due at 0, yet it goes with the carrier.
  EXPECT_FALSE(line.DataReady());
  line.Send("gone");
  line.Flush();
  EXPECT_EQ(line.Sent(), "");
}

TEST(LoopbackLineTest, LoweringDtrHangsUpForGood) {
  SimulatedClock clock;
  LoopbackLine line(clock);
  line.Script("typed", 0);
  line.Send("bye");
  // Pending output is flushed before the hang-up, while unread input is dropped.
  line.SetDtr(false);
  EXPECT_EQ(line.Sent(), "bye");
  EXPECT_FALSE(line.Carrier());
  EXPECT_FALSE(line.DataReady());
  line.SetDtr(true);
  EXPECT_FALSE(line.Carrier());
  EXPECT_TRUE(line.DtrRaised());
}

TEST(LoopbackLineTest, PurgesDropOnlyWhatHasArrivedAndWhatIsPending) {
  SimulatedClock clock;
  LoopbackLine line(clock);
  line.Script("old", 0);
  line.Script("new", 100);
  line.PurgeInput();
  line.Send("unsent");
  line.PurgeOutput();
  line.Flush();
  clock.Advance(100);
  EXPECT_EQ(ReadAll(line), "new");
  EXPECT_EQ(line.Sent(), "");
  EXPECT_EQ(line.Purges(), 2);
}

TEST(LoopbackLineTest, OpenFollowsOpenable) {
  SimulatedClock clock;
  LoopbackLine line(clock);
  line.SetOpenable(false);
  EXPECT_FALSE(line.Open());
  EXPECT_FALSE(line.IsOpen());
  line.SetOpenable(true);
  EXPECT_TRUE(line.Open());
  EXPECT_TRUE(line.Open());
  line.SetLine(19200, 0x03);
  EXPECT_EQ(line.Speed(), 19200u);
  EXPECT_EQ(line.Params(), 0x03);
  EXPECT_EQ(line.SetLineCalls(), 1);
}

}  // namespace
}  // namespace veluna
