// The caller of the real door hangs up at each place of the dialogue where the door waits for
// a key: the door notices the line's end there, ends with the lost carrier's code and its log
// line, and leaves EXITINFO.BBS as the BBS wrote it.
#include <gtest/gtest.h>

#include "e2e/letter_dialogue.h"

namespace veluna::e2e {
namespace {

struct HangUpCase {
  const char* place;
  size_t steps;  // of the letter's steps taken before the caller hangs up
};

void PrintTo(const HangUpCase& c, std::ostream* os) { *os << c.place; }

class CallerHangsUp : public ::testing::TestWithParam<HangUpCase> {};

TEST_P(CallerHangsUp, TheDoorEndsAsOnALostCarrier) {
  SampleBbs bbs(RemoteCaller());
  bbs.ShortPages();
  bbs.BackdateExitInfo();
  const std::string exit_info = ReadFile(bbs.layout.node_dir / "EXITINFO.BBS");
  DoorProcess door(bbs, "stdio");
  Caller caller{door};
  const std::vector<DialogueStep> steps = LetterSteps("Hanging up", "Tide tables", "The chart.");
  for (size_t s = 0; s < GetParam().steps; ++s) ASSERT_TRUE(caller.Take(steps[s])) << door.Received();
  ASSERT_TRUE(caller.Sees(steps[GetParam().steps])) << door.Received();
  door.HangUp();
  EXPECT_EQ(door.Wait(), 6) << door.Errors();
  EXPECT_EQ(ReadFile(bbs.layout.node_dir / "EXITINFO.BBS"), exit_info);
  EXPECT_FALSE(bbs.ExitInfoRewritten());
  const std::string log = bbs.SystemLog();
  EXPECT_EQ(log.substr(log.size() >= 14 ? log.size() - 14 : 0), "Lost carrier\r\n") << log;
  EXPECT_EQ(ReadFile(bbs.layout.system_dir / "BRX!ERR.TXT"), "");
}

// The index of the step whose text shows the door waiting there.
INSTANTIATE_TEST_SUITE_P(Places, CallerHangsUp,
                         ::testing::Values(HangUpCase{"ReasonField", 0}, HangUpCase{"Menu", 3},
                                           HangUpCase{"Subject", 4}, HangUpCase{"EditorLine", 5},
                                           HangUpCase{"AttachQuestion", 6}, HangUpCase{"ClosingPrompt", 8}),
                         [](const auto& info) { return std::string(info.param.place); });

}  // namespace
}  // namespace veluna::e2e
