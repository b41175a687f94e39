// The door on the sample BBS with the attach console, its caller on the loopback line, and a
// console attached through the client's end, stepped from the door's own looks at the keyboard
// on the simulated clock: the screen reaches the console, its keys are the sysop's (status pages,
// the answer to the page, the chat), its speaker plays the page, and a page nobody watches is
// announced by the notify program.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "door/program_flow.h"
#include "platform/attach_client.h"
#include "platform/socket_console.h"
#include "rig/fifo_reader.h"
#include "rig/test_door.h"
#include "session/start_up.h"

namespace veluna {
namespace {

namespace fs = std::filesystem;

// The socket console's keyboard; each look at it first lets the test's console take what the
// door sent and do what is due at the clock's time.
class SteppedKeyboard : public Keyboard {
 public:
  SteppedKeyboard(std::unique_ptr<Keyboard> keyboard, std::function<void()> step)
      : keyboard_(std::move(keyboard)), step_(std::move(step)) {}
  bool KeyPressed() override {
    step_();
    return keyboard_->KeyPressed();
  }
  uint16_t ReadKey() override { return keyboard_->ReadKey(); }
  bool ScrollLock() override { return keyboard_->ScrollLock(); }
  void Descriptors(std::vector<int>& fds) const override { keyboard_->Descriptors(fds); }

 private:
  std::unique_ptr<Keyboard> keyboard_;
  std::function<void()> step_;
};

struct ConsoleStep {
  uint64_t at_ms;
  std::function<void()> act;
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The caller's bytes without the ANSI sequences (the chat colours each word).
std::string WithoutColours(const std::string& sent) {
  std::string text;
  for (size_t at = 0; at < sent.size(); ++at) {
    if (sent[at] == '\x1b' && at + 1 < sent.size() && sent[at + 1] == '[') {
      at = sent.find_first_not_of("0123456789;", at + 2);  // on the sequence's final character
      if (at == std::string::npos) break;
      continue;
    }
    text += sent[at];
  }
  return text;
}

class AttachedDoor : public ::testing::Test {
 protected:
  void SetUp() override {
    SampleBbsOptions sample;
    sample.caller_speed = 38400;
    t_ = MakeSampleTestDoor(sample);
    path_ = (t_->dir / "console").string();
    ASSERT_LT(path_.size(), 100u);
    SocketConsole console;
    std::string error;
    ASSERT_TRUE(OpenSocketConsole(path_, *t_->clock, console, error)) << error;
    Host& host = t_->door.host;
    host.display = std::move(console.display);
    host.keyboard = std::make_unique<SteppedKeyboard>(std::move(console.keyboard), [this] { Step(); });
    t_->keys = nullptr;
    host.speaker = console.forward_tones(std::move(host.speaker));
    console_speaker_ = std::make_unique<RecordingSpeaker>(*t_->clock);
  }

  void Attach() {
    ASSERT_FALSE(client_);
    client_ = std::make_unique<AttachClient>(*t_->clock);
    std::string error;
    ASSERT_TRUE(client_->Connect(path_, error)) << error;
  }

  void Step() {
    if (client_) {
      client_->Receive(copy_);
      client_->PlayTones(*console_speaker_);
    }
    while (next_ < steps_.size() && steps_[next_].at_ms <= t_->clock->MonotonicMs()) steps_[next_++].act();
  }

  // The whole run of the door after its host is made, as its main line runs it.
  std::optional<int> RunDoor() {
    return RunUntilHalt(*t_, [](Door& d) {
      InitDoorEnvironment(d);
      StartPagingDoor(d);
      RunPageDialogue(d);
      FinishDoor(d);
    });
  }

  std::string SystemLog() const { return ReadText(t_->system_dir / "RA1.LOG"); }
  std::string Row(int row) const { return copy_.RowText(row); }
  bool CopyHolds(const std::string& text) const {
    for (int row = 1; row <= copy_.Rows(); ++row) {
      if (Row(row).find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::unique_ptr<TestDoor> t_;
  std::string path_;
  std::unique_ptr<AttachClient> client_;
  Screen copy_;
  std::unique_ptr<RecordingSpeaker> console_speaker_;
  std::vector<ConsoleStep> steps_;
  size_t next_ = 0;
};

TEST_F(AttachedDoor, TheConsoleSeesThePageSwitchesStatusPagesAnswersAndChats) {
  Attach();
  t_->line->Script("Tide tables\r", 0);
  auto shows = [this](int row, const std::string& text) {
    EXPECT_NE(Row(row).find(text), std::string::npos) << "row " << row << ": " << Row(row);
  };
  steps_ = {
      {1000,
       [&] {
         EXPECT_TRUE(CopyHolds("The sysop's bell is ringing now"));
         shows(24, "Chat (Ilse Marwick):");
         shows(25, "Tide tables");
         client_->SendKey(key::F(3));
       }},
      {2000,
       [&] {
         EXPECT_EQ(Row(24).rfind("Uploads: 612k (4)", 0), 0u) << Row(24);
         client_->SendKey(key::F(1));
       }},
      {3000,
       [&] {
         EXPECT_EQ(Row(25).rfind("Security: 50  Time: ", 0), 0u) << Row(25);
         client_->SendKey(key::Char('C'));
       }},
      {4000,
       [&] {
         shows(1, " SYSOP ");
         shows(13, " Kestrel ");
         for (char c : std::string("hello from the sysop")) client_->SendKey(key::Char(static_cast<uint8_t>(c)));
       }},
      {5000,
       [&] {
         shows(2, "hello from the sysop");
         client_->SendKey(key::kEsc);
       }},
  };
  EXPECT_EQ(RunDoor(), 0);
  EXPECT_EQ(next_, steps_.size());
  EXPECT_NE(WithoutColours(t_->line->Sent()).find("hello from the sysop"), std::string::npos);
  EXPECT_NE(SystemLog().find("Sysop paged (chatted with user)"), std::string::npos);
  // The page's tones sounded at the door and at the console.
  EXPECT_FALSE(t_->speaker->Events().empty());
  ASSERT_FALSE(console_speaker_->Events().empty());
  EXPECT_NE(console_speaker_->Events().front().frequency_hz, 0u);
}

// The attach console is no terminal the sysop's programs can run on: the shell and the Alt-F
// programs are not started, the console sees why, the caller sees nothing of it, the door goes on.
TEST_F(AttachedDoor, TheSysopsProgramsAreNotStartedAndTheConsoleSeesWhy) {
  Attach();
  const fs::path marker = t_->dir / "ran";
  t_->env->Set("COMSPEC", "/usr/bin/touch " + marker.string());
  t_->line->Script("Tide tables\r", 0);
  const std::string why = " not started: it runs only on the sysop's terminal (console tty)";
  steps_ = {
      {1000,
       [&] {
         t_->door.session.config.SetSysopCommand(1, "/usr/bin/touch " + marker.string());
         client_->SendKey(key::Alt('J'));
       }},
      {2000,
       [&] {
         EXPECT_TRUE(CopyHolds("! Shell" + why));
         client_->SendKey(key::AltF(1));
       }},
      {3000,
       [&] {
         EXPECT_TRUE(CopyHolds("! Alt-F1" + why));
         client_->SendKey(key::Char('C'));
       }},
      {4000,
       [&] {
         EXPECT_TRUE(CopyHolds(" SYSOP "));
         client_->SendKey(key::kEsc);
       }},
  };
  EXPECT_EQ(RunDoor(), 0);
  EXPECT_EQ(next_, steps_.size());
  EXPECT_FALSE(fs::exists(marker));
  EXPECT_EQ(t_->line->Sent().find("shelled"), std::string::npos);
  EXPECT_EQ(t_->line->Sent().find("not started"), std::string::npos);
}

// The caller waits out the page and leaves from the menu.
void ReasonThenQuit(TestDoor& t) {
  t.line->Script("Tide tables\r", 0);
  t.line->Script("8\r", 25000);
}

// The last two lines a program wrote: its last two arguments.
std::vector<std::string> LastTwoLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.size() > 2) lines.erase(lines.begin(), lines.end() - 2);
  return lines;
}

TEST_F(AttachedDoor, APageNobodyWatchesStartsTheNotifyProgram) {
  const fs::path fifo = t_->dir / "notify.fifo";
  ASSERT_TRUE(MakeFifo(fifo));
  t_->env->Set("VELUNA_PAGE_NOTIFY", std::string(VELUNA_BIN_DIR) + "/write_args " + fifo.string());
  ReasonThenQuit(*t_);
  EXPECT_EQ(RunDoor(), 0);
  EXPECT_EQ(LastTwoLines(ReadFifoUntilClosed(fifo)), (std::vector<std::string>{"1", "Tide tables"}));
}

TEST_F(AttachedDoor, APageTheConsoleWatchesStartsNoNotifyProgram) {
  Attach();
  t_->env->Set("VELUNA_PAGE_NOTIFY", "/nonexistent/notify");  // its start would be logged as failed
  ReasonThenQuit(*t_);
  EXPECT_EQ(RunDoor(), 0);
  EXPECT_NE(SystemLog().find("Sysop paged (no response)"), std::string::npos);
  EXPECT_EQ(SystemLog().find("Page notify"), std::string::npos);
}

// A console that attaches and goes again is only a detach: the door runs its dialogue to the end.
TEST_F(AttachedDoor, AConsoleThatGoesLeavesTheDoorRunning) {
  Attach();
  ReasonThenQuit(*t_);
  steps_ = {{2000, [&] { client_.reset(); }}};
  EXPECT_EQ(RunDoor(), 0);
  EXPECT_EQ(next_, steps_.size());
  EXPECT_NE(SystemLog().find("Sysop paged (no response)"), std::string::npos);
}

}  // namespace
}  // namespace veluna
