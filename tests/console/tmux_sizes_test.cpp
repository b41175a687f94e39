// The sysop's terminal at other sizes than the door's screen: the status rows stay on the
// terminal's last two rows, the rows above follow the cursor, and a terminal narrower than 80
// columns says so instead of showing a cut screen.
#include "console/tmux_pane.h"

namespace veluna {
namespace {

struct SizeCase {
  const char* name;
  int columns, rows;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class TerminalSizes : public tmux::PaneDoor, public testing::WithParamInterface<SizeCase> {};

TEST_P(TerminalSizes, KeepTheStatusRowsOnTheLastTwoRows) {
  const SizeCase& c = GetParam();
  Start({}, true, c.rows, c.columns);
  ASSERT_TRUE(WaitForAt(c.rows, 1, "Security: 50  Time: ")) << Shown();
  EXPECT_EQ(rows_[c.rows - 1].rfind("Ilse Marwick (Kestrel) of Lowmoor Quay", 0), 0u) << Shown();
  pane_->Keys({"F9"});
  ASSERT_TRUE(WaitForAt(c.rows - 1, 1, "ALT: (C)hat")) << Shown();
  // The caller's area shows the reason where the door's screen has it.
  ASSERT_TRUE(WaitForCaller("Your reason:"));
  caller_.Send("Tide");
  ASSERT_TRUE(WaitForAt(14, 12, "Tide")) << Shown();
  pane_->Keys({"M-x"});
  EXPECT_EQ(ExitCode(), "0\n") << Shown();
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalSizes,
                         testing::Values(SizeCase{"EightyByTwentyFour", 80, 24}, SizeCase{"HundredByThirty", 100, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

class NarrowTerminal : public tmux::PaneDoor {};

TEST_F(NarrowTerminal, SaysSoOnItsLastLine) {
  Start({}, true, 25, 70);
  ASSERT_TRUE(WaitForRow(25, "Terminal 70x25 is too small: the console needs 80 columns and 3 rows")) << Shown();
  for (int row = 1; row < 25; ++row) EXPECT_EQ(rows_[row], "") << Shown();
  pane_->Keys({"M-x"});
  EXPECT_EQ(ExitCode(), "0\n") << Shown();
}

// A screen whose rows say their numbers, on a terminal one row short: the view of the rows above
// the status rows moves with the cursor, and only as far as it must.
class ShortTerminal : public tmux::PaneDoor {
 protected:
  bool Shows(const std::vector<std::pair<int, std::string>>& expected) {
    return WaitFor([&](const std::vector<std::string>& rows) {
      for (const auto& [row, text] : expected) {
        if (rows[row] != text) return false;
      }
      return true;
    });
  }
};

TEST_F(ShortTerminal, TheViewFollowsTheCursor) {
  pane_ = std::make_unique<tmux::Pane>("veluna-rows-" + std::to_string(::getpid()), 24);
  ASSERT_TRUE(pane_->Start("'" + e2e::BinPath("tty_rows") + "'"));
  ASSERT_TRUE(Shows({{1, "row 1"}, {12, "row 12"}, {22, "row 22"}, {23, "cursor 12"}, {24, "row 25"}})) << Shown();
  pane_->Literal(std::string(11, 'j'));  // below the view
  ASSERT_TRUE(Shows({{1, "row 2"}, {22, "row 23"}, {23, "cursor 23"}, {24, "row 25"}})) << Shown();
  pane_->Literal("jj");  // into the status rows: the view stays
  ASSERT_TRUE(Shows({{1, "row 2"}, {22, "row 23"}, {23, "cursor 25"}, {24, "row 25"}})) << Shown();
  pane_->Literal(std::string(10, 'k'));  // inside the view: it stays
  ASSERT_TRUE(Shows({{1, "row 2"}, {15, "row 16"}, {23, "cursor 15"}})) << Shown();
  pane_->Literal(std::string(14, 'k'));  // above it
  ASSERT_TRUE(Shows({{1, "row 1"}, {22, "row 22"}, {23, "cursor 1"}})) << Shown();
  pane_->Literal("q");
}

}  // namespace
}  // namespace veluna
