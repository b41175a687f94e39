// Every wait of the real door ends: on the signals that end it and on the caller's hang-up, at
// the reason field, during a long tone of the page, in the chat, in the user editor and while an
// external chat program runs that never ends by itself. The exit code is the break's (255) or the
// lost carrier's (6), the node's USERDOES and RAREADY go as the exit handler takes them, and
// EXITINFO.BBS stays whole. Every other signal that would end the process takes the break's way
// too, and a door with nobody at either end says so and ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>

#include "e2e/door_process.h"
#include "e2e/proc_figures.h"
#include "e2e/sample_dialogue.h"

namespace veluna::e2e {
namespace {

// A tone as long as a tune may hold one: a page's wait that runs for over a minute.
constexpr const char* kLongTune = "TONE 440 6553\r\n";
constexpr const char* kChildPids = "pids";  // where the external chat program writes its numbers

enum class Place { kReason, kLongTone, kChat, kUserEditor, kChildProgram };

struct EndCase {
  const char* name;
  Place place;
  int signal;  // 0: the caller hangs up instead
  int code;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

// The sysop's places need the door's own terminal, and the caller then comes in on listen:.
bool AtTheConsole(Place place) { return place == Place::kChat || place == Place::kUserEditor || place == Place::kChildProgram; }

class DoorEnds : public ::testing::TestWithParam<EndCase> {
 protected:
  DoorEnds() : bbs_(RemoteCaller()) {
    ConfigRecord config = bbs_.Config();
    config.SetPageLength(255);
    bbs_.SetConfig(config);
    WriteFile(bbs_.layout.door_dir / "LONG.TUN", kLongTune);
    bbs_.SetDoorKey("PAGETUNE", "@DOOR\\LONG.TUN");
    semaphores_ = bbs_.Config().SemaphorePath();
    WriteFile(semaphores_ / "USERDOES.1", "Paging the sysop\r\n");
    WriteFile(semaphores_ / "RAREADY.1", "");
    bbs_.BackdateExitInfo();
  }

  // Starts the door and brings it to the place; false (with a failure) when it does not get there.
  bool Reach(Place place) {
    if (place == Place::kChildProgram) {
      // The BBS's external chat: a copy of the helper program with a short path, as the door
      // cuts the command.
      fs::copy_file(BinPath("never_ends"), bbs_.dir / "chat");
      bbs_.SetDoorKey("CHATPROGRAM", "");
      ConfigRecord config = bbs_.Config();
      config.SetExternalChat((bbs_.dir / "chat").string() + " " + kChildPids);
      bbs_.SetConfig(config);
    }
    DoorStart start;
    start.sysop_terminal = AtTheConsole(place);
    door_ = std::make_unique<DoorProcess>(bbs_, start.sysop_terminal ? "listen:127.0.0.1:" + std::to_string(FreePort()) : "stdio",
                                          std::map<std::string, std::string>{}, std::vector<std::string>{}, start);
    DoorProcess& door = *door_;
    if (!door.WaitFor(kReasonScreen)) return Failed("the reason screen");
    if (place == Place::kReason) return true;
    if (place == Place::kUserEditor) {
      door.TypeOnConsole("\x1b" "e");
      return door.WaitFor("looking at your account") || Failed("the user editor");
    }
    door.Send("Bring the lantern\r");
    if (!door.WaitFor(kPagingScreen)) return Failed("the page");
    if (place == Place::kLongTone) return true;
    door.TypeOnConsole("C");
    if (place == Place::kChat) return door.WaitFor("CTRL-W") || Failed("the chat");
    return ChildStarted() || Failed("the external chat program");
  }

  bool Failed(const char* what) {
    ADD_FAILURE() << "the door did not get to " << what << ": " << door_->Received() << door_->Shown() << door_->Errors();
    return false;
  }

  // The external chat program has written its own number and its child's.
  bool ChildStarted() {
    const fs::path file = bbs_.layout.node_dir / kChildPids;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTextWaitMs);
    while (!fs::exists(file)) {
      if (std::chrono::steady_clock::now() > until) return false;
      door_->Pump(50);
    }
    std::istringstream numbers(ReadFile(file));
    numbers >> child_ >> grandchild_;
    return child_ > 0 && grandchild_ > 0;
  }

  SampleBbs bbs_;
  fs::path semaphores_;
  std::unique_ptr<DoorProcess> door_;
  pid_t child_ = 0, grandchild_ = 0;
};

TEST_P(DoorEnds, EveryWaitEndsAsTheExitHandlerLeavesIt) {
  const EndCase& c = GetParam();
  ASSERT_TRUE(Reach(c.place));
  if (c.signal != 0) {
    door_->Signal(c.signal);
  } else {
    door_->HangUp();
  }
  EXPECT_EQ(door_->Wait(), c.code) << door_->Errors();
  EXPECT_FALSE(fs::exists(semaphores_ / "USERDOES.1"));
  EXPECT_FALSE(fs::exists(semaphores_ / "RAREADY.1"));
  EXPECT_EQ(fs::file_size(bbs_.layout.node_dir / "EXITINFO.BBS"), ExitInfoRecord::kSize);
  if (c.place == Place::kChildProgram) {
    EXPECT_FALSE(StillRunning(child_)) << "the external chat program outlived the door";
    EXPECT_FALSE(StillRunning(grandchild_)) << "the external chat program's child outlived the door";
  } else {
    EXPECT_FALSE(bbs_.ExitInfoRewritten());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Waits, DoorEnds,
    ::testing::Values(EndCase{"ReasonSigterm", Place::kReason, SIGTERM, 255},
                      EndCase{"ReasonSigint", Place::kReason, SIGINT, 255},
                      EndCase{"ReasonSighup", Place::kReason, SIGHUP, 6},
                      EndCase{"LongToneSigterm", Place::kLongTone, SIGTERM, 255},
                      EndCase{"LongToneSigint", Place::kLongTone, SIGINT, 255},
                      EndCase{"LongToneSighup", Place::kLongTone, SIGHUP, 6},
                      EndCase{"LongToneCallerHangsUp", Place::kLongTone, 0, 6},
                      EndCase{"ChatSigterm", Place::kChat, SIGTERM, 255},
                      EndCase{"ChatSigint", Place::kChat, SIGINT, 255},
                      EndCase{"ChatSighup", Place::kChat, SIGHUP, 6},
                      EndCase{"UserEditorSigterm", Place::kUserEditor, SIGTERM, 255},
                      EndCase{"UserEditorSigint", Place::kUserEditor, SIGINT, 255},
                      EndCase{"UserEditorSighup", Place::kUserEditor, SIGHUP, 6},
                      EndCase{"UserEditorCallerHangsUp", Place::kUserEditor, 0, 6},
                      EndCase{"ChildProgramSigterm", Place::kChildProgram, SIGTERM, 255},
                      EndCase{"ChildProgramSigint", Place::kChildProgram, SIGINT, 255},
                      EndCase{"ChildProgramSighup", Place::kChildProgram, SIGHUP, 6},
                      EndCase{"ChildProgramCallerHangsUp", Place::kChildProgram, 0, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// Every other signal whose default would end the process ends the door through its exit handler,
// as the break does; a broken pipe ends nothing (the door goes on, and the caller leaves with Esc).
struct SignalCase {
  const char* name;
  int signal;
  int code;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class OtherSignals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(OtherSignals, TakeTheBreaksWay) {
  const SignalCase& c = GetParam();
  SampleBbs bbs(RemoteCaller());
  const fs::path semaphores = bbs.Config().SemaphorePath();
  WriteFile(semaphores / "USERDOES.1", "Paging the sysop\r\n");
  WriteFile(semaphores / "RAREADY.1", "");
  DoorProcess door(bbs, "stdio");
  ASSERT_TRUE(door.WaitFor(kReasonScreen)) << door.Received();
  door.Signal(c.signal);
  if (c.code == 0) {
    door.Send("x");
    ASSERT_TRUE(door.WaitFor("x", door.Received().size())) << "the door went deaf";
    door.Send("\x1b");
  }
  EXPECT_EQ(door.Wait(), c.code) << door.Errors();
  EXPECT_FALSE(fs::exists(semaphores / "USERDOES.1"));
  EXPECT_FALSE(fs::exists(semaphores / "RAREADY.1"));
}

INSTANTIATE_TEST_SUITE_P(Signals, OtherSignals,
                         ::testing::Values(SignalCase{"Quit", SIGQUIT, 255}, SignalCase{"User1", SIGUSR1, 255},
                                           SignalCase{"User2", SIGUSR2, 255}, SignalCase{"Alarm", SIGALRM, 255},
                                           SignalCase{"FileSize", SIGXFSZ, 255}, SignalCase{"CpuTime", SIGXCPU, 255},
                                           SignalCase{"BrokenPipe", SIGPIPE, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Console none and no caller (no EXITINFO.BBS, or -L for a caller's speed of 0): no key could
// ever come, and the door says so instead of waiting.
struct NobodyCase {
  const char* name;
  bool exit_info;
  std::vector<std::string> args;
};

void PrintTo(const NobodyCase& c, std::ostream* os) { *os << c.name; }

class NobodyThere : public ::testing::TestWithParam<NobodyCase> {};

TEST_P(NobodyThere, EndsWithTheStartFailure) {
  SampleBbsOptions options = RemoteCaller();
  options.exit_info = GetParam().exit_info;
  SampleBbs bbs(options);
  DoorProcess door(bbs, "stdio", {}, GetParam().args);
  EXPECT_EQ(door.Wait(), 1);
  EXPECT_TRUE(Contains(door.Errors(), "nobody is at either end")) << door.Errors();
  EXPECT_EQ(door.Received(), "");
}

INSTANTIATE_TEST_SUITE_P(Sessions, NobodyThere,
                         ::testing::Values(NobodyCase{"NoExitInfo", false, {}}, NobodyCase{"LocalOption", true, {"-L"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace veluna::e2e
