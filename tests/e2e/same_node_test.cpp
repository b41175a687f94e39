// A second door started on the node files of one already running, as a BBS that lost track of a
// node does: both callers leave a letter at the same moments. Neither door crashes or waits for
// the other, both letters are in the base once, and every file the two share is left whole.
#include <gtest/gtest.h>

#include <map>

#include "e2e/letter_dialogue.h"
#include "message/hudson_reader.h"

namespace veluna::e2e {
namespace {

TEST(SameNode, TwoDoorsOnOneNodesFilesBothLeaveTheirLetters) {
  SampleBbs bbs(RemoteCaller());
  bbs.ShortPages();
  const uint16_t posted_before = bbs.ExitInfo().User().MessagesPosted();
  const fs::path semaphores = bbs.Config().SemaphorePath();
  WriteFile(semaphores / "RAREADY.1", "");
  DoorProcess first(bbs, "stdio"), second(bbs, "stdio");
  Caller callers[] = {{first}, {second}};
  const std::vector<DialogueStep> steps[] = {LetterSteps("First door", "From the first door", "One."),
                                             LetterSteps("Second door", "From the second door", "Two.")};
  for (size_t s = 0; s < steps[0].size(); ++s) {
    for (int c = 0; c < 2; ++c) {
      ASSERT_TRUE(callers[c].Take(steps[c][s])) << "door " << c + 1 << " step " << s << ": " << callers[c].door.Received();
    }
  }
  EXPECT_EQ(first.Wait(), 0) << first.Errors();
  EXPECT_EQ(second.Wait(), 0) << second.Errors();
  EXPECT_EQ(first.Errors() + second.Errors(), "");

  hudson_reader::Base base = hudson_reader::Read(bbs.layout.msgbase_dir);
  EXPECT_TRUE(base.problems.empty()) << testing::PrintToString(base.problems);
  std::map<std::string, int> subjects;
  for (const auto& m : base.messages) ++subjects[m.subject];
  EXPECT_EQ(subjects, (std::map<std::string, int>{{"From the first door", 1}, {"From the second door", 1}}));

  // EXITINFO.BBS is the one record of whichever door wrote last, its own letter counted.
  const std::string exit_info = ReadFile(bbs.layout.node_dir / "EXITINFO.BBS");
  ASSERT_EQ(exit_info.size(), ExitInfoRecord::kSize);
  EXPECT_EQ(bbs.ExitInfo().User().MessagesPosted(), posted_before + 1);
  for (const auto& entry : fs::directory_iterator(bbs.layout.node_dir)) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path() << " left behind";
  }
  const std::string log = bbs.SystemLog();
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  for (const char* line : {"Reason for chat : First door\r\n", "Reason for chat : Second door\r\n"}) {
    EXPECT_TRUE(Contains(log, line)) << log;
  }
  const std::string useron = ReadFile(bbs.layout.system_dir / "USERON.BBS");
  ASSERT_EQ(useron.size(), UserOnRecord::kSize);
  UserOnRecord record;
  std::copy(useron.begin(), useron.end(), record.bytes.begin());
  EXPECT_EQ(record.Name(), sample_bbs::kCallerName);
  EXPECT_EQ(record.Node(), 1);
  EXPECT_FALSE(fs::exists(semaphores / "RAREADY.1"));
  EXPECT_FALSE(fs::exists(semaphores / "USERDOES.1"));
  EXPECT_FALSE(fs::exists(bbs.layout.system_dir / "BRX!ERR.TXT"));
}

}  // namespace
}  // namespace veluna::e2e
