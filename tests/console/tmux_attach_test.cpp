// The attach console on a real terminal: the real door runs headless with its console on a
// socket and its caller on a TCP connection from this test; veluna-console attaches from a tmux
// pane, answers the page, chats and detaches, and the door goes on.
#include <filesystem>

#include "console/tmux_pane.h"
#include "e2e/sample_dialogue.h"

namespace veluna {
namespace {

namespace fs = std::filesystem;

constexpr int kConsoleRows = 26;  // the door's 25 rows and the console's own last line

class AttachConsole : public testing::Test {
 protected:
  void SetUp() override {
    if (!tmux::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    socket_ = (bbs_.dir / "console.sock").string();
    door_ = std::make_unique<e2e::DoorProcess>(bbs_, "listen:127.0.0.1:" + std::to_string(e2e::FreePort()),
                                               std::map<std::string, std::string>{{"VELUNA_CONSOLE", "socket:" + socket_}});
  }

  // A console in a pane of its own; the pane stays after it ends, showing what it said and its
  // exit code.
  std::unique_ptr<tmux::Pane> StartConsole(const std::string& name, int rows = kConsoleRows) {
    auto pane = std::make_unique<tmux::Pane>("veluna-attach-" + name + "-" + std::to_string(::getpid()), rows);
    EXPECT_TRUE(pane->Start("VELUNA_SPEAKER=none '" + e2e::BinPath("veluna-console") + "' '" + socket_ +
                            "'; echo \"console exit $?\"; sleep 60"));
    return pane;
  }

  // Waits until some row of the pane holds each text at the row given (0: any row).
  bool Shows(tmux::Pane& pane, const std::vector<std::pair<int, std::string>>& texts) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(tmux::kWaitMs);
    for (;;) {
      rows_ = pane.Rows();
      bool all = true;
      for (const auto& [row, text] : texts) all = all && Holds(row, text);
      if (all) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      ::poll(nullptr, 0, 50);
    }
  }
  bool Holds(int row, const std::string& text) const {
    for (size_t r = 1; r < rows_.size(); ++r) {
      if ((row == 0 || static_cast<size_t>(row) == r) && rows_[r].find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string Shown() const {
    std::string all;
    for (size_t i = 1; i < rows_.size(); ++i) all += std::to_string(i) + ": " + rows_[i] + "\n";
    return all;
  }

  e2e::SampleBbs bbs_{e2e::RemoteCaller()};
  std::string socket_;
  std::unique_ptr<e2e::DoorProcess> door_;
  std::vector<std::string> rows_;
};

TEST_F(AttachConsole, AnswersThePageChatsDetachesAndTheDoorGoesOn) {
  ASSERT_TRUE(door_->WaitFor(e2e::kReasonScreen));
  auto console = StartConsole("first");
  ASSERT_TRUE(Shows(*console, {{24, "Ilse Marwick (Kestrel) of Lowmoor Quay"}, {26, "Ctrl-] detaches"}})) << Shown();

  // A second console on the same socket is refused with a message, and the first stays.
  int status = -1;
  const std::string second = tmux::Run(
      {"sh", "-c", "timeout 20 '" + e2e::BinPath("veluna-console") + "' '" + socket_ + "' 2>&1; echo \"exit $?\""},
      &status);
  EXPECT_EQ(second, "veluna-console: the door refuses: another console is attached to this door\nexit 1\n");

  door_->Send("Tide tables\r");
  ASSERT_TRUE(Shows(*console, {{0, e2e::kPagingScreen}, {25, "Tide tables"}})) << Shown();
  console->Keys({"C"});
  ASSERT_TRUE(Shows(*console, {{1, " SYSOP "}, {13, " Kestrel "}})) << Shown();
  const size_t before_chat = door_->Received().size();
  door_->Send("hello from the caller");
  ASSERT_TRUE(Shows(*console, {{14, "hello from the caller"}})) << Shown();
  console->Literal("hello from the sysop");
  ASSERT_TRUE(Shows(*console, {{2, "hello from the sysop"}})) << Shown();
  EXPECT_TRUE(door_->WaitFor("sysop", before_chat));

  console->Keys({"C-]"});
  ASSERT_TRUE(Shows(*console, {{0, "veluna-console: detached; the door goes on"}, {0, "console exit 0"}}))
      << Shown();

  // Nobody watches now; the chat goes on and the caller still types into it.
  const size_t after_detach = door_->Received().size();
  door_->Send(" still here");
  EXPECT_TRUE(door_->WaitFor("here", after_detach));

  // A console that attaches again gets the whole screen and ends the chat: the door ends.
  auto again = StartConsole("again");
  ASSERT_TRUE(Shows(*again, {{14, "still here"}, {2, "hello from the sysop"}})) << Shown();
  again->Keys({"Escape"});
  EXPECT_EQ(door_->Wait(), 0);
  ASSERT_TRUE(Shows(*again, {{0, "veluna-console: the door has ended"}, {0, "console exit 0"}})) << Shown();
  EXPECT_FALSE(fs::exists(fs::symlink_status(socket_)));
}

// In a terminal of 80 x 24 the console says on its own line that two of the door's rows are
// hidden; the status rows stay on the rows above it, and in the chat the view follows the local
// cursor, so both the sysop's and the caller's typing are in sight.
TEST_F(AttachConsole, AShortTerminalSaysWhatItHidesAndShowsTheChatRows) {
  ASSERT_TRUE(door_->WaitFor(e2e::kReasonScreen));
  auto console = StartConsole("short", 24);
  ASSERT_TRUE(Shows(*console, {{22, "Ilse Marwick (Kestrel) of Lowmoor Quay"},
                               {24, " Ctrl-] detaches  2 of the door's 25 rows hidden: a taller terminal shows them"}}))
      << Shown();
  door_->Send("Tide tables\r");
  ASSERT_TRUE(Shows(*console, {{0, e2e::kPagingScreen}, {23, "Tide tables"}})) << Shown();
  console->Keys({"C"});
  ASSERT_TRUE(Shows(*console, {{0, " Kestrel "}})) << Shown();
  console->Literal("hello from the sysop");
  ASSERT_TRUE(Shows(*console, {{0, "hello from the sysop"}})) << Shown();
  door_->Send("hello from the caller");
  ASSERT_TRUE(Shows(*console, {{0, "hello from the caller"}, {0, "hello from the sysop"}})) << Shown();
  console->Literal(" again");
  ASSERT_TRUE(Shows(*console, {{0, "hello from the caller"}, {0, "hello from the sysop again"}})) << Shown();
  EXPECT_TRUE(Holds(24, "rows hidden")) << Shown();
  console->Keys({"Escape"});
  EXPECT_EQ(door_->Wait(), 0);
}

// The door waits for its caller with nobody at the node: a console that attaches meanwhile sees
// where it waits, and its Esc ends the door as a break.
class WaitingDoor : public tmux::PaneDoor {};

TEST_F(WaitingDoor, AnAttachedConsoleSeesTheWaitAndItsEscEndsIt) {
  const std::string socket = (Bbs().dir / "console.sock").string();
  Start({{"VELUNA_CONSOLE", "socket:" + socket}}, false);
  const auto deadline = Deadline();
  while (!fs::exists(socket) && !Past(deadline)) ::poll(nullptr, 0, 20);
  tmux::Pane console("veluna-attach-wait-" + std::to_string(::getpid()), kConsoleRows);
  ASSERT_TRUE(console.Start("VELUNA_SPEAKER=none '" + e2e::BinPath("veluna-console") + "' '" + socket +
                            "'; echo \"console exit $?\"; sleep 60"));
  const std::string waiting = "Waiting for a caller on 127.0.0.1:" + std::to_string(port_) + ", Esc ends";
  auto shows = [&](const std::string& text) {
    const auto until = Deadline();
    for (;;) {
      rows_ = console.Rows();
      for (const std::string& row : rows_) {
        if (row.find(text) != std::string::npos) return true;
      }
      if (Past(until)) return false;
      ::poll(nullptr, 0, 50);
    }
  };
  ASSERT_TRUE(shows(waiting)) << Shown();
  console.Keys({"Escape"});
  EXPECT_EQ(ExitCode(), "255\n");
  EXPECT_TRUE(shows("veluna-console: the door has ended")) << Shown();
}

}  // namespace
}  // namespace veluna
