// The demo script: its explanation fits a terminal of 80 columns, and every run starts from a
// fresh sample BBS. It runs without a controlling terminal, so the door it starts ends at once
// for want of the sysop's console.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "e2e/door_process.h"

namespace veluna::e2e {
namespace {

CommandRun RunDemo(const fs::path& demo_dir, const std::string& arguments = "") {
  const std::string command = "printf '\\n' | BUILD='" + fs::path(VELUNA_BIN_DIR).parent_path().string() +
                              "' DEMO_DIR='" + demo_dir.string() + "' VELUNA_SPEAKER=none timeout 60 setsid sh '" +
                              VELUNA_SOURCE_DIR + "/scripts/demo.sh' " + arguments + " 2>&1";
  return RunShellCommand(command);
}

// The script's own lines: what it says up to the door's start.
std::vector<std::string> Explanation(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line) && line != "Press Enter to start.";) lines.push_back(line);
  return lines;
}


TEST(DemoScript, ExplanationFitsEightyColumns) {
  for (const char* mode : {"", "--listen"}) {
    SCOPED_TRACE(*mode ? mode : "local");
    TempDir dir("demo");
    const CommandRun run = RunDemo(dir.Path() / "demo", mode);
    const std::vector<std::string> lines = Explanation(run.output);
    ASSERT_GT(lines.size(), 3u) << run.output;
    for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
    EXPECT_NE(run.output.find("veluna ended with exit code"), std::string::npos) << run.output;
  }
}

// What a run left (the page switched off with Alt-O, a file of the sysop's) is gone at the next.
TEST(DemoScript, EveryRunStartsFromAFreshSample) {
  TempDir dir("demo");
  const fs::path demo = dir.Path() / "demo";
  ASSERT_EQ(RunDemo(demo).exit_code, 0);
  WriteFile(demo / "RA" / "PAGESTAT.RA", "2\r\n");
  WriteFile(demo / "NODE1" / "left.txt", "from the last run");
  ASSERT_EQ(RunDemo(demo).exit_code, 0);
  EXPECT_FALSE(fs::exists(demo / "RA" / "PAGESTAT.RA"));
  EXPECT_FALSE(fs::exists(demo / "NODE1" / "left.txt"));
  EXPECT_TRUE(fs::exists(demo / "env.sh"));
}

// A directory that holds something other than a sample is never emptied.
TEST(DemoScript, LeavesADirectoryWithoutASampleAlone) {
  TempDir dir("demo");
  WriteFile(dir.Path() / "notes.txt", "mine");
  const CommandRun run = RunDemo(dir.Path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("holds no sample BBS"), std::string::npos) << run.output;
  EXPECT_EQ(ReadFile(dir.Path() / "notes.txt"), "mine");
}

}  // namespace
}  // namespace veluna::e2e
