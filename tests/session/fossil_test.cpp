/*
 * Checks the door's serial-line layer against a loopback line, a clock and a key queue that the
 * tests script. A setting string comes from the environment, or else from DOOR32.SYS and the port;
 * make_line turns it into a line, FossilInit opens that line and may wait for a caller, and the
 * other wrappers then send, receive and watch the carrier. Timed events are scripted before the
 * call under test, because that call runs the clock forward itself.
 */
#include "session/fossil.h"

#include <gtest/gtest.h>

#include "bbs_files.h"

namespace veluna {
namespace {

// The byte holds the speed code in bits 5 to 7, parity in bits 3 and 4, a second stop bit in bit 2
// and the data bits less five in bits 0 and 1. So 600 7E1 is 0x60 + 0x18 + 0x02 = 0x7A.
TEST(FossilTest, LineParameterByte) {
  struct Case { uint32_t speed; int data; char parity; int stop; uint8_t expected; };
  // Values without a code give zero bits instead of an error: 100 baud yields the byte of 19200,
  // and 9X3 at 9600 leaves just the speed code, 0xE0. Parity letters count in either case.
  const Case cases[] = {
      {19200, 8, 'N', 1, 0x03}, {38400, 8, 'N', 1, 0x23}, {300, 8, 'N', 1, 0x43},
      {600, 7, 'E', 1, 0x7A},   {1200, 8, 'n', 1, 0x83},  {2400, 8, 'N', 2, 0xA7},
      {4800, 5, 'O', 1, 0xC8},  {9600, 6, 'e', 2, 0xFD},  {14400, 8, 'N', 1, 0x03},
      {100, 8, 'N', 1, 0x03},   {9600, 9, 'X', 3, 0xE0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FossilLineParams(c.speed, c.data, c.parity, c.stop), c.expected)
        << c.speed << " " << c.data << c.parity << c.stop;
  }
}

TEST(FossilTest, SpeedsWithoutACodeMakeNoLineSetting) {
  auto t = MakeTestDoor();
  for (uint32_t speed : {0u, 57600u, 64000u, 115200u}) FossilSetLine(t->door, speed, 8, 'N', 1);
  EXPECT_EQ(t->line->SetLineCalls(), 0);
  // 14400 shares the zero speed code of 19200, so the byte cannot tell them apart and the real
  // speed has to reach the line beside it.
  FossilSetLine(t->door, 14400, 8, 'N', 1);
  EXPECT_EQ(t->line->SetLineCalls(), 1);
  EXPECT_EQ(t->line->Params(), 0x03);
  EXPECT_EQ(t->line->Speed(), 14400u);
}

TEST(FossilTest, WrappersReachTheLine) {
  auto t = MakeTestDoor();
  Door& d = t->door;
  ASSERT_TRUE(FossilInit(d, 0));
  t->line->Script("ab");
  FossilSendText(d, "hi");
  FossilSendText(d, "");
  FossilSend(d, '!');
  // Asserted, because FossilReceive waits when nothing has come and would hold up the test.
  ASSERT_TRUE(FossilDataReady(d));
  EXPECT_EQ(FossilReceive(d), 'a');
  EXPECT_EQ(FossilReceive(d), 'b');
  d.host.clock->Idle(1);  // the wait flushes the line first
  EXPECT_EQ(t->line->Sent(), "hi!");
  EXPECT_TRUE(FossilCarrier(d));
  FossilSetDtr(d, false);
  EXPECT_FALSE(FossilCarrier(d));
}

TEST(FossilTest, ReceiveWaitsForTheNextCharacter) {
  auto t = MakeTestDoor();
  ASSERT_TRUE(FossilInit(t->door, 0));
  t->line->Script("z", 500);
  EXPECT_FALSE(FossilDataReady(t->door));
  EXPECT_EQ(FossilReceive(t->door), 'z');
  EXPECT_GE(t->clock->MonotonicMs(), 500u);
}

TEST(FossilTest, ReceiveGivesUpWhenTheCarrierGoes) {
  auto t = MakeTestDoor();
  ASSERT_TRUE(FossilInit(t->door, 0));
  // No character is scripted, so the carrier lost at 200 ms has to end the wait; 0 then stands in
  // for the character.
  t->line->DropCarrierAt(200);
  EXPECT_EQ(FossilReceive(t->door), 0);
}

TEST(FossilTest, LineThatCannotOpenIsNoDriver) {
  auto t = MakeDoor(false);
  EXPECT_FALSE(FossilInit(t->door, 0));
}

// The first line of DOOR32.SYS picks the kind: 1 is a plain descriptor, 2 one with telnet, and 0
// or 3 fall back to the port's tty. Under kinds 1 and 2 a bad handle gives an empty setting, not
// the tty.
TEST(FossilTest, DefaultLineFromDoor32SysOrThePort) {
  struct Case { const char* door32; uint8_t port; const char* expected; };
  const Case cases[] = {
      {nullptr, 0, "tty:/dev/ttyS0"},
      {nullptr, 3, "tty:/dev/ttyS3"},
      {"2\r\n7\r\n", 0, "fd:7,telnet"},
      {"1\r\n5\r\n38400\r\n", 1, "fd:5"},
      {"0\r\n0\r\n", 1, "tty:/dev/ttyS1"},  // a local caller names no line
      {"3\r\n5\r\n", 1, "tty:/dev/ttyS1"},
      {" 2 \r\n 9 \r\n", 0, "fd:9,telnet"},
      // The handle is a descriptor number and nothing else: the BBS's file adds no options.
      {"2\r\n0,telnet\r\n", 0, ""},
      {"1\r\n5,utf8\r\n", 0, ""},
      {"1\r\n-3\r\n", 0, ""},
      {"2\r\n\r\n", 0, ""},
      {"1\r\n99999999999\r\n", 0, ""},
  };
  for (const Case& c : cases) {
    auto t = MakeTestDoor();
    // Lower case here and capitals in a later test: the file is found either way.
    if (c.door32) WriteText(t->node_dir / "door32.sys", c.door32);
    EXPECT_EQ(DefaultLineSetting(t->door, c.port), c.expected) << (c.door32 ? c.door32 : "none");
  }
}

TEST(FossilTest, InitMakesTheLineFromTheEnvironmentOrDefault) {
  struct Case { const char* env; const char* expected; };
  const Case cases[] = {{"listen:127.0.0.1:2323,telnet", "listen:127.0.0.1:2323,telnet"},
                        {nullptr, "tty:/dev/ttyS2"}};
  for (const Case& c : cases) {
    auto t = MakeTestDoor();
    Door& d = t->door;
    if (c.env) t->env->Set("VELUNA_LINE", c.env);
    std::string asked;
    LoopbackLine* made = nullptr;
    // The rig comes with a line of its own; without it FossilInit has to ask make_line.
    d.host.line.reset();
    d.host.make_line = [&](const std::string& setting, std::string&) -> std::unique_ptr<Line> {
      asked = setting;
      auto line = std::make_unique<LoopbackLine>(*d.host.clock);
      made = line.get();
      return line;
    };
    ASSERT_TRUE(FossilInit(d, 2));
    EXPECT_EQ(asked, c.expected);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsOpen());
    // The door's own waits flush the line it made.
    FossilSendText(d, "x");
    d.host.clock->Idle(1);
    EXPECT_EQ(made->Sent(), "x");
  }
}

TEST(FossilTest, HandleThatIsNoNumberIsNoLine) {
  auto t = MakeTestDoor();
  Door& d = t->door;
  WriteText(t->node_dir / "DOOR32.SYS", "2\r\n0,telnet\r\n38400\r\n");
  d.host.line.reset();
  bool asked = false;
  d.host.make_line = [&](const std::string&, std::string&) -> std::unique_ptr<Line> {
    asked = true;
    return nullptr;
  };
  EXPECT_FALSE(FossilInit(d, 0));
  // A bad handle ends the attempt before make_line, so no other line is opened in its place.
  EXPECT_FALSE(asked);
  // Kept for the line the door ends with, which says this and nothing of a FOSSIL.
  EXPECT_EQ(d.session.line_failure, "DOOR32.SYS names no descriptor as its handle");
}

// A listen: line waits for its caller through the clock: the console says where, keys other than
// Esc do nothing, and the wait ends when the caller is there.
TEST(FossilTest, WaitsForTheCallerThroughTheClock) {
  auto t = MakeTestDoor();
  Door& d = t->door;
  t->line->AwaitCallerUntil(30000, "127.0.0.1:2323");
  t->keys->PushText("x", 1000);
  std::string shown;
  // Runs during the wait, so it catches the notice before the repaint wipes it.
  t->clock->SetInputWaiting([&] {
    shown = d.host.screen->RowText(d.host.screen->CursorRow());
    return false;
  });
  ASSERT_TRUE(FossilInit(d, 0));
  EXPECT_EQ(shown.rfind("Waiting for a caller on 127.0.0.1:2323, Esc ends", 0), 0u) << shown;
  // The caller's screen is repainted from the local one: the line does not stay there.
  EXPECT_EQ(d.host.screen->RowText(d.host.screen->CursorRow()).find_first_not_of(' '), std::string::npos);
  EXPECT_TRUE(t->line->IsOpen());
  // The two bounds allow at most a second between the caller's arrival at 30000 ms and the end of
  // the wait.
  EXPECT_GE(t->clock->MonotonicMs(), 30000u);
  EXPECT_LT(t->clock->MonotonicMs(), 31000u);
  // The x was taken and dropped, so the door does not find it later as a key.
  EXPECT_EQ(t->keys->Pending(), 0u);
  EXPECT_EQ(t->line->Sent(), "");
}

TEST(FossilTest, EscOnTheConsoleEndsTheWaitAsABreak) {
  auto t = MakeTestDoor();
  t->line->AwaitCallerUntil(UINT64_MAX, "127.0.0.1:2323");
  t->keys->Push(key::kEsc, 5000);
  // FossilInit does not return here: the door halts, and RunUntilHalt hands back the code.
  std::optional<int> code = RunUntilHalt(*t, [](Door& d) { FossilInit(d, 0); });
  EXPECT_EQ(code, 255);
  EXPECT_FALSE(t->line->IsOpen());
  EXPECT_GE(t->clock->MonotonicMs(), 5000u);
  const Screen& screen = *t->door.host.screen;
  // With no caller there was no repaint, so the notice is still on the screen.
  const std::string shown = screen.RowText(screen.CursorRow());
  EXPECT_EQ(shown.rfind("Waiting for a caller on 127.0.0.1:2323, Esc ends", 0), 0u) << shown;
}

// A console that hangs up while the door waits for its caller leaves nobody to answer: a break.
TEST(FossilTest, TheConsoleGoneEndsTheWaitAsABreak) {
  auto t = MakeTestDoor();
  t->line->AwaitCallerUntil(UINT64_MAX, "127.0.0.1:2323");
  t->keys->GoneAt(5000);
  EXPECT_EQ(RunUntilHalt(*t, [](Door& d) { FossilInit(d, 0); }), 255);
  EXPECT_FALSE(t->line->IsOpen());
  EXPECT_GE(t->clock->MonotonicMs(), 5000u);
}

TEST(FossilTest, UnknownLineReportsItsReason) {
  auto t = MakeTestDoor();
  t->door.host.line.reset();
  EXPECT_FALSE(FossilInit(t->door, 0));  // the rig's make_line refuses
  ASSERT_EQ(t->error_lines.size(), 1u);
  EXPECT_EQ(t->error_lines[0], "the test rig has its own line");
}

}  // namespace
}  // namespace veluna
