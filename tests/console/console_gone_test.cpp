// The sysop's own waits when the console goes: the user editor and the chat end as on the
// sysop's Esc, for there is nobody left to press it, and the caller's visit goes on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/chat.h"
#include "console/user_editor.h"
#include "console_fixture.h"

namespace veluna {
namespace {

struct WaitCase {
  const char* name;
  std::function<void(Door&)> wait;
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class SysopWaitWithoutConsole : public ::testing::TestWithParam<WaitCase> {};

TEST_P(SysopWaitWithoutConsole, EndsAsOnEsc) {
  auto t = MakeConsoleDoor();
  std::vector<std::string> notes;
  t->door.hooks.door_log = [&notes](Door&, std::string_view text) { notes.emplace_back(text); };
  t->keys->GoneAt(5000);
  t->line->Script("typed meanwhile", 1000);
  EXPECT_EQ(RunUntilHalt(*t, GetParam().wait), std::nullopt);
  EXPECT_GE(t->clock->MonotonicMs(), 5000u);
  EXPECT_LT(t->clock->MonotonicMs(), 10000u);
  EXPECT_EQ(notes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Waits, SysopWaitWithoutConsole,
                         ::testing::Values(WaitCase{"UserEditor", EditUserRecord},
                                           WaitCase{"SplitScreenChat", [](Door& d) { RunChat(d, true); }},
                                           WaitCase{"LineModeChat", [](Door& d) { RunChat(d, false); }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veluna
