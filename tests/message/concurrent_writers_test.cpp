// Eight nodes writing into the same Hudson and JAM bases at once, one of them typing its first
// message for a long while: every message lands once, under its own number, and the indexes
// and counters agree.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "message/message_rig.h"
#include "message/writer_processes.h"

namespace veluna {
namespace {

constexpr int kWriters = 8;
constexpr int kMessagesEach = 100;
constexpr int kTotal = kWriters * kMessagesEach;
// The slow writer saves its first message only after the others have saved this many.
constexpr int kHeldUntil = 50;

// subject "WRITER/ROUND" -> how often it is there
std::map<std::string, int> Subjects(const std::vector<std::string>& subjects) {
  std::map<std::string, int> seen;
  for (const std::string& s : subjects) ++seen[s];
  return seen;
}

void ExpectEveryMessageOnce(const std::vector<std::string>& subjects, const char* base) {
  std::map<std::string, int> seen = Subjects(subjects);
  EXPECT_EQ(seen.size(), size_t{kTotal}) << base;
  for (int w = 0; w < kWriters; ++w)
    for (int r = 0; r < kMessagesEach; ++r)
      EXPECT_EQ(seen[std::to_string(w) + "/" + std::to_string(r)], 1) << base << " " << w << "/" << r;
}

TEST(ConcurrentWritersTest, EightNodesAtOnce) {
  BaseRig rig;
  ChildProcesses children;
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w) {
    pids.push_back(children.Start(WriterArgs(VELUNA_BIN_DIR, rig.t->sample->ra, rig.hudson_dir.string() + "/", "12",
                                             w, kMessagesEach, w == 0 ? kHeldUntil : 0)));
    ASSERT_GT(pids.back(), 0);
  }
  for (pid_t pid : pids) {
    int status = children.Wait(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }

  hudson_reader::Base h = hudson_reader::Read(rig.hudson_dir);
  EXPECT_TRUE(h.problems.empty()) << testing::PrintToString(h.problems);
  ASSERT_EQ(h.messages.size(), size_t{kTotal});
  EXPECT_EQ(h.index_records, size_t{kTotal});
  EXPECT_EQ(h.to_index_records, size_t{kTotal});
  EXPECT_EQ(h.header_records, size_t{kTotal});
  EXPECT_EQ(h.high_msg, unsigned{kTotal});
  EXPECT_EQ(h.total_msgs, unsigned{kTotal});
  EXPECT_EQ(h.on_board[0], unsigned{kTotal});
  std::vector<std::string> subjects;
  unsigned next_block = 0;
  for (size_t i = 0; i < h.messages.size(); ++i) {
    const hudson_reader::Message& m = h.messages[i];
    EXPECT_EQ(m.msg_num, i + 1);
    EXPECT_EQ(m.start_block, next_block) << m.msg_num;  // texts follow each other, none overlaps
    next_block = m.start_block + m.num_blocks;
    subjects.push_back(m.subject);
    if (m.subject == "0/0") {
      EXPECT_GT(m.msg_num, unsigned{kHeldUntil});  // numbered when saved
    }
  }
  EXPECT_EQ(next_block, h.text_blocks);
  ExpectEveryMessageOnce(subjects, "Hudson");

  jam_reader::Base j = jam_reader::Read(rig.jam_base);
  EXPECT_TRUE(j.problems.empty()) << testing::PrintToString(j.problems);
  ASSERT_EQ(j.messages.size(), size_t{kTotal});
  EXPECT_EQ(j.active_msgs, uint32_t{kTotal});
  EXPECT_EQ(j.mod_counter, uint32_t{kTotal});
  subjects.clear();
  uint32_t next_text = 0, next_header = 1024;
  for (size_t i = 0; i < j.messages.size(); ++i) {
    const jam_reader::Message& m = j.messages[i];
    EXPECT_EQ(m.number, i + 1);
    EXPECT_EQ(m.offset, next_text) << m.number;
    EXPECT_EQ(m.header_offset, next_header) << m.number;
    next_text = m.offset + m.txt_len;
    next_header = m.header_offset + 76 + m.subfield_len;
    std::string subject = m.Field(6);
    subjects.push_back(subject);
    EXPECT_EQ(m.text, "Message " + subject.substr(subject.find('/') + 1) + " of writer " +
                          subject.substr(0, subject.find('/')) + ".\r");
    if (subject == "0/0") {
      EXPECT_GT(m.number, uint32_t{kHeldUntil});
    }
  }
  EXPECT_EQ(fs::file_size(WithExt(rig.jam_base, ".JHR")), next_header);
  EXPECT_EQ(fs::file_size(WithExt(rig.jam_base, ".JDT")), next_text);
  ExpectEveryMessageOnce(subjects, "JAM");
}

}  // namespace
}  // namespace veluna
