// The sysop console on a real terminal: the real door runs in a tmux pane with its console on the
// pane's tty and the caller on a TCP connection from this test. Keys go in with send-keys, the
// screen comes back with capture-pane. Every wait is bounded by a deadline.
#include <gtest/gtest.h>

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "e2e/door_process.h"

extern char** environ;

namespace veluna {
namespace {

using e2e::SampleBbs;

constexpr int kWaitMs = 20000;

// Runs a program with its arguments, no shell; gives its standard output. A program that leaves a
// server behind (tmux's first command) must not keep the pipe: `output` false sends it nowhere.
std::string Run(const std::vector<std::string>& args, int* status = nullptr, bool output = true) {
  int out[2];
  if (::pipe(out) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output) {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(out[0]);
  int st = -1;
  if (spawned == 0) ::waitpid(pid, &st, 0);
  if (status) *status = st;
  return text;
}

bool HaveTmux() {
  int status = -1;
  Run({"tmux", "-V"}, &status);
  return status == 0;
}

// One tmux server of its own, with one 80 x 25 pane running the door.
class Pane {
 public:
  explicit Pane(std::string server) : server_(std::move(server)) {}
  ~Pane() { Tmux({"kill-server"}); }

  bool Start(const std::string& command) {
    int status = -1;
    Run({"tmux", "-L", server_, "-f", "/dev/null", "new-session", "-d", "-s", "door", "-x", "80", "-y", "25",
         command},
        &status, false);
    return status == 0;
  }
  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "door"};
    args.insert(args.end(), keys.begin(), keys.end());
    Tmux(args);
  }
  void Literal(const std::string& text) { Tmux({"send-keys", "-t", "door", "-l", text}); }
  // The pane's rows, 1-based (index 0 unused), as UTF-8 text.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows = {""};
    const std::string text = Tmux({"capture-pane", "-p", "-t", "door"});
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      rows.push_back(text.substr(start, end - start));
    }
    rows.resize(26);
    return rows;
  }

 private:
  std::string Tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-L", server_});
    return Run(args);
  }
  std::string server_;
};

// The caller's end of the line.
class Caller {
 public:
  ~Caller() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Connect(int port, const std::function<bool()>& until) {
    while (!until()) {
      int s = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(port));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        fd_ = s;
        return true;
      }
      ::close(s);
      ::poll(nullptr, 0, 50);
    }
    return false;
  }
  void Send(const std::string& bytes) {
    if (::write(fd_, bytes.data(), bytes.size()) < 0) ADD_FAILURE() << "send";
  }
  // Takes what the door sent, so its output never backs up.
  void Drain() {
    char buffer[4096];
    pollfd p{fd_, POLLIN, 0};
    while (fd_ >= 0 && ::poll(&p, 1, 0) > 0 && ::read(fd_, buffer, sizeof buffer) > 0) {
    }
  }

 private:
  int fd_ = -1;
};

class SysopConsole : public testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    SampleBbsOptions options;
    options.caller_speed = 38400;
    bbs_ = std::make_unique<SampleBbs>(options);
    exit_file_ = (bbs_->dir / "exit_code").string();
    port_ = e2e::FreePort();
    pane_ = std::make_unique<Pane>("veluna-console-" + std::to_string(::getpid()));
    const std::string command = "cd '" + bbs_->layout.node_dir.string() + "' && RA='" + bbs_->layout.ra +
                                "' VELUNA_LINE=listen:127.0.0.1:" + std::to_string(port_) +
                                " VELUNA_CONSOLE=tty VELUNA_SPEAKER=none '" + bbs_->layout.door_program.string() +
                                "'; echo $? > '" + exit_file_ + "'";
    ASSERT_TRUE(pane_->Start(command));
    const auto deadline = Deadline();
    ASSERT_TRUE(caller_.Connect(port_, [&] { return Past(deadline); })) << "the door does not listen";
  }

  static std::chrono::steady_clock::time_point Deadline() {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  }
  static bool Past(std::chrono::steady_clock::time_point deadline) {
    return std::chrono::steady_clock::now() > deadline;
  }

  // Waits until the pane shows what `seen` looks for; the rows last seen are in rows_.
  bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& seen) {
    const auto deadline = Deadline();
    for (;;) {
      caller_.Drain();
      rows_ = pane_->Rows();
      if (seen(rows_)) return true;
      if (Past(deadline)) return false;
      ::poll(nullptr, 0, 50);  // the door is a process of its own: give it a moment
    }
  }
  bool WaitForRow(int row, const std::string& text) {
    return WaitFor([&](const std::vector<std::string>& rows) { return rows[row].find(text) != std::string::npos; });
  }
  std::string Shown() const {
    std::string all;
    for (size_t i = 1; i < rows_.size(); ++i) all += std::to_string(i) + ": " + rows_[i] + "\n";
    return all;
  }

  std::unique_ptr<SampleBbs> bbs_;
  std::unique_ptr<Pane> pane_;
  Caller caller_;
  std::string exit_file_;
  int port_ = 0;
  std::vector<std::string> rows_;
};

TEST_F(SysopConsole, StatusPagesChatAndLeave) {
  // Page 1: the caller, the line, the paging indicator, the node.
  pane_->Keys({"F1"});
  ASSERT_TRUE(WaitForRow(24, "Ilse Marwick (Kestrel) of Lowmoor Quay at 38400")) << Shown();
  EXPECT_NE(rows_[24].find("(PAGE ON)"), std::string::npos) << Shown();
  EXPECT_NE(rows_[24].find("(Node 1)"), std::string::npos) << Shown();
  EXPECT_EQ(rows_[25].rfind("Security: 50  Time: ", 0), 0u) << Shown();
  EXPECT_NE(rows_[25].find("(ANSI)"), std::string::npos) << Shown();

  // Page 3: transfers and flags.
  pane_->Keys({"F3"});
  ASSERT_TRUE(WaitForRow(25, "Flags: (A):")) << Shown();
  EXPECT_EQ(rows_[24].rfind("Uploads: ", 0), 0u) << Shown();
  EXPECT_NE(rows_[24].find("Downloads: "), std::string::npos) << Shown();

  // Page 9: the help.
  pane_->Keys({"F9"});
  ASSERT_TRUE(WaitForRow(24, "ALT: (C)hat")) << Shown();
  EXPECT_EQ(rows_[24].rfind("ALT: (C)hat          (H)angup (J)Shell (L)ockout (P)WDview (E)dit, (N)extOn", 0), 0u)
      << Shown();
  EXPECT_EQ(rows_[25].rfind("     (S)ecurity (O)verride Paging ^", 0), 0u) << Shown();

  // F10: the status rows go; F1 brings them back.
  pane_->Keys({"F10"});
  ASSERT_TRUE(WaitFor([](const std::vector<std::string>& rows) {
    return rows[24].find("ALT:") == std::string::npos && rows[25].find("(S)ecurity") == std::string::npos;
  })) << Shown();
  pane_->Keys({"F1"});
  ASSERT_TRUE(WaitForRow(25, "Security: 50")) << Shown();

  // Alt-C: the split-screen chat, the sysop above, the caller below.
  pane_->Keys({"M-c"});
  ASSERT_TRUE(WaitFor([](const std::vector<std::string>& rows) {
    return rows[1].find(" SYSOP ") != std::string::npos && rows[13].find(" Kestrel ") != std::string::npos;
  })) << Shown();
  EXPECT_NE(rows_[12].find("CTRL-W"), std::string::npos) << Shown();
  EXPECT_NE(rows_[12].find("REDRAW SCREEN"), std::string::npos) << Shown();
  caller_.Send("hello from the caller");
  ASSERT_TRUE(WaitForRow(14, "hello from the caller")) << Shown();
  pane_->Literal("hello from the sysop");
  ASSERT_TRUE(WaitForRow(2, "hello from the sysop")) << Shown();
  EXPECT_NE(rows_[24].find("Ilse Marwick"), std::string::npos) << Shown();  // the status rows stay

  // Esc ends the chat; Alt-X leaves the door.
  pane_->Keys({"Escape"});
  ASSERT_TRUE(WaitFor([](const std::vector<std::string>& rows) {
    return rows[1].find(" SYSOP ") == std::string::npos;
  })) << Shown();
  pane_->Keys({"M-x"});
  const auto deadline = Deadline();
  std::string code;
  while (code.empty() && !Past(deadline)) {
    caller_.Drain();
    code = e2e::ReadFile(exit_file_);
    if (code.empty()) ::poll(nullptr, 0, 50);
  }
  EXPECT_EQ(code, "0\n") << Shown();
}

}  // namespace
}  // namespace veluna
