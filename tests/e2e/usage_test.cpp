// The programs asked for their usage or version: the answer fits a terminal of 80 columns, the
// program ends with 0, and the door, started so in a node's directory, touches none of its files.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "e2e/door_process.h"
#include "e2e/sample_dialogue.h"

namespace veluna::e2e {
namespace {

struct Answer : CommandRun {
  std::string errors;
};

// Runs a program of the build in `dir` with one argument, no terminal and no input.
Answer Ask(const fs::path& dir, const char* program, const char* argument) {
  const fs::path errors = dir / "errors.txt";
  const std::string command = "cd '" + dir.string() + "' && VELUNA_CONSOLE=none VELUNA_SPEAKER=none timeout 60 '" +
                              BinPath(program) + "' " + argument + " </dev/null 2>'" + errors.string() + "'";
  Answer answer{RunShellCommand(command), ""};
  answer.errors = ReadFile(errors);
  fs::remove(errors);
  return answer;
}

struct UsageCase {
  const char* name;
  const char* program;
  const char* argument;
  const char* first_line;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class Usage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(Usage, FitsEightyColumnsAndEndsWithZero) {
  const UsageCase& c = GetParam();
  SampleBbs bbs;
  const Answer answer = Ask(bbs.dir, c.program, c.argument);
  EXPECT_EQ(answer.exit_code, 0);
  EXPECT_EQ(answer.errors, "");
  ASSERT_FALSE(answer.output.empty());
  EXPECT_EQ(answer.output.back(), '\n');
  std::istringstream lines(answer.output);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, c.first_line);
  do EXPECT_LE(line.size(), 80u) << line;
  while (std::getline(lines, line));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, Usage,
    ::testing::Values(UsageCase{"VelunaHelp", "veluna", "--help", "usage: veluna [-L] [-D]"},
                      UsageCase{"VelunaVersion", "veluna", "--version", "veluna " VELUNA_VERSION},
                      UsageCase{"TuneplayHelp", "tuneplay", "--help", "usage: tuneplay TUNEFILE"},
                      UsageCase{"MkbbsHelp", "veluna-mkbbs", "--help", "usage: veluna-mkbbs [options] DIR"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every file of a tree with its bytes and its time of change.
// Every file of the BBS with its bytes and time; the door's own program only by its time (it is
// large, and read byte by byte it would cost a sanitizer build many seconds).
std::map<fs::path, std::pair<std::string, fs::file_time_type>> Snapshot(const SampleBbs& bbs) {
  std::map<fs::path, std::pair<std::string, fs::file_time_type>> files;
  for (const auto& entry : fs::recursive_directory_iterator(bbs.dir)) {
    if (!entry.is_regular_file()) continue;
    bool program = entry.path() == bbs.layout.door_program;
    files[entry.path()] = {program ? "" : ReadFile(entry.path()), entry.last_write_time()};
  }
  return files;
}

// A BBS passes neither, so the door answers them without reading or writing a file of the BBS:
// EXITINFO.BBS, the logs, the node's files all stay as they were, and none is added.
TEST(UsageOfTheDoor, TouchesNoFileOfTheBbs) {
  for (const char* argument : {"--help", "--version"}) {
    SCOPED_TRACE(argument);
    SampleBbs bbs(RemoteCaller());
    bbs.BackdateExitInfo();
    WriteFile(bbs.layout.system_dir / "RA1.LOG", "an older line\r\n");
    const auto before = Snapshot(bbs);
    DoorProcess door(bbs, "stdio", {}, {argument});
    EXPECT_EQ(door.Wait(), 0) << door.Errors();
    EXPECT_EQ(door.Errors(), "");
    EXPECT_EQ(Snapshot(bbs), before);
    EXPECT_FALSE(bbs.ExitInfoRewritten());
  }
}

}  // namespace
}  // namespace veluna::e2e
