/*
 * Checks the test door itself: RunUntilHalt turns a thrown DoorHalt into its exit code, and
 * MakeTestDoor sets up directories and services that last as long as the door.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "rig/test_door.h"

namespace veluna {
namespace {

TEST(TestRigTest, HaltCodeIsReturnedAndTheLineFlushed) {
  auto t = MakeTestDoor();
  auto code = RunUntilHalt(*t, [](Door& d) {
    d.host.line->Send("bye");
    throw DoorHalt{3};
  });
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 3);
  EXPECT_EQ(t->line->Sent(), "bye");
  // A body that returns without halting gives an empty optional, not a code.
  EXPECT_FALSE(RunUntilHalt(*t, [](Door&) {}).has_value());
}

TEST(TestRigTest, DirectoriesAndServices) {
  // Declared outside the block so the path outlives the door and its removal can be checked.
  std::filesystem::path dir;
  {
    TestDoorOptions options;
    options.rows = 50;
    options.remote = false;
    auto t = MakeTestDoor(options);
    dir = t->dir;
    EXPECT_TRUE(std::filesystem::is_directory(t->system_dir));
    EXPECT_EQ(t->env->Get("RA"), t->system_dir.string());
    EXPECT_EQ(t->door.host.files->CurrentDirectory(), t->node_dir.string());
    EXPECT_EQ(t->door.host.screen->Rows(), 50);
    EXPECT_FALSE(t->door.host.line->Open());
    t->door.host.error_output("! ERROR");
    EXPECT_EQ(t->error_lines, std::vector<std::string>{"! ERROR"});
  }
  EXPECT_FALSE(std::filesystem::exists(dir));
}

}  // namespace
}  // namespace veluna
