// The door reads VELUNA!.CTL from the directory of the program as it was started: by a path
// relative to the node, through PATH, or as a copy or link in another directory.
#include <gtest/gtest.h>

#include <cstring>

#include "e2e/door_process.h"
#include "e2e/sample_dialogue.h"

namespace veluna::e2e {
namespace {

struct StartCase {
  const char* name;
  const char* other_dir_program;  // "copy" or "link" of the door in OTHER; "" none
  const char* argv0;              // a leading DOOR stands for the door directory, OTHER for the other one
  bool path_to_door;              // PATH names the door directory first
  const char* missing_in;         // where the configuration is looked for in vain; "" found
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// A leading DOOR or OTHER made that directory's full path.
std::string Expand(std::string text, const SampleBbs& bbs) {
  for (auto [word, dir] : {std::pair{"DOOR", bbs.layout.door_dir}, std::pair{"OTHER", bbs.dir / "OTHER"}}) {
    if (text.rfind(word, 0) == 0) text.replace(0, std::strlen(word), dir.string());
  }
  return text;
}

class ProgramDirectory : public ::testing::TestWithParam<StartCase> {};

TEST_P(ProgramDirectory, IsWhereTheProgramWasStarted) {
  const StartCase& c = GetParam();
  SampleBbsOptions options;
  options.caller_speed = 38400;
  options.copy_door = true;
  SampleBbs bbs(options);
  fs::path other = bbs.dir / "OTHER";
  fs::create_directory(other);
  DoorStart start;
  if (std::string(c.other_dir_program) == "copy") fs::copy_file(bbs.layout.door_program, other / "veluna");
  if (std::string(c.other_dir_program) == "link") fs::create_symlink(bbs.layout.door_program, other / "veluna");
  if (*c.other_dir_program != '\0') start.program = other / "veluna";
  start.argv0 = Expand(c.argv0, bbs);
  std::map<std::string, std::string> env;
  if (c.path_to_door) env["PATH"] = bbs.layout.door_dir.string() + ":/usr/bin:/bin";
  DoorProcess door(bbs, "stdio", env, {}, start);
  if (*c.missing_in == '\0') {
    ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Errors();
    door.Send("\x1b");
    EXPECT_EQ(door.Wait(), 0);
  } else {
    EXPECT_EQ(door.Wait(), 1);
    std::string report = "! ERROR 002 : " + Expand(c.missing_in, bbs) + "/VELUNA!.CTL NOT FOUND";
    EXPECT_NE(door.Errors().find(report), std::string::npos) << report;
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, ProgramDirectory,
                         ::testing::Values(StartCase{"FullPath", "", "DOOR/veluna", false, ""},
                                           StartCase{"RelativeToTheNode", "", "../DOOR/veluna", false, ""},
                                           StartCase{"ThroughPath", "", "veluna", true, ""},
                                           StartCase{"CopyElsewhere", "copy", "OTHER/veluna", false, "OTHER"},
                                           StartCase{"LinkElsewhere", "link", "OTHER/veluna", false, "OTHER"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veluna::e2e
