// The real door under a file size limit that one file it appends to has all but reached: the
// write that would cross the limit fails. The file keeps every byte it had and gains none, the
// door says what failed, and it ends as the BBS expects: a log it cannot write ends it through
// the run-time error path, a letter the base cannot take is refused and the caller goes on.
#include <gtest/gtest.h>

#include <functional>

#include "e2e/letter_dialogue.h"
#include "message/jam_reader.h"
#include "zmodem/sz_peer.h"

namespace veluna::e2e {
namespace {

constexpr size_t kGrownTo = 64 * 1024;
constexpr rlim_t kRoom = 8;  // what the limit leaves the grown file: less than any write of the door

struct LimitCase {
  const char* name;
  std::function<fs::path(const SampleBbs&)> file;  // grown to just below the limit
  std::string filler;  // what the file is grown with, repeated
  uint16_t area;
  std::vector<DialogueStep> steps;
  int code;
  const char* error;  // part of what the door says on its error output
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

const std::vector<DialogueStep> kReasonOnly = {{kReasonScreen, "Full disk\r"}};

const std::string kOldLogLine = "> 21-Dec 09:15:00 RA01 An earlier line of the log\r\n";

const LimitCase kCases[] = {
    {"SystemLog", [](const SampleBbs& b) { return b.layout.system_dir / "RA1.LOG"; }, kOldLogLine,
     sample_bbs::kHudsonArea, kReasonOnly, 101, "ERROR: Disk write error (101)"},
    {"DoorLog", [](const SampleBbs& b) { return b.layout.door_dir / "VELUNA.LOG"; }, "An earlier entry\r\n\r\n",
     sample_bbs::kHudsonArea, kReasonOnly, 101, "ERROR: Disk write error (101)"},
    {"HudsonTexts", [](const SampleBbs& b) { return b.layout.msgbase_dir / "MSGTXT.BBS"; }, std::string(256, '\0'),
     sample_bbs::kHudsonArea, RefusedLetterSteps("Full disk", "Tide tables", "The chart is missing."), 0, "! ERROR 101 : WRITING "},
    {"JamTexts", [](const SampleBbs& b) { return fs::path(b.layout.jam_base).concat(".JDT"); }, "Old text.\r",
     sample_bbs::kJamArea, RefusedLetterSteps("Full disk", "Tide tables", "The chart is missing."), 0, "! ERROR 101 : WRITING "},
};

class FileSizeLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FileSizeLimit, TheFileKeepsItsBytesAndTheDoorSaysWhatFailed) {
  const LimitCase& c = GetParam();
  SampleBbsOptions options = RemoteCaller();
  options.leave_message_area = c.area;
  SampleBbs bbs(options);
  bbs.ShortPages();
  bbs.BackdateExitInfo();
  const fs::path file = c.file(bbs);
  std::string grown;
  while (grown.size() + c.filler.size() <= kGrownTo) grown += c.filler;
  WriteFile(file, grown);
  DoorStart start;
  start.file_size_limit = grown.size() + kRoom;
  DoorProcess door(bbs, "stdio", {}, {}, start);
  Caller caller{door};
  ASSERT_TRUE(caller.TakeAll(c.steps));
  EXPECT_EQ(door.Wait(), c.code);
  const std::string errors = door.Errors(), error_file = ReadFile(bbs.layout.system_dir / "BRX!ERR.TXT");
  EXPECT_TRUE(Contains(errors, c.error) || Contains(error_file, c.error)) << errors << error_file;
  EXPECT_EQ(ReadFile(file), grown) << "the file lost or gained bytes";
  // One entry for the run-time error, none otherwise; EXITINFO.BBS only on the orderly end.
  EXPECT_EQ(Contains(error_file, std::string(50, '-')), c.code == 101) << error_file;
  EXPECT_EQ(bbs.ExitInfoRewritten(), c.code == 0);
  EXPECT_FALSE(fs::exists(fs::path(bbs.Config().SemaphorePath()) / "USERDOES.1"));
}

INSTANTIATE_TEST_SUITE_P(Files, FileSizeLimit, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A caller's upload larger than the door may write: the part received is removed, the letter is
// saved without it, and the caller is told that nothing was attached.
TEST(FileSizeLimitUpload, TheUploadGoesAndTheLetterStays) {
  SampleBbsOptions options = RemoteCaller();
  options.leave_message_area = sample_bbs::kJamArea;
  SampleBbs bbs(options);
  bbs.ShortPages();
  const fs::path outbox = bbs.layout.root / "outbox";
  fs::create_directories(outbox);
  WriteFile(outbox / "chart.bin", std::string(kGrownTo + 6000, 'c'));
  DoorStart start;
  start.file_size_limit = kGrownTo;
  DoorProcess door(bbs, "listen:127.0.0.1:" + std::to_string(FreePort()), {}, {}, start);
  Caller caller{door};
  ASSERT_TRUE(caller.TakeAll(AttachingLetterSteps("Full disk", "March chart", "Here it is.")));
  zmodem_test::SzPeer sz("sz", {"-q", "chart.bin"}, outbox, bbs.layout.root / "sz.log", door.CallerSocket());
  EXPECT_NE(sz.Wait(), 0) << "the sender was not told";
  ASSERT_TRUE(caller.TakeAll({{"NOTHING ATTACHED!", ""}, {"Your message is stored.", ""}, {"Press [Enter] to go on", "\r"}}));
  EXPECT_EQ(door.Wait(), 0) << door.Errors();
  jam_reader::Base b = jam_reader::Read(bbs.layout.jam_base);
  ASSERT_EQ(b.messages.size(), 1u);
  EXPECT_EQ(b.messages[0].Field(12), "");  // nothing attached
  EXPECT_TRUE(fs::is_empty(bbs.layout.root / "RA" / "ATTACH"));
}

}  // namespace
}  // namespace veluna::e2e
