// Handing the caller to another program: macros, files out, the program, files in.
#include "session/shelling.h"

#include <gtest/gtest.h>

#include "runner/exec_swapped.h"
#include "session/sample_session.h"
#include "session/records.h"

namespace veluna {
namespace {

namespace fs = std::filesystem;

const std::string kBin = VELUNA_BIN_DIR;
std::string Helper(const char* name) { return kBin + "/" + name; }

class ShellingTest : public SampleSessionTest {
 protected:
  // The base fixture has already made t and filled the session. This record carries security 50,
  // the level of the sample caller, so a lookup by security finds it; a change of the caller's
  // level has to be made here too.
  ShellingTest() {
    LimitsRecord limits;
    limits.SetSecurity(50);
    limits.SetDailyTime(60);
    WriteWhole(t->system_dir / "LIMITS.RA", std::string(limits.bytes.begin(), limits.bytes.end()));
  }
  // A missing file reads as an empty string and so fails the size check like a short one. The copy
  // takes the smaller size, because EXPECT_EQ goes on after a failure and a long file would
  // otherwise run past the record.
  ExitInfoRecord ExitInfoFile() {
    ExitInfoRecord e;
    std::string bytes = Node("EXITINFO.BBS");
    EXPECT_EQ(bytes.size(), ExitInfoRecord::kSize);
    std::copy_n(bytes.begin(), std::min(bytes.size(), ExitInfoRecord::kSize), e.bytes.begin());
    return e;
  }
};

struct MacroCase {
  const char* text;
  uint16_t speed;
  const char* expanded;
};

class ExpandMacrosTest : public ShellingTest, public ::testing::WithParamInterface<MacroCase> {};

TEST_P(ExpandMacrosTest, Replaces) {
  const MacroCase& c = GetParam();
  d().session.connect_speed = c.speed;
  std::string text = c.text;
  ExpandMacros(d(), text);
  EXPECT_EQ(text, c.expanded);
}

const std::string k40 = "0123456789012345678901234567890123456789";

// These markers count in upper case, and one call replaces the first of each kind: "*N *N *B *B"
// becomes "2 *N 2400 *B". *M vanishes and joins its neighbours. At connect speed 0 *P gives 0,
// although com_port in the sample stays 1; at 38400 it gives 2.
INSTANTIATE_TEST_SUITE_P(
    Texts, ExpandMacrosTest,
    ::testing::Values(
        MacroCase{"*B *N", 2400, "2400 2"},
        MacroCase{"-p*P -b*B -n*N", 38400, "-p2 -b38400 -n2"},
        MacroCase{"*P *B", 0, "0 0"},
        MacroCase{"a*Mb", 2400, "ab"},
        MacroCase{"*N *N *B *B", 2400, "2 *N 2400 *B"},
        MacroCase{"*b *n *p *m", 2400, "*b *n *p *m"},
        MacroCase{"none", 2400, "none"},
        MacroCase{"", 2400, ""}));

// After a replaced *B, 32 characters of the following text survive: "x*B" and forty digits give
// "x38400" and the first 32 digits, so eight are lost. Removing *M costs nothing, and all 80
// digits behind it stay.
TEST_F(ShellingTest, TextAfterAMacroIsCut) {
  std::string after_value = "x*B" + k40;
  ExpandMacros(d(), after_value);
  EXPECT_EQ(after_value, "x38400" + k40.substr(0, 32));
  std::string after_removed = "x*M" + k40 + k40;
  ExpandMacros(d(), after_removed);
  EXPECT_EQ(after_removed, "x" + k40 + k40);
}

TEST_F(ShellingTest, MacrosReachTheProgram) {
  ASSERT_EQ(RunExternal(d(), Helper("print_args"), "*B *N *P*M >out.txt"), 0);
  EXPECT_EQ(Node("out.txt"), "38400\n2\n2\n");
}

// The marker is gone before the program sees its arguments, so print_args gets x and y. In
// DORINFO1.DEF the handle then fills the first-name line and the last-name line stays empty. The
// file name keeps its 1 although the node is 2.
TEST_F(ShellingTest, StarANamesTheCallerByHandleAndIsRemoved) {
  ASSERT_EQ(RunExternal(d(), Helper("print_args"), "x *A y >out.txt"), 0);
  EXPECT_EQ(Node("out.txt"), "x\ny\n");
  std::vector<std::string> lines = Lines("DORINFO1.DEF");
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[6], "Kestrel");
  EXPECT_EQ(lines[7], "");
}

TEST_F(ShellingTest, WithoutStarATheCallerIsNamedByName) {
  ASSERT_EQ(RunExternal(d(), Helper("end_with"), "0"), 0);
  std::vector<std::string> lines = Lines("DORINFO1.DEF");
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[6], "Ilse");
  EXPECT_EQ(lines[7], "Marwick");
  EXPECT_FALSE(NodeHas("DOOR.SYS"));
}

struct StarCCase {
  const char* comspec;  // nullptr: unset
  const char* shell;
  const char* program;
  const char* output;
};

class StarCTest : public ShellingTest, public ::testing::WithParamInterface<StarCCase> {};

TEST_P(StarCTest, TheCommandProcessorRunsTheCommand) {
  const StarCCase& c = GetParam();
  if (c.comspec) t->env->Set("COMSPEC", Helper(c.comspec));
  if (c.shell) t->env->Set("SHELL", Helper(c.shell));
  ASSERT_EQ(RunExternal(d(), c.program, "a *N >out.txt"), 0);
  EXPECT_EQ(Node("out.txt"), c.output);
}

// The processor's own switches come first, then the command glued to *C, then the expanded
// parameters: "--norc", "dir", "/w", "a", "2". A lower-case *c works too, and blanks after it are
// dropped. SHELL serves where the case sets no COMSPEC.
INSTANTIATE_TEST_SUITE_P(
    Processors, StarCTest,
    ::testing::Values(StarCCase{"print_args --norc", nullptr, "*Cdir /w", "--norc\ndir\n/w\na\n2\n"},
                      StarCCase{"print_args", nullptr, "*c  dir", "dir\na\n2\n"},
                      StarCCase{nullptr, "print_args -i", "*Cdir", "-i\ndir\na\n2\n"}));

// The sample's 45 minutes and the adjustment of 5 go into the file as 50, which the helper prints
// before it stores 99. Reading the file back takes over the 99, and the adjustment must be 0 by
// then, or the 5 minutes would count again.
TEST_F(ShellingTest, ExitInfoIsWrittenBeforeAndReadAfter) {
  d().session.time_adjustment = 5;
  // The program sees the time limit with the adjustment folded in, and sets its own.
  ASSERT_EQ(RunExternal(d(), Helper("exitinfo_edit"), "1293 99 >seen.txt"), 0);
  EXPECT_EQ(Node("seen.txt"), "50\n");
  EXPECT_EQ(d().session.minutes_left, 99);
  EXPECT_EQ(d().session.time_adjustment, 0);
  EXPECT_EQ(ExitInfoFile().TimeLimit(), 99);
}

TEST_F(ShellingTest, AChangedUserRecordComesBack) {
  const int security_offset = ExitInfoRecord::kUserOffset + 450;
  ASSERT_EQ(RunExternal(d(), Helper("exitinfo_edit"), std::to_string(security_offset) + " 77 >seen.txt"), 0);
  EXPECT_EQ(d().session.user.Security(), 77);
}

TEST_F(ShellingTest, UserDoesIsGoneWhileTheProgramRunsAndBothOnlineFilesAreRewrittenAfter) {
  const fs::path user_does = t->system_dir / "USERDOES.2";
  WriteWhole(user_does, "Paging the sysop\r\n");
  WriteWhole(t->node_dir / "check.sh", "if [ -e \"$1\" ]; then echo present; else echo absent; fi\n");
  d().session.activity_text = "Chatting";
  d().session.activity_line = "Talking to a program";

  ASSERT_EQ(RunExternal(d(), "check", user_does.string() + " >out.txt"), 0);
  EXPECT_EQ(Node("out.txt"), "absent\n");
  EXPECT_EQ(ReadWhole(user_does), "Talking to a program\r\n");
  std::string online = ReadWhole(t->system_dir / "USERON.BBS");
  // Node 2 owns the second slot, at offset (2 - 1) * kSize. The test puts no file there
  // beforehand, so the slot in front has to be filled with zeros.
  ASSERT_EQ(online.size(), 2 * UserOnRecord::kSize);
  EXPECT_EQ(online.substr(0, UserOnRecord::kSize), std::string(UserOnRecord::kSize, '\0'));
  UserOnRecord node2;
  std::copy_n(online.begin() + UserOnRecord::kSize, UserOnRecord::kSize, node2.bytes.begin());
  EXPECT_EQ(node2.Name(), "Ilse Marwick");
  EXPECT_EQ(node2.Node(), 2);
  EXPECT_EQ(node2.Activity(), "Chatting");
}

TEST_F(ShellingTest, TheDoorsEmptyActivityMarksTheNodeFree) {
  ASSERT_EQ(RunExternal(d(), Helper("end_with"), "0"), 0);
  EXPECT_EQ(ReadWhole(t->system_dir / "USERON.BBS"), std::string(2 * UserOnRecord::kSize, '\0'));
  EXPECT_EQ(ReadWhole(t->system_dir / "USERDOES.2"), "\r\n");
}

TEST_F(ShellingTest, TheLineIsSetUpAgainAfterTheProgram) {
  ASSERT_EQ(t->line->SetLineCalls(), 0);
  ASSERT_EQ(RunExternal(d(), Helper("end_with"), "0"), 0);
  EXPECT_EQ(t->line->SetLineCalls(), 1);
  // The locked speed of 19200 sets the line, not the connect speed of 38400.
  EXPECT_EQ(t->line->Speed(), 19200u);
  EXPECT_EQ(t->line->Params(), 0x03);  // 8 data bits, no parity, one stop bit
}

TEST_F(ShellingTest, TheRunnersResultIsPassedOnAndTheSessionStillComesBack) {
  d().session.activity_line = "Back";
  EXPECT_EQ(RunExternal(d(), Helper("end_with"), "3"), 3);
  // USERDOES.2 is read after this failed start, so a run that removed the file must put it back
  // even when no program was found.
  EXPECT_EQ(RunExternal(d(), "no-such-program", ""), kExecNotFound);
  EXPECT_EQ(ReadWhole(t->system_dir / "USERDOES.2"), "Back\r\n");
}

TEST_F(ShellingTest, ALocalSessionWritesNoFilesButStillRunsTheProgram) {
  d().session.local_mode = true;
  d().session.user.SetName("Sysop");
  ASSERT_EQ(RunExternal(d(), Helper("print_args"), "ran >out.txt"), 0);
  EXPECT_EQ(Node("out.txt"), "ran\n");
  EXPECT_FALSE(NodeHas("DORINFO1.DEF"));
  EXPECT_FALSE(NodeHas("EXITINFO.BBS"));
  EXPECT_FALSE(fs::exists(t->system_dir / "USERDOES.2"));
  EXPECT_FALSE(fs::exists(t->system_dir / "USERON.BBS"));
}

TEST_F(ShellingTest, ALocalSessionLeavesTheNodesActivityFileAlone) {
  // The activity file of a caller on the same node, whom the local session knows nothing of.
  const fs::path user_does = t->system_dir / "USERDOES.2";
  WriteWhole(user_does, "Reading mail\r\n");
  d().session.local_mode = true;
  ASSERT_EQ(RunExternal(d(), Helper("end_with"), "0"), 0);
  EXPECT_EQ(ReadWhole(user_does), "Reading mail\r\n");
}

// Unlike RunExternal, RunProgram writes no drop files, leaves the adjustment of 5 unfolded and
// does not set the line up again.
TEST_F(ShellingTest, RunProgramRunsTheProgramAndNothingElse) {
  GiveSysopTerminal(*t);
  d().session.time_adjustment = 5;
  ASSERT_EQ(RunProgram(d(), Helper("print_args"), "x >out.txt"), 0);
  EXPECT_EQ(Node("out.txt"), "x\n");
  EXPECT_FALSE(NodeHas("DORINFO1.DEF"));
  EXPECT_FALSE(NodeHas("EXITINFO.BBS"));
  EXPECT_EQ(d().session.time_adjustment, 5);
  EXPECT_EQ(t->line->SetLineCalls(), 0);
}

}  // namespace
}  // namespace veluna
