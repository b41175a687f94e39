// The attach console's wire: screen updates that bring a console's copy to the door's screen,
// frames that do not describe a screen, and the connection's version check, framing and limits.
#include "platform/attach_wire.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace veluna {
namespace {

using attach::Frame;

// The console's copy shows what the door's screen shows: cells of every row and the cursor.
void ExpectSame(const Screen& door, const Screen& copy) {
  // Compared first because the loop below reads both screens by the door's row count. An ASSERT in
  // a helper leaves only the helper, so the calling test goes on after a mismatch.
  ASSERT_EQ(copy.Rows(), door.Rows());
  for (int row = 1; row <= door.Rows(); ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      ASSERT_EQ(copy.At(row, column), door.At(row, column)) << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(copy.CursorRow(), door.CursorRow());
  EXPECT_EQ(copy.CursorColumn(), door.CursorColumn());
  EXPECT_EQ(copy.CursorVisible(), door.CursorVisible());
}

// The frame inside the bytes of one update.
Frame Decode(const std::string& bytes) {
  // An EXPECT does not stop here, so with fewer than three bytes substr(3) throws instead of
  // giving an empty payload. The two bytes after the type are dropped unchecked.
  EXPECT_GE(bytes.size(), 3u);
  return Frame{static_cast<uint8_t>(bytes[0]), bytes.substr(3)};
}

// One change to the door and the frame it must cause. The steps run in table order on the same
// screens, so each starts from what the one before it left.
struct UpdateStep {
  const char* name;
  std::function<void(Screen&)> change;
  uint8_t frame;        // 0: nothing is sent
  // An upper bound and not the exact length: CellsOfTwoRows allows 19 bytes, while its two runs
  // need 3 + 3 + (3 + 2 * 2) + (3 + 2) = 18.
  size_t most_bytes;    // the update is at most this long
};

// The sums follow the layout. A whole screen is a 3-byte frame head, 4 bytes for rows and cursor,
// and 160 bytes a row: 4007 for 25 rows. Changes are the frame head, 3 cursor bytes, then runs of
// a 3-byte head and 2 bytes a cell, so OneCell takes at most 11. Moving a step can break others:
// WrittenBackAsItWas needs the cell that OneCell left at row 12, column 40.
const UpdateStep kUpdateSteps[] = {
    {"FirstIsTheWholeScreen", [](Screen& s) { s.Write("\xC9\xCD\xBB hello"); }, attach::kScreenFrame, 4 + 25 * 160 + 3},
    {"NothingChanged", [](Screen&) {}, 0, 0},
    {"OneCell", [](Screen& s) { s.Put(12, 40, Cell{0x01, 0x0E}); }, attach::kChangesFrame, 3 + 3 + 3 + 2},
    {"CellsOfTwoRows",
     [](Screen& s) {
       // Put takes the row first, GotoXY further down the column first.
       s.Put(1, 1, Cell{'A', 0x1F});
       s.Put(1, 2, Cell{'B', 0x1F});
       s.Put(25, 80, Cell{'Z', 0x4F});
     },
     attach::kChangesFrame, 3 + 3 + 3 + 2 * 5},
    {"CursorOnly", [](Screen& s) { s.GotoXY(70, 20); }, attach::kChangesFrame, 3 + 3},
    {"CursorHidden", [](Screen& s) { s.SetCursorShape(0x20, 0); }, attach::kChangesFrame, 3 + 3},
    {"WrittenBackAsItWas", [](Screen& s) { s.Put(12, 40, Cell{' ', 7}); s.Put(12, 40, Cell{0x01, 0x0E}); }, 0, 0},
    {"ScrolledWindow",
     [](Screen& s) {
       // The bound is 3 + 23 * 163 = 3752 bytes, below the 4007 of a whole screen, so a scroll
       // still has to go out as changes.
       s.SetWindow(1, 1, 80, 23);
       s.ScrollUp(3);
     },
     attach::kChangesFrame, 3 + 23 * (3 + 160)},
    {"MoreRowsSendTheWholeScreen", [](Screen& s) { s.SetRows(50); s.Write("fifty"); }, attach::kScreenFrame,
     4 + 50 * 160 + 3},
    {"FewerRowsToo", [](Screen& s) { s.SetRows(25); }, attach::kScreenFrame, 4 + 25 * 160 + 3},
};

TEST(AttachWireTest, UpdatesBringTheCopyToTheDoorsScreen) {
  Screen door, copy;
  // Carries what the console has been sent from one step to the next. With a fresh one for each
  // step, NothingChanged could not come out empty.
  attach::SentScreen sent;
  for (const UpdateStep& step : kUpdateSteps) {
    SCOPED_TRACE(step.name);
    step.change(door);
    const std::string update = attach::ScreenUpdate(door, sent);
    EXPECT_LE(update.size(), step.most_bytes);
    if (step.frame == 0) {
      EXPECT_EQ(update, "");
    } else {
      const Frame frame = Decode(update);
      EXPECT_EQ(frame.type, step.frame);
      EXPECT_EQ(frame.payload.size(), update.size() - 3);
      // Ends the whole test, as every later step builds on this copy.
      ASSERT_TRUE(attach::ApplyScreenFrame(copy, frame));
    }
    // Checked after an empty update too: sending nothing is right only if the copy already
    // matches.
    ExpectSame(door, copy);
  }
}

// The payload is put into a Frame as it stands, so it has no 3-byte frame head.
struct BadFrame {
  const char* name;
  uint8_t type;
  std::string payload;
};

// The cell count is separate from the row count so that the two can disagree: 25 rows with 25 * 80
// - 1 cells is one cell short. The fourth byte of the head shows the cursor.
std::string WholeScreenPayload(int rows, int cursor_row, int cursor_column, size_t cells) {
  std::string payload = {static_cast<char>(rows), static_cast<char>(cursor_row), static_cast<char>(cursor_column), 1};
  return payload + std::string(cells * 2, 'x');
}

// Starts with a valid cursor, row 5, column 5, visible, so that only the runs can be at fault. A
// run is row, column, cell count, then two bytes for each cell.
std::string Changes(std::initializer_list<int> bytes) {
  std::string payload = {5, 5, 1};
  for (int b : bytes) payload += static_cast<char>(b);
  return payload;
}

// Each row breaks one rule and keeps the others. RunPastColumn80 puts three cells at column 79,
// which would end in column 81. GoodRunThenBadOne has a valid run on row 3 before one that leaves
// row 4 at column 80, so runs have to be checked before the first of them is applied.
const BadFrame kBadFrames[] = {
    {"ScreenTooShortForItsHead", attach::kScreenFrame, std::string(3, '\1')},
    {"ScreenOfTwentyFourRows", attach::kScreenFrame, WholeScreenPayload(24, 1, 1, 24 * 80)},
    {"ScreenOfFiftyOneRows", attach::kScreenFrame, WholeScreenPayload(51, 1, 1, 51 * 80)},
    {"ScreenShortOfItsCells", attach::kScreenFrame, WholeScreenPayload(25, 1, 1, 25 * 80 - 1)},
    {"ScreenWithCellsToSpare", attach::kScreenFrame, WholeScreenPayload(25, 1, 1, 25 * 80 + 1)},
    {"ScreenCursorOnRowZero", attach::kScreenFrame, WholeScreenPayload(25, 0, 1, 25 * 80)},
    {"ScreenCursorBelowTheRows", attach::kScreenFrame, WholeScreenPayload(25, 26, 1, 25 * 80)},
    {"ScreenCursorRightOfColumn80", attach::kScreenFrame, WholeScreenPayload(25, 1, 81, 25 * 80)},
    {"ChangesWithoutCursor", attach::kChangesFrame, std::string(2, '\1')},
    {"ChangesCursorBelowTheRows", attach::kChangesFrame, std::string{26, 1, 1}},
    {"RunHeadCut", attach::kChangesFrame, Changes({3, 1})},
    {"RunOfNoCells", attach::kChangesFrame, Changes({3, 1, 0})},
    {"RunOnRowZero", attach::kChangesFrame, Changes({0, 1, 1, 'a', 7})},
    {"RunBelowTheRows", attach::kChangesFrame, Changes({26, 1, 1, 'a', 7})},
    {"RunPastColumn80", attach::kChangesFrame, Changes({3, 79, 3, 'a', 7, 'b', 7, 'c', 7})},
    {"RunShortOfItsCells", attach::kChangesFrame, Changes({3, 1, 2, 'a', 7, 'b'})},
    {"GoodRunThenBadOne", attach::kChangesFrame, Changes({3, 1, 1, 'a', 7, 4, 80, 2, 'b', 7, 'c', 7})},
    {"NotAScreenFrame", attach::kToneFrame, std::string(6, '\0')},
};

class AttachWireBadFrame : public ::testing::TestWithParam<BadFrame> {};

// A frame that does not describe the screen is refused whole: the copy keeps what it showed.
TEST_P(AttachWireBadFrame, LeavesTheCopyAsItWas) {
  // The copy first takes a valid whole screen with text on it. Against a blank copy, a refused
  // frame that cleared the screen would go unnoticed.
  Screen door, copy;
  door.Write("kept as it was");
  attach::SentScreen sent;
  ASSERT_TRUE(attach::ApplyScreenFrame(copy, Decode(attach::ScreenUpdate(door, sent))));
  EXPECT_FALSE(attach::ApplyScreenFrame(copy, Frame{GetParam().type, GetParam().payload}));
  ExpectSame(door, copy);
}

// The case names become test names, for which GoogleTest wants letters, digits and underscores,
// hence no spaces in the table.
INSTANTIATE_TEST_SUITE_P(Frames, AttachWireBadFrame, ::testing::ValuesIn(kBadFrames),
                         [](const auto& info) { return std::string(info.param.name); });

// Cutting to 16 bits would turn 70000 into 4464; both large values must come out as 65535 instead,
// while 440 passes unchanged.
TEST(AttachWireTest, ToneValuesBeyondSixteenBitsAreHeldAtTheTop) {
  const std::string bytes = attach::ToneFrame({440, 70000, 123456});
  const std::optional<attach::ToneMessage> tone = attach::ParseTone(Decode(bytes));
  ASSERT_TRUE(tone);
  EXPECT_EQ(tone->frequency_hz, 440u);
  EXPECT_EQ(tone->length_ms, 0xFFFFu);
  EXPECT_EQ(tone->pause_ms, 0xFFFFu);
}

// Two connections over a socket pair, on the simulated clock.
class ConnectionTest : public ::testing::Test {
 protected:
  // Each test hands fds_[0] to its Connection and plays the peer on fds_[1], so TearDown closes
  // only the far end.
  void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0); }
  void TearDown() override {
    // Tests that close the far end themselves set it to -1. Closing the number twice could hit a
    // descriptor opened since.
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  // The far end as raw bytes.
  void Write(const std::string& bytes) { ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  std::string ReadAll() {
    std::string bytes;
    char buffer[65536];
    // MSG_DONTWAIT ends the loop once the socket is empty. An empty socket, an error and a closed
    // peer look the same to the caller.
    for (ssize_t n; (n = ::recv(fds_[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) bytes.append(buffer, n);
    return bytes;
  }

  // Moves only when a test advances it, so the time limits are exact and no test waits.
  SimulatedClock clock_;
  int fds_[2] = {-1, -1};
};

TEST_F(ConnectionTest, SendsItsVersionFirst) {
  attach::Connection c(fds_[0], clock_, 16);
  c.Send(attach::KeyFrame(0x1E61));
  EXPECT_EQ(ReadAll(), std::string(1, static_cast<char>(attach::kVersion)) + attach::KeyFrame(0x1E61));
}

// A frame split anywhere across reads arrives whole, in order.
TEST_F(ConnectionTest, FramesSplitAtEveryByteArriveWhole) {
  attach::Connection c(fds_[0], clock_, 16);
  // The '?' frame has no payload, so a frame that is complete with its head alone is covered as
  // well.
  const std::string bytes = std::string(1, static_cast<char>(attach::kVersion)) + attach::KeyFrame(0x011B) +
                            attach::ScrollLockFrame(true) + attach::EncodeFrame('?', "") + attach::KeyFrame(0x3B00);
  std::vector<Frame> frames;
  for (char byte : bytes) {
    Write(std::string(1, byte));
    // Frames are added to the vector across calls, and a call that completes none leaves it as it
    // is.
    c.Receive(frames, 1024);
  }
  ASSERT_TRUE(c.Open());
  EXPECT_TRUE(c.Heard());
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(attach::ParseKey(frames[0]), 0x011B);
  EXPECT_EQ(frames[1].type, attach::kScrollLockFrame);
  EXPECT_EQ(frames[2].type, '?');  // a frame of a later version is passed on, and skipped by its user
  EXPECT_EQ(attach::ParseKey(frames[3]), 0x3B00);
}

struct EndCase {
  const char* name;
  std::string peer_sends;
  const char* reason;
};

// The texts and the '\1' are literal. With another kVersion both rows need changing, as the second
// would then end over its version and not its length. Its 17 payload bytes are one more than the
// 16 the connection is given.
const EndCase kEndCases[] = {
    {"AnotherVersion", std::string(1, '\2') + attach::KeyFrame(0x1E61), "speaks wire version 2, this end speaks 1"},
    {"FrameTooLong", std::string(1, '\1') + attach::EncodeFrame(attach::kKeyFrame, std::string(17, 'k')),
     "sent a frame too long to be one"},
};

// ConnectionTest already is a testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ConnectionEnd : public ConnectionTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ConnectionEnd, EndsWithItsReasonAndPassesNoFrame) {
  attach::Connection c(fds_[0], clock_, 16);
  Write(GetParam().peer_sends);
  std::vector<Frame> frames;
  c.Receive(frames, 1024);
  EXPECT_FALSE(c.Open());
  EXPECT_EQ(c.EndReason(), GetParam().reason);
  // The row with another version also carries a well-formed key frame, which must not get through.
  EXPECT_TRUE(frames.empty());
  EXPECT_EQ(c.Descriptor(), -1);
}

INSTANTIATE_TEST_SUITE_P(Peers, ConnectionEnd, ::testing::ValuesIn(kEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectionTest, APeerThatHasGoneEndsIt) {
  attach::Connection c(fds_[0], clock_, 16);
  ::close(fds_[1]);
  fds_[1] = -1;
  std::vector<Frame> frames;
  // The peer never sent its version, so the end of the stream alone has to give the reason.
  c.Receive(frames, 1024);
  EXPECT_FALSE(c.Open());
  EXPECT_EQ(c.EndReason(), "closed the connection");
}

// A door that refuses closes at once, perhaps before this end has even said its version: what
// it sent is still read.
TEST_F(ConnectionTest, WhatAPeerSentBeforeItClosedIsStillRead) {
  Write(std::string(1, static_cast<char>(attach::kVersion)) + attach::RefusedFrame("busy"));
  ::close(fds_[1]);
  fds_[1] = -1;
  attach::Connection c(fds_[0], clock_, 64);
  // This cannot reach the closed peer. If the failure ended the connection at once, the refusal
  // waiting in the socket would be lost and frames would stay empty.
  c.Send(attach::KeyFrame(0x1E61));
  std::vector<Frame> frames;
  c.Receive(frames, 1024);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].type, attach::kRefusedFrame);
  EXPECT_EQ(frames[0].payload, "busy");
  // Ended by the same Receive that passed the frame on.
  EXPECT_FALSE(c.Open());
}

// A peer that takes nothing never blocks the sender: what the socket does not take waits, and
// after ten seconds without progress the peer counts as gone.
TEST_F(ConnectionTest, APeerThatTakesNothingIsDroppedAfterTenSeconds) {
  // A small send buffer fills after little data, so the loop below soon has bytes waiting.
  int small = 4096;
  ::setsockopt(fds_[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  attach::Connection c(fds_[0], clock_, 16);
  const std::string frame = attach::EncodeFrame(attach::kScreenFrame, std::string(8000, 's'));
  while (!c.Sending()) c.Send(frame);
  // Exactly ten seconds is still allowed; the single millisecond added later is what drops the
  // peer. Flush is where the wait is measured.
  clock_.Advance(10'000);
  c.Flush();
  EXPECT_TRUE(c.Open());
  clock_.Advance(1);
  c.Flush();
  EXPECT_FALSE(c.Open());
  EXPECT_EQ(c.EndReason(), "fell behind");
}

TEST_F(ConnectionTest, ProgressKeepsASlowPeer) {
  int small = 4096;
  ::setsockopt(fds_[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  attach::Connection c(fds_[0], clock_, 16);
  const std::string frame = attach::EncodeFrame(attach::kScreenFrame, std::string(8000, 's'));
  while (!c.Sending()) c.Send(frame);
  // Thirty rounds of nine seconds make 270 seconds in all, far past the limit, but no single wait
  // reaches ten.
  for (int second = 0; second < 30; ++second) {
    clock_.Advance(9'000);
    // Has to come before Flush: only reading makes room in the socket, and without room there is
    // no progress to restart the wait.
    ReadAll();
    c.Flush();
    ASSERT_TRUE(c.Open()) << second;
    c.Send(frame);
  }
}

TEST_F(ConnectionTest, MoreWaitingThanTheBoundDropsThePeer) {
  attach::Connection c(fds_[0], clock_, 16);
  const std::string frame = attach::EncodeFrame(attach::kScreenFrame, std::string(8000, 's'));
  // Stops after 1000 frames, about 8 MB, so a connection without a bound fails the test instead of
  // looping for ever.
  for (int i = 0; i < 1000 && c.Open(); ++i) c.Send(frame);
  EXPECT_FALSE(c.Open());
  EXPECT_EQ(c.EndReason(), "fell behind");
  // The clock has not moved, so the amount waiting and not the ten seconds ended it.
  EXPECT_EQ(clock_.MonotonicMs(), 0u);
}

}  // namespace
}  // namespace veluna
