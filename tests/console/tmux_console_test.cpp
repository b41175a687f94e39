// The sysop's keys on a real terminal, checked from outside: what the status rows read, what the
// door leaves in the BBS's files, how it ends, the chat and the user editor as both sides see
// them, and the caller's bytes that only look like the sysop's keys.
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <sstream>

#include "console/tmux_pane.h"
#include "support/crc.h"

namespace veluna {
namespace {

namespace fs = std::filesystem;
using tmux::Columns;

// This text stands both in the caller's byte stream, where WaitForCaller looks for it, and on the
// local screen, so tests use it for "the door is at the reason field" on either side.
constexpr const char* kReasonScreen = "Your reason:";
constexpr const char* kPagingScreen = "The sysop's bell is ringing now";
constexpr const char* kMenuShown = "choose with Enter.";
constexpr const char* kUpToQuit = "8\r";  // Up from the first entry wraps to the last

// A text at a screen place; column 0 means the whole row holds just the text, an empty text that
// the row ends before the column.
struct Cell {
  // Both count from 1. The row is used directly as an index into the screen's rows, so a vector
  // handed to Holds needs at least row + 1 entries.
  int row, column;
  std::string text;
};

// Three kinds of check, picked by the cell. {24, 0, ""} wants row 24 empty. {25, 79, ""} wants row
// 25 to be exactly 78 columns wide, so nothing stands from column 79 on. {25, 1, "Security: "}
// compares only the ten columns from 1 and lets the rest of the row be anything.
bool Holds(const std::vector<std::string>& rows, const Cell& c) {
  if (c.column == 0) return rows[c.row] == c.text;
  if (c.text.empty()) return tmux::CountColumns(rows[c.row]) == static_cast<size_t>(c.column - 1);
  return Columns(rows[c.row], c.column, tmux::CountColumns(c.text)) == c.text;
}

// Takes DOS and Unix line ends alike: "a\r\nb\r\n" gives "a" and "b". A line end at the very end
// adds no empty last line, which the line counts of the drop files rely on.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A file of a directory whatever the case of its name; empty path when there is none.
fs::path FindAnyCase(const fs::path& dir, const std::string& name) {
  auto upper = [](std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 may have.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  // The order of a directory listing is unspecified, so of two names that differ only in case
  // either may be returned. A directory that does not exist throws.
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (upper(entry.path().filename().string()) == upper(name)) return entry.path();
  }
  return {};
}

// A program the door runs: a shell script that leaves what it saw in `out`.
fs::path WriteProbe(const fs::path& dir, const std::string& body) {
  const fs::path probe = dir / "probe.sh";
  // The body follows the interpreter line as it stands, so the caller supplies its line ends. The
  // file then needs its execute bits, or the door could not start it as a program.
  e2e::WriteFile(probe, "#!/bin/sh\n" + body);
  ::chmod(probe.c_str(), 0755);
  return probe;
}

class ConsoleKeys : public tmux::PaneDoor {
 protected:
  // The cells must all hold in one and the same reading of the screen; a cell that was right a
  // moment earlier does not count. Callers use this to tell a finished page from one that is half
  // drawn.
  bool WaitForCells(const std::vector<Cell>& cells) {
    return WaitFor([&](const std::vector<std::string>& rows) {
      for (const Cell& c : cells) {
        if (!Holds(rows, c)) return false;
      }
      return true;
    });
  }
  // The first status page is up: the door is waiting for the reason.
  void AwaitStart() { ASSERT_TRUE(WaitForAt(25, 1, "Security: ")) << Shown(); }
  // The caller gives a reason and lets the page run out, then leaves from the menu: the orderly end.
  void EndFromTheMenu() {
    // Each answer is sent only after its screen has reached the caller, so no key lands in the
    // wrong prompt. A failed ASSERT leaves just this helper, and the test that called it carries
    // on. The tests that end this way call ShortPages() before Start().
    ASSERT_TRUE(WaitForCaller(kReasonScreen));
    caller_.Send("Tide tables\r");
    ASSERT_TRUE(WaitForCaller(kMenuShown));
    caller_.Send(kUpToQuit);
    EXPECT_EQ(ExitCode(), "0\n") << Shown();
  }
  // The minutes left that page 1 shows; -1 when it shows none.
  int MinutesShown() {
    // Reads rows_, the screen as last read, so it has to follow a wait that saw page 1. The 6
    // skips "Time: ", and atoi stops at the first character that is no digit: "Time: 61 mins"
    // gives 61.
    const std::string& row = rows_[25];
    const size_t at = row.find("Time: ");
    return at == std::string::npos ? -1 : std::atoi(row.c_str() + at + 6);
  }
};

// --- What the status rows read ---

struct RowsCase {
  const char* name;
  // Has to be callable in each case, since the test calls it without asking; NoSetup fills the
  // place when there is nothing to prepare.
  std::function<void(e2e::SampleBbs&)> setup;  // before the start
  const char* reason;                           // typed by the caller first, when not empty
  std::vector<std::string> keys;                // the sysop's keys, in tmux's names
  std::vector<Cell> shown;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in a failure
// message instead of the bytes of the struct. The PrintTo overloads further down serve their own
// cases in the same way.
void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

void NoSetup(e2e::SampleBbs&) {}

// The user record is taken out as a copy, so a change counts only once SetUser has put it back and
// SetExitInfo has stored the whole record again.
void EditUser(e2e::SampleBbs& bbs, const std::function<void(UserRecord&)>& edit) {
  ExitInfoRecord info = bbs.ExitInfo();
  UserRecord user = info.User();
  edit(user);
  info.SetUser(user);
  bbs.SetExitInfo(info);
}

// Must stay above kRowsCases. Both are built at start-up in the order they are defined, and the
// text of HelpPage is put together from these two.
const std::string kUp = "\u2191", kDown = "\u2193";

// CallerPage goes to F2 first, because page 1 is already up at the start and would prove nothing
// about F1. In CallsPageLaterFieldsOverwrite the data number stops at column 22, since "Times
// called" begins in column 23. SysopNextTwice leaves page 1 and returns, then wants four blanks
// where "(SN)" stood, so the mark is really off and not just painted over.
const RowsCase kRowsCases[] = {
    {"CallerPage", NoSetup, "", {"F2", "F1"},
     {{24, 1, "Ilse Marwick (Kestrel) of Lowmoor Quay at 38400/ARQ BPS "},
      {24, 60, "(PAGE ON)"},
      {24, 70, "(Node 1)"},
      {25, 1, "Security: 50  Time: "},
      {25, 35, "       "},
      {25, 42, "(ANSI)"},
      {25, 70, "(F9)=Help"}}},
    {"CallsPageLaterFieldsOverwrite", NoSetup, "", {"F2"},
     {{24, 1, "Voice#: +44-1632-960418"},
      {24, 26, "Last call: 21:10 on 20-Dec-26"},
      {24, 59, "First call: 14-Mar-24"},
      {25, 1, "Data #: +44-1632-96041Times called: 87"},
      {25, 48, "Age: "},
      {25, 60, "Birthdate: 17-Apr-88"}}},
    {"TransfersPage", NoSetup, "", {"F3"},
     {{24, 1, "Uploads: 612k (4)"},
      {24, 25, "Downloads: 5120k (31)"},
      {25, 0, "Flags: (A):X-X-----  (B):--------  (C):--------  (D):--------"}}},
    {"SystemPage", NoSetup, "", {"F4"},
     {{24, 1, "Last caller: Tobias Fenwright    Total system calls: 4711"},
      {24, 68, "(Time "},
      {25, 1, "(Printer OFF)"},
      {25, 20, "(Local screen OFF)"},
      {25, 46, "Next event "}}},
    {"MessagesPage", NoSetup, "", {"F5"},
     {{24, 1, "Msgs posted    : 23"},
      {24, 28, "Highread : 118"},
      {24, 70, "Group "},
      {25, 1, "Credit         : 0"},
      {25, 28, "Handle   : Kestrel"}}},
    {"ReasonPageEmpty", NoSetup, "", {"F6"}, {{24, 0, ""}, {25, 0, ""}}},
    {"ReasonPageAfterTheReason", NoSetup, "Tide tables", {"F6"},
     {{24, 0, "Chat (Ilse Marwick):"}, {25, 0, "Tide tables"}}},
    {"EmsiPageWithoutEmsi", NoSetup, "", {"F7"}, {{24, 0, ""}, {25, 0, ""}}},
    {"EmsiPage",
     [](e2e::SampleBbs& bbs) {
       // The second text is split at its commas: "Term,2.0,77" has to come out as program "Term
       // 2.0" in row 24 and serial number 77 in row 25, with the first text at column 52.
       ExitInfoRecord info = bbs.ExitInfo();
       info.SetEmsi(true);
       info.SetEmsiText1("FNC,HAT");
       info.SetEmsiText2("Term,2.0,77");
       bbs.SetExitInfo(info);
     },
     "", {"F7"},
     {{24, 0, "Remote is using Term 2.0"}, {25, 1, "Serial number 77"}, {25, 52, "FNC,HAT"}}},
    {"CreditPage", NoSetup, "", {"F8"}, {{24, 1, "veluna 1.0"}}},
    {"HelpPage", NoSetup, "", {"F9"},
     {{24, 0, "ALT: (C)hat          (H)angup (J)Shell (L)ockout (P)WDview (E)dit, (N)extOn"},
      {25, 0, "     (S)ecurity (O)verride Paging ^" + kUp + "-Inc Time ^" + kDown + "-Dec Time (F1)-(F7)=Extra Stats"}}},
    {"AreaOff", NoSetup, "", {"F10"}, {{24, 0, ""}, {25, 0, ""}}},
    {"AreaOffAndBack", NoSetup, "", {"F10", "F3"}, {{24, 1, "Uploads: 612k (4)"}}},
    {"CtrlUpShowsPageOne", NoSetup, "", {"F9", "C-Up"}, {{25, 1, "Security: 50  Time: "}}},
    {"CtrlDownShowsPageOne", NoSetup, "", {"F9", "C-Down"}, {{25, 1, "Security: 50  Time: "}}},
    {"SysopNext", NoSetup, "", {"M-n"}, {{25, 53, "(SN)"}}},
    {"SysopNextTwice", NoSetup, "", {"M-n", "M-n", "F3", "F1"}, {{25, 53, "    "}, {25, 70, "(F9)=Help"}}},
    {"PasswordViewWithoutMarker", NoSetup, "", {"M-p"}, {{25, 60, "BRX!LOGIN REQUiRED!"}}},
    {"PasswordViewWithMarker",
     [](e2e::SampleBbs& bbs) {
       // What follows "pwd:" is shown after "PW: " and cut to 15 characters:
       // "Harbour-Light-Seven!" becomes "Harbour-Light-S". With the four of "PW: " that fills
       // columns 60 to 78, and the empty cell at 79 checks that nothing more follows.
       EditUser(bbs, [](UserRecord& u) { u.SetOrganisation("Sailing Club pwd:Harbour-Light-Seven!"); });
     },
     "", {"M-p"}, {{25, 60, "PW: Harbour-Light-S"}, {25, 79, ""}}},
    {"PasswordViewOffAgain", NoSetup, "", {"M-p", "M-p"}, {{25, 70, "(F9)=Help"}}},
    {"WantsChat",
     [](e2e::SampleBbs& bbs) {
       ExitInfoRecord info = bbs.ExitInfo();
       info.SetWantsChat(true);
       bbs.SetExitInfo(info);
     },
     "", {"F1"}, {{25, 57, " WANTS CHAT "}}},
    {"PagingForcedOff", [](e2e::SampleBbs& bbs) { e2e::WriteFile(bbs.layout.system_dir / "PAGESTAT.RA", "2\r\n"); },
     "", {"F1"}, {{24, 60, "(PAGE OFF)"}}},
    {"PagingForcedOn",
     [](e2e::SampleBbs& bbs) {
       // These hours have no length and alone give "(PAGE OFF)", as the case PageHoursOfNoLength
       // shows. The "(PAGE ON)" expected here can therefore come only from the 3 in PAGESTAT.RA.
       bbs.SetPageHours("00:00", "00:00");
       e2e::WriteFile(bbs.layout.system_dir / "PAGESTAT.RA", "3\r\n");
     },
     "", {"F1"}, {{24, 60, "(PAGE ON)"}}},
    {"PageHoursOfNoLength", [](e2e::SampleBbs& bbs) { bbs.SetPageHours("00:00", "00:00"); }, "", {"F1"},
     {{24, 60, "(PAGE OFF)"}}},
};

// A suite with parameters needs a class of its own: the cases are bound to the class name, and
// TEST_F tests already use ConsoleKeys itself. The other parameterised classes below exist for the
// same reason.
class StatusRows : public ConsoleKeys, public testing::WithParamInterface<RowsCase> {};

TEST_P(StatusRows, ReadAsTheSysopSeesThem) {
  const RowsCase& c = GetParam();
  c.setup(Bbs());
  Start();
  AwaitStart();
  // The sysop's keys must not overtake the caller's reason. Only when the paging screen has
  // reached the caller has the door taken the text, so that F6 can show it.
  if (*c.reason != '\0') {
    ASSERT_TRUE(WaitForCaller(kReasonScreen));
    caller_.Send(std::string(c.reason) + "\r");
    ASSERT_TRUE(WaitForCaller(kPagingScreen));
  }
  // Nothing waits between the keys; only the screen after the last one is checked. A case of
  // several keys so also covers that keys in quick succession are taken in order.
  for (const std::string& key : c.keys) pane_->Keys({key});
  EXPECT_TRUE(WaitForCells(c.shown)) << Shown();
  pane_->Keys({"M-x"});
  EXPECT_EQ(ExitCode(), "0\n");
}

// The function supplies the last part of the test's name, as in
// Pages/StatusRows.ReadAsTheSysopSeesThem/HelpPage. GoogleTest accepts only letters, digits and
// underscores there, and the names must differ within a suite.
INSTANTIATE_TEST_SUITE_P(Pages, StatusRows, testing::ValuesIn(kRowsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A terminal of 50 rows: the status rows are its last two, the text window ends above them.
TEST_F(ConsoleKeys, FiftyRowsPutTheStatusAreaAtTheBottom) {
  Start({}, true, 50);
  ASSERT_TRUE(WaitForAt(50, 1, "Security: 50  Time: ")) << Shown();
  EXPECT_TRUE(Holds(rows_, {49, 1, "Ilse Marwick (Kestrel)"})) << Shown();
  pane_->Keys({"F9"});
  // The two empty cells matter as much as the help text: rows 24 and 25, where a 25-row terminal
  // has its status area, must hold nothing here.
  EXPECT_TRUE(WaitForCells({{49, 1, "ALT: (C)hat"}, {50, 1, "     (S)ecurity"}, {24, 0, ""}, {25, 0, ""}})) << Shown();
  // The chat keeps its 23 rows.
  pane_->Keys({"M-c"});
  // The lower window still ends in row 23 and row 24 stays blank, so the extra rows do not stretch
  // the chat. The help page chosen before must also survive the opening of the chat.
  EXPECT_TRUE(WaitForCells({{13, 1, "\u250c"}, {23, 1, "\u2514"}, {23, 80, "\u2518"}, {24, 0, ""}, {49, 1, "ALT: (C)hat"}}))
      << Shown();
  caller_.Send("hello");
  EXPECT_TRUE(WaitForCells({{14, 0, "hello"}})) << Shown();
  pane_->Keys({"Escape", "M-x"});
  EXPECT_EQ(ExitCode(), "0\n");
}

// --- Ctrl-Up and Ctrl-Down ---

struct TimeCase {
  const char* name;
  const char* key;
  int change;
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }

class TimeKeys : public ConsoleKeys, public testing::WithParamInterface<TimeCase> {};

// A minute of the clock may pass between the two readings; that round is then read again. Every
// press reaches the time limit handed back to the BBS; a minute that passed while time did not
// count (the page) goes back to the caller as well.
TEST_P(TimeKeys, ChangeTheMinutesShownAndHandedBack) {
  const TimeCase& c = GetParam();
  e2e::SampleBbs& bbs = Bbs();
  bbs.ShortPages();
  // Read before the door starts, as the base for the difference at the end; the door's own write
  // replaces this value in the file.
  const uint16_t limit = bbs.ExitInfo().TimeLimit();
  // Whole minutes of the wall clock. Two equal readings mean that no minute boundary lay between
  // them, so a change on the screen must come from the key.
  auto minute = [] {
    return std::chrono::duration_cast<std::chrono::minutes>(std::chrono::system_clock::now().time_since_epoch());
  };
  const auto first_minute = minute();
  Start();
  AwaitStart();
  int presses = 0;
  bool compared = false;
  // Up to three rounds, of which the first that fits inside one clock minute is compared. Should
  // each round meet a minute change, compared stays false and the test fails after the loop
  // instead of passing without a comparison.
  while (presses < 3 && !compared) {
    const auto start = minute();
    const int before = MinutesShown();
    // The help page hides page 1 first. Ctrl-Up and Ctrl-Down bring page 1 back, so seeing
    // "Security: " again proves that the key was handled. Without this step the wait would match
    // the old page at once and the old minutes would be read.
    pane_->Keys({"F9"});
    ASSERT_TRUE(WaitForAt(24, 1, "ALT: (C)hat")) << Shown();
    pane_->Keys({c.key});
    ++presses;
    ASSERT_TRUE(WaitForAt(25, 1, "Security: ")) << Shown();
    // The press is already counted at this point, and must be: the door has changed the time even
    // though this round is thrown away, and the sum at the end includes it.
    if (minute() != start) continue;
    EXPECT_EQ(MinutesShown(), before + c.change) << Shown();
    compared = true;
  }
  EXPECT_TRUE(compared);
  EndFromTheMenu();
  // Can be negative, so it is kept as an int: one Ctrl-Down gives -1. With two rounds of Ctrl-Up,
  // the first discarded, 2 is expected here.
  const int handed_back = bbs_->ExitInfo().TimeLimit() - limit;
  // The strict comparison holds only if the whole run, page included, stayed within one clock
  // minute; otherwise one minute of difference either way is allowed.
  if (minute() == first_minute) {
    EXPECT_EQ(handed_back, presses * c.change);
  } else {
    EXPECT_LE(std::abs(handed_back - presses * c.change), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, TimeKeys,
                         testing::Values(TimeCase{"CtrlUp", "C-Up", 1}, TimeCase{"CtrlDown", "C-Down", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Keys that end the door ---

struct EndCase {
  const char* name;
  std::function<void(e2e::SampleBbs&)> setup;
  const char* key;
  int exit_code;
  bool written_back;  // EXITINFO.BBS written for the BBS
  bool hung_up;       // the hang-up in the system log
  const char* caller_sees;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndKeys : public ConsoleKeys, public testing::WithParamInterface<EndCase> {};

TEST_P(EndKeys, EndTheDoorAsTheBbsExpects) {
  const EndCase& c = GetParam();
  c.setup(Bbs());
  // The setup has only just written the BBS's files. The exit information is dated back before the
  // start, so that a write by the door can be told from one by the setup.
  bbs_->BackdateExitInfo();
  Start();
  AwaitStart();
  pane_->Keys({c.key});
  // The code comes as text with its line end, hence the "\n" added to the number. It is asked for
  // before the files are looked at, so that the door has finished with them.
  EXPECT_EQ(ExitCode(), std::to_string(c.exit_code) + "\n") << Shown();
  EXPECT_EQ(bbs_->ExitInfoRewritten(), c.written_back);
  if (c.written_back) {
    // Both cases that write back are lock-outs, and a lock-out takes the caller's security down to
    // 0 for the BBS to read.
    EXPECT_EQ(bbs_->ExitInfo().User().Security(), 0);
  }
  // Compares two truths, so the log entry must be there for a hang-up and must be absent when the
  // sysop merely leaves with Alt-X.
  EXPECT_EQ(bbs_->SystemLog().find("User off-line  (BBS hang-up)") != std::string::npos, c.hung_up);
  // The farewell is sent just before the door ends, so what is still on its way is collected
  // before the text is searched for.
  caller_.Drain();
  EXPECT_NE(caller_.Received().find(c.caller_sees), std::string::npos) << caller_.Received();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, EndKeys,
    testing::Values(EndCase{"HangUp", NoSetup, "M-h", 0, false, true, kReasonScreen},
                    EndCase{"Leave", NoSetup, "M-x", 0, false, false, kReasonScreen},
                    EndCase{"LockOut", NoSetup, "M-l", 5, true, true, "The sysop has withdrawn your access"},
                    EndCase{"LockOutWithoutItsScreen",
                            [](e2e::SampleBbs& bbs) {
                              // Removes LOCKOUT with whatever extension it has, so that no variant
                              // of the screen is left to send. The caller must then get the plain
                              // goodbye text in its place.
                              for (const auto& entry : fs::directory_iterator(bbs.layout.text_dir)) {
                                if (entry.path().stem() == "LOCKOUT") fs::remove(entry.path());
                              }
                            },
                            "M-l", 5, true, true, "Goodbye - the line is being dropped now."}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A local session: no caller, no exit information ---

struct LocalCase {
  const char* name;
  std::vector<std::string> keys;
  Cell shown;
};

void PrintTo(const LocalCase& c, std::ostream* os) { *os << c.name; }

class LocalSession : public ConsoleKeys, public testing::WithParamInterface<LocalCase> {};

// Alt-L and Alt-E are followed by F9. The help page appearing, or the reason field still standing
// at its place, shows that the door went on taking keys and did not act on the one before. For
// Ctrl-Up, 61 minutes after one press means the session began with 60.
TEST_P(LocalSession, KeepsTheKeysThatNeedNoCaller) {
  const LocalCase& c = GetParam();
  SampleBbsOptions options;
  options.exit_info = false;
  Bbs(options);
  Start({}, false);
  ASSERT_TRUE(WaitForAt(24, 1, "Sysop (Sysop) of ")) << Shown();
  for (const std::string& key : c.keys) pane_->Keys({key});
  EXPECT_TRUE(WaitForCells({c.shown})) << Shown();
  // The file receives the exit code when the door ends, so an empty one means that the door is
  // still running after the keys.
  EXPECT_EQ(e2e::ReadFile(exit_file_), "");
  pane_->Keys({"M-x"});
  EXPECT_EQ(ExitCode(), "0\n");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LocalSession,
    testing::Values(LocalCase{"LockOutDoesNothing", {"M-l", "F9"}, {24, 1, "ALT: (C)hat"}},
                    LocalCase{"EditorDoesNotOpen", {"M-e", "F9"}, {12, 12, "Your reason:"}},
                    LocalCase{"CtrlUpWorks", {"C-Up"}, {25, 1, "Security: 100  Time: 61 mins"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Alt-O ---

struct PagingCase {
  const char* name;
  const char* stored;  // PAGESTAT.RA before; empty: none
  std::vector<std::string> keys;
  const char* after;      // PAGESTAT.RA after; empty: none
  const char* indicator;  // page 1, column 60
};

void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.name; }

class PagingOverrideDialogue : public ConsoleKeys, public testing::WithParamInterface<PagingCase> {};

TEST_P(PagingOverrideDialogue, StoresTheChosenState) {
  const PagingCase& c = GetParam();
  e2e::SampleBbs& bbs = Bbs();
  if (*c.stored != '\0') e2e::WriteFile(bbs.layout.system_dir / "PAGESTAT.RA", c.stored);
  Start();
  AwaitStart();
  pane_->Keys({"M-o"});
  ASSERT_TRUE(WaitForRow(24, " PAGE HOURS  PAGE OFF  PAGE ON")) << Shown();
  for (const std::string& key : c.keys) pane_->Keys({key});
  // "(Node 1)" is part of page 1 and not of the dialogue, so this also waits until the dialogue
  // has gone. By then the choice has been stored and the file can be read.
  EXPECT_TRUE(WaitForCells({{24, 60, c.indicator}, {24, 70, "(Node 1)"}})) << Shown();
  // Looked up whatever its case, since a file that was not there before is named by the door. When
  // none is found the contents count as "", which is what EscWritesNothing expects.
  const fs::path file = FindAnyCase(bbs.layout.system_dir, "PAGESTAT.RA");
  EXPECT_EQ(file.empty() ? "" : e2e::ReadFile(file), c.after);
  pane_->Keys({"M-x"});
  EXPECT_EQ(ExitCode(), "0\n");
}

// The entries stand in the order hours, off, on, and are stored as 1, 2, 3. The bar starts on the
// stored state, or on hours when there is no file: two steps right from there give 3, and one step
// right from 3 wraps to 1. Esc leaves the stored state alone even when the bar has moved.
INSTANTIATE_TEST_SUITE_P(
    Keys, PagingOverrideDialogue,
    testing::Values(PagingCase{"HoursToOn", "", {"Right", "Right", "Enter"}, "3\r\n", "(PAGE ON)"},
                    PagingCase{"OnWrapsToHours", "3\r\n", {"Right", "Enter"}, "1\r\n", "(PAGE ON)"},
                    PagingCase{"HoursWrapsBackToOn", "1\r\n", {"Left", "Enter"}, "3\r\n", "(PAGE ON)"},
                    PagingCase{"HoursToOff", "1\r\n", {"Right", "Enter"}, "2\r\n", "(PAGE OFF)"},
                    PagingCase{"EscKeepsTheFile", "2\r\n", {"Left", "Escape"}, "2\r\n", "(PAGE OFF)"},
                    PagingCase{"EscWritesNothing", "", {"Right", "Escape"}, "", "(PAGE ON)"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Alt-S ---

struct SecurityCase {
  const char* name;
  std::vector<std::string> keys;  // after the field shows 50
  uint16_t security;
};

void PrintTo(const SecurityCase& c, std::ostream* os) { *os << c.name; }

class NewSecurity : public ConsoleKeys, public testing::WithParamInterface<SecurityCase> {};

TEST_P(NewSecurity, IsShownAndHandedBack) {
  const SecurityCase& c = GetParam();
  Bbs().ShortPages();
  Start();
  AwaitStart();
  pane_->Keys({"M-s"});
  ASSERT_TRUE(WaitForAt(24, 1, "New security: 50")) << Shown();
  for (const std::string& key : c.keys) pane_->Keys({key});
  const std::string shown = "Security: " + std::to_string(c.security) + "  Time: ";
  // Page 1 takes the place of the entry line only when the dialogue has closed, so this wait
  // covers both the new value and the return.
  ASSERT_TRUE(WaitForAt(25, 1, shown)) << Shown();
  EndFromTheMenu();
  EXPECT_EQ(bbs_->ExitInfo().User().Security(), c.security);
}

// The field opens with 50 in it, and two backspaces empty it. 70000 does not fit into 16 bits and
// must stop at 65535 rather than wrap round to 4464. In EscKeepsIt the field reads 59 when Esc is
// pressed, and 50 must remain.
INSTANTIATE_TEST_SUITE_P(
    Keys, NewSecurity,
    testing::Values(SecurityCase{"Typed", {"BSpace", "BSpace", "7", "5", "Enter"}, 75},
                    SecurityCase{"AboveTheWordIsItsTop", {"BSpace", "BSpace", "7", "0", "0", "0", "0", "Enter"}, 65535},
                    SecurityCase{"NothingIsZero", {"BSpace", "BSpace", "Enter"}, 0},
                    SecurityCase{"EscKeepsIt", {"BSpace", "9", "Escape"}, 50}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The chat ---

const std::string kHorizontal = "\u2500", kSquare = "\u25a0";

// Needed because the string constructor that repeats a character takes a single char, while these
// glyphs are three bytes each in UTF-8. A count of zero or less gives an empty string.
std::string Repeat(const std::string& glyph, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += glyph;
  return s;
}

TEST_F(ConsoleKeys, SplitScreenChatFrameWrapAndEsc) {
  Start();
  AwaitStart();
  pane_->Keys({"M-c"});
  const std::string plain = "\u2514" + Repeat(kHorizontal, 78) + "\u2518";
  // Each frame line must be exactly 80 columns: the sysop's top edge is 1 + 35 + 1 + 7 + 1 + 34 +
  // 1, and the caller's, with a nine-column name, 1 + 34 + 1 + 9 + 1 + 33 + 1. When a name's
  // length changes, the counts on both sides of it change too.
  ASSERT_TRUE(WaitForCells({
      {1, 1, "\u250c" + Repeat(kHorizontal, 35) + kSquare + " SYSOP " + kSquare + Repeat(kHorizontal, 34) + "\u2510"},
      {11, 0, plain},
      {12, 0, "          CTRL-W \u2219 WiPE WiNDOW                CTRL-R \u2219 REDRAW SCREEN"},
      {13, 1, "\u250c" + Repeat(kHorizontal, 34) + kSquare + " Kestrel " + kSquare + Repeat(kHorizontal, 33) + "\u2510"},
      {23, 0, plain},
  })) << Shown();
  // The word that crosses column 80 moves to the next row, the space with it.
  caller_.Send(std::string(75, 'A') + " wrapped");
  // The space falls in column 76 and "wrap" fills 77 to 80, so the word meets the edge in its
  // middle. Row 14 is compared whole: not one letter of the word may be left behind.
  ASSERT_TRUE(WaitForCells({{14, 0, std::string(75, 'A')}, {15, 0, "wrapped"}})) << Shown();
  // The caller's Esc goes by; the chat takes what follows.
  caller_.Send("\x1bQ after Esc");
  ASSERT_TRUE(WaitForRow(15, "after Esc")) << Shown();
  pane_->Literal("the sysop");
  // Row 2 is the first row inside the upper window. The caller's text in rows 14 and 15 and the
  // sysop's text here show that each side has its own cursor.
  ASSERT_TRUE(WaitForRow(2, "the sysop")) << Shown();
  pane_->Keys({"Escape"});
  ASSERT_TRUE(WaitForRow(12, "Your reason:")) << Shown();
  pane_->Keys({"M-x"});
  EXPECT_EQ(ExitCode(), "0\n");
}

struct TypingCase {
  const char* name;
  std::string caller;  // what the caller types
  std::string sysop;   // what the sysop types, as text
  std::vector<Cell> shown;
};

void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.name; }

class SplitScreenTyping : public ConsoleKeys, public testing::WithParamInterface<TypingCase> {};

TEST_P(SplitScreenTyping, LandsInTheTypistsWindow) {
  const TypingCase& c = GetParam();
  Start();
  AwaitStart();
  pane_->Keys({"M-c"});
  // Typing starts only when the caller's window is drawn; sent earlier, the caller's text would go
  // into the reason field behind it.
  ASSERT_TRUE(WaitForRow(13, " Kestrel ")) << Shown();
  if (!c.sysop.empty()) pane_->Literal(c.sysop);
  if (!c.caller.empty()) caller_.Send(c.caller);
  EXPECT_TRUE(WaitForCells(c.shown)) << Shown();
  pane_->Keys({"Escape", "M-x"});
  EXPECT_EQ(ExitCode(), "0\n");
}

// The lower window has nine text rows, 14 to 22. Lines l1 to l9 fill them, and the Return after l9
// keeps the last four at the top, with "next" below them in row 18. In "abc\r\b\bd" the first
// backspace climbs back and takes the c, the second takes the b, which leaves "ad". The letters
// after \x17 and \x19 are no hex digits, so they cannot become part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Chat, SplitScreenTyping,
    testing::Values(
        TypingCase{"FullWindowKeepsItsLastFourLines", "l1\rl2\rl3\rl4\rl5\rl6\rl7\rl8\rl9\rnext", "",
                   {{14, 0, "l6"}, {15, 0, "l7"}, {16, 0, "l8"}, {17, 0, "l9"}, {18, 0, "next"}, {19, 0, ""}}},
        TypingCase{"CallersCtrlWWipesOnlyTheirWindow", "abc\rdef\x17zz", "xy",
                   {{2, 0, "xy"}, {14, 0, "zz"}, {15, 0, ""}}},
        TypingCase{"CtrlYEmptiesTheLine", "abc\x19zz", "", {{14, 0, "zz"}}},
        TypingCase{"BackspaceGoesBackAboveAnEmptyRow", "abc\r\b\bd", "", {{14, 0, "ad"}, {15, 0, ""}}},
        TypingCase{"EightyWithoutASpaceGoOnBelow", std::string(80, 'x') + "y", "",
                   {{14, 0, std::string(80, 'x')}, {15, 0, "y"}}},
        TypingCase{"SysopsWordWraps", "", std::string(75, 'S') + " sysopword",
                   {{2, 0, std::string(75, 'S')}, {3, 0, "sysopword"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The caller's bytes without the AVATAR colour changes the chat puts between the characters.
std::string WithoutAvatarColours(const std::string& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // A colour change is three bytes: \x16, \x01 and the colour. Skipping two here and one in the
    // loop's own step drops all three. A sequence cut off at the end of the bytes stays in the
    // text, as its third byte is not there to skip.
    if (bytes[i] == '\x16' && i + 2 < bytes.size() && bytes[i + 1] == '\x01') {
      i += 2;
    } else {
      text += bytes[i];
    }
  }
  return text;
}

struct LineModeCase {
  const char* name;
  SampleTerminal terminal;
  // The row below the full line after the wrap: the caller's terminal cannot place the cursor in
  // plain text, so the blanks go out where it stands and the moved word follows them.
  const char* moved;
};

void PrintTo(const LineModeCase& c, std::ostream* os) { *os << c.name; }

class LineModeChat : public ConsoleKeys, public testing::WithParamInterface<LineModeCase> {};

TEST_P(LineModeChat, ForACallerWithoutAnsi) {
  const LineModeCase& c = GetParam();
  SampleBbsOptions options;
  options.terminal = c.terminal;
  Bbs(options);
  Start();
  AwaitStart();
  pane_->Keys({"M-c"});
  ASSERT_TRUE(WaitFor([](const std::vector<std::string>& rows) {
    return std::find(rows.begin(), rows.end(), "Hi, Kestrel...Here is your Sysop :)") != rows.end();
  })) << Shown();
  // Row 1 without the window's title shows that the split-screen frame was not drawn for this
  // caller.
  EXPECT_EQ(rows_[1].find("SYSOP"), std::string::npos) << Shown();
  // The 80th character starts the wrap and shows once, at the end of the moved word.
  caller_.Send(std::string(75, 'a') + " wrapped");
  ASSERT_TRUE(WaitFor([&](const std::vector<std::string>& rows) {
    for (int r = 1; r < 23; ++r) {
      // The row's number is not fixed, since the text simply runs on down the screen. The full
      // line is only compared at its start, as letters of the word may still stand behind it, but
      // the row below must match exactly. With r at most 22, that row is never one of the status
      // rows.
      if (rows[r].rfind(std::string(75, 'a'), 0) == 0 && rows[r + 1] == c.moved) return true;
    }
    return false;
  })) << Shown();
  caller_.Send("\x1bQ after Esc");
  ASSERT_TRUE(WaitFor([](const std::vector<std::string>& rows) {
    for (int r = 1; r < 24; ++r) {
      // "wrapped" and " after Esc" must join without a gap: the Esc and the Q after it leave no
      // trace, and the chat is still open for the text that follows.
      if (rows[r].find("wrapped after Esc") != std::string::npos) return true;
    }
    return false;
  })) << Shown();
  pane_->Keys({"Escape"});
  EXPECT_TRUE(WaitForCallerBytes([](const std::string& bytes) {
    // The colour changes between the characters would break up the phrase, so they are taken out
    // before the search.
    return WithoutAvatarColours(bytes).find("Sysop chat mode ended.") != std::string::npos;
  }));
  pane_->Keys({"M-x"});
  EXPECT_EQ(ExitCode(), "0\n");
}

INSTANTIATE_TEST_SUITE_P(Terminals, LineModeChat,
                         testing::Values(LineModeCase{"Plain", SampleTerminal::kPlain, "    wrapped"},
                                         LineModeCase{"Avatar", SampleTerminal::kAvatar, "wrapped"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The user editor ---

struct WalkCase {
  const char* name;
  std::vector<std::string> keys;  // from Name, ending on the field's own key
  Cell shown;
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class UserEditorWalk : public ConsoleKeys, public testing::WithParamInterface<WalkCase> {};

const std::string kFill = "\u2592", kSet = "\u221a";

TEST_P(UserEditorWalk, ReachesTheField) {
  const WalkCase& c = GetParam();
  Start();
  AwaitStart();
  pane_->Keys({"M-e"});
  // Waits for cells from several corners of the editor, so that it is complete before the keys go
  // out. It also holds that the password is never shown and that Deleted starts switched off.
  ASSERT_TRUE(WaitForCells({{1, 7, "Name"}, {1, 12, "Ilse Marwick"}, {4, 12, "NOT ViSiBLE"}, {8, 58, "\u00b7 Deleted"}})) << Shown();
  EXPECT_TRUE(WaitForCaller("The sysop is looking at your account - one moment, please."));
  for (const std::string& key : c.keys) pane_->Keys({key});
  EXPECT_TRUE(WaitForCells({c.shown})) << Shown();
}

// The fill characters give the width of the open field: "Lowmoor Quay" and 13 more make 25
// columns, and the three masked characters and 12 more make 15. In RightFromSubDateToAFlags the 2
// switches the second flag on, from X-X----- to XXX-----. AnsiOffLeavesTheStatusRows expects six
// blanks where "(ANSI)" stood, so the status rows follow an edit while the editor is still open.
INSTANTIATE_TEST_SUITE_P(
    Fields, UserEditorWalk,
    testing::Values(WalkCase{"DownToLocation", {"Down", "Down", "Enter"}, {3, 12, "Lowmoor Quay" + Repeat(kFill, 13)}},
                    WalkCase{"LeftFromNameToPostBill", {"Left", "Enter"}, {23, 58, kSet}},
                    WalkCase{"UpFromNameToPostBill", {"Up", "Enter"}, {23, 58, kSet}},
                    WalkCase{"RightFromNameToMessagesPosted", {"Right", "Enter"}, {1, 72, "23" + Repeat(kFill, 3)}},
                    WalkCase{"RightFromSubDateToAFlags",
                             {"Down", "Down", "Down", "Down", "Down", "Down", "Right", "Right", "Enter", "2"},
                             {8, 12, "XXX-----"}},
                    WalkCase{"UpFromMessagesPostedToTodayK", {"Right", "Up", "Enter"}, {18, 43, "140" + Repeat(kFill, 5)}},
                    WalkCase{"DownFromLastMsgGroupToDeleted",
                             {"Right", "Down", "Down", "Down", "Down", "Down", "Down", "Space"},
                             {8, 58, kSet}},
                    WalkCase{"PasswordAsksFirst", {"Down", "Down", "Down", "Enter"}, {4, 12, "New pw (y/n)?"}},
                    WalkCase{"PasswordIsMasked",
                             {"Down", "Down", "Down", "Enter", "Y", "S", "E", "C"},
                             {4, 12, "***" + Repeat(kFill, 12)}},
                    WalkCase{"AnsiOffLeavesTheStatusRows",
                             {"Right", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Enter"},
                             {25, 42, "      "}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleKeys, UserEditorChangeIsHandedBack) {
  Bbs().ShortPages();
  Start();
  AwaitStart();
  pane_->Keys({"M-e"});
  ASSERT_TRUE(WaitForAt(3, 12, "Lowmoor Quay")) << Shown();
  pane_->Keys({"Down", "Down", "Enter"});
  // The name of the town covers columns 12 to 23, so a fill character in column 24 means the field
  // has opened. Text sent before that would be taken as keys of the editor.
  ASSERT_TRUE(WaitForAt(3, 24, kFill)) << Shown();
  pane_->Literal(" West");
  pane_->Keys({"Enter"});
  ASSERT_TRUE(WaitForAt(3, 12, "Lowmoor Quay West")) << Shown();
  pane_->Keys({"Escape"});
  ASSERT_TRUE(WaitForRow(12, "Your reason:")) << Shown();
  // The status row must carry the new town as soon as the editor is left, well before the record
  // is handed back to the BBS.
  EXPECT_TRUE(WaitForAt(24, 1, "Ilse Marwick (Kestrel) of Lowmoor Quay West at 38400")) << Shown();
  EndFromTheMenu();
  EXPECT_EQ(bbs_->ExitInfo().User().City(), "Lowmoor Quay West");
}

struct HandBackCase {
  const char* name;
  std::vector<std::string> keys;  // in the editor, from Name; Esc leaves it afterwards
  std::function<void(const ExitInfoRecord& before, const ExitInfoRecord& after)> check;
};

void PrintTo(const HandBackCase& c, std::ostream* os) { *os << c.name; }

class UserEditorHandsBack : public ConsoleKeys, public testing::WithParamInterface<HandBackCase> {};

TEST_P(UserEditorHandsBack, WhatTheSysopChanged) {
  const HandBackCase& c = GetParam();
  e2e::SampleBbs& bbs = Bbs();
  bbs.ShortPages();
  // Taken before the door runs, so that a check can compare against what the BBS supplied and need
  // not repeat the sample's values.
  const ExitInfoRecord before = bbs.ExitInfo();
  Start();
  AwaitStart();
  pane_->Keys({"M-e"});
  ASSERT_TRUE(WaitForAt(1, 12, "Ilse Marwick")) << Shown();
  for (const std::string& key : c.keys) pane_->Keys({key});
  pane_->Keys({"Escape"});
  ASSERT_TRUE(WaitForRow(12, "Your reason:")) << Shown();
  EndFromTheMenu();
  // The record is read again here, after the orderly end, because the door hands the changes back
  // only when it leaves.
  c.check(before, bbs.ExitInfo());
}

// A minute that passes while time does not count goes back to the caller too.
void ExpectTimeLimit(const ExitInfoRecord& after, int expected) {
  EXPECT_LE(std::abs(after.TimeLimit() - expected), 1) << after.TimeLimit();
}

// The password is typed as capitals after the y, and only its checksum can be compared, as the
// record does not give the text back. In TimeLeftLowered two backspaces empty the field and 35
// goes in; the limit must fall by 10, the difference to the 45 minutes shown before.
// ExpectTimeLimit allows a minute either way.
INSTANTIATE_TEST_SUITE_P(
    Fields, UserEditorHandsBack,
    testing::Values(
        HandBackCase{"NewPasswordOnlyItsCrc",
                     {"Down", "Down", "Down", "Enter", "y", "S", "E", "C", "R", "E", "T", "Enter"},
                     [](const ExitInfoRecord& before, const ExitInfoRecord& after) {
                       EXPECT_EQ(after.User().PasswordCrc(), UpperNameCrc32("SECRET"));
                       EXPECT_EQ(after.User().Name(), before.User().Name());
                     }},
        HandBackCase{"NoNewPassword", {"Down", "Down", "Down", "Enter", "n"},
                     [](const ExitInfoRecord& before, const ExitInfoRecord& after) {
                       EXPECT_EQ(after.User().PasswordCrc(), before.User().PasswordCrc());
                     }},
        HandBackCase{"TimeLeftLowered",
                     {"Down", "Down", "Down", "Down", "Down", "Down", "Right", "Down", "Down", "Enter", "BSpace",
                      "BSpace", "3", "5", "Enter"},
                     [](const ExitInfoRecord& before, const ExitInfoRecord& after) {
                       ExpectTimeLimit(after, before.TimeLimit() - 10);
                     }},
        HandBackCase{"SexSteps", {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down",
                                  "Down", "Down", "Down", "Down", "Enter"},
                     [](const ExitInfoRecord&, const ExitInfoRecord& after) { EXPECT_EQ(after.User().Sex(), 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Programs the sysop runs ---

TEST_F(ConsoleKeys, ShellWritesTheDropFilesAndComesBack) {
  e2e::SampleBbs& bbs = Bbs();
  const fs::path out = bbs.dir / "seen";
  fs::create_directory(out);
  // The files exist only while the shell runs, so the script has to copy them away for the test to
  // read. It names them without a path and so also relies on being started in the directory that
  // holds them.
  const fs::path probe = WriteProbe(bbs.dir, "cp EXITINFO.BBS DORINFO1.DEF DOOR.SYS '" + out.string() + "'\n");
  Start({{"COMSPEC", probe.string()}});
  AwaitStart();
  pane_->Keys({"M-s"});
  ASSERT_TRUE(WaitForAt(24, 1, "New security: 50")) << Shown();
  // The security is changed before the shell starts. Finding 60 in all three files then proves
  // that they were written from the door's present state and not left over from the BBS, which had
  // 50.
  pane_->Keys({"BSpace", "BSpace"});
  pane_->Literal("60");
  pane_->Keys({"Enter"});
  ASSERT_TRUE(WaitForAt(25, 1, "Security: 60")) << Shown();
  pane_->Keys({"M-j"});
  EXPECT_TRUE(WaitForCaller("Sysop shelled to DOS, please wait..."));
  // Back on the screen it left, with the status rows.
  ASSERT_TRUE(WaitFor([&](const std::vector<std::string>& rows) {
    // The copy alone would show only that the program ran. The reason field and the status row
    // must be back as well before the test goes on.
    return fs::exists(out / "DOOR.SYS") && rows[12].find("Your reason:") != std::string::npos &&
           rows[25].find("Security: 60") != std::string::npos;
  })) << Shown();
  ExitInfoRecord seen;
  const std::string bytes = e2e::ReadFile(out / "EXITINFO.BBS");
  // Guards the copy below: the record's byte array has a fixed size, and a longer file would be
  // written past its end.
  ASSERT_EQ(bytes.size(), ExitInfoRecord::kSize);
  std::copy(bytes.begin(), bytes.end(), seen.bytes.begin());
  EXPECT_EQ(seen.User().Security(), 60);
  const std::vector<std::string> dorinfo = Lines(e2e::ReadFile(out / "DORINFO1.DEF"));
  // Stops the test here if lines are missing, as the indexes below would otherwise read beyond the
  // vector. They count from 0, so dorinfo[10] is the eleventh line.
  ASSERT_EQ(dorinfo.size(), 12u);
  EXPECT_EQ(dorinfo[1], "Rowan");
  EXPECT_EQ(dorinfo[2], "Ashgrove");
  EXPECT_EQ(dorinfo[6], "Ilse");
  EXPECT_EQ(dorinfo[7], "Marwick");
  EXPECT_EQ(dorinfo[10], "60");
  const std::vector<std::string> door_sys = Lines(e2e::ReadFile(out / "DOOR.SYS"));
  ASSERT_EQ(door_sys.size(), 52u);
  EXPECT_EQ(door_sys[9], "Ilse Marwick");
  EXPECT_EQ(door_sys[14], "60");
  EXPECT_FALSE(fs::exists(bbs.layout.node_dir / "EXITINFO.BBS"));  // the shell's copy is gone
  pane_->Keys({"M-x"});
  EXPECT_EQ(ExitCode(), "0\n");
}

class SysopPrograms : public ConsoleKeys, public testing::WithParamInterface<int> {};

TEST_P(SysopPrograms, RunWithTheirArgumentsAndNoDropFiles) {
  const int n = GetParam();
  e2e::SampleBbs& bbs = Bbs();
  const fs::path out = bbs.dir / "ran";
  // The first line of the output holds the arguments, joined by echo with one space each; the
  // names that ls finds in the working directory follow.
  const fs::path probe = WriteProbe(bbs.dir, "{ echo \"$@\"; ls; } > '" + out.string() + "'\n");
  ConfigRecord config = bbs.Config();
  // The blanks before, between and after the words are deliberate: they must separate arguments
  // and not become part of one, so that "tide tables" arrives with a single space.
  config.SetSysopCommand(n, "  " + probe.string() + "  tide  tables ");
  bbs.SetConfig(config);
  Start();
  AwaitStart();
  pane_->Keys({"M-F" + std::to_string(n)});
  ASSERT_TRUE(WaitFor([&](const std::vector<std::string>& rows) {
    return fs::exists(out) && rows[12].find("Your reason:") != std::string::npos &&
           rows[24].find("(Node 1)") != std::string::npos;
  })) << Shown();
  const std::vector<std::string> seen = Lines(e2e::ReadFile(out));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0], "tide tables");
  EXPECT_EQ(std::find(seen.begin(), seen.end(), "DORINFO1.DEF"), seen.end());
  // Another key's empty line runs nothing.
  pane_->Keys({n == 1 ? "M-F2" : "M-F1", "F9"});
  // The help page shows that the door still answers after the key without a command, and that its
  // screen was not given up for a program.
  ASSERT_TRUE(WaitForAt(24, 1, "ALT: (C)hat")) << Shown();
  pane_->Keys({"M-x"});
  EXPECT_EQ(ExitCode(), "0\n");
}

INSTANTIATE_TEST_SUITE_P(Keys, SysopPrograms, testing::Values(1, 10),
                         [](const auto& info) { return "AltF" + std::to_string(info.param); });

// The external chat program gets the line after EXITINFO.BBS and DORINFO1.DEF are written and the
// node's USERDOES file is gone; what it changes in EXITINFO.BBS is what the door goes on with.
TEST_F(ConsoleKeys, ExternalChatChangesAreReadBack) {
  e2e::SampleBbs& bbs = Bbs();
  const fs::path out = bbs.dir / "seen";
  fs::create_directory(out);
  const fs::path sema = FindAnyCase(bbs.layout.system_dir, "SEMA");
  // Three steps in one script: list the directory where USERDOES files live, keep a copy of
  // DORINFO1.DEF, and set the security inside EXITINFO.BBS to 88. The list has to be made while
  // the program runs, because the door writes a USERDOES file again afterwards.
  const fs::path probe = WriteProbe(
      bbs.dir, "ls '" + sema.string() + "' > '" + (out / "sema").string() + "'\ncp DORINFO1.DEF '" + out.string() +
                   "'\n'" + e2e::BinPath("exitinfo_edit") + "' " +
                   std::to_string(ExitInfoRecord::kUserOffset + 450) + " 88\n");
  bbs.SetDoorKey("CHATPROGRAM", "");  // the BBS's own chat command then holds
  ConfigRecord config = bbs.Config();
  config.SetExternalChat(probe.string());
  bbs.SetConfig(config);
  Start();
  AwaitStart();
  pane_->Keys({"M-c"});
  // The 88 exists only in the file that the program changed, so seeing it in the status row proves
  // that the door read the file again.
  ASSERT_TRUE(WaitForAt(25, 1, "Security: 88")) << Shown();
  EXPECT_EQ(e2e::ReadFile(out / "sema"), "");
  const std::vector<std::string> dorinfo = Lines(e2e::ReadFile(out / "DORINFO1.DEF"));
  // The twelfth line is compared with itself and so may hold anything, but it must be there: with
  // another number of lines the vectors differ in size. The 50 in the line before is the security
  // as it was before the program changed it.
  EXPECT_EQ(dorinfo, (std::vector<std::string>{"The Quiet Lighthouse", "Rowan", "Ashgrove", "COM1",
                                               "38400 BAUD-R,N,8,1", "0", "Ilse", "Marwick", "Lowmoor Quay", "1",
                                               "50", dorinfo.size() == 12 ? dorinfo[11] : ""}));
  EXPECT_EQ(e2e::ReadFile(sema / "USERDOES.1"), "\r\n");  // the paging door's empty activity line
  pane_->Keys({"M-x"});
  EXPECT_EQ(ExitCode(), "0\n");
}

// --- The caller's bytes ---

struct LookAlike {
  const char* name;
  std::string bytes;
  bool in_chat;  // sent in the split-screen chat; else while the reason is typed (Esc there leaves)
};

void PrintTo(const LookAlike& c, std::ostream* os) { *os << c.name; }

class CallersLookAlikes : public ConsoleKeys, public testing::WithParamInterface<LookAlike> {};

TEST_P(CallersLookAlikes, AreNoSysopKeys) {
  const LookAlike& c = GetParam();
  Start();
  AwaitStart();
  pane_->Keys({"F9"});
  // With the help page up, a byte taken for F1, F10 or Ctrl-Up would change row 24, so the check
  // further down can notice it.
  ASSERT_TRUE(WaitForAt(24, 1, "ALT: (C)hat")) << Shown();
  ASSERT_TRUE(WaitForCaller(kReasonScreen));
  if (c.in_chat) {
    pane_->Keys({"M-c"});
    ASSERT_TRUE(WaitForRow(1, " SYSOP ")) << Shown();
  }
  // The "zq" is a marker: the bytes are handled in order, so once it shows, the look-alike before
  // it has been dealt with. Row 14 serves both cases, as the reason field's input row and as the
  // first row of the caller's chat window.
  caller_.Send(c.bytes + "zq");
  ASSERT_TRUE(WaitForRow(14, "zq")) << Shown();
  EXPECT_TRUE(Holds(rows_, {24, 1, "ALT: (C)hat"})) << Shown();
  // The chat must be open exactly when the test opened it: Alt-C from the caller may not start it,
  // and a sequence that begins with Esc may not end it.
  EXPECT_EQ(rows_[1].find("SYSOP") != std::string::npos, c.in_chat) << Shown();
  EXPECT_EQ(e2e::ReadFile(exit_file_), "");
  pane_->Keys({"M-x"});
  EXPECT_EQ(ExitCode(), "0\n");
}

// The length 2 is needed because the first byte is a zero, which would otherwise end the string at
// once and send nothing. These pairs are the zero and scan code of a PC keyboard; the last three
// cases are what an xterm sends for the same kind of key.
INSTANTIATE_TEST_SUITE_P(
    Bytes, CallersLookAlikes,
    testing::Values(LookAlike{"F1", std::string("\0\x3b", 2), false},
                    LookAlike{"F10", std::string("\0\x44", 2), false},
                    LookAlike{"AltH", std::string("\0\x23", 2), false},
                    LookAlike{"AltX", std::string("\0\x2d", 2), false},
                    LookAlike{"AltL", std::string("\0\x26", 2), false},
                    LookAlike{"AltC", std::string("\0\x2e", 2), false},
                    LookAlike{"AltE", std::string("\0\x12", 2), false},
                    LookAlike{"CtrlUp", std::string("\0\x8d", 2), false},
                    LookAlike{"F1InChat", std::string("\0\x3b", 2), true},
                    LookAlike{"AltXInChat", std::string("\0\x2d", 2), true},
                    LookAlike{"XtermF1InChat", "\x1bOP", true},
                    LookAlike{"XtermAltXInChat", "\x1bx", true},
                    LookAlike{"XtermCtrlUpInChat", "\x1b[1;5A", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veluna
