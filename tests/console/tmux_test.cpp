// The sysop console on a real terminal: the real door runs in a tmux pane with its console on the
// pane's tty and the caller on a TCP connection from this test.
#include "console/tmux_pane.h"

namespace veluna {
namespace {

class SysopConsole : public tmux::PaneDoor {
 protected:
  void SetUp() override {
    PaneDoor::SetUp();
    if (IsSkipped()) return;
    Start();
  }
};

TEST_F(SysopConsole, StatusPagesChatAndLeave) {
  // Page 1: the caller, the line, the paging indicator, the node.
  pane_->Keys({"F1"});
  ASSERT_TRUE(WaitForRow(24, "Ilse Marwick (Kestrel) of Lowmoor Quay at 38400")) << Shown();
  EXPECT_NE(rows_[24].find("(PAGE ON)"), std::string::npos) << Shown();
  EXPECT_NE(rows_[24].find("(Node 1)"), std::string::npos) << Shown();
  EXPECT_EQ(rows_[25].rfind("Security: 50  Time: ", 0), 0u) << Shown();
  EXPECT_NE(rows_[25].find("(ANSI)"), std::string::npos) << Shown();

  // Page 3: transfers and flags.
  pane_->Keys({"F3"});
  ASSERT_TRUE(WaitForRow(25, "Flags: (A):")) << Shown();
  EXPECT_EQ(rows_[24].rfind("Uploads: ", 0), 0u) << Shown();
  EXPECT_NE(rows_[24].find("Downloads: "), std::string::npos) << Shown();

  // Page 9: the help.
  pane_->Keys({"F9"});
  ASSERT_TRUE(WaitForRow(24, "ALT: (C)hat")) << Shown();
  EXPECT_EQ(rows_[24].rfind("ALT: (C)hat          (H)angup (J)Shell (L)ockout (P)WDview (E)dit, (N)extOn", 0), 0u)
      << Shown();
  EXPECT_EQ(rows_[25].rfind("     (S)ecurity (O)verride Paging ^", 0), 0u) << Shown();

  // F10: the status rows go; F1 brings them back.
  pane_->Keys({"F10"});
  ASSERT_TRUE(WaitFor([](const std::vector<std::string>& rows) {
    return rows[24].find("ALT:") == std::string::npos && rows[25].find("(S)ecurity") == std::string::npos;
  })) << Shown();
  pane_->Keys({"F1"});
  ASSERT_TRUE(WaitForRow(25, "Security: 50")) << Shown();

  // Alt-C: the split-screen chat, the sysop above, the caller below.
  pane_->Keys({"M-c"});
  ASSERT_TRUE(WaitFor([](const std::vector<std::string>& rows) {
    return rows[1].find(" SYSOP ") != std::string::npos && rows[13].find(" Kestrel ") != std::string::npos;
  })) << Shown();
  EXPECT_NE(rows_[12].find("CTRL-W"), std::string::npos) << Shown();
  EXPECT_NE(rows_[12].find("REDRAW SCREEN"), std::string::npos) << Shown();
  caller_.Send("hello from the caller");
  ASSERT_TRUE(WaitForRow(14, "hello from the caller")) << Shown();
  pane_->Literal("hello from the sysop");
  ASSERT_TRUE(WaitForRow(2, "hello from the sysop")) << Shown();
  EXPECT_NE(rows_[24].find("Ilse Marwick"), std::string::npos) << Shown();  // the status rows stay

  // Esc ends the chat; Alt-X leaves the door.
  pane_->Keys({"Escape"});
  ASSERT_TRUE(WaitFor([](const std::vector<std::string>& rows) {
    return rows[1].find(" SYSOP ") == std::string::npos;
  })) << Shown();
  pane_->Keys({"M-x"});
  const std::string code = ExitCode();
  EXPECT_EQ(code, "0\n") << Shown();
}

}  // namespace
}  // namespace veluna
