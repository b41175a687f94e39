/*
 * Checks the door's lines in the BBS system log: their text in both styles, the file name built
 * from the node number, when nothing is written, and how an unopenable file is reported.
 * LoggingDoor starts a remote session from files it has just written, then WriteSystemLog runs and
 * the whole log file is compared byte for byte. The last test forks eight processes that append to
 * one file, then parses the result to show that lines are neither torn, lost nor reordered within
 * a node.
 */
#include "session/system_log.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "bbs_files.h"

namespace veluna {
namespace {

// A started remote caller on `node` whose system log is named `log_name` (in the system
// directory), logging enabled.
Started LoggingDoor(uint8_t node, bool short_style, const std::string& log_name = "RA*N.LOG") {
  // The configuration, EXITINFO.BBS and DOOR.SYS have to be on disk before RunUntilHalt starts the
  // session. `code` stays empty when start-up gets through without a halt.
  Started s{MakeTestDoor(), {}};
  ConfigRecord config;
  config.SetLogFileName((s.t->system_dir / log_name).string());
  config.SetShortLogStyle(short_style);
  WriteSystemFiles(*s.t, config);
  WriteRecord(s.t->node_dir / "EXITINFO.BBS", MakeExitInfo({}));
  WriteText(s.t->node_dir / "DOOR.SYS",
            "COM1:\r\n0\r\n8\r\n" + std::to_string(node) + "\r\n0\r\nN\r\nN\r\n");
  s.code = RunUntilHalt(*s.t, [](Door& d) {
    InitDoorEnvironment(d);
    StartSession(d, true);
  });
  s.d().session.log_enabled = true;
  return s;
}

TEST(SystemLogTest, LineInEachStyle) {
  struct Case { bool short_style; const char* message; const char* line; };
  // The long style adds the date and a two-digit node, so node 3 gives RA03, while the file name
  // gets a plain 3. An empty message gives a bare line end without the "> " and time, in either
  // style.
  const Case cases[] = {
      {false, "Reason for chat : my disk", "> 22-Dec 14:30:00 RA03 Reason for chat : my disk\r\n"},
      {true, "Lost carrier", "> 14:30:00  Lost carrier\r\n"},
      {false, "", "\r\n"},
      {true, "", "\r\n"},
  };
  for (const Case& c : cases) {
    Started s = LoggingDoor(3, c.short_style);
    ASSERT_FALSE(s.code.has_value());
    WriteSystemLog(s.d(), c.message);
    EXPECT_EQ(ReadAll(s.t->system_dir / "RA3.LOG"), c.line) << c.message;  // "*N" is the node
  }
}

// Only an N right after a star is replaced: for node 12, "N*N-*N.LOG" becomes "N12-12.LOG" with
// its first N kept. The limit of 80 characters counts the message alone, not the time before it.
TEST(SystemLogTest, EveryStarNIsTheNodeAndMessagesAreCut) {
  Started s = LoggingDoor(12, true, "N*N-*N.LOG");
  WriteSystemLog(s.d(), std::string(100, 'm'));
  EXPECT_EQ(ReadAll(s.t->system_dir / "N12-12.LOG"), "> 14:30:00  " + std::string(80, 'm') + "\r\n");
}

TEST(SystemLogTest, MonthAndDayOfTheClock) {
  Started s = LoggingDoor(1, false);
  s.t->clock->Set({2027, 3, 5, 9, 7, 3, 0, 5});
  WriteSystemLog(s.d(), "x");
  s.t->clock->Set({2027, 1, 31, 23, 59, 59, 0, 0});
  WriteSystemLog(s.d(), "y");
  EXPECT_EQ(ReadAll(s.t->system_dir / "RA1.LOG"),
            "> 05-Mar 09:07:03 RA01 x\r\n> 31-Jan 23:59:59 RA01 y\r\n");
}

TEST(SystemLogTest, NothingBeforeStartOrInLocalMode) {
  Started s = LoggingDoor(1, false);
  s.d().session.log_enabled = false;
  WriteSystemLog(s.d(), "during start-up");
  EXPECT_FALSE(std::filesystem::exists(s.t->system_dir / "RA1.LOG"));

  // Logging is switched on here, so the missing file can only come from the session being local.
  Started local = Start({}, false);
  local.d().session.log_enabled = true;
  WriteSystemLog(local.d(), "local");
  EXPECT_FALSE(std::filesystem::exists(local.t->system_dir / "RA1.LOG"));
}

TEST(SystemLogTest, AppendsToWhatTheBbsWrote) {
  Started s = LoggingDoor(2, true);
  WriteText(s.t->system_dir / "RA2.LOG", "+ 14:29:00  BBS line\r\n");
  WriteSystemLog(s.d(), "door line");
  EXPECT_EQ(ReadAll(s.t->system_dir / "RA2.LOG"), "+ 14:29:00  BBS line\r\n> 14:30:00  door line\r\n");
}

TEST(SystemLogTest, UnopenableLogIsReportedAndTheDoorGoesOn) {
  Started s = LoggingDoor(1, true, "missing-dir/RA.LOG");
  WriteSystemLog(s.d(), "lost");
  ASSERT_EQ(s.t->error_lines.size(), 1u);
  EXPECT_EQ(s.t->error_lines[0].rfind("! ERROR 003 : PATH ", 0), 0u) << s.t->error_lines[0];
}

// Eight nodes append to one log at the same time: every line arrives whole.
TEST(SystemLogTest, ConcurrentNodesKeepEveryLineWhole) {
  constexpr int kNodes = 8, kLines = 500;
  Started s = LoggingDoor(1, true, "SHARED.LOG");
  std::vector<pid_t> children;
  // Flushed before the forks, since each child would otherwise inherit a copy of pending stdio
  // output and could print it a second time.
  fflush(nullptr);
  for (int node = 1; node <= kNodes; ++node) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Changes only the child's own copy of the session. The log name has no "*N", so all eight
      // still write to the same file.
      s.d().session.node = static_cast<uint8_t>(node);
      for (int i = 0; i < kLines; ++i) {
        WriteSystemLog(s.d(), "node " + std::to_string(node) + " line " + std::to_string(i) + " " +
                                  std::string(40, static_cast<char>('a' + node)));
      }
      // Leaves without running destructors or exit handlers, so a child neither tears down the rig
      // it shares with the parent nor goes on into the checks below.
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::istringstream log(ReadAll(s.t->system_dir / "SHARED.LOG"));
  std::map<int, std::vector<int>> seen;
  std::string line;
  int count = 0;
  while (std::getline(log, line)) {
    ++count;
    int node = 0, index = 0;
    char tail[64] = {};
    // getline removes only the "\n", so the "\r" must still end the line; %63s stops before it and
    // leaves room for the terminating zero in `tail`. Node 1 writes forty times 'b' and node 8
    // forty times 'i', so a line mixed from two nodes shows up in the tail or fails to scan.
    ASSERT_EQ(sscanf(line.c_str(), "> 14:30:00  node %d line %d %63s", &node, &index, tail), 3) << line;
    ASSERT_EQ(line.back(), '\r') << line;
    EXPECT_EQ(std::string(tail), std::string(40, static_cast<char>('a' + node))) << line;
    seen[node].push_back(index);
  }
  EXPECT_EQ(count, kNodes * kLines);
  for (int node = 1; node <= kNodes; ++node) {
    ASSERT_EQ(seen[node].size(), static_cast<size_t>(kLines)) << node;
    for (int i = 0; i < kLines; ++i) EXPECT_EQ(seen[node][i], i) << node;  // in order per node
  }
}

}  // namespace
}  // namespace veluna
