/*
 * Runs a DOS-style file layer against a real directory tree and checks it from outside, mostly
 * through a fixture that writes and reads the same files directly with C++ streams. A test lays
 * out files under two mapped drives and a node directory, builds a Files over them, and then
 * passes names with drive letters, backslashes and any case. Operations answer with DOS numbers: 0
 * for success, 2 file not found, 3 path not found, 5 access denied, 6 file not open, 18 nothing
 * matched, 33 lock conflict, 100 short read. The tree must lie on a case-sensitive file system,
 * since some tests keep two spellings of one name side by side. The lock tests also need a helper
 * program, which holds a range from a second process.
 */
#include "platform/files.h"
#include "rig/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace veluna {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mixed case of "Txt" is deliberate: names that say TXT reach it only if directories on
    // the way, and not just the last part, are matched without regard to case.
    fs::create_directories(root_ / "c" / "RA" / "Txt");
    fs::create_directories(root_ / "d");
    fs::create_directories(root_ / "node");
  }

  // The stream is a temporary, so the text is written and the file closed when the statement ends,
  // before the layer under test looks at it. An existing file is emptied first. The parent
  // directory must be there, as a failed open goes unnoticed.
  void Touch(const fs::path& path, const std::string& text = "") { std::ofstream(path, std::ios::binary) << text; }

  // A file that cannot be opened reads as an empty string, so comparing with "" would not prove
  // that the file exists.
  std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  Files MakeFiles() const {
    // The lower-case letter and the trailing slash of the second drive are part of the test:
    // D:\X.DAT must still come out as .../d/X.DAT with a single slash. The second argument is the
    // directory where names without a drive are looked up.
    return Files("C=" + (root_ / "c").string() + ";d=" + (root_ / "d").string() + "/", (root_ / "node").string());
  }

  // Drops the result code of Find, so an error and an empty match look alike here; SearchResults
  // checks the codes. The order of the names is kept, so comparing the lists also checks the
  // sorting.
  std::vector<std::string> Found(const Files& files, const std::string& pattern, uint8_t attributes = 0) {
    std::vector<DirEntry> found;
    files.Find(pattern, attributes, found);
    std::vector<std::string> names;
    for (const DirEntry& entry : found) names.push_back(entry.name);
    return names;
  }

  // Must stay declared before root_, whose initializer calls temp_.Path(): members are initialized
  // in the order of their declaration.
  TempDir temp_{"files"};
  fs::path root_ = temp_.Path();
};

TEST_F(FilesTest, ResolvesDosNamesToHostPaths) {
  Touch(root_ / "c" / "RA" / "CONFIG.RA");
  Touch(root_ / "c" / "RA" / "Txt" / "goodbye.ans");
  Touch(root_ / "node" / "EXITINFO.BBS");
  Files files = MakeFiles();
  struct Case { std::string name; std::string path; };
  // A trailing backslash is dropped, while ".." stays in the host path and the part behind it
  // still gets its real spelling. A name that is already a host path is repaired the same way:
  // .../c/ra/config.ra gives .../c/RA/CONFIG.RA.
  const Case cases[] = {
      {"C:\\RA\\CONFIG.RA", (root_ / "c/RA/CONFIG.RA").string()},
      {"c:\\ra\\config.ra", (root_ / "c/RA/CONFIG.RA").string()},
      {"C:/Ra/Config.Ra", (root_ / "c/RA/CONFIG.RA").string()},
      {"C:\\RA\\TXT\\GOODBYE.ANS", (root_ / "c/RA/Txt/goodbye.ans").string()},
      {"C:\\RA\\TXT\\", (root_ / "c/RA/Txt").string()},
      {"C:\\RA\\NEW.TXT", (root_ / "c/RA/NEW.TXT").string()},  // not there yet: spelling kept
      {"D:\\X.DAT", (root_ / "d/X.DAT").string()},
      {"exitinfo.bbs", (root_ / "node/EXITINFO.BBS").string()},
      {".\\EXITINFO.BBS", (root_ / "node/EXITINFO.BBS").string()},
      {(root_ / "c" / "ra" / "config.ra").string(), (root_ / "c/RA/CONFIG.RA").string()},
      {"C:\\ra\\CONFIG.RA", (root_ / "c/RA/CONFIG.RA").string()},  // only a directory in another case
      {"C:\\RA\\Txt\\..\\config.ra", (root_ / "c/RA/Txt/../CONFIG.RA").string()},
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_EQ(files.Resolve(c.name, path), 0) << c.name;
    EXPECT_EQ(path, c.path) << c.name;
  }
}

struct DriveMapCase {
  const char* text;
  std::map<char, std::string> drives;
  const char* error;  // null: the map is right
};

TEST(ParseDriveMapTest, LettersPathsAndWrongEntries) {
  // A wrong entry does not end the parse: with "C=/a;C:/b;D=/d" the error names "C:/b", yet both C
  // and D are in the map. A trailing slash is cut from a path, /mnt/d/ becoming /mnt/d, except
  // where the slash is the whole path.
  const DriveMapCase cases[] = {
      {"", {}, nullptr},
      {"C=/srv/bbs/c;d=/mnt/d/", {{'C', "/srv/bbs/c"}, {'D', "/mnt/d"}}, nullptr},
      {";C=/;", {{'C', "/"}}, nullptr},                                    // empty entries skipped
      {"C=/a;C:/b;D=/d", {{'C', "/a"}, {'D', "/d"}}, "bad drive map entry \"C:/b\""},
      {"CD=/x", {}, "bad drive map entry \"CD=/x\""},
  };
  for (const auto& c : cases) {
    std::map<char, std::string> drives;
    std::string error;
    EXPECT_EQ(ParseDriveMap(c.text, drives, error), c.error == nullptr) << c.text;
    EXPECT_EQ(drives, c.drives) << c.text;
    // The null has to become "" first, because comparing a std::string with a null pointer is
    // undefined.
    EXPECT_EQ(error, c.error ? c.error : "") << c.text;
  }
}

TEST_F(FilesTest, UnreachableNamesArePathNotFound) {
  Files files = MakeFiles();
  HostFile file;
  struct Case { const char* name; int resolve, open; };
  // Resolve asks only that the directories on the way exist, so a missing last part is still 0 and
  // can name a file to be created. Open goes further and tells a missing file (2) from a directory
  // (5).
  const Case cases[] = {
      {"E:\\RA\\CONFIG.RA", 3, 3},     // unmapped drive
      {"C:\\NOPE\\CONFIG.RA", 3, 3},   // missing directory on the way
      {"C:\\RA\\MISSING.RA", 0, 2},    // the directory is there, the file not
      {"C:\\RA\\TXT", 0, 5},           // a directory is no file
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_EQ(files.Resolve(c.name, path), c.resolve) << c.name;
    EXPECT_EQ(files.Open(c.name, OpenMode::kReadOnly, file), c.open) << c.name;
    EXPECT_FALSE(file.IsOpen());
  }
  // Creating a file does not create the directories on its way, so the answer stays 3 and not 2.
  EXPECT_EQ(files.Open("E:\\NEW.TXT", OpenMode::kCreate, file), 3);
  EXPECT_EQ(files.Open("C:\\NOPE\\NEW.TXT", OpenMode::kCreate, file), 3);
}

TEST_F(FilesTest, CreatingANameThatExistsInAnotherCaseUsesThatFile) {
  Touch(root_ / "c" / "RA" / "UserOn.Bbs", "old contents");
  Files files = MakeFiles();
  HostFile file;
  ASSERT_EQ(files.Open("C:\\RA\\USERON.BBS", OpenMode::kCreate, file), 0);
  ASSERT_EQ(file.Write("new", 3), 0);
  file.Close();
  // The old text is longer than the new one on purpose: if the file were not emptied on opening,
  // "new contents" would be left.
  EXPECT_EQ(Read(root_ / "c" / "RA" / "UserOn.Bbs"), "new");
  EXPECT_FALSE(fs::exists(root_ / "c" / "RA" / "USERON.BBS"));
}

TEST_F(FilesTest, ExactSpellingWinsOverAnotherCase) {
  Touch(root_ / "node" / "door.sys", "lower");
  Touch(root_ / "node" / "DOOR.SYS", "upper");
  Files files = MakeFiles();
  std::string path;
  // Both spellings exist, so each name has an exact match. A search that took the first match
  // without regard to case would return the same file for both calls.
  ASSERT_EQ(files.Resolve("DOOR.SYS", path), 0);
  EXPECT_EQ(Read(path), "upper");
  ASSERT_EQ(files.Resolve("door.sys", path), 0);
  EXPECT_EQ(Read(path), "lower");
}

// One HostFile goes through the whole sequence, often opened again without a Close, so Open has to
// replace the file it holds. The steps build on each other: each expected size or text depends on
// what the earlier modes left in LOG.TXT.
TEST_F(FilesTest, OpenModes) {
  Files files = MakeFiles();
  HostFile file;
  EXPECT_EQ(files.Open("LOG.TXT", OpenMode::kReadWrite, file), 2);
  EXPECT_EQ(files.Open("LOG.TXT", OpenMode::kReadOnly, file), 2);
  ASSERT_EQ(files.Open("LOG.TXT", OpenMode::kReadWriteOrCreate, file), 0);
  ASSERT_EQ(file.Write("abcdef", 6), 0);
  ASSERT_EQ(files.Open("LOG.TXT", OpenMode::kReadWriteOrCreate, file), 0);  // kept, not truncated
  EXPECT_EQ(file.Size(), 6);
  ASSERT_EQ(files.Open("LOG.TXT", OpenMode::kAppend, file), 0);
  // In append mode the seek succeeds but does not decide where the write lands: "gh" follows the
  // six bytes already there, giving "abcdefgh".
  ASSERT_EQ(file.Seek(0), 0);
  ASSERT_EQ(file.Write("gh", 2), 0);  // still at the end
  file.Close();
  EXPECT_EQ(Read(root_ / "node" / "LOG.TXT"), "abcdefgh");
  ASSERT_EQ(files.Open("LOG.TXT", OpenMode::kReadOnly, file), 0);
  EXPECT_EQ(file.Write("x", 1), 5);
  ASSERT_EQ(files.Open("log.txt", OpenMode::kReadWrite, file), 0);
  ASSERT_EQ(file.Seek(2), 0);
  ASSERT_EQ(file.Write("CD", 2), 0);
  // Seek to 2 plus two bytes written gives 4.
  EXPECT_EQ(file.Position(), 4);
  ASSERT_EQ(file.Truncate(), 0);
  ASSERT_EQ(files.Open("LOG.TXT", OpenMode::kCreate, file), 0);
  EXPECT_EQ(file.Size(), 0);
  file.Close();
  EXPECT_EQ(file.Write("x", 1), 6);
}

TEST_F(FilesTest, ReadingShortOfTheRecordIsAReadError) {
  Touch(root_ / "node" / "REC.DAT", "12345");
  Files files = MakeFiles();
  HostFile file;
  ASSERT_EQ(files.Open("REC.DAT", OpenMode::kReadOnly, file), 0);
  char buffer[8];
  size_t got = 0;
  EXPECT_EQ(file.Read(buffer, 3, got), 0);
  EXPECT_EQ(got, 3u);
  // Three of the five bytes are gone, so only two are left for a record of three, and that is
  // error 100. The plain Read that follows finds the end of the file and reports it as success
  // with a count of 0.
  EXPECT_EQ(file.ReadExact(buffer, 3), 100);
  EXPECT_EQ(file.Read(buffer, 3, got), 0);
  EXPECT_EQ(got, 0u);
}

TEST_F(FilesTest, TextLines) {
  struct Case { const char* name; std::string text; std::vector<std::string> lines; };
  // A line ends at LF, and a CR just before it is dropped. A last line without an ending still
  // counts, but an ending at the close of the file adds no empty line, and an empty file has no
  // lines at all. The line of 10000 characters must come back in one piece.
  const Case cases[] = {
      {"CrLf", "one\r\ntwo\r\n", {"one", "two"}},
      {"Lf", "one\ntwo\n", {"one", "two"}},
      {"NoEnding", "one\r\nlast", {"one", "last"}},
      {"EmptyLines", "\r\n\nx", {"", "", "x"}},
      {"Empty", "", {}},
      {"Long", std::string(10000, 'a') + "\r\nb", {std::string(10000, 'a'), "b"}},
  };
  Files files = MakeFiles();
  for (const Case& c : cases) {
    Touch(root_ / "node" / "T.TXT", c.text);
    HostFile file;
    ASSERT_EQ(files.Open("T.TXT", OpenMode::kReadOnly, file), 0);
    std::vector<std::string> lines;
    std::string line;
    while (file.ReadLine(line)) lines.push_back(line);
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

TEST_F(FilesTest, PositionAfterReadingLinesIsWhereTheLinesEnd) {
  Touch(root_ / "node" / "T.TXT", "one\r\ntwo\r\nthree");
  Files files = MakeFiles();
  HostFile file;
  ASSERT_EQ(files.Open("T.TXT", OpenMode::kReadWrite, file), 0);
  std::string line;
  ASSERT_TRUE(file.ReadLine(line));
  // "one" and its CR LF are five bytes. However far ReadLine reads ahead, the position must be
  // that of the next unread line, or the binary read below would not start at "two".
  EXPECT_EQ(file.Position(), 5);
  char buffer[3];
  ASSERT_EQ(file.ReadExact(buffer, 3), 0);
  EXPECT_EQ(std::string(buffer, 3), "two");
}

TEST_F(FilesTest, WildcardSearch) {
  for (const char* name : {"RAXIT2.BAT", "raxit2", "RAXIT21.X", "RAXIT2.TXT", "LOCKOUT.A", "LOCKOUT.ANS",
                           "LOCKOUT.AVT", "LOCKOUT.ASC2", "LOCKOUT", "README", ".hidden"}) {
    Touch(root_ / "c" / "RA" / name);
  }
  Files files = MakeFiles();
  using Names = std::vector<std::string>;
  struct Case { const char* pattern; Names names; };
  const Case cases[] = {
      {"C:\\RA\\RAXIT2.*", {"RAXIT2.BAT", "RAXIT2.TXT", "raxit2"}},
      {"C:\\RA\\LOCKOUT.A??", {"LOCKOUT.A", "LOCKOUT.ANS", "LOCKOUT.AVT"}},
      {"C:\\RA\\LOCKOUT.*", {"LOCKOUT", "LOCKOUT.A", "LOCKOUT.ANS", "LOCKOUT.ASC2", "LOCKOUT.AVT"}},
      {"C:\\RA\\*.", {"LOCKOUT", "README", "raxit2"}},
      {"C:\\RA\\R*", {"README", "raxit2"}},
      {"C:\\RA\\RAXIT?.*", {"RAXIT2.BAT", "RAXIT2.TXT", "raxit2"}},
      {"C:\\RA\\raxit2.bat", {"RAXIT2.BAT"}},
      {"C:\\RA\\NOTHING.*", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Found(files, c.pattern), c.names) << c.pattern;
  // The directory Txt is not counted either, as the search asks for no attributes.
  EXPECT_EQ(Found(files, "C:\\RA\\*.*").size(), 11u - 1u);  // every file but the hidden one
}

TEST_F(FilesTest, SearchAttributes) {
  Touch(root_ / "c" / "RA" / "FILE.TXT", "12345");
  Touch(root_ / "c" / "RA" / ".hidden");
  Files files = MakeFiles();
  using Names = std::vector<std::string>;
  // Attributes widen a search and do not filter it: the ordinary file is found with each of the
  // three values, and directories or hidden names are added when asked for.
  EXPECT_EQ(Found(files, "C:\\RA\\*.*", 0), (Names{"FILE.TXT"}));
  EXPECT_EQ(Found(files, "C:\\RA\\*.*", dos::kDirectory), (Names{"FILE.TXT", "Txt"}));
  EXPECT_EQ(Found(files, "C:\\RA\\*.*", dos::kHidden), (Names{".hidden", "FILE.TXT"}));
  std::vector<DirEntry> found;
  ASSERT_EQ(files.Find("C:\\RA\\*.*", dos::kAnyFile, found), 0);
  // The fixed positions below rest on the sort order: .hidden, FILE.TXT, Txt. The count of 3 also
  // shows that the entries "." and ".." are not returned.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[1].size, 5u);
  EXPECT_EQ(found[1].attributes & dos::kDirectory, 0);
  EXPECT_EQ(found[2].attributes & dos::kDirectory, dos::kDirectory);
}

TEST_F(FilesTest, SearchResults) {
  Files files = MakeFiles();
  std::vector<DirEntry> found;
  // An existing directory with nothing to match gives 18, whereas a missing directory or an
  // unmapped drive gives 3.
  EXPECT_EQ(files.Find("*.*", dos::kAnyFile, found), 18);  // the empty node directory
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(files.Find("C:\\NOPE\\*.*", 0, found), 3);
  EXPECT_EQ(files.Find("E:\\*.*", 0, found), 3);
  EXPECT_FALSE(files.Exists("C:\\RA\\CONFIG.RA"));
  Touch(root_ / "c" / "RA" / "config.ra");
  EXPECT_TRUE(files.Exists("C:\\RA\\CONFIG.RA"));
  EXPECT_TRUE(files.Exists("C:\\RA\\TXT", dos::kDirectory));
  // With no attributes asked for, a directory does not count as existing, as in the searches
  // above.
  EXPECT_FALSE(files.Exists("C:\\RA\\TXT", 0));
}

TEST_F(FilesTest, DosPatternRules) {
  struct Case { const char* pattern; const char* name; bool matches; };
  // A ? may also stand for nothing, but only at the end of its part: AB? matches AB, while A?C
  // fails on AC because the ? takes the C and nothing is left for the pattern's own C.
  const Case cases[] = {
      {"*.*", "NOEXT", true},       {"*.*", "A.B", true},        {"*", "A.B", false},
      {"*", "NOEXT", true},         {"A?C.*", "AC", false},      {"AB?.*", "AB", true},       {"A?C.*", "ABC.D", true},
      {"A?C.*", "AXXC", false},     {"A*Z.TXT", "ABC.TXT", true},  // after '*' the part is ignored
      {"?.?", "A.", true},          {"NODE1.RA", "node1.ra", true}, {"NODE?.RA", "NODE10.RA", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST_F(FilesTest, FileTimesAndPackedDates) {
  Touch(root_ / "node" / "STAMP.TXT");
  Files files = MakeFiles();
  // The seconds are even because the packed form counts them in steps of two; an odd value could
  // not be told from the even one below it.
  DiskTime set{2025, 7, 14, 9, 41, 36};
  ASSERT_EQ(files.SetFileTime("stamp.txt", set), 0);
  DiskTime got{};
  ASSERT_EQ(files.GetFileTime("STAMP.TXT", got), 0);
  EXPECT_EQ(got.year, 2025);
  EXPECT_EQ(got.month, 7);
  EXPECT_EQ(got.day, 14);
  EXPECT_EQ(got.hour, 9);
  EXPECT_EQ(got.minute, 41);
  EXPECT_EQ(got.second, 36);
  std::vector<DirEntry> found;
  ASSERT_EQ(files.Find("STAMP.TXT", 0, found), 0);
  // The date is the high word: years since 1980 (45), month and day, giving 0x5AEE. The time is
  // the low word: hour, minute and half the seconds (18), giving 0x4D32. Together they make
  // 0x5AEE4D32, and later dates compare greater as plain numbers.
  EXPECT_EQ(found[0].dos_time, uint32_t{(45u << 9 | 7u << 5 | 14u) << 16 | (9u << 11 | 41u << 5 | 18u)});
  EXPECT_EQ(files.GetFileTime("NONE.TXT", got), 2);
}

TEST_F(FilesTest, DirectoriesRemoveAndRename) {
  Files files = MakeFiles();
  EXPECT_EQ(files.MakeDirectory("C:\\RA\\FILES"), 0);
  EXPECT_EQ(files.MakeDirectory("C:\\RA\\files"), 5);  // there already, in another case
  EXPECT_EQ(files.MakeDirectory("C:\\NOPE\\FILES"), 3);
  Touch(root_ / "c" / "RA" / "FILES" / "A.TXT", "a");
  EXPECT_EQ(files.RemoveDirectory("C:\\RA\\FILES"), 5);  // not empty
  EXPECT_EQ(files.Rename("C:\\RA\\FILES\\A.TXT", "C:\\RA\\FILES\\B.TXT"), 0);
  Touch(root_ / "c" / "RA" / "FILES" / "C.TXT", "c");
  EXPECT_EQ(files.Rename("C:\\RA\\FILES\\B.TXT", "C:\\RA\\FILES\\c.txt"), 5);  // never replaces
  EXPECT_EQ(Read(root_ / "c" / "RA" / "FILES" / "C.TXT"), "c");
  EXPECT_EQ(files.Rename("C:\\RA\\FILES\\NONE.TXT", "C:\\RA\\FILES\\D.TXT"), 2);
  // The refused rename left B.TXT where it was, so it can be removed here, by another spelling.
  // C.TXT goes further down, and only then is the directory empty enough to be removed.
  EXPECT_EQ(files.Remove("C:\\RA\\FILES\\b.txt"), 0);
  EXPECT_EQ(files.Remove("C:\\RA\\FILES\\B.TXT"), 2);
  EXPECT_EQ(files.Remove("C:\\RA\\FILES"), 5);
  EXPECT_EQ(files.Remove("C:\\RA\\FILES\\C.TXT"), 0);
  EXPECT_EQ(files.RemoveDirectory("C:\\RA\\FILES"), 0);
  EXPECT_EQ(files.RemoveDirectory("C:\\RA\\FILES"), 3);
  EXPECT_GT(files.FreeSpace("C:\\RA"), 0u);
  // FreeSpace has no error code of its own; an unmapped drive simply has 0 bytes free.
  EXPECT_EQ(files.FreeSpace("E:\\"), 0u);
}

// A second process holds a lock: one attempt here fails with 33 until it lets go.
TEST_F(FilesTest, LockHeldByAnotherProcess) {
  Touch(root_ / "node" / "USERON.BBS", std::string(1000, '\0'));
  int to_child[2], from_child[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(from_child), 0);
  std::string helper = std::string(VELUNA_BIN_DIR) + "/lock_holder";
  std::string path = (root_ / "node" / "USERON.BBS").string();
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    // The child must give up its copy of the writing end, or its input would never reach end of
    // file when the parent closes the other copy.
    close(to_child[1]);
    close(from_child[0]);
    execl(helper.c_str(), helper.c_str(), path.c_str(), "200", "100", static_cast<char*>(nullptr));
    // Reached only when the exec fails. _exit skips the exit handlers and stream buffers copied
    // from the test process, which must not run twice.
    _exit(127);
  }
  close(to_child[0]);
  // With this copy closed, the read below returns early if the helper dies, and does not block for
  // ever.
  close(from_child[1]);
  char ready[8] = {};
  // Blocks until the helper reports its lock, so no attempt below can run before the range is
  // held. Seven bytes fill all but the last of the zeroed buffer, which keeps the string
  // terminated.
  ASSERT_EQ(read(from_child[0], ready, 7), 7);
  EXPECT_STREQ(ready, "locked\n");

  Files files = MakeFiles();
  HostFile file;
  ASSERT_EQ(files.Open("useron.bbs", OpenMode::kReadWrite, file), 0);
  struct Case { uint64_t offset, length; int result; };
  // The helper holds bytes 200 to 299. The cases sit on the edges: 299+10 and 100+101 each overlap
  // by one byte, while 100+100 ends at 199 and 300+50 starts just behind the range.
  for (Case c : {Case{200, 100, 33}, Case{250, 1, 33}, Case{299, 10, 33}, Case{100, 101, 33}, Case{100, 100, 0},
                 Case{300, 50, 0}}) {
    EXPECT_EQ(file.Lock(c.offset, c.length, true), c.result) << c.offset << "+" << c.length;
    if (c.result == 0) {
      EXPECT_EQ(file.Lock(c.offset, c.length, false), 0);
    }
  }
  // Gives the helper end of file on its input. Waiting for its exit comes before the last Lock, so
  // that the range is free by then and the result does not depend on timing.
  close(to_child[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(from_child[0]);
  EXPECT_EQ(file.Lock(200, 100, true), 0);
}

// Locks belong to the open file: a second open in this process is held off as another node is.
TEST_F(FilesTest, LockHoldsAgainstASecondOpenInTheSameProcess) {
  Touch(root_ / "node" / "USERON.BBS", std::string(100, '\0'));
  Files files = MakeFiles();
  HostFile first, second;
  ASSERT_EQ(files.Open("USERON.BBS", OpenMode::kReadWrite, first), 0);
  ASSERT_EQ(files.Open("USERON.BBS", OpenMode::kReadWrite, second), 0);
  EXPECT_EQ(first.Lock(0, 10, true), 0);
  // Bytes 0 to 9 and 5 to 14 share 5 to 9. Classic POSIX record locks belong to the process and
  // would let this second lock through.
  EXPECT_EQ(second.Lock(5, 10, true), 33);
  first.Close();
  EXPECT_EQ(second.Lock(5, 10, true), 0);
}

}  // namespace
}  // namespace veluna

namespace veluna {
namespace {

// A file open for reading only takes a shared lock: readers do not hold each other off.
TEST(ReadOnlyLockTest, SharedAmongReadersExclusiveAgainstWriters) {
  TempDir dir("lock");
  std::ofstream(dir.Path() / "DATA.BBS") << std::string(100, 'x');
  Files files("", dir.Path().string());
  struct Case { OpenMode first, second; int result; };
  const Case cases[] = {
      {OpenMode::kReadOnly, OpenMode::kReadOnly, 0},
      {OpenMode::kReadOnly, OpenMode::kReadWrite, 33},
      {OpenMode::kReadWrite, OpenMode::kReadOnly, 33},
      {OpenMode::kReadWrite, OpenMode::kReadWrite, 33},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that the locks of one case end with its files; a lock left over
    // would make the next case fail on its first Lock.
    HostFile first, second;
    ASSERT_EQ(files.Open("DATA.BBS", c.first, first), 0);
    ASSERT_EQ(files.Open("data.bbs", c.second, second), 0);
    EXPECT_EQ(first.Lock(10, 10, true), 0);
    // Byte 15 lies inside the range 10 to 19 locked by the first file, so only the kinds of the
    // two locks decide the result.
    EXPECT_EQ(second.Lock(15, 1, true), c.result);
  }
}

}  // namespace
}  // namespace veluna
