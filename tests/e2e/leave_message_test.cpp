// The real door on the sample BBS: a caller whose page nobody answers leaves a letter to the
// sysop through the menu, the door's editor and /S, in the Hudson area and in the JAM area.
#include <gtest/gtest.h>

#include "e2e/letter_dialogue.h"
#include "message/hudson_reader.h"
#include "message/jam_reader.h"
#include "zmodem/sz_peer.h"

namespace veluna::e2e {
namespace {

struct AreaCase {
  const char* name;
  uint16_t area;
};

void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

class LeaveMessage : public ::testing::TestWithParam<AreaCase> {};

TEST_P(LeaveMessage, ThroughTheMenuAndTheEditor) {
  SampleBbsOptions options = RemoteCaller();
  options.leave_message_area = GetParam().area;
  SampleBbs bbs(options);
  bbs.ShortPages();
  uint16_t posted_before = bbs.ExitInfo().User().MessagesPosted();
  DoorProcess door(bbs, "stdio");
  Caller caller{door};
  ASSERT_TRUE(caller.TakeAll(LetterSteps("A letter", "Tide tables", "The chart for March is missing.")));
  EXPECT_EQ(door.Wait(), 0) << door.Errors();

  const std::string& seen = door.Received();
  EXPECT_TRUE(Contains(seen, "From    : ")) << seen;
  EXPECT_TRUE(Contains(seen, sample_bbs::kCallerName));
  EXPECT_TRUE(Contains(seen, sample_bbs::kSysopName));
  if (GetParam().area == sample_bbs::kHudsonArea) {
    hudson_reader::Base b = hudson_reader::Read(bbs.layout.msgbase_dir);
    EXPECT_TRUE(b.problems.empty()) << testing::PrintToString(b.problems);
    ASSERT_EQ(b.messages.size(), 1u);
    EXPECT_EQ(b.messages[0].who_from, sample_bbs::kCallerName);
    EXPECT_EQ(b.messages[0].who_to, sample_bbs::kSysopName);
    EXPECT_EQ(b.messages[0].subject, "Tide tables");
    EXPECT_TRUE(Contains(b.messages[0].text, "\rThe chart for March is missing.\r"));
    EXPECT_EQ(b.messages[0].msg_attr & 0x08, 0x08u);  // private
  } else {
    jam_reader::Base b = jam_reader::Read(bbs.layout.jam_base);
    EXPECT_TRUE(b.problems.empty()) << testing::PrintToString(b.problems);
    ASSERT_EQ(b.messages.size(), 1u);
    EXPECT_EQ(b.messages[0].Field(2), sample_bbs::kCallerName);
    EXPECT_EQ(b.messages[0].Field(3), sample_bbs::kSysopName);
    EXPECT_EQ(b.messages[0].Field(6), "Tide tables");
    EXPECT_EQ(b.messages[0].text, "The chart for March is missing.\r");
    EXPECT_EQ(b.messages[0].attribute & 0x04, 0x04u);
  }
  // The letter is counted in the caller's record the BBS takes back; the log holds the page.
  ExitInfoRecord info = bbs.ExitInfo();
  EXPECT_EQ(info.User().MessagesPosted(), posted_before + 1);
  EXPECT_EQ(info.StatusPage(), 1);
  std::string log = bbs.SystemLog();
  EXPECT_TRUE(Contains(log, "Reason for chat : A letter\r\n")) << log;
  EXPECT_TRUE(Contains(log, "Sysop paged (no response)\r\n")) << log;
  EXPECT_FALSE(Contains(log, "ERROR")) << log;
}

INSTANTIATE_TEST_SUITE_P(SampleAreas, LeaveMessage,
                         ::testing::Values(AreaCase{"Hudson", sample_bbs::kHudsonArea},
                                           AreaCase{"Jam", sample_bbs::kJamArea}),
                         [](const auto& info) { return std::string(info.param.name); });

// A caller on a socket attaches a file to the letter: lrzsz's sz sends it over the caller's own
// connection, and the file lands in the message's attach directory, which the message names.
TEST(LeaveMessageAttach, ZmodemUploadLandsInTheAttachDirectory) {
  SampleBbsOptions options = RemoteCaller();
  options.leave_message_area = sample_bbs::kJamArea;
  SampleBbs bbs(options);
  bbs.ShortPages();
  const fs::path outbox = bbs.layout.root / "outbox";
  fs::create_directories(outbox);
  std::string contents;
  for (int i = 0; i < 70000; ++i) contents += static_cast<char>((i * 7919) >> 3);
  WriteFile(outbox / "chart.bin", contents);

  DoorProcess door(bbs, "listen:127.0.0.1:" + std::to_string(FreePort()));
  Caller caller{door};
  ASSERT_TRUE(caller.TakeAll(AttachingLetterSteps("A chart", "March chart", "Here it is.")));
  zmodem_test::SzPeer sz("sz", {"-q", "chart.bin"}, outbox, bbs.layout.root / "sz.log", door.CallerSocket());
  EXPECT_EQ(sz.Wait(), 0) << ReadFile(bbs.layout.root / "sz.log");
  ASSERT_TRUE(caller.TakeAll({{"ATTACH SUCCESSFUL!", ""}, {"Press [Enter] to go on", "\r"}}));
  EXPECT_EQ(door.Wait(), 0) << door.Errors();

  jam_reader::Base b = jam_reader::Read(bbs.layout.jam_base);
  ASSERT_EQ(b.messages.size(), 1u);
  const std::string directory = b.messages[0].Field(12);  // the enclosed files, by wildcard
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(ReadFile(fs::path(directory) / "CHART.BIN"), contents) << directory;
  EXPECT_EQ(b.messages[0].text, "Here it is.\r");
}

}  // namespace
}  // namespace veluna::e2e
