// The door's own log: the three-line entry, a caller without a handle, a new file, local mode.
#include "door/door_log.h"

#include <gtest/gtest.h>

#include "door/door_fixture.h"

namespace veluna {
namespace {

struct LogCase {
  const char* name;
  const char* handle;
  bool local_mode;
  std::string existing;  // the log file before; "-" for none
  std::string expected;  // "-" for no file afterwards
};

void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class DoorLog : public ::testing::TestWithParam<LogCase> {};

TEST_P(DoorLog, AppendsTheEntry) {
  const LogCase& c = GetParam();
  auto t = MakePagingDoor({.start = {2026, 3, 7, 9, 5, 4, 0, 6}});
  t->door.session.user.SetHandle(c.handle);
  t->door.session.local_mode = c.local_mode;
  std::filesystem::path log = t->node_dir / "PAGE.LOG";
  if (c.existing != "-") WriteTextFile(log, c.existing);
  t->door.config.log_file = "PAGE.LOG";
  WriteDoorLog(t->door, "Need help with the file area");
  if (c.expected == "-") {
    EXPECT_FALSE(std::filesystem::exists(log));
  } else {
    EXPECT_EQ(ReadTextFile(log), c.expected);
  }
}

const LogCase kLogCases[] = {
    {"NewFileIsCreated", kTestHandle, false, "-",
     "07.03.26 09:05:04 Mira Holloway (Wren)\r\nNeed help with the file area\r\n\r\n"},
    {"AppendedAfterEarlierEntries", kTestHandle, false, "old\r\n",
     "old\r\n07.03.26 09:05:04 Mira Holloway (Wren)\r\nNeed help with the file area\r\n\r\n"},
    {"NoHandleGivesEmptyBrackets", "", false, "-",
     "07.03.26 09:05:04 Mira Holloway ()\r\nNeed help with the file area\r\n\r\n"},
    {"NothingInLocalMode", kTestHandle, true, "-", "-"},
};

INSTANTIATE_TEST_SUITE_P(Entries, DoorLog, ::testing::ValuesIn(kLogCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DoorLog, NoLogFileNamedWritesNothing) {
  auto t = MakePagingDoor();
  WriteDoorLog(t->door, "text");
  EXPECT_TRUE(std::filesystem::is_empty(t->node_dir));
}

TEST(DoorLog, UnwritablePlaceLosesTheEntrySilently) {
  auto t = MakePagingDoor();
  t->door.config.log_file = (t->node_dir / "no-such-dir" / "PAGE.LOG").string();
  EXPECT_EQ(RunUntilHalt(*t, [](Door& d) { WriteDoorLog(d, "text"); }), std::nullopt);
  EXPECT_TRUE(t->error_lines.empty());
}

// A disk that fills up in the middle of an entry: the entry is not there at all, so the log goes
// on with whole entries, and the door ends through its run-time error path.
TEST(DoorLog, AnEntryThatDoesNotFitLeavesNoPartOfItself) {
  auto t = MakePagingDoor();
  const std::filesystem::path log = t->node_dir / "PAGE.LOG";
  WriteTextFile(log, "earlier entry\r\n\r\n");
  t->door.config.log_file = "PAGE.LOG";
  auto faults = std::make_shared<DiskFaults>();
  faults->space_left = 20;
  faults->on_disk = [path = log.string()](const std::string& host_path) { return host_path == path; };
  t->door.host.files->SetDiskFaults(faults);
  EXPECT_EQ(RunUntilHalt(*t, [](Door& d) { WriteDoorLog(d, "Need help with the file area"); }), 101);
  EXPECT_EQ(ReadTextFile(log), "earlier entry\r\n\r\n");
}

}  // namespace
}  // namespace veluna
