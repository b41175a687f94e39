// The sysop's shell: the caller told to wait, the drop files, the command processor, the window.
#include <gtest/gtest.h>

#include "console/sysop_actions.h"
#include "session/sample_session.h"

namespace veluna {
namespace {

// Runs ShellToDos on a sample session with small helper programs in COMSPEC, so that seen.txt in
// the node directory shows that the processor ran and what it found there. The remote case also
// checks the drop files and the notice sent to the caller; the local case checks that both are
// left out.
const std::string kBin = VELUNA_BIN_DIR;
std::string Helper(const char* name) { return kBin + "/" + name; }

using ShellingTest = SampleSessionTest;

TEST_F(ShellingTest, ShellToDosWritesAllFilesRunsTheProcessorAndDeletesExitInfo) {
  GiveSysopTerminal(*t);
  t->env->Set("COMSPEC", Helper("exitinfo_edit") + " 1293 77 >seen.txt");
  // The window is set before the call so that the checks on its top and bottom rows can tell
  // whether the shell leaves rows 1 to 23 in force.
  d().host.screen->SetWindow(1, 1, 80, 23);
  EXPECT_TRUE(ShellToDos(d()));

  EXPECT_EQ(Node("seen.txt"), "45\n");
  EXPECT_FALSE(NodeHas("EXITINFO.BBS"));
  EXPECT_EQ(Lines("DOOR.SYS").size(), 52u);
  std::vector<std::string> dorinfo = Lines("DORINFO1.DEF");
  ASSERT_EQ(dorinfo.size(), 12u);
  EXPECT_EQ(dorinfo[6], "Ilse");
  EXPECT_NE(t->line->Sent().find("Sysop shelled to DOS, please wait..."), std::string::npos);
  EXPECT_EQ(d().host.screen->RowText(1).substr(0, 21), " \xFE Shelling to DOS...");
  EXPECT_EQ(d().host.screen->RowText(2).substr(0, 38), "   Type exit to come back to the door.");
  const Screen& screen = *d().host.screen;
  EXPECT_EQ(screen.WindowTop(), 1);
  EXPECT_EQ(screen.WindowBottom(), 23);
  EXPECT_EQ(d().session.minutes_left, 45);  // the shell does not re-read the session
}

TEST_F(ShellingTest, ShellToDosInALocalSessionOnlyRunsTheProcessor) {
  GiveSysopTerminal(*t);
  d().session.local_mode = true;
  d().session.remote = false;
  d().session.user.SetName("Sysop");
  t->env->Set("COMSPEC", Helper("print_args") + " shelled >seen.txt");
  ShellToDos(d());
  EXPECT_EQ(Node("seen.txt"), "shelled\n");
  EXPECT_FALSE(NodeHas("DOOR.SYS"));
  EXPECT_FALSE(NodeHas("DORINFO1.DEF"));
  // An empty line proves that the please-wait notice belongs to remote sessions alone.
  EXPECT_EQ(t->line->Sent(), "");
}

}  // namespace
}  // namespace veluna
