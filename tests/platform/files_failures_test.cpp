// What the files layer does with names that are no files, endless lines, full and read-only
// disks and the file size limit: nothing is read for ever, and no file is left half written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/signals.h"
#include "rig/scratch_disk.h"
#include "rig/temp_dir.h"

namespace veluna {
namespace {

namespace fs = std::filesystem;

// The helpers use the standard library and not Files, so what Files did is checked by other means.
// Each test has a directory of its own.
class FilesFailuresTest : public ::testing::Test {
 protected:
  // Truncates what is there, so a loop can put the same name afresh for every case.
  void Put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // A file that is not there reads as an empty string; where that matters, Entries tells the two
  // apart.
  std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Compared whole, so a temporary file left behind shows up as an extra name.
  std::set<std::string> Entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
  }
  Files MakeFiles() const { return Files("", root_.string()); }

  // Must stay before root_, which is initialised from it.
  TempDir temp_{"failures"};
  fs::path root_ = temp_.Path();
};

// A FIFO would block the open or the read, a device streams for ever: neither is opened for
// reading or writing, and neither is replaced.
TEST_F(FilesFailuresTest, NamesThatAreNoFileAreNeitherReadNorReplaced) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    int open;       // every open mode gives this
    bool dangling;  // the modes that create make the link's target: only the others are tried
    int rewrite;
  };
  // What exists but is no regular file gives 5, a name that leads nowhere gives 2. LinkLoop points
  // at itself. LinkToNothing can be rewritten, since that creates the missing target.
  const Case cases[] = {
      {"Fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, 5, false, 5},
      {"DeviceLink", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, 5, false, 5},
      {"Directory", [](const fs::path& p) { fs::create_directory(p); }, 5, false, 5},
      {"LinkLoop", [](const fs::path& p) { fs::create_symlink(p.filename(), p); }, 2, false, 2},
      {"LinkToNothing", [](const fs::path& p) { fs::create_symlink("gone", p); }, 2, true, 0},
  };
  for (const Case& c : cases) {
    const fs::path path = root_ / c.name;
    c.make(path);
    Files files = MakeFiles();
    HostFile file;
    for (OpenMode mode : {OpenMode::kReadOnly, OpenMode::kReadWrite, OpenMode::kReadWriteOrCreate,
                          OpenMode::kAppend, OpenMode::kCreate}) {
      // A creating mode would make "gone", and the link would no longer dangle for the rewrite
      // below.
      if (c.dangling && mode != OpenMode::kReadOnly && mode != OpenMode::kReadWrite) continue;
      EXPECT_EQ(files.Open(c.name, mode, file), c.open) << c.name << " mode " << static_cast<int>(mode);
      EXPECT_FALSE(file.IsOpen()) << c.name;
    }
    // Taken after the opens, so a difference can only come from Rewrite. A rewrite that succeeds
    // adds "gone", hence the check only for those refused.
    const std::set<std::string> before = Entries(root_);
    EXPECT_EQ(files.Rewrite(c.name, "new"), c.rewrite) << c.name;
    if (c.rewrite != 0) {
      EXPECT_EQ(Entries(root_), before) << c.name;
    }
  }
  EXPECT_TRUE(fs::is_fifo(root_ / "Fifo"));
  EXPECT_EQ(fs::read_symlink(root_ / "DeviceLink"), "/dev/zero");
  EXPECT_EQ(Read(root_ / "LinkToNothing"), "new");
}

// As the last part of a name a loop gives 2, as in the test above; as a directory on the way it
// gives 3.
TEST_F(FilesFailuresTest, ALoopOnTheWayIsPathNotFound) {
  fs::create_symlink("LOOP", root_ / "LOOP");
  Files files = MakeFiles();
  HostFile file;
  EXPECT_EQ(files.Open("LOOP/FILE.TXT", OpenMode::kReadOnly, file), 3);
  EXPECT_EQ(files.Open("LOOP/FILE.TXT", OpenMode::kCreate, file), 3);
}

TEST_F(FilesFailuresTest, LongLinesAreCutAndTheirRestSkipped) {
  struct Case { const char* name; std::string text; std::vector<std::string> lines; };
  // A line of just the limit is the edge: its newline still has to be consumed with it, or an
  // empty line would come before "z". The last lines have no newline and count all the same.
  const Case cases[] = {
      {"LongerThanTheLimit", std::string(200000, 'x') + "\r\nnext\r\n", {std::string(kMaxTextLine, 'x'), "next"}},
      {"JustTheLimit", std::string(kMaxTextLine, 'y') + "\nz", {std::string(kMaxTextLine, 'y'), "z"}},
      {"LongLastLineWithoutEnding", "a\n" + std::string(100000, 'z'), {"a", std::string(kMaxTextLine, 'z')}},
  };
  Files files = MakeFiles();
  for (const Case& c : cases) {
    Put(root_ / "T.TXT", c.text);
    HostFile file;
    ASSERT_EQ(files.Open("T.TXT", OpenMode::kReadOnly, file), 0);
    std::vector<std::string> lines;
    std::string line;
    while (file.ReadLine(line)) lines.push_back(line);
    ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
    // Comparing inside EXPECT_TRUE keeps a failure from printing strings of many thousand
    // characters.
    EXPECT_TRUE(lines == c.lines) << c.name;
  }
}

// A disk that fills up halfway through a write: the file keeps what it held.
TEST_F(FilesFailuresTest, AWriteThatFailsHalfwayLeavesTheFileAsItWas) {
  struct Case {
    const char* name;
    OpenMode mode;
    std::string before;
    uint64_t at;  // where the write goes (appends go to the end)
    std::string bytes;
    // How many bytes the disk still takes before it fails with the error below.
    uint64_t space_left;
    int error;
    int result;
    std::string after;
  };
  // The rows differ in what has to be undone. RecordInPlace has room for 2 of 4 bytes, and without
  // a restore would leave AAAAxxBBCCCC. RecordAcrossTheEnd must get its BB back and lose the byte
  // beyond them. RecordPastTheEnd must also lose the gap between 4 and 8. RoomEnough fits exactly
  // and must not count as full. EROFS gives 150, the other errors 101.
  const Case cases[] = {
      {"AppendedLine", OpenMode::kAppend, "old line\r\n", 0, "new line\r\n", 4, ENOSPC, 101, "old line\r\n"},
      {"RecordInPlace", OpenMode::kReadWrite, "AAAABBBBCCCC", 4, "xxxx", 2, ENOSPC, 101, "AAAABBBBCCCC"},
      {"RecordAcrossTheEnd", OpenMode::kReadWrite, "AAAABB", 4, "xxxx", 3, EFBIG, 101, "AAAABB"},
      {"RecordPastTheEnd", OpenMode::kReadWrite, "AAAA", 8, "xxxx", 2, ENOSPC, 101, "AAAA"},
      {"ReadOnlyDisk", OpenMode::kAppend, "old\r\n", 0, "new\r\n", 0, EROFS, 150, "old\r\n"},
      {"RoomEnough", OpenMode::kReadWrite, "AAAABBBB", 4, "xxxx", 4, ENOSPC, 0, "AAAAxxxx"},
  };
  for (const Case& c : cases) {
    Put(root_ / "F.DAT", c.before);
    Files files = MakeFiles();
    auto faults = std::make_shared<DiskFaults>();
    faults->space_left = c.space_left;
    faults->error = c.error;
    files.SetDiskFaults(faults);
    HostFile file;
    ASSERT_EQ(files.Open("F.DAT", c.mode, file), 0) << c.name;
    ASSERT_EQ(file.Seek(c.at), 0) << c.name;
    EXPECT_EQ(file.Write(c.bytes.data(), c.bytes.size()), c.result) << c.name;
    // Closed before the check, so nothing the handle might still hold is missed.
    file.Close();
    EXPECT_EQ(Read(root_ / "F.DAT"), c.after) << c.name;
  }
}

TEST_F(FilesFailuresTest, RewriteReplacesTheWholeFileAndKeepsItsMode) {
  Put(root_ / "exitinfo.bbs", "old bytes");
  fs::permissions(root_ / "exitinfo.bbs", fs::perms(0640));
  fs::create_directory(root_ / "real");
  Put(root_ / "real" / "DORINFO1.DEF", "old");
  // A relative target, read from the link's own directory. The rewrite has to reach the file
  // behind it and leave the link a link.
  fs::create_symlink("real/DORINFO1.DEF", root_ / "DORINFO1.DEF");
  Files files = MakeFiles();
  // A reader that has the old file open goes on reading the old file whole.
  HostFile reader;
  ASSERT_EQ(files.Open("EXITINFO.BBS", OpenMode::kReadOnly, reader), 0);

  EXPECT_EQ(files.Rewrite("EXITINFO.BBS", "new"), 0);  // the file of that name in another case
  EXPECT_EQ(files.Rewrite("DORINFO1.DEF", "new link target"), 0);
  EXPECT_EQ(files.Rewrite("PAGESTAT.RA", "3\r\n"), 0);

  EXPECT_EQ(Read(root_ / "exitinfo.bbs"), "new");
  EXPECT_EQ(fs::status(root_ / "exitinfo.bbs").permissions(), fs::perms(0640));
  EXPECT_EQ(fs::read_symlink(root_ / "DORINFO1.DEF"), "real/DORINFO1.DEF");
  EXPECT_EQ(Read(root_ / "real" / "DORINFO1.DEF"), "new link target");
  EXPECT_EQ(Read(root_ / "PAGESTAT.RA"), "3\r\n");
  // Neither a temporary file nor a second EXITINFO.BBS in capitals beside the small one.
  EXPECT_EQ(Entries(root_), (std::set<std::string>{"DORINFO1.DEF", "PAGESTAT.RA", "exitinfo.bbs", "real"}));
  char old[16] = {};
  size_t got = 0;
  // Works only if the new bytes went into another file that then took over the name; writing into
  // the old one would show "new" here.
  ASSERT_EQ(reader.Read(old, sizeof old, got), 0);
  EXPECT_EQ(std::string(old, got), "old bytes");
}

TEST_F(FilesFailuresTest, ARewriteThatCannotBeWrittenKeepsTheOldFileWhole) {
  const std::string old_image(2363, 'o');
  // With 0 not a byte can be written; with 2048 the write stops 315 bytes short of 2363, so a
  // partly written new file has to be cleaned up.
  for (uint64_t space_left : {uint64_t{0}, uint64_t{2048}}) {
    Put(root_ / "EXITINFO.BBS", old_image);
    Files files = MakeFiles();
    auto faults = std::make_shared<DiskFaults>();
    faults->space_left = space_left;
    files.SetDiskFaults(faults);
    EXPECT_EQ(files.Rewrite("EXITINFO.BBS", std::string(2363, 'n')), 101) << space_left;
    EXPECT_EQ(Read(root_ / "EXITINFO.BBS"), old_image) << space_left;
    EXPECT_EQ(Entries(root_), std::set<std::string>{"EXITINFO.BBS"}) << space_left;
  }
}

// A node directory of another user (root's, 755) that takes no new file, with an EXITINFO.BBS
// anyone may write: the door, running as another user, writes the file where it is, whole or not
// at all. A file it may not write, or one that is not there yet, it cannot have.
TEST_F(FilesFailuresTest, ADirectoryThatTakesNoNewFileHasItsFileWrittenInPlace) {
  // Only root can switch to another user, and root itself would pass the permission checks that
  // this test is about.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the rewrite as another user";
  // Lets the other user enter the directory and reach the file, but create nothing beside it.
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  const std::string old_image(2363, 'o');
  struct Case {
    const char* name;
    std::string bytes;
    mode_t mode;            // of the old file; 0: there is none
    uint64_t space_left;    // on the disk
    int result;
    std::string after;      // the file's bytes afterwards
  };
  // Written in place, a shorter text must also cut the file, or 3 bytes would be followed by the
  // rest of the old image. On the full disk 1000 of 2363 bytes fit, and the old image has to be
  // put back. With 0644 only root, who made the file, may write it.
  const Case cases[] = {
      {"same length", std::string(2363, 'n'), 0666, UINT64_MAX, 0, std::string(2363, 'n')},
      {"longer", std::string(3000, 'n'), 0666, UINT64_MAX, 0, std::string(3000, 'n')},
      {"shorter", "3\r\n", 0666, UINT64_MAX, 0, "3\r\n"},
      {"disk full", std::string(2363, 'n'), 0666, 1000, 101, old_image},
      {"file not writable", std::string(2363, 'n'), 0644, UINT64_MAX, 5, old_image},
      {"no file yet", "new", 0, UINT64_MAX, 5, ""},
  };
  for (const Case& c : cases) {
    fs::remove(root_ / "EXITINFO.BBS");
    if (c.mode != 0) {
      Put(root_ / "EXITINFO.BBS", old_image);
      // Set explicitly, because the umask can take write permission away when the file is created.
      ASSERT_EQ(::chmod((root_ / "EXITINFO.BBS").c_str(), c.mode), 0);
    }
    // Giving up root cannot be undone, so a child does it and the parent stays root for the checks
    // and the next case. The child leaves by _exit, which runs no destructors on the directory the
    // parent still uses.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The group goes first: after setuid the process no longer has the right to change it. 255
      // is none of the expected results.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
      Files files = MakeFiles();
      auto faults = std::make_shared<DiskFaults>();
      faults->space_left = c.space_left;
      files.SetDiskFaults(faults);
      ::_exit(files.Rewrite("EXITINFO.BBS", c.bytes));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    // An exit status keeps only eight bits, enough for the results expected here.
    EXPECT_EQ(WEXITSTATUS(status), c.result) << c.name;
    EXPECT_EQ(Read(root_ / "EXITINFO.BBS"), c.after) << c.name;
    // Where there was no file, the refused rewrite must not leave an empty one; Read alone would
    // not show it.
    const std::set<std::string> entries = c.mode != 0 ? std::set<std::string>{"EXITINFO.BBS"} : std::set<std::string>{};
    EXPECT_EQ(Entries(root_), entries) << c.name;
  }
}

// The process's file size limit: the write fails as a write error and the process lives on.
TEST_F(FilesFailuresTest, WritesPastTheFileSizeLimitFailWithoutEndingTheProcess) {
  // 2000 bytes leave 48 below the limit of 2048, so the append of 100 can get partly through
  // before it fails.
  Put(root_ / "RA1.LOG", std::string(2000, 'l'));
  Put(root_ / "EXITINFO.BBS", std::string(1000, 'o'));
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ ends the process. Ignored, it leaves the write to fail with EFBIG, which
    // can be reported.
    IgnoreFileSizeSignal();
    // Set in the child only; the test program itself must stay free to write larger files.
    struct rlimit limit = {2048, 2048};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Files files("", root_.string());
    HostFile log;
    // The temporary string lives until the whole expression is done, so its data is valid
    // throughout Write. A failed open gives -1 and so fails the check below.
    int appended = files.Open("RA1.LOG", OpenMode::kAppend, log) == 0 ? log.Write(std::string(100, 'n').data(), 100) : -1;
    int rewritten = files.Rewrite("EXITINFO.BBS", std::string(2363, 'n'));
    ::_exit(appended == 101 && rewritten == 101 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The 48 bytes that fitted must be gone again.
  EXPECT_EQ(Read(root_ / "RA1.LOG"), std::string(2000, 'l'));
  EXPECT_EQ(Read(root_ / "EXITINFO.BBS"), std::string(1000, 'o'));
  EXPECT_EQ(Entries(root_), (std::set<std::string>{"EXITINFO.BBS", "RA1.LOG"}));
}

TEST_F(FilesFailuresTest, AReadOnlyDiskIsWriteProtected) {
  ScratchDisk disk(root_ / "disk", 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "this process may not mount a file system";
  // Has to be there before the disk turns read-only, as nothing can be put on it afterwards.
  Put(root_ / "disk" / "EXITINFO.BBS", "old");
  ASSERT_TRUE(disk.MakeReadOnly());
  Files files = MakeFiles();
  HostFile file;
  for (OpenMode mode : {OpenMode::kReadWrite, OpenMode::kAppend, OpenMode::kCreate}) {
    EXPECT_EQ(files.Open("disk/EXITINFO.BBS", mode, file), 150) << static_cast<int>(mode);
  }
  // A name that does not exist yet gives the same 150, not an error about a missing file.
  EXPECT_EQ(files.Open("disk/NEW.LOG", OpenMode::kAppend, file), 150);
  EXPECT_EQ(files.Rewrite("disk/EXITINFO.BBS", "new"), 150);
  // Reading still works, so the refusals above come from the disk and not from the name.
  EXPECT_EQ(files.Open("disk/EXITINFO.BBS", OpenMode::kReadOnly, file), 0);
  EXPECT_EQ(Read(root_ / "disk" / "EXITINFO.BBS"), "old");
}

TEST_F(FilesFailuresTest, ARewriteOnAFullDiskKeepsTheOldFileWhole) {
  ScratchDisk disk(root_ / "disk", 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "this process may not mount a file system";
  const std::string old_image(2363, 'o');
  // Written before the filler, which leaves no room for it.
  Put(root_ / "disk" / "EXITINFO.BBS", old_image);
  {
    // Flushing after each block brings the full disk to light at once and ends the loop. The scope
    // closes the filler before the rewrite starts.
    std::ofstream filler(root_ / "disk" / "FILLER", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  Files files = MakeFiles();
  EXPECT_EQ(files.Rewrite("disk/EXITINFO.BBS", std::string(2363, 'n')), 101);
  EXPECT_EQ(Read(root_ / "disk" / "EXITINFO.BBS"), old_image);
  // The new file that did not fit has been removed, and the filler is untouched.
  EXPECT_EQ(Entries(root_ / "disk"), (std::set<std::string>{"EXITINFO.BBS", "FILLER"}));
}

}  // namespace
}  // namespace veluna
