// DORINFO1.DEF, DOOR.SYS and USERDOES as another program finds them.
#include "session/drop_files.h"

#include <gtest/gtest.h>

#include "session/sample_session.h"

namespace veluna {
namespace {

namespace fs = std::filesystem;

// FillSampleSession gives every test the same session to start from, so a test sets only the
// fields it is about and can compare whole files.
class DropFilesTest : public ::testing::Test {
 protected:
  // t is set by its own initializer before this body runs, although it is declared further down.
  DropFilesTest() { FillSampleSession(*t); }
  Door& d() { return t->door; }
  // A line that does not end in CR LF fails the test but does not stop it, so the comparison of
  // the contents is still reported.
  std::vector<std::string> Lines(const char* name) {
    bool well_formed = false;
    std::vector<std::string> lines = CrLfLines(ReadWhole(t->node_dir / name), well_formed);
    EXPECT_TRUE(well_formed) << name << " has a line without CR LF";
    return lines;
  }
  // This file lies in the system directory, while DORINFO1.DEF and DOOR.SYS go into the node
  // directory.
  fs::path UserDoes() const { return t->system_dir / "USERDOES.2"; }

  // Made anew for each test, so the clock readings below count from 0.
  std::unique_ptr<TestDoor> t = MakeTestDoor();
};

// The fields up to avatar go into the session or the call, lines is the whole file expected back,
// and title appears only in a failure message.
struct DorinfoCase {
  const char* title;
  const char* sysop;
  const char* caller;
  // True puts the handle where the caller's name would be: the sample's "Kestrel" fills the
  // first-name line and leaves the last-name line empty.
  bool use_handle;
  uint16_t connect_speed;
  // Adds "-R" after BAUD in the fifth line.
  bool error_free;
  // Together they choose the tenth line: 2 with avatar, else 1 with ansi, else 0.
  bool ansi, avatar;
  std::vector<std::string> lines;
};

class DorinfoTest : public DropFilesTest, public ::testing::WithParamInterface<DorinfoCase> {};

// What is not set here, such as the BBS name, the city and the closing 50 and 45, comes from the
// sample session. Comparing whole vectors checks the number of lines too, so an empty last name
// must still take up its line.
TEST_P(DorinfoTest, TwelveLines) {
  const DorinfoCase& c = GetParam();
  DoorSession& s = d().session;
  s.config.SetSysopName(c.sysop);
  s.user.SetName(c.caller);
  s.connect_speed = c.connect_speed;
  s.error_free = c.error_free;
  s.ansi = c.ansi, s.avatar = c.avatar;
  WriteDorinfo(d(), c.use_handle);
  EXPECT_EQ(Lines("DORINFO1.DEF"), c.lines) << c.title;
}

// The cases are named by index because a test name may not contain the blanks and punctuation of
// the titles.
INSTANTIATE_TEST_SUITE_P(
    Sessions, DorinfoTest,
    ::testing::Values(
        DorinfoCase{"names of two words",
                    "Rowan Ashgrove", "Ilse Marwick", false, 38400, true, true, false,
                    {"Lowmoor Quay BBS", "Rowan", "Ashgrove", "COM2", "38400 BAUD-R,N,8,1", "0",
                     "Ilse", "Marwick", "Lowmoor Quay", "1", "50", "45"}},
        DorinfoCase{"names of one word",
                    "Rowan", "Ilse", false, 38400, true, true, false,
                    {"Lowmoor Quay BBS", "Rowan", "", "COM2", "38400 BAUD-R,N,8,1", "0",
                     "Ilse", "", "Lowmoor Quay", "1", "50", "45"}},
        DorinfoCase{"a name of three words splits at its first blank",
                    "Rowan Ashgrove", "Anna Maria Ruiz", false, 2400, false, false, true,
                    {"Lowmoor Quay BBS", "Rowan", "Ashgrove", "COM2", "2400 BAUD,N,8,1", "0",
                     "Anna", "Maria Ruiz", "Lowmoor Quay", "2", "50", "45"}},
        DorinfoCase{"by handle",
                    "Rowan Ashgrove", "Ilse Marwick", true, 38400, true, true, false,
                    {"Lowmoor Quay BBS", "Rowan", "Ashgrove", "COM2", "38400 BAUD-R,N,8,1", "0",
                     "Kestrel", "", "Lowmoor Quay", "1", "50", "45"}},
        DorinfoCase{"AVATAR wins over ANSI; no speed is COM0",
                    "Rowan Ashgrove", "Ilse Marwick", false, 0, false, true, true,
                    {"Lowmoor Quay BBS", "Rowan", "Ashgrove", "COM0", "0 BAUD,N,8,1", "0",
                     "Ilse", "Marwick", "Lowmoor Quay", "2", "50", "45"}},
        DorinfoCase{"plain text",
                    "Rowan Ashgrove", "Ilse Marwick", false, 9600, true, false, false,
                    {"Lowmoor Quay BBS", "Rowan", "Ashgrove", "COM2", "9600 BAUD-R,N,8,1", "0",
                     "Ilse", "Marwick", "Lowmoor Quay", "0", "50", "45"}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// DOOR.SYS for the untouched sample session, one entry per line. Tests address it by index from 0,
// so expected[19] is the twentieth line, "GR". Entries 17 and 18 belong together: 45 * 60 = 2700.
const std::vector<std::string> kDoorSys = {
    "COM2:", "38400", "8", "2", "19200", "Y", "N", "N", "N", "Ilse Marwick",
    "Lowmoor Quay", "+44-1632-960418", "+44-1632-960417", "", "50", "312", "12-20-26", "2700", "45", "GR",
    "24", "N", "", "", "01-01-27", "7", "Z", "4", "31", "120",
    "2048", "05-17-71", "C:\\RA\\MSGBASE\\", "C:\\RA\\MSGBASE\\", "Rowan Ashgrove", "Kestrel", "23:30", "Y", "N", "Y",
    "3", "0", "", "14:05", "19:42", "32768", "0", "612", "5120", "Asks about the tide tables.",
    "0", "23"};

TEST_F(DropFilesTest, DoorSysFiftyTwoLines) {
  WriteDoorSys(d());
  EXPECT_EQ(Lines("DOOR.SYS"), kDoorSys);
}

// Six entries react to these settings: 0 and 1 to the speed, 6 and 7 to the printer and Scroll
// Lock, 19 to ansi, and 37 to error_free.
TEST_F(DropFilesTest, DoorSysShowsPrinterScrollLockAndPlainText) {
  d().session.printer = true;
  t->keys->SetScrollLock(true);
  d().session.ansi = false;
  d().session.error_free = false;
  d().session.connect_speed = 0;
  // Starting from a copy means the other 46 entries are checked as unchanged.
  std::vector<std::string> expected = kDoorSys;
  expected[0] = "COM0:", expected[1] = "0";
  expected[6] = "Y", expected[7] = "Y", expected[19] = "NG", expected[37] = "N";
  WriteDoorSys(d());
  EXPECT_EQ(Lines("DOOR.SYS"), expected);
}

// One flag has to stop all three writers, the one for the system directory included.
TEST_F(DropFilesTest, ALocalSessionWritesNone) {
  d().session.local_mode = true;
  WriteDorinfo(d(), false);
  WriteDoorSys(d());
  WriteUserDoes(d(), "Paging the sysop");
  EXPECT_FALSE(fs::exists(t->node_dir / "DORINFO1.DEF"));
  EXPECT_FALSE(fs::exists(t->node_dir / "DOOR.SYS"));
  EXPECT_FALSE(fs::exists(UserDoes()));
}

// A directory holding the name makes creating the file fail whatever rights the test runs with.
// Neither the error lines nor the top screen row may mention it.
TEST_F(DropFilesTest, ADropFileThatCannotBeCreatedIsSkippedSilently) {
  fs::create_directory(t->node_dir / "DORINFO1.DEF");
  fs::create_directory(t->node_dir / "DOOR.SYS");
  WriteDorinfo(d(), false);
  WriteDoorSys(d());
  EXPECT_TRUE(fs::is_directory(t->node_dir / "DORINFO1.DEF"));
  EXPECT_TRUE(t->error_lines.empty());
  EXPECT_EQ(d().host.screen->RowText(1).find("ERROR"), std::string::npos);
}

TEST_F(DropFilesTest, DropFilesReplaceOldOnesInAnyLetterCase) {
  // The old text is far longer than twelve short lines, so a write that did not truncate would
  // leave a tail of x behind.
  WriteWhole(t->node_dir / "dorinfo1.def", std::string(2000, 'x'));
  WriteDorinfo(d(), false);
  EXPECT_EQ(Lines("dorinfo1.def").size(), 12u);
  // Where letter case counts, the upper-case name must not exist beside the old one. Where it does
  // not, both names reach the same file, which equivalent() accepts.
  EXPECT_FALSE(fs::exists(t->node_dir / "DORINFO1.DEF") &&
               !fs::equivalent(t->node_dir / "DORINFO1.DEF", t->node_dir / "dorinfo1.def"));
}

struct UserDoesCase {
  const char* title;
  std::string before;  // empty: no file
  std::string line;
  std::string after;
};

class UserDoesTest : public DropFilesTest, public ::testing::WithParamInterface<UserDoesCase> {};

// The whole file is compared, so leftovers of an older, longer text would show.
TEST_P(UserDoesTest, ReplacesTheContents) {
  const UserDoesCase& c = GetParam();
  if (!c.before.empty()) WriteWhole(UserDoes(), c.before);
  WriteUserDoes(d(), c.line);
  EXPECT_EQ(ReadWhole(UserDoes()), c.after) << c.title;
}

// The text and its CR LF together are cut to 70 bytes: 68 + 2 just fits, 69 leaves room for the CR
// alone, and 70 or more leave room for neither.
INSTANTIATE_TEST_SUITE_P(
    Lines, UserDoesTest,
    ::testing::Values(
        UserDoesCase{"a new file", "", "Paging the sysop", "Paging the sysop\r\n"},
        UserDoesCase{"a longer old text is cut off", std::string(200, 'o'), "Chat",
                     "Chat\r\n"},
        UserDoesCase{"68 characters still end in CR LF", "", std::string(68, 'a'),
                     std::string(68, 'a') + "\r\n"},
        UserDoesCase{"69 characters lose the LF", "", std::string(69, 'a'),
                     std::string(69, 'a') + "\r"},
        UserDoesCase{"a long line is cut to 70 characters", "", std::string(100, 'a'),
                     std::string(70, 'a')},
        UserDoesCase{"an empty line", "old", "", "\r\n"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// A tick is 55 ms and follows the try even when that try succeeds.
TEST_F(DropFilesTest, DeleteUserDoesRemovesTheFileAfterOneTick) {
  WriteWhole(UserDoes(), "Paging\r\n");
  DeleteUserDoes(d());
  EXPECT_FALSE(fs::exists(UserDoes()));
  EXPECT_EQ(t->clock->MonotonicMs(), 55u);
}

TEST_F(DropFilesTest, DeleteUserDoesWithoutAFileWaitsForNothing) {
  DeleteUserDoes(d());
  EXPECT_EQ(t->clock->MonotonicMs(), 0u);
}

// The entry inside matters, since an empty directory might be removed after all. Twenty failed
// tries with a tick after each take 1100 ms.
TEST_F(DropFilesTest, DeleteUserDoesTriesTwentyTimesATickApartThenGivesUp) {
  // A directory of that name cannot be deleted as a file.
  fs::create_directories(UserDoes() / "inside");
  DeleteUserDoes(d());
  EXPECT_TRUE(fs::exists(UserDoes()));
  EXPECT_EQ(t->clock->MonotonicMs(), 20u * 55u);
}

TEST_F(DropFilesTest, DeleteUserDoesSucceedsOnALaterTry) {
  fs::create_directories(UserDoes() / "inside");
  int waits = 0;
  const fs::path blocked = UserDoes();
  // The hook runs at each wait. Tries 1 to 3 fail, the third wait frees the name, try 4 deletes
  // the file, and its own tick makes four in all.
  t->clock->SetBeforeIdle([&waits, blocked] {
    if (++waits == 3) {  // whatever held it lets go: a plain file is left
      fs::remove_all(blocked);
      WriteWhole(blocked, "Paging\r\n");
    }
  });
  DeleteUserDoes(d());
  EXPECT_FALSE(fs::exists(UserDoes()));
  EXPECT_EQ(t->clock->MonotonicMs(), 4u * 55u);
}

}  // namespace
}  // namespace veluna
