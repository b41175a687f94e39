// The Hudson base as another program of the BBS reads it back: headers, index, recipient index,
// text blocks and MSGINFO.BBS counters, and what the base refuses to take.
#include <gtest/gtest.h>
#include <unistd.h>

#include "message/hudson_base.h"
#include "message/message_rig.h"

namespace veluna {
namespace {

struct HudsonRig : BaseRig {
  HudsonBase base;
  explicit HudsonRig(int board = 1) {
    base.SetPath(HudsonPath(board));
    EXPECT_TRUE(base.Open(d));
    base.SetOrigin(kProgramId, kMainAddress);
    base.SetMailKind(kLocalMail);
  }
  hudson_reader::Base Read() const { return hudson_reader::Read(hudson_dir); }
  // The kludge lines every message starts with.
  std::string Kludges() { return "\x01PID: " + std::string(kProgramId) + "\r\x01MSGID: 2:2440/17 " + MsgIdSerial(d) + "\r"; }
  // Every file of the base, to show that nothing was written.
  std::vector<std::string> Files() const {
    std::vector<std::string> all;
    for (const char* name : {"MSGINFO.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"})
      all.push_back(Slurp(hudson_dir / name));
    return all;
  }
};

TEST(HudsonBaseTest, SetPathTakesTheBoardAndTheDirectory) {
  struct Case { const char* path; uint16_t board; const char* dir; };
  const Case cases[] = {
      {"001C:\\RA\\MSG", 1, "C:\\RA\\MSG\\"},
      {"007C:\\RA\\MSGBASE\\", 7, "C:\\RA\\MSGBASE\\"},
      {"200/srv/bbs/msg/", 200, "/srv/bbs/msg/"},
      {"abcC:\\X", 0, "C:\\X\\"},  // not a number: board 0, which Save refuses
      {"012", 12, ""},
  };
  for (const Case& c : cases) {
    HudsonBase base;
    base.SetPath(c.path);
    EXPECT_EQ(base.Board(), c.board) << c.path;
    EXPECT_EQ(base.Directory(), c.dir) << c.path;
  }
}

TEST(HudsonBaseTest, FirstMessageAsAReaderFindsIt) {
  HudsonRig rig;
  Letter letter;
  ASSERT_EQ(WriteLetter(rig.d, rig.base, letter), 0);
  hudson_reader::Base b = rig.Read();
  EXPECT_TRUE(b.problems.empty()) << testing::PrintToString(b.problems);
  ASSERT_EQ(b.messages.size(), 1u);
  const hudson_reader::Message& m = b.messages[0];
  EXPECT_EQ(m.msg_num, 1u);
  EXPECT_EQ(m.board, 1u);
  EXPECT_EQ(m.who_from, letter.from);
  EXPECT_EQ(m.who_to, letter.to);
  EXPECT_EQ(m.index_to, letter.to);
  EXPECT_EQ(m.subject, letter.subject);
  EXPECT_EQ(m.post_date, "12-22-26");
  EXPECT_EQ(m.post_time, "14:30");
  EXPECT_EQ(m.msg_attr, 0x08u | 0x40u);  // private, local
  EXPECT_EQ(m.net_attr, 0u);
  EXPECT_EQ(m.start_block, 0u);
  EXPECT_EQ(m.num_blocks, 1u);
  EXPECT_EQ(m.prev_reply + m.next_reply + m.times_read + m.cost, 0u);
  EXPECT_EQ(m.text, rig.Kludges() + Body(letter));
  EXPECT_EQ(b.high_msg, 1u);
  EXPECT_EQ(b.total_msgs, 1u);
  EXPECT_EQ(b.on_board[0], 1u);
  // Bytes past a text's characters are zero, not left from memory.
  EXPECT_EQ(m.header_bytes.substr(42 + 1 + letter.to.size(), 35 - letter.to.size()),
            std::string(35 - letter.to.size(), '\0'));
  EXPECT_EQ(Slurp(rig.hudson_dir / "MSGTXT.BBS").substr(1 + m.text.size()), std::string(255 - m.text.size(), '\0'));
}

TEST(HudsonBaseTest, NextMessageFollowsTheLast) {
  HudsonRig rig;
  Letter first;
  first.lines.assign(3, std::string(200, 'a'));  // three blocks
  ASSERT_EQ(WriteLetter(rig.d, rig.base, first), 0);
  Letter second;
  second.to = "Tobias Fenwright";
  ASSERT_EQ(WriteLetter(rig.d, rig.base, second), 0);
  hudson_reader::Base b = rig.Read();
  EXPECT_TRUE(b.problems.empty()) << testing::PrintToString(b.problems);
  ASSERT_EQ(b.messages.size(), 2u);
  EXPECT_EQ(b.messages[0].num_blocks, 3u);
  EXPECT_EQ(b.messages[1].msg_num, 2u);
  EXPECT_EQ(b.messages[1].start_block, 3u);
  EXPECT_EQ(b.messages[1].index_to, "Tobias Fenwright");
  EXPECT_EQ(b.high_msg, 2u);
  EXPECT_EQ(b.total_msgs, 2u);
}

// Each block holds 255 characters; a message has at most 16 of them. What does not fit is
// dropped and said.
TEST(HudsonBaseTest, TextBlockBoundaries) {
  struct Case { size_t total; size_t blocks; unsigned last_length; bool cut; };
  const Case cases[] = {
      {255, 1, 255, false},
      {256, 2, 1, false},
      {510, 2, 255, false},
      {3825, 15, 255, false},
      {4080, 16, 255, false},
      {4081, 16, 255, true},
      {5000, 16, 255, true},
  };
  for (const Case& c : cases) {
    HudsonRig rig;
    rig.base.NewMessage(rig.d);
    std::string kludges = rig.Kludges();
    std::string text = kludges + std::string(c.total - kludges.size(), 'x');
    rig.base.AddText(text.substr(kludges.size()));
    EXPECT_EQ(rig.base.TextWasCut(), c.cut) << c.total;
    ASSERT_EQ(rig.base.Save(rig.d), 0);
    hudson_reader::Base b = rig.Read();
    ASSERT_EQ(b.messages.size(), 1u);
    const hudson_reader::Message& m = b.messages[0];
    EXPECT_EQ(m.num_blocks, c.blocks) << c.total;
    EXPECT_EQ(m.block_lengths.back(), c.last_length) << c.total;
    EXPECT_EQ(m.text, text.substr(0, 4080)) << c.total;
    EXPECT_TRUE(b.problems.empty()) << c.total << testing::PrintToString(b.problems);
  }
}

TEST(HudsonBaseTest, FullTextFileRefusedAndNothingWritten) {
  struct Case { uint32_t blocks; uint16_t result; };
  for (Case c : {Case{kHudsonMaxTextBlocks, 0}, Case{kHudsonMaxTextBlocks + 1, kBaseFull}}) {
    HudsonRig rig;
    fs::resize_file(rig.hudson_dir / "MSGTXT.BBS", uint64_t{c.blocks} * 256);
    std::vector<std::string> before = rig.Files();
    EXPECT_EQ(WriteLetter(rig.d, rig.base), c.result) << c.blocks;
    if (c.result == 0) {
      hudson_reader::Base b = rig.Read();
      ASSERT_EQ(b.messages.size(), 1u);
      EXPECT_EQ(b.messages[0].start_block, c.blocks);
    } else {
      EXPECT_EQ(rig.Files(), before);
    }
  }
}

// 65535 in the index marks a deleted message, so 65534 is the last number a message can take.
TEST(HudsonBaseTest, NoMessageNumberLeft) {
  struct Case { uint16_t high_msg; uint16_t result; };
  for (Case c : {Case{65533, 0}, Case{65534, kBaseFull}, Case{65535, kBaseFull}}) {
    HudsonRig rig;
    std::string info = Slurp(rig.hudson_dir / "MSGINFO.BBS");
    info[2] = static_cast<char>(c.high_msg & 0xFF), info[3] = static_cast<char>(c.high_msg >> 8);
    WriteFile(rig.hudson_dir / "MSGINFO.BBS", info);
    std::vector<std::string> before = rig.Files();
    EXPECT_EQ(WriteLetter(rig.d, rig.base), c.result) << c.high_msg;
    if (c.result == 0) {
      EXPECT_EQ(rig.Read().messages.at(0).msg_num, 65534u);
    } else {
      EXPECT_EQ(rig.Files(), before) << c.high_msg;
    }
  }
}

// The board's counter, HighMsg and TotalMsgs go up by one; every other byte of MSGINFO.BBS
// stays as another program left it.
TEST(HudsonBaseTest, CountersOfTheBoard) {
  for (int board : {1, 7, 200}) {
    HudsonRig rig(board);
    std::string info(406, '\0');
    for (size_t i = 0; i < info.size(); ++i) info[i] = static_cast<char>(i * 7 % 23);
    info[2] = 40, info[3] = 0;  // HighMsg 40
    WriteFile(rig.hudson_dir / "MSGINFO.BBS", info);
    ASSERT_EQ(WriteLetter(rig.d, rig.base), 0) << board;
    std::string after = Slurp(rig.hudson_dir / "MSGINFO.BBS");
    std::string expected = info;
    auto bump = [&](size_t off) {
      unsigned v = hudson_reader::Word(expected, off) + 1;
      expected[off] = static_cast<char>(v), expected[off + 1] = static_cast<char>(v >> 8);
    };
    bump(2), bump(4), bump(6 + 2 * (board - 1));
    EXPECT_EQ(after, expected) << board;
    EXPECT_EQ(rig.Read().messages.at(0).msg_num, 41u);
  }
}

TEST(HudsonBaseTest, BoardOutsideTheBaseRefused) {
  for (int board : {0, 201, 255}) {
    HudsonRig rig(board);
    std::vector<std::string> before = rig.Files();
    EXPECT_EQ(WriteLetter(rig.d, rig.base), kBaseRefused) << board;
    EXPECT_EQ(rig.Files(), before) << board;
  }
}

// A writer that stopped half-way leaves the record files unequal, or an index entry whose number
// MSGINFO.BBS does not count yet: nothing is added to such a base.
TEST(HudsonBaseTest, UnfinishedBaseRefused) {
  struct Case { const char* what; const char* file; std::string extra; };
  const Case cases[] = {
      {"a header without index", "MSGHDR.BBS", std::string(187, '\0')},
      {"a recipient without index", "MSGTOIDX.BBS", std::string(36, '\0')},
      {"an index entry without header", "MSGIDX.BBS", std::string(3, '\0')},
      {"half a header", "MSGHDR.BBS", std::string(10, '\0')},
      {"half a text block", "MSGTXT.BBS", std::string(100, 'x')},
  };
  for (const Case& c : cases) {
    HudsonRig rig;
    ASSERT_EQ(WriteLetter(rig.d, rig.base), 0);
    AppendFile(rig.hudson_dir / c.file, c.extra);
    std::vector<std::string> before = rig.Files();
    EXPECT_EQ(WriteLetter(rig.d, rig.base), kBaseRefused) << c.what;
    EXPECT_EQ(rig.Files(), before) << c.what;
  }
  // All three records of message 2 are there, but MSGINFO.BBS still says 1.
  HudsonRig rig;
  ASSERT_EQ(WriteLetter(rig.d, rig.base), 0);
  std::string info = Slurp(rig.hudson_dir / "MSGINFO.BBS");
  ASSERT_EQ(WriteLetter(rig.d, rig.base), 0);
  WriteFile(rig.hudson_dir / "MSGINFO.BBS", info);
  std::vector<std::string> before = rig.Files();
  EXPECT_EQ(WriteLetter(rig.d, rig.base), kBaseRefused);
  EXPECT_EQ(rig.Files(), before);
}

// A deleted message's index entry (number 65535) is no sign of an unfinished write.
TEST(HudsonBaseTest, DeletedLastEntryIsNoObstacle) {
  HudsonRig rig;
  ASSERT_EQ(WriteLetter(rig.d, rig.base), 0);
  std::string idx = Slurp(rig.hudson_dir / "MSGIDX.BBS");
  idx[0] = idx[1] = '\xFF';
  WriteFile(rig.hudson_dir / "MSGIDX.BBS", idx);
  EXPECT_EQ(WriteLetter(rig.d, rig.base), 0);
  EXPECT_EQ(rig.Read().messages.at(0).msg_num, 2u);
}

TEST(HudsonBaseTest, AttributesByMailKind) {
  struct Case { uint8_t kind; bool set_kind; unsigned msg_attr; };
  const Case cases[] = {
      {kLocalMail, true, 0x08},
      {kNetMail, true, 0x08 | 0x04 | 0x02},  // netmail, unsent
      {kEchoMail, true, 0x08 | 0x20},        // unsent echomail
      {kNetMail, false, 0x08},               // no kind set: local
  };
  for (const Case& c : cases) {
    BaseRig rig;
    HudsonBase base;
    base.SetPath(rig.HudsonPath(3));
    ASSERT_TRUE(base.Open(rig.d));
    base.SetOrigin(kProgramId, kMainAddress);
    if (c.set_kind) base.SetMailKind(c.kind);
    base.NewMessage(rig.d);
    base.SetPrivate(true);
    base.SetLocal(false);
    ASSERT_EQ(base.Save(rig.d), 0);
    EXPECT_EQ(hudson_reader::Read(rig.hudson_dir).messages.at(0).msg_attr, c.msg_attr) << int{c.kind};
  }
}

TEST(HudsonBaseTest, AddressesAndPointKludges) {
  struct Case { NetAddress orig, dest; uint8_t kind; std::string kludges; unsigned orig_zone; };
  const Case cases[] = {
      {{2, 2440, 17, 0}, {2, 2440, 17, 0}, kNetMail, "", 2},
      {{2, 2440, 17, 4}, {2, 2440, 17, 4}, kNetMail, "\x01" "FMPT 4\r\x01TOPT 4\r", 2},
      {{1, 154, 220, 3}, {1, 154, 220, 0}, kNetMail, "\x01" "FMPT 3\r", 1},
      {{256, 1, 2, 3}, {256, 1, 2, 0}, kLocalMail, "", 0},  // zones keep their low byte only
  };
  for (const Case& c : cases) {
    HudsonRig rig;
    rig.base.SetMailKind(c.kind);
    rig.base.SetOrigAddress(c.orig);
    rig.base.SetDestAddress(c.dest);
    rig.base.NewMessage(rig.d);
    ASSERT_EQ(rig.base.Save(rig.d), 0);
    const hudson_reader::Message m = rig.Read().messages.at(0);
    EXPECT_EQ(m.text, rig.Kludges() + c.kludges) << NetAddressText(c.orig);
    EXPECT_EQ(m.orig_zone, c.orig_zone);
    EXPECT_EQ(m.orig_net, c.orig.net);
    EXPECT_EQ(m.orig_node, c.orig.node);
    EXPECT_EQ(m.dest_net, c.dest.net);
    EXPECT_EQ(m.dest_node, c.dest.node);
  }
}

TEST(HudsonBaseTest, AttachedPathTakesTheSubject) {
  struct Case { std::string attach; std::string subject; unsigned net_attr; bool refused; };
  const Case cases[] = {
      {"C:\\RA\\ATTACH\\3200A1F0.1", "C:\\RA\\ATTACH\\3200A1F0.1", 0x04, false},
      {"", "Later subject", 0x00, false},
      {std::string(72, 'p'), std::string(72, 'p'), 0x04, false},
      {std::string(73, 'p'), "Later subject", 0x00, true},  // cut, it would name another file
  };
  for (const Case& c : cases) {
    HudsonRig rig;
    rig.base.NewMessage(rig.d);
    rig.base.SetSubject(std::string(72, 'Q'));  // a typed subject the path may replace
    rig.base.SetFileAttach(c.attach);
    rig.base.SetSubject("Later subject");
    EXPECT_EQ(rig.base.AttachRefused(), c.refused) << c.attach.size();
    ASSERT_EQ(rig.base.Save(rig.d), 0);
    const hudson_reader::Message m = rig.Read().messages.at(0);
    EXPECT_EQ(m.subject, c.subject) << c.attach.size();
    EXPECT_EQ(m.net_attr, c.net_attr) << c.attach.size();
    // Nothing of the longer typed subject stays behind the path.
    EXPECT_EQ(m.header_bytes.substr(115 + m.subject.size(), 72 - m.subject.size()),
              std::string(72 - m.subject.size(), '\0'))
        << c.attach.size();
  }
  // An empty path after a real one clears the attach and leaves the path as the subject.
  HudsonRig rig;
  rig.base.NewMessage(rig.d);
  rig.base.SetFileAttach("C:\\X");
  rig.base.SetFileAttach("");
  ASSERT_EQ(rig.base.Save(rig.d), 0);
  EXPECT_EQ(rig.Read().messages.at(0).net_attr, 0u);
  EXPECT_EQ(rig.Read().messages.at(0).subject, "C:\\X");
}

// Another node holds MSGINFO.BBS's lock: Save gives up after the retries and writes nothing.
TEST(HudsonBaseTest, LockHeldElsewhere) {
  HudsonRig rig;
  HostFile other;
  ASSERT_EQ(rig.d.host.files->Open((rig.hudson_dir / "MSGINFO.BBS").string(), OpenMode::kReadWrite, other), 0);
  ASSERT_EQ(other.Lock(406, 2, true), 0);
  std::vector<std::string> before = rig.Files();
  uint64_t start = rig.t->clock->MonotonicMs();
  EXPECT_EQ(WriteLetter(rig.d, rig.base), 33);
  EXPECT_EQ(rig.t->clock->MonotonicMs() - start, 19u * 500);
  EXPECT_EQ(rig.Files(), before);
  other.Close();
  EXPECT_EQ(WriteLetter(rig.d, rig.base), 0);
}

// The lock is taken only while the message is saved: another node writes in between.
TEST(HudsonBaseTest, LockIsNotHeldWhileTheMessageIsWritten) {
  HudsonRig rig;
  HudsonBase other;
  other.SetPath(rig.HudsonPath(1));
  ASSERT_TRUE(other.Open(rig.d));
  ASSERT_EQ(rig.base.Lock(rig.d), 0);
  ASSERT_EQ(rig.base.Unlock(rig.d), 0);
  rig.base.NewMessage(rig.d);
  AddLine(rig.base, "typing slowly");
  ASSERT_EQ(WriteLetter(rig.d, other), 0);
  ASSERT_EQ(rig.base.Save(rig.d), 0);
  rig.base.Unlock(rig.d);
  hudson_reader::Base b = rig.Read();
  ASSERT_EQ(b.messages.size(), 2u);
  EXPECT_EQ(b.messages[1].msg_num, 2u);  // numbered when saved, not when started
  EXPECT_NE(b.messages[1].text.find("typing slowly"), std::string::npos);
  EXPECT_TRUE(b.problems.empty());
}

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST(HudsonBaseTest, FailedOpenReportsAndKeepsNothingOpen) {
  HudsonRig rig;
  rig.base.Close();
  fs::remove(rig.hudson_dir / "MSGTXT.BBS");
  int before = OpenDescriptors();
  EXPECT_FALSE(rig.base.Open(rig.d));
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_NE(rig.ScreenText().find("MSGTXT.BBS NOT FOUND"), std::string::npos);
}

}  // namespace
}  // namespace veluna
