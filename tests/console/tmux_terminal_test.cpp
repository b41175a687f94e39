// The sysop's terminal around the door, on a real terminal (tmux): what it shows once a door that
// could not start has ended, and what it shows while the sysop's shell has it.
#include <algorithm>
#include <set>

#include "console/tmux_pane.h"

namespace veluna {
namespace {

namespace fs = std::filesystem;
using tmux::Pane;

constexpr const char* kPrompt = "prompt$ ";
constexpr const char* kPromptShown = "prompt$";  // a captured row has no blanks at its end

// The numbers of the colour escapes a captured row begins with.
std::set<int> LeadingSgr(const std::string& row) {
  std::set<int> numbers;
  size_t at = 0;
  while (row.compare(at, 2, "\033[") == 0) {
    size_t end = row.find('m', at);
    if (end == std::string::npos) break;
    std::string params = row.substr(at + 2, end - at - 2);
    for (size_t start = 0; start <= params.size();) {
      size_t semi = std::min(params.find(';', start), params.size());
      if (semi > start) numbers.insert(std::stoi(params.substr(start, semi - start)));
      start = semi + 1;
    }
    at = end + 1;
  }
  return numbers;
}

// Light red as a terminal shows it: bright red, or bold red where it has eight colours.
bool StartsInLightRed(const std::string& row) {
  std::set<int> sgr = LeadingSgr(row);
  return sgr.count(91) != 0 || (sgr.count(1) != 0 && sgr.count(31) != 0);
}

std::string WithoutBlanks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// A shell in a pane of its own, with a prompt to tell it by.
class ShellPane : public testing::Test {
 protected:
  void SetUp() override {
    if (!tmux::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    pane_ = std::make_unique<Pane>("veluna-terminal-" + std::to_string(::getpid()), 24);
    ASSERT_TRUE(pane_->Start(std::string("env PS1='") + kPrompt + "' sh"));
    ASSERT_TRUE(WaitFor([](const std::vector<std::string>& rows) { return rows[1] == kPromptShown; })) << Shown();
  }

  void Type(const std::string& command) {
    pane_->Literal(command);
    pane_->Keys({"Enter"});
  }

  // The shell line that runs the door of the sample in its node directory.
  static std::string DoorCommand(const e2e::SampleBbs& bbs, const std::string& settings = "") {
    return "cd '" + bbs.layout.node_dir.string() + "' && RA='" + bbs.layout.ra +
           "' VELUNA_CONSOLE=tty VELUNA_SPEAKER=none " + settings + " '" + bbs.layout.door_program.string() + "'";
  }

  // The first row from `from` on that holds `text`; 0 when none does.
  static int RowWith(const std::vector<std::string>& rows, const std::string& text, int from = 1) {
    for (int row = from; row < static_cast<int>(rows.size()); ++row) {
      if (rows[row].find(text) != std::string::npos) return row;
    }
    return 0;
  }

  bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(tmux::kWaitMs);
    for (;;) {
      rows_ = pane_->Rows();
      if (seen(rows_)) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      ::poll(nullptr, 0, 50);
    }
  }

  std::string Shown() const {
    std::string all;
    for (size_t i = 1; i < rows_.size(); ++i) all += std::to_string(i) + ": " + rows_[i] + "\n";
    return all;
  }

  std::unique_ptr<Pane> pane_;
  std::vector<std::string> rows_;
};

// A door that cannot start leaves the terminal as it was before the door, with its red error line
// below that and the shell's prompt below the line; nothing of the door's screen stays.
TEST_F(ShellPane, StartUpFailureIsTheLastThingShownAboveThePrompt) {
  e2e::SampleBbs bbs;
  fs::remove(bbs.layout.door_dir / "VELUNA!.CTL");
  Type("echo before the door");
  const std::string command = DoorCommand(bbs);
  Type(command);
  const std::string error = "! ERROR 002 : " + bbs.layout.door_dir.string() + "/VELUNA!.CTL NOT FOUND";
  int error_row = 0;
  ASSERT_TRUE(WaitFor([&](const std::vector<std::string>& rows) {
    error_row = RowWith(rows, error);
    return error_row != 0 && error_row + 1 < static_cast<int>(rows.size()) && rows[error_row + 1] == kPromptShown;
  })) << Shown();
  EXPECT_EQ(rows_[error_row], error) << Shown();
  EXPECT_EQ(rows_[1], kPrompt + std::string("echo before the door")) << Shown();
  EXPECT_EQ(rows_[2], "before the door") << Shown();
  // The door's command as the terminal wrapped it; a row loses the blanks at its end.
  std::string typed;
  for (int row = 3; row < error_row; ++row) typed += rows_[row];
  EXPECT_EQ(WithoutBlanks(typed), WithoutBlanks(kPrompt + command)) << Shown();
  for (int row = error_row + 2; row < static_cast<int>(rows_.size()); ++row) EXPECT_EQ(rows_[row], "") << Shown();
  EXPECT_EQ(RowWith(rows_, "Security:"), 0) << Shown();  // the door's status rows are gone
  const std::vector<std::string> coloured = pane_->Rows(true);
  EXPECT_TRUE(StartsInLightRed(coloured[error_row])) << coloured[error_row];
  EXPECT_FALSE(StartsInLightRed(coloured[error_row + 1])) << coloured[error_row + 1];
}

// Alt-J: the shell runs on the sysop's terminal below the door's note, which says how to come
// back; exit there gives the terminal back to the door, status rows and all.
class ShellOnTheTerminal : public tmux::PaneDoor {};

TEST_F(ShellOnTheTerminal, ShowsTheNoteAndExitComesBack) {
  Start({{"COMSPEC", "/bin/sh"}, {"PS1", "shell$ "}});
  ASSERT_TRUE(WaitForRow(24, "Ilse Marwick")) << Shown();
  pane_->Keys({"M-j"});
  ASSERT_TRUE(WaitFor([](const std::vector<std::string>& rows) {
    for (size_t row = 1; row + 3 < rows.size(); ++row) {
      if (rows[row] == " \u25A0 Shelling to DOS...") {
        return rows[row + 1] == "   Type exit to come back to the door." && rows[row + 2] == "" &&
               rows[row + 3] == "shell$";
      }
    }
    return false;
  })) << Shown();
  EXPECT_TRUE(WaitForCaller("Sysop shelled to DOS, please wait...")) << caller_.Received();
  pane_->Literal("exit");
  pane_->Keys({"Enter"});
  ASSERT_TRUE(WaitForRow(24, "Ilse Marwick")) << Shown();
  EXPECT_TRUE(rows_[1].find("Shelling to DOS") == std::string::npos) << Shown();
  pane_->Keys({"M-x"});
  EXPECT_EQ(ExitCode(), "0\n") << Shown();
}

// The caller on the door's standard input and output, the sysop at the door's own terminal: the
// shell runs on the sysop's terminal, while the programs meant for the caller stay on the line.
class CallerOnStandardStreams : public tmux::PaneDoor {
 protected:
  CallerOnStandardStreams() { caller_on_stdio_ = true; }
  static bool AnyRowHolds(const std::vector<std::string>& rows, const std::string& text) {
    return std::any_of(rows.begin(), rows.end(), [&](const std::string& row) { return row.find(text) != std::string::npos; });
  }
};

// The sysop's shell, and a shell as the sysop's Alt-F1 program.
struct SysopShellCase {
  const char* name;
  const char* key;
  bool configured;  // Alt-F1's command line is the shell
};

void PrintTo(const SysopShellCase& c, std::ostream* os) { *os << c.name; }

class SysopShellOnStandardStreams : public CallerOnStandardStreams,
                                    public testing::WithParamInterface<SysopShellCase> {};

TEST_P(SysopShellOnStandardStreams, HasTheSysopsTerminalNotTheCallersLine) {
  const SysopShellCase& c = GetParam();
  if (c.configured) {
    e2e::SampleBbs& bbs = Bbs();
    ConfigRecord config = bbs.Config();
    config.SetSysopCommand(1, "/bin/sh");
    bbs.SetConfig(config);
  }
  Start({{"COMSPEC", "/bin/sh"}, {"PS1", "shell$ "}});
  ASSERT_TRUE(WaitForRow(24, "Ilse Marwick")) << Shown();
  ASSERT_TRUE(WaitForCaller("Your reason:")) << caller_.Received();
  pane_->Keys({c.key});
  ASSERT_TRUE(WaitFor([](const std::vector<std::string>& rows) {
    return std::find(rows.begin(), rows.end(), "shell$") != rows.end();
  })) << Shown();
  if (!c.configured) {
    EXPECT_TRUE(WaitForCaller("Sysop shelled to DOS, please wait...")) << caller_.Received();
  }
  // The caller types a command while the shell runs; the sysop types one at the terminal.
  caller_.Send("echo CALLER-$((6*7))\r\n");
  pane_->Literal("echo SYSOP-$((6*7))");
  pane_->Keys({"Enter"});
  ASSERT_TRUE(WaitFor([](const std::vector<std::string>& rows) {
    return std::find(rows.begin(), rows.end(), "SYSOP-42") != rows.end();
  })) << Shown();
  pane_->Literal("exit");
  pane_->Keys({"Enter"});
  ASSERT_TRUE(WaitForRow(24, "Ilse Marwick")) << Shown();
  // Back in the door, the caller's bytes are the reason they were typed as, and the page rings.
  ASSERT_TRUE(WaitForCaller("The sysop's bell is ringing now")) << caller_.Received();
  EXPECT_NE(bbs_->SystemLog().find("echo CALLER-$((6*7))"), std::string::npos) << bbs_->SystemLog();
  EXPECT_FALSE(AnyRowHolds(rows_, "CALLER-42")) << Shown();
  pane_->Keys({"M-x"});
  EXPECT_EQ(ExitCode(), "0\n") << Shown();
  for (const char* shell_text : {"SYSOP-42", "CALLER-42", "shell$", "Shelling to DOS"}) {
    EXPECT_EQ(caller_.Received().find(shell_text), std::string::npos) << shell_text << ": " << caller_.Received();
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, SysopShellOnStandardStreams,
                         testing::Values(SysopShellCase{"AltJ", "M-j", false}, SysopShellCase{"AltF1", "M-F1", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CallerOnStandardStreams, TheExternalChatProgramTalksToTheCaller) {
  e2e::SampleBbs& bbs = Bbs();
  const fs::path started = bbs.dir / "chat_started";
  const fs::path chat = bbs.dir / "chat.sh";
  e2e::WriteFile(chat, "#!/bin/sh\ntouch '" + started.string() + "'\nread line\necho \"chat got: $line\"\n");
  fs::permissions(chat, fs::perms::owner_all);
  bbs.SetDoorKey("CHATPROGRAM", "");  // the BBS's own chat command then holds
  ConfigRecord config = bbs.Config();
  config.SetExternalChat(chat.string());
  bbs.SetConfig(config);
  Start();
  ASSERT_TRUE(WaitForRow(24, "Ilse Marwick")) << Shown();
  ASSERT_TRUE(WaitForCaller("Your reason:")) << caller_.Received();
  pane_->Keys({"M-c"});
  ASSERT_TRUE(WaitFor([&](const std::vector<std::string>&) { return fs::exists(started); })) << Shown();
  caller_.Send("ping\n");
  EXPECT_TRUE(WaitForCaller("chat got: ping")) << caller_.Received();
  ASSERT_TRUE(WaitForRow(24, "Ilse Marwick")) << Shown();
  EXPECT_FALSE(AnyRowHolds(rows_, "chat got")) << Shown();
  pane_->Keys({"M-x"});
  EXPECT_EQ(ExitCode(), "0\n") << Shown();
}

}  // namespace
}  // namespace veluna
