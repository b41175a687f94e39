// The BBS's files on a disk that fills up, fails or is read-only: every file the door rewrites is
// the old one whole or the new one, a log never gains part of a line, and each failure is shown
// to the sysop as what it is.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "bbs_files.h"
#include "rig/scratch_disk.h"
#include "session/drop_files.h"
#include "session/exit.h"
#include "support/halt.h"
#include "session/system_log.h"
#include "support/helpers.h"

namespace veluna {
namespace {

namespace fs = std::filesystem;

// From now on the disk of `file` takes `space_left` more bytes and then fails with `error`; the
// other files are on a disk with room.
void FailingDisk(TestDoor& t, const fs::path& file, uint64_t space_left, int error = ENOSPC) {
  auto faults = std::make_shared<DiskFaults>();
  faults->space_left = space_left;
  faults->error = error;
  faults->on_disk = [host_path = file.string()](const std::string& path) { return path == host_path; };
  t.door.host.files->SetDiskFaults(faults);
}

std::string ErrorLines(const TestDoor& t) {
  std::string all;
  for (const std::string& line : t.error_lines) all += line + "\n";
  return all;
}

std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// The orderly ends write EXITINFO.BBS back: on a failing disk the BBS finds the old file whole,
// the sysop sees the write error, and the door ends as it would have, exit handler and all.
TEST(ExitInfoOnAFailingDisk, KeepsTheOldFileAndTheDoorEndsItsOwnWay) {
  struct Case {
    const char* name;
    uint64_t space_left;
    int error;
    int code;
    std::function<void(Door&)> end;
  };
  const Case cases[] = {
      {"FullAtOnce", 0, ENOSPC, 0, [](Door& d) { WriteExitInfo(d); Halt(d, 0); }},
      {"FullHalfway", 2048, ENOSPC, 0, [](Door& d) { WriteExitInfo(d); Halt(d, 0); }},
      {"FailingDisk", 1000, EIO, 0, [](Door& d) { WriteExitInfo(d); Halt(d, 0); }},
      {"Lockout", 2048, ENOSPC, exit_code::kLockout,
       [](Door& d) { WriteExitInfo(d); Halt(d, exit_code::kLockout); }},
  };
  for (const Case& c : cases) {
    Started s = Start();
    ASSERT_FALSE(s.code.has_value());
    s.d().session.time_adjustment = 4;  // the image to write differs from the file
    const fs::path exit_info = s.t->node_dir / "EXITINFO.BBS";
    const std::string before = ReadAll(exit_info);
    WriteUserDoes(s.d(), "Paging the sysop");
    WriteText(s.t->system_dir / "RAREADY.1", "");
    const std::set<std::string> node_files = Entries(s.t->node_dir);
    FailingDisk(*s.t, exit_info, c.space_left, c.error);

    EXPECT_EQ(RunDoorMain(s.d(), c.end), c.code) << c.name;
    EXPECT_EQ(ReadAll(exit_info), before) << c.name;
    EXPECT_EQ(Entries(s.t->node_dir), node_files) << c.name;
    EXPECT_NE(ErrorLines(*s.t).find("! ERROR 101 : WRITING EXITINFO.BBS\n"), std::string::npos)
        << c.name << ": " << ErrorLines(*s.t);
    EXPECT_FALSE(fs::exists(s.t->system_dir / "USERDOES.1")) << c.name;
    EXPECT_FALSE(fs::exists(s.t->system_dir / "RAREADY.1")) << c.name;
    EXPECT_FALSE(fs::exists(s.t->system_dir / "BRX!ERR.TXT")) << c.name << ": no run-time error";
  }
}

// The files other programs read are replaced whole: a disk that fills up while one is written
// leaves the last whole one, and the door ends through its run-time error path as before.
TEST(RewrittenFilesOnAFullDisk, KeepTheirOldBytes) {
  struct Case {
    const char* file;
    bool in_node_dir;
    std::function<void(Door&)> write;
  };
  const Case cases[] = {
      {"DORINFO1.DEF", true, [](Door& d) { WriteDorinfo(d, false); }},
      {"DOOR.SYS", true, WriteDoorSys},
      {"USERDOES.1", false, [](Door& d) { WriteUserDoes(d, "Paging the sysop, who is somewhere else"); }},
  };
  for (const Case& c : cases) {
    Started s = Start();
    ASSERT_FALSE(s.code.has_value());
    const fs::path dir = c.in_node_dir ? s.t->node_dir : s.t->system_dir;
    const std::string old_text = "an older one\r\n";
    WriteText(dir / c.file, old_text);
    const std::set<std::string> files = Entries(dir);
    FailingDisk(*s.t, dir / c.file, 10);
    // As if the exit handler had run already, so it leaves USERDOES to be looked at.
    s.d().hooks.exit_handler = nullptr;
    EXPECT_EQ(RunDoorMain(s.d(), c.write), 101) << c.file;
    EXPECT_EQ(ReadAll(dir / c.file), old_text) << c.file;
    EXPECT_EQ(Entries(dir), files) << c.file;
  }
}

// Appended files: a line or entry that does not fit is not there at all, so the next writer's
// line starts where a line begins.
TEST(LogsOnAFullDisk, NeverGainPartOfALine) {
  struct Case {
    const char* file;
    std::function<void(Door&)> write;
    int code;
  };
  const Case cases[] = {
      {"RA1.LOG", [](Door& d) { WriteSystemLog(d, "Reason for chat : the printer is on fire"); }, 101},
      {"BRX!ERR.TXT", [](Door& d) { RunTimeError(d, 201); }, 201},
  };
  for (const Case& c : cases) {
    Started s = Start();
    ASSERT_FALSE(s.code.has_value());
    s.d().session.log_enabled = true;
    const fs::path log = s.t->system_dir / c.file;
    const std::string old_text = "> 22-Dec 14:29:00 RA02 Another node's line\r\n";
    WriteText(log, old_text);
    FailingDisk(*s.t, log, 12);
    EXPECT_EQ(RunDoorMain(s.d(), c.write), c.code) << c.file;
    EXPECT_EQ(ReadAll(log), old_text) << c.file;
  }
}

// A system log the door cannot write is shown once, as what is wrong, however many lines follow.
TEST(SystemLogFailures, AreShownOnceAsWhatTheyAre) {
  struct Case {
    const char* name;
    std::function<std::string(TestDoor&)> log_name;  // the CONFIG.RA name
    std::string shown;                               // "%" stands for the name
  };
  const Case cases[] = {
      {"NoName", [](TestDoor&) { return std::string(); }, "! ERROR 002 : CONFIG.RA NAMES NO SYSTEM LOG"},
      {"LinkLoop",
       [](TestDoor& t) {
         fs::create_symlink("RA.LOG", t.system_dir / "RA.LOG");
         return (t.system_dir / "RA.LOG").string();
       },
       "! ERROR 002 : % NOT FOUND"},
      {"Directory",
       [](TestDoor& t) {
         fs::create_directory(t.system_dir / "LOGS");
         return (t.system_dir / "LOGS").string();
       },
       "! ERROR 005 : ACCESS TO % DENIED"},
  };
  for (const Case& c : cases) {
    Started s = Start();
    ASSERT_FALSE(s.code.has_value());
    const std::string name = c.log_name(*s.t);
    s.d().session.config.SetLogFileName(name);
    s.d().session.log_enabled = true;
    s.t->error_lines.clear();
    for (const char* line : {"Reason for chat : hello", "Sysop paged (no response)", "Lost carrier"}) {
      WriteSystemLog(s.d(), line);
    }
    std::string shown = c.shown;
    if (size_t at = shown.find('%'); at != std::string::npos) shown.replace(at, 1, name);
    EXPECT_EQ(ErrorLines(*s.t), shown.substr(0, 82) + "\n") << c.name;
  }
}

TEST(SystemLogFailures, AReadOnlyDiskIsWriteProtectedAndShownOnce) {
  Started s = Start();
  ASSERT_FALSE(s.code.has_value());
  ScratchDisk disk(s.t->system_dir / "LOGS", 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "this process may not mount a file system";
  WriteText(s.t->system_dir / "LOGS" / "RA1.LOG", "old\r\n");
  ASSERT_TRUE(disk.MakeReadOnly());
  const std::string name = (s.t->system_dir / "LOGS" / "RA1.LOG").string();
  s.d().session.config.SetLogFileName(name);
  s.d().session.log_enabled = true;
  s.t->error_lines.clear();
  WriteSystemLog(s.d(), "Reason for chat : hello");
  WriteSystemLog(s.d(), "Lost carrier");
  EXPECT_EQ(ErrorLines(*s.t), ("! ERROR 150 : I/O ERROR ON " + name).substr(0, 82) + "\n");
  EXPECT_EQ(ReadAll(name), "old\r\n");
}

TEST(ExitInfoOnAFailingDisk, AReadOnlyDiskIsWriteProtected) {
  Started s = Start();
  ASSERT_FALSE(s.code.has_value());
  const std::string before = ReadAll(s.t->node_dir / "EXITINFO.BBS");
  const fs::path disk_dir = s.t->dir / "ro";
  ScratchDisk disk(disk_dir, 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "this process may not mount a file system";
  WriteText(disk_dir / "EXITINFO.BBS", before);
  ASSERT_TRUE(disk.MakeReadOnly());
  s.d().session.exit_info_dir = disk_dir.string() + "/";
  s.t->error_lines.clear();
  EXPECT_EQ(RunDoorMain(s.d(), [](Door& d) { WriteExitInfo(d); Halt(d, 0); }), 0);
  EXPECT_EQ(ReadAll(disk_dir / "EXITINFO.BBS"), before);
  EXPECT_EQ(ErrorLines(*s.t),
            ("! ERROR 150 : I/O ERROR ON " + (disk_dir / "EXITINFO.BBS").string()).substr(0, 82) + "\n");
}

}  // namespace
}  // namespace veluna
