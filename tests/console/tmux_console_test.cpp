// The sysop's keys on a real terminal, checked from outside: what the status rows read, what the
// door leaves in the BBS's files, how it ends, the chat and the user editor as both sides see
// them, and the caller's bytes that only look like the sysop's keys.
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <sstream>

#include "console/tmux_pane.h"

namespace veluna {
namespace {

namespace fs = std::filesystem;
using tmux::Columns;

constexpr const char* kReasonScreen = "Your reason:";
constexpr const char* kPagingScreen = "The sysop's bell is ringing now";
constexpr const char* kMenuShown = "choose with Enter.";
constexpr const char* kUpToQuit = "8\r";  // Up from the first entry wraps to the last

// A text at a screen place; column 0 means the whole row holds just the text, an empty text that
// the row ends before the column.
struct Cell {
  int row, column;
  std::string text;
};

bool Holds(const std::vector<std::string>& rows, const Cell& c) {
  if (c.column == 0) return rows[c.row] == c.text;
  if (c.text.empty()) return tmux::CountColumns(rows[c.row]) == static_cast<size_t>(c.column - 1);
  return Columns(rows[c.row], c.column, tmux::CountColumns(c.text)) == c.text;
}

class ConsoleKeys : public tmux::PaneDoor {
 protected:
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
    ASSERT_TRUE(WaitForCaller(kReasonScreen));
    caller_.Send("Tide tables\r");
    ASSERT_TRUE(WaitForCaller(kMenuShown));
    caller_.Send(kUpToQuit);
    EXPECT_EQ(ExitCode(), "0\n") << Shown();
  }
  // The minutes left that page 1 shows; -1 when it shows none.
  int MinutesShown() {
    const std::string& row = rows_[25];
    const size_t at = row.find("Time: ");
    return at == std::string::npos ? -1 : std::atoi(row.c_str() + at + 6);
  }
};

// --- What the status rows read ---

struct RowsCase {
  const char* name;
  std::function<void(e2e::SampleBbs&)> setup;  // before the start
  const char* reason;                           // typed by the caller first, when not empty
  std::vector<std::string> keys;                // the sysop's keys, in tmux's names
  std::vector<Cell> shown;
};

void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

void NoSetup(e2e::SampleBbs&) {}

void EditUser(e2e::SampleBbs& bbs, const std::function<void(UserRecord&)>& edit) {
  ExitInfoRecord info = bbs.ExitInfo();
  UserRecord user = info.User();
  edit(user);
  info.SetUser(user);
  bbs.SetExitInfo(info);
}

const std::string kUp = "\u2191", kDown = "\u2193";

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
       bbs.SetPageHours("00:00", "00:00");
       e2e::WriteFile(bbs.layout.system_dir / "PAGESTAT.RA", "3\r\n");
     },
     "", {"F1"}, {{24, 60, "(PAGE ON)"}}},
    {"PageHoursOfNoLength", [](e2e::SampleBbs& bbs) { bbs.SetPageHours("00:00", "00:00"); }, "", {"F1"},
     {{24, 60, "(PAGE OFF)"}}},
};

class StatusRows : public ConsoleKeys, public testing::WithParamInterface<RowsCase> {};

TEST_P(StatusRows, ReadAsTheSysopSeesThem) {
  const RowsCase& c = GetParam();
  c.setup(Bbs());
  Start();
  AwaitStart();
  if (*c.reason != '\0') {
    ASSERT_TRUE(WaitForCaller(kReasonScreen));
    caller_.Send(std::string(c.reason) + "\r");
    ASSERT_TRUE(WaitForCaller(kPagingScreen));
  }
  for (const std::string& key : c.keys) pane_->Keys({key});
  EXPECT_TRUE(WaitForCells(c.shown)) << Shown();
  pane_->Keys({"M-x"});
  EXPECT_EQ(ExitCode(), "0\n");
}

INSTANTIATE_TEST_SUITE_P(Pages, StatusRows, testing::ValuesIn(kRowsCases),
                         [](const auto& info) { return std::string(info.param.name); });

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
  const uint16_t limit = bbs.ExitInfo().TimeLimit();
  auto minute = [] {
    return std::chrono::duration_cast<std::chrono::minutes>(std::chrono::system_clock::now().time_since_epoch());
  };
  const auto first_minute = minute();
  Start();
  AwaitStart();
  int presses = 0;
  bool compared = false;
  while (presses < 3 && !compared) {
    const auto start = minute();
    const int before = MinutesShown();
    pane_->Keys({"F9"});
    ASSERT_TRUE(WaitForAt(24, 1, "ALT: (C)hat")) << Shown();
    pane_->Keys({c.key});
    ++presses;
    ASSERT_TRUE(WaitForAt(25, 1, "Security: ")) << Shown();
    if (minute() != start) continue;
    EXPECT_EQ(MinutesShown(), before + c.change) << Shown();
    compared = true;
  }
  EXPECT_TRUE(compared);
  EndFromTheMenu();
  const int handed_back = bbs_->ExitInfo().TimeLimit() - limit;
  if (minute() == first_minute) {
    EXPECT_EQ(handed_back, presses * c.change);
  } else {
    EXPECT_LE(std::abs(handed_back - presses * c.change), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, TimeKeys,
                         testing::Values(TimeCase{"CtrlUp", "C-Up", 1}, TimeCase{"CtrlDown", "C-Down", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veluna
