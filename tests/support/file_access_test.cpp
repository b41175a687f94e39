/*
 * Exercises the door's file layer: error reports, shared opening, record reads, existence checks
 * and region locks. Each test works in a temporary door with its own node directory, screen,
 * speaker and clock, so a report can be followed to the local screen, the error output and the
 * beep without real waiting. Opening and reading report their own failures, while locking only
 * returns a code. For lock conflicts a forked process holds the range, since the retries need a
 * real competitor.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rig/test_door.h"
#include "support/file_access.h"

namespace veluna {
namespace {

namespace fs = std::filesystem;

// For a text of blanks only, find_last_not_of gives npos; adding 1 wraps to 0 and the whole text
// is erased.
std::string TrimRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  // The stream is a temporary, so the file is flushed and closed by the end of this statement and
  // can be opened by the door at once.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileAccessTest : public testing::Test {
 protected:
  // Must stay the first member: the two references below point into this object and are
  // initialised after it.
  std::unique_ptr<TestDoor> t = MakeTestDoor();
  Door& d = t->door;
  Screen& screen = *d.host.screen;
};

struct ErrorCase {
  const char* name;
  int code;
  const char* line;
};

// The cases fix how a name is shown. One with a drive letter is upper-cased and keeps its
// backslashes; others keep their case and get "/". Code 3 shows only the part up to the last
// separator, so plain "x.bbs" leaves nothing between two blanks. A code without a text of its own,
// such as 33, falls back to the I/O ERROR line.
TEST_F(FileAccessTest, ErrorLineByCode) {
  const ErrorCase cases[] = {
      {"c:\\ra\\x.bbs", 2, "! ERROR 002 : C:\\RA\\X.BBS NOT FOUND"},
      {"c:\\ra\\x.bbs", 3, "! ERROR 003 : PATH C:\\RA\\ NOT FOUND"},
      {"x.bbs", 3, "! ERROR 003 : PATH  NOT FOUND"},
      // A host path keeps its letter case, which names the file here, and its directories are
      // shown with "/" whichever separator the BBS file used.
      {"/srv/Bbs/x.bbs", 2, "! ERROR 002 : /srv/Bbs/x.bbs NOT FOUND"},
      {"/srv/Bbs/x.bbs", 3, "! ERROR 003 : PATH /srv/Bbs/ NOT FOUND"},
      {"/srv/bbs\\TXT\\Lockout.ans", 5, "! ERROR 005 : ACCESS TO /srv/bbs/TXT/Lockout.ans DENIED"},
      {"txt\\x.bbs", 100, "! ERROR 100 : READING txt/x.bbs"},
      {"c:\\ra\\x.bbs", 4, "! ERROR 004 : TOO MANY OPEN FILES"},
      {"c:\\ra\\x.bbs", 5, "! ERROR 005 : ACCESS TO C:\\RA\\X.BBS DENIED"},
      {"c:\\ra\\x.bbs", 100, "! ERROR 100 : READING C:\\RA\\X.BBS"},
      {"c:\\ra\\x.bbs", 101, "! ERROR 101 : WRITING C:\\RA\\X.BBS"},
      {"c:\\ra\\x.bbs", 33, "! ERROR 033 : I/O ERROR ON C:\\RA\\X.BBS"},
      {"c:\\ra\\Users.\x84", 2, "! ERROR 002 : C:\\RA\\USERS.\x84 NOT FOUND"},  // only a-z are upper-cased
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A new door for each case keeps the report on row 1 and the list of error lines at one entry.
    auto fresh = MakeTestDoor();
    Screen& s = *fresh->door.host.screen;
    ReportFileError(fresh->door, c.name, c.code, 0);
    EXPECT_EQ(TrimRight(s.RowText(1)), c.line);
    EXPECT_EQ(s.At(1, 1).attr, 12);
    // Checking the last character as well as the first shows that the colour holds to the end of
    // the line.
    EXPECT_EQ(s.At(1, std::string(c.line).size()).attr, 12);
    EXPECT_EQ(s.CursorRow(), 2);  // the line ends with CR LF
    EXPECT_EQ(s.CursorColumn(), 1);
    ASSERT_EQ(fresh->error_lines.size(), 1u);
  }
}

TEST_F(FileAccessTest, ErrorOutputGetsTheLineInUtf8) {
  ReportFileError(d, "c:\\ra\\b\x84r.bbs", 2, 0);
  ASSERT_EQ(t->error_lines.size(), 1u);
  // Byte 0x84 is a small a with diaeresis in code page 437 and becomes C3 A4 in UTF-8. It is
  // converted but not upper-cased.
  EXPECT_EQ(t->error_lines[0], "! ERROR 002 : C:\\RA\\B\xC3\xA4R.BBS NOT FOUND");
}

TEST_F(FileAccessTest, MessageHoldsAtMost80Characters) {
  const std::string name(100, 'a');  // the message is cut to 80
  ReportFileError(d, name, 2, 0);
  // "ERROR 002 : " takes 12 of the 80 characters, which leaves 68 for the name and none for " NOT
  // FOUND". The leading "! " is outside the limit, so the whole line has 82.
  const std::string message = "ERROR 002 : " + std::string(68, 'a');
  ASSERT_EQ(t->error_lines.size(), 1u);
  EXPECT_EQ(t->error_lines[0], "! " + message);
  EXPECT_EQ(screen.RowText(1), ("! " + message).substr(0, 80));  // the screen wraps the rest
  EXPECT_EQ(TrimRight(screen.RowText(2)), ("! " + message).substr(80));
}

TEST_F(FileAccessTest, ErrorBeepsAndPauses) {
  uint64_t start = t->clock->MonotonicMs();
  ReportFileError(d, "x.bbs", 2, 0);
  const auto& events = t->speaker->Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].frequency_hz, 1000u);
  EXPECT_EQ(events[0].at_ms, start);
  // Frequency 0 marks the moment the tone is switched off.
  EXPECT_EQ(events[1].frequency_hz, 0u);
  uint64_t tone = events[1].at_ms - start;
  EXPECT_GE(tone, 100u);  // ten retrace units of 10 to 25 ms
  EXPECT_LE(tone, 250u);
  EXPECT_EQ(t->clock->MonotonicMs() - events[1].at_ms, tone);  // silence as long as the tone
}

TEST_F(FileAccessTest, CodeZeroDoesNothingWhateverTheExitCode) {
  // The result is empty when the function returns normally and holds the exit code when the door
  // halts. Error code 0 must win over the exit code 1 passed here.
  std::optional<int> halted = RunUntilHalt(*t, [](Door& door) { ReportFileError(door, "x.bbs", 0, 1); });
  EXPECT_FALSE(halted);
  EXPECT_EQ(TrimRight(screen.RowText(1)), "");
  EXPECT_TRUE(t->speaker->Events().empty());
  EXPECT_TRUE(t->error_lines.empty());
  // The test clock starts at 0, so this proves that no pause was taken.
  EXPECT_EQ(t->clock->MonotonicMs(), 0u);
}

TEST_F(FileAccessTest, ExitCodeEndsTheProgramAfterTheReport) {
  std::optional<int> halted = RunUntilHalt(*t, [](Door& door) { ReportFileError(door, "config.ra", 2, 1); });
  EXPECT_EQ(halted, 1);
  EXPECT_EQ(TrimRight(screen.RowText(1)), "! ERROR 002 : config.ra NOT FOUND");
  // Tone on and tone off are both recorded, so the beep is complete before the program ends.
  EXPECT_EQ(t->speaker->Events().size(), 2u);
}

struct OpenCase {
  OpenMode mode;
  const char* existing;  // contents of an existing "data.bin"; null: no file
  bool opens;
  const char* after;  // contents afterwards; null: still no file
};

// Only kCreate empties an existing file, and only the two modes that may create succeed on a
// missing one.
TEST_F(FileAccessTest, OpenSharedByMode) {
  const OpenCase cases[] = {
      {OpenMode::kReadWrite, "abc", true, "abc"},
      {OpenMode::kReadWrite, nullptr, false, nullptr},
      {OpenMode::kCreate, "abc", true, ""},
      {OpenMode::kCreate, nullptr, true, ""},
      {OpenMode::kReadWriteOrCreate, "abc", true, "abc"},
      {OpenMode::kReadWriteOrCreate, nullptr, true, ""},
      {OpenMode::kReadOnly, "abc", true, "abc"},
      {OpenMode::kReadOnly, nullptr, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << (c.existing ? " existing" : " missing"));
    auto fresh = MakeTestDoor();
    // The file on disk is in small letters while the door asks for DATA.BIN, so each existing-file
    // case also tests the search without regard to case.
    const fs::path path = fresh->node_dir / "data.bin";
    if (c.existing) WriteFile(path, c.existing);
    SharedFile f;
    EXPECT_EQ(OpenShared(fresh->door, f, "DATA.BIN", 1, c.mode), c.opens);
    EXPECT_EQ(f.file.IsOpen(), c.opens);
    f.file.Close();
    // One file at most: an existing one in another case is that file.
    std::vector<fs::path> entries(fs::directory_iterator(fresh->node_dir), {});
    // This must stop the test on a mismatch, because entries[0] is read next. A second file
    // created as DATA.BIN would be caught here.
    ASSERT_EQ(entries.size(), c.after ? 1u : 0u);
    if (c.after) {
      EXPECT_EQ(ReadFile(entries[0]), c.after);
    }
    EXPECT_EQ(TrimRight(fresh->door.host.screen->RowText(1)), c.opens ? "" : "! ERROR 002 : DATA.BIN NOT FOUND");
  }
}

TEST_F(FileAccessTest, OpenSharedInAMissingDirectoryReportsThePath) {
  SharedFile f;
  // The mode may create a file but not its directory, so the failure is code 3 for the path
  // instead of code 2 for the file.
  EXPECT_FALSE(OpenShared(d, f, "nodir\\data.bin", 1, OpenMode::kReadWriteOrCreate));
  EXPECT_EQ(TrimRight(screen.RowText(1)), "! ERROR 003 : PATH nodir/ NOT FOUND");
}

class ReadRecordTest : public FileAccessTest {
 protected:
  void SetUp() override { WriteFile(t->node_dir / "recs.dat", "AAAABBBBCCCC"); }  // 3 records of 4
  // The filler differs from the file contents and from zero, so bytes a read left untouched would
  // stand out.
  std::array<uint8_t, 4> buffer{0xEE, 0xEE, 0xEE, 0xEE};
  const std::array<uint8_t, 4> zeros{};
};

TEST_F(ReadRecordTest, ReadsTheNumberedRecord) {
  // Records are numbered from 0 and the buffer's size is the record size: record 1 of 4 bytes
  // starts at offset 4.
  EXPECT_TRUE(ReadRecord(d, "RECS.DAT", buffer, 1));
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "BBBB");
  EXPECT_TRUE(ReadFirstRecord(d, "recs.dat", buffer));
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "AAAA");
  EXPECT_TRUE(ReadRecord(d, "RECS.DAT", buffer, 2));
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "CCCC");
  EXPECT_TRUE(t->error_lines.empty());
}

struct FailedReadCase {
  const char* name;
  size_t size;
  uint16_t record;
  const char* line;
};

// Record 3 of 4 bytes starts at 12, exactly the file's length. Record 2 of 5 bytes starts at 10
// and finds only two bytes; that partial read must not leave "CC" in the buffer.
TEST_F(ReadRecordTest, FailuresReportAndZeroTheBuffer) {
  const FailedReadCase cases[] = {
      {"recs.dat", 4, 5, "! ERROR 100 : READING recs.dat"},      // beyond the end
      {"recs.dat", 4, 3, "! ERROR 100 : READING recs.dat"},      // just past the last record
      {"recs.dat", 5, 2, "! ERROR 100 : READING recs.dat"},      // a short last record
      {"none.dat", 4, 0, "! ERROR 002 : none.dat NOT FOUND"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<uint8_t> buf(c.size, 0xEE);
    // The cases share one door, so the lines of the previous case have to go before the count is
    // checked.
    t->error_lines.clear();
    EXPECT_FALSE(ReadRecord(d, c.name, buf, c.record));
    EXPECT_EQ(buf, std::vector<uint8_t>(c.size, 0));
    ASSERT_EQ(t->error_lines.size(), 1u);
    EXPECT_EQ(t->error_lines[0], c.line);
  }
  // Reading past the end must neither extend nor alter the file.
  EXPECT_EQ(ReadFile(t->node_dir / "recs.dat"), "AAAABBBBCCCC");
}

TEST_F(FileAccessTest, FileExistsForNamesPatternsAndDirectories) {
  // The directory's own "." and ".." entries do not count as matches.
  EXPECT_FALSE(FileExists(d, "*.*"));  // an empty directory
  EXPECT_FALSE(FileExists(d, "RAXIT1.*"));
  fs::create_directory(t->node_dir / "sub");
  // An empty file is enough to exist, and its small letters must match the pattern in capitals.
  WriteFile(t->node_dir / "raxit1.sem", "");
  EXPECT_TRUE(FileExists(d, "RAXIT1.*"));
  EXPECT_TRUE(FileExists(d, "raxit1.sem"));
  EXPECT_TRUE(FileExists(d, "SUB"));
  EXPECT_FALSE(FileExists(d, "RAXIT2.*"));
  EXPECT_FALSE(FileExists(d, "missing.txt"));
}

// Another process (another node) holds a byte range of the file until the pipe closes.
class LockHolder {
 public:
  // Forks a child that takes the lock and answers with one byte through the ready pipe. It then
  // blocks on the release pipe, which the destructor closes.
  LockHolder(const fs::path& path, off_t offset, off_t length) {
    int ready[2], release[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(release), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      // The child opens the file itself. A descriptor inherited through fork would share the
      // parent's open file description, and these locks belong to the description, so they would
      // not conflict.
      int fd = ::open(path.c_str(), O_RDWR);
      // The braces zero the whole structure; the F_OFD commands require l_pid to be 0.
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      lock.l_start = offset;
      lock.l_len = length;
      char ok = (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0) ? '1' : '0';
      // _exit leaves without running the test program's exit handlers a second time in the child.
      if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
      char ignored;
      // The read ends only when no write end is open any more, which is why the child closed its
      // own copy of release[1] first. The lock also goes if the parent dies.
      while (::read(release[0], &ignored, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char ok = '0';
    // Waits for the child's answer, so the lock is settled, one way or the other, before the
    // constructor returns.
    EXPECT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    held_ = ok == '1';
  }
  // Closing the pipe lets the child leave, and waiting for it makes sure that its lock is gone
  // when the destructor returns.
  ~LockHolder() {
    ::close(release_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  // To be checked before relying on the conflict: the constructor does not fail the test when the
  // lock is refused.
  bool Held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool held_ = false;
};

TEST_F(FileAccessTest, LockHeldByAnotherProcessFailsAfterTwentyAttempts) {
  WriteFile(t->node_dir / "msginfo.bbs", std::string(406, '\0'));
  SharedFile f;
  ASSERT_TRUE(OpenShared(d, f, "MSGINFO.BBS", 406, OpenMode::kReadWrite));
  // The range starts right at the end of the 406-byte file; a lock may cover bytes that do not
  // exist.
  LockHolder holder(t->node_dir / "msginfo.bbs", 406, 2);
  ASSERT_TRUE(holder.Held());

  t->clock->SetInputWaiting([] { return true; });  // a key waiting does not hurry the retries
  uint64_t idle_before = t->clock->IdleCalls();
  EXPECT_EQ(LockRegion(d, f, 406, 2, LockAction::kLock), 33);
  // Twenty attempts have 19 waits of 500 ms between them, 9500 ms in all, with one idle call each.
  EXPECT_EQ(t->clock->MonotonicMs(), 19u * 500u);
  EXPECT_EQ(t->clock->IdleCalls() - idle_before, 19u);
  EXPECT_TRUE(t->error_lines.empty());  // LockRegion reports nothing
  EXPECT_EQ(TrimRight(screen.RowText(1)), "");

  // A range next to the held one is free at the first attempt, and free again after the unlock.
  EXPECT_EQ(LockRegion(d, f, 0, 406, LockAction::kLock), 0);
  EXPECT_EQ(t->clock->MonotonicMs(), 19u * 500u);
  EXPECT_EQ(LockRegion(d, f, 0, 406, LockAction::kUnlock), 0);
}

TEST_F(FileAccessTest, LockAndUnlockOfAFreeRange) {
  WriteFile(t->node_dir / "base.jhr", std::string(1024, '\0'));
  SharedFile f;
  ASSERT_TRUE(OpenShared(d, f, "BASE.JHR", 1, OpenMode::kReadWrite));
  EXPECT_EQ(LockRegion(d, f, 0, 1, LockAction::kLock), 0);
  EXPECT_EQ(LockRegion(d, f, 0, 1, LockAction::kUnlock), 0);
  EXPECT_EQ(t->clock->MonotonicMs(), 0u);  // the first attempt waits for nothing
  {
    // The file is still open in this process, so only the unlock, not a close, can have freed byte
    // 0.
    LockHolder holder(t->node_dir / "base.jhr", 0, 1);
    EXPECT_TRUE(holder.Held());  // the unlock really let go
  }
}

}  // namespace
}  // namespace veluna
