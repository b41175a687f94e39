// What ends every wait: the sysop's console gone. With a caller on the line the door goes on and
// notes it once in the door log; without one, or with a caller already gone, it ends as a lost
// carrier. A door with no console and no caller ends at its start: nobody is at either end.
#include "session/wait_ends.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rig/test_door.h"
#include "session/start_up.h"

namespace veluna {
namespace {

struct LossCase {
  const char* name;
  bool remote;
  bool carrier;
  std::optional<int> code;  // nothing: the door goes on
  size_t notes;             // door log entries
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class ConsoleLoss : public ::testing::TestWithParam<LossCase> {};

TEST_P(ConsoleLoss, GoesOnOnlyForACaller) {
  const LossCase& c = GetParam();
  auto t = MakeTestDoor();
  Door& d = t->door;
  d.session.remote = c.remote;
  d.session.local_mode = !c.remote;
  t->line->Open();
  if (!c.carrier) t->line->DropCarrierAt(0);
  std::vector<std::string> notes;
  d.hooks.door_log = [&notes](Door&, std::string_view text) { notes.emplace_back(text); };
  t->keys->GoneAt(100);
  EXPECT_EQ(RunUntilHalt(*t, CheckEnds), std::nullopt);  // still there
  t->clock->Advance(100);
  EXPECT_EQ(RunUntilHalt(*t, CheckEnds), c.code);
  EXPECT_EQ(RunUntilHalt(*t, CheckEnds), c.code ? std::nullopt : c.code);  // taken once
  EXPECT_EQ(notes.size(), c.notes);
  EXPECT_TRUE(d.session.console_gone);
}

INSTANTIATE_TEST_SUITE_P(Sessions, ConsoleLoss,
                         ::testing::Values(LossCase{"Caller", true, true, std::nullopt, 1},
                                           LossCase{"CallerAlreadyGone", true, false, 6, 0},
                                           LossCase{"LocalSession", false, true, 6, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaitEnds, NobodyAtEitherEndEndsTheStart) {
  auto t = MakeTestDoor({.remote = false});
  Door& d = t->door;
  t->keys->GoneAt(0);  // console none
  d.session.connect_speed = 0;
  EXPECT_EQ(RunUntilHalt(*t, [](Door& door) { StartSession(door, false); }), 1);
  ASSERT_GE(t->error_lines.size(), 2u);
  EXPECT_EQ(t->error_lines[t->error_lines.size() - 2], "nobody is at either end");
  EXPECT_EQ(t->error_lines.back(), "Errorlevel 1");
}

}  // namespace
}  // namespace veluna
