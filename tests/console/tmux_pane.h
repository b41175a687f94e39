#pragma once
// The sysop console on a real terminal: the real door runs in a tmux pane with its console on the
// pane's tty and the caller on a TCP connection from the test. Keys go in with send-keys, the
// screen comes back with capture-pane. Every wait is bounded by a deadline.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/door_process.h"
#include "rig/test_processes.h"

extern char** environ;

namespace veluna::tmux {

constexpr int kWaitMs = 20000;

// Runs a program with its arguments, no shell, with `settings` ("NAME=value") added to its
// environment; gives its standard output. A program that leaves a server behind (tmux's first
// command) must not keep the pipe: `output` false sends it nowhere.
inline std::string Run(const std::vector<std::string>& args, int* status = nullptr, bool output = true,
                       const std::vector<std::string>& settings = {}) {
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
  std::vector<std::string> environment = settings;
  for (char** e = environ; *e != nullptr; ++e) environment.push_back(*e);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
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

inline bool HaveTmux() {
  int status = -1;
  Run({"tmux", "-V"}, &status);
  return status == 0;
}

// `count` screen columns of a captured row from 1-based `column` on (the row is UTF-8, one
// character a column); shorter when the row ends first.
inline std::string Columns(const std::string& row, int column, size_t count) {
  size_t at = 0;
  auto next = [&](size_t i) {
    do ++i;
    while (i < row.size() && (static_cast<unsigned char>(row[i]) & 0xC0) == 0x80);
    return i;
  };
  for (int c = 1; c < column && at < row.size(); ++c) at = next(at);
  size_t end = at;
  for (size_t n = 0; n < count && end < row.size(); ++n) end = next(end);
  return row.substr(at, end - at);
}

// The screen columns a UTF-8 text takes, one a character.
inline size_t CountColumns(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// One tmux server of its own, with one pane running a command (the door, or a console). The
// server and all that runs in it carry the marks of the test's processes: what the end of the
// server leaves running (a door that goes on without its console) is ended with it.
class Pane {
 public:
  Pane(std::string server, int rows, int columns = 80) : server_(std::move(server)), rows_(rows), columns_(columns) {}
  ~Pane() {
    Tmux({"kill-server"});
    processes_.EndAll();
  }

  bool Start(const std::string& command) {
    int status = -1;
    Run({"tmux", "-L", server_, "-f", "/dev/null", "new-session", "-d", "-s", "door", "-x", std::to_string(columns_), "-y",
         std::to_string(rows_), command},
        &status, false, processes_.Settings());
    return status == 0;
  }
  // The pane's terminal goes away, as when its window is closed: the door's console hangs up.
  void Kill() { Tmux({"kill-server"}); }
  // The processes started in the pane that still run (the door, the shell around it).
  std::vector<pid_t> Running() const { return processes_.Running(); }
  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "door"};
    args.insert(args.end(), keys.begin(), keys.end());
    Tmux(args);
  }
  void Literal(const std::string& text) { Tmux({"send-keys", "-t", "door", "-l", text}); }
  // The pane's rows, 1-based (index 0 unused), as UTF-8 text; with `colours`, with the escapes
  // that give each its colours and attributes.
  std::vector<std::string> Rows(bool colours = false) {
    std::vector<std::string> rows = {""};
    const std::string text = Tmux(colours ? std::vector<std::string>{"capture-pane", "-p", "-e", "-t", "door"}
                                          : std::vector<std::string>{"capture-pane", "-p", "-t", "door"});
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      rows.push_back(text.substr(start, end - start));
    }
    rows.resize(static_cast<size_t>(rows_) + 1);
    return rows;
  }

 private:
  std::string Tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-L", server_});
    return Run(args);
  }
  std::string server_;
  int rows_, columns_;
  TestProcesses processes_;
};

// The caller's end of the line: a TCP connection, or two FIFOs on the door's standard input and
// output; what the door sent is kept.
class Caller {
 public:
  ~Caller() {
    if (from_door_ >= 0) ::close(from_door_);
    if (to_door_ >= 0 && to_door_ != from_door_) ::close(to_door_);
  }
  bool Connect(int port, const std::function<bool()>& until) {
    while (!until()) {
      if ((from_door_ = to_door_ = e2e::ConnectToLoopback(port)) >= 0) return true;
      ::poll(nullptr, 0, 50);
    }
    return false;
  }
  // The FIFOs the door's standard input comes from and its standard output goes to, once the
  // door's shell line has opened them.
  bool OpenFifos(const std::string& to_door, const std::string& from_door, const std::function<bool()>& until) {
    from_door_ = ::open(from_door.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (from_door_ >= 0 && !until()) {
      if ((to_door_ = ::open(to_door.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0) return true;
      ::poll(nullptr, 0, 50);  // nobody reads the FIFO yet
    }
    return false;
  }
  void Send(const std::string& bytes) {
    if (::write(to_door_, bytes.data(), bytes.size()) < 0) ADD_FAILURE() << "send";
  }
  // Takes what the door sent, so its output never backs up.
  void Drain() {
    char buffer[4096];
    pollfd p{from_door_, POLLIN, 0};
    while (from_door_ >= 0 && !ended_ && ::poll(&p, 1, 0) > 0) {
      const ssize_t n = ::read(from_door_, buffer, sizeof buffer);
      if (n <= 0) {
        ended_ = true;
        return;
      }
      received_.append(buffer, static_cast<size_t>(n));
    }
  }
  const std::string& Received() const { return received_; }
  // The door closed the line.
  bool Ended() const { return ended_; }

 private:
  int from_door_ = -1, to_door_ = -1;
  bool ended_ = false;
  std::string received_;
};

// A door in a pane of its own with a caller connected; the BBS is set up before the start.
class PaneDoor : public testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }

  // A sample BBS with a caller at 38400 bps; Start runs the door on it.
  e2e::SampleBbs& Bbs(SampleBbsOptions options = {}) {
    if (options.caller_speed == 0) options.caller_speed = 38400;
    bbs_ = std::make_unique<e2e::SampleBbs>(options);
    return *bbs_;
  }

  // Starts the door in the pane (settings in env besides the fixed ones) and connects the caller,
  // unless the session is a local one, which waits for none. The pane's shell outlives the end
  // of its terminal, to write the exit code of a door that goes on without it. The caller comes
  // in on listen:, or with caller_on_stdio_ on the door's standard input and output (FIFOs), the
  // pane's terminal then being the door's console and standard error alone.
  void Start(const std::map<std::string, std::string>& env = {}, bool caller = true, int rows = 25, int columns = 80) {
    if (!bbs_) Bbs();
    exit_file_ = (bbs_->dir / "exit_code").string();
    port_ = e2e::FreePort();
    const std::string to_door = (bbs_->dir / "to_door").string(), from_door = (bbs_->dir / "from_door").string();
    pane_ = std::make_unique<Pane>("veluna-console-" + std::to_string(::getpid()), rows, columns);
    std::string settings = "RA='" + bbs_->layout.ra + "' VELUNA_LINE=" +
                           (caller_on_stdio_ ? "stdio" : "listen:127.0.0.1:" + std::to_string(port_)) +
                           " VELUNA_CONSOLE=tty VELUNA_SPEAKER=none";
    for (const auto& [name, value] : env) settings += " " + name + "='" + value + "'";
    std::string streams;
    if (caller_on_stdio_) {
      ASSERT_EQ(::mkfifo(to_door.c_str(), 0600), 0);
      ASSERT_EQ(::mkfifo(from_door.c_str(), 0600), 0);
      streams = " <'" + to_door + "' >'" + from_door + "'";
    }
    const std::string command = "trap '' HUP; cd '" + bbs_->layout.node_dir.string() + "' && " + settings + " '" +
                                bbs_->layout.door_program.string() + "'" + streams + "; echo $? > '" + exit_file_ + "'";
    ASSERT_TRUE(pane_->Start(command));
    if (!caller) return;
    const auto deadline = Deadline();
    if (caller_on_stdio_) {
      ASSERT_TRUE(caller_.OpenFifos(to_door, from_door, [&] { return Past(deadline); })) << "the door does not read";
    } else {
      ASSERT_TRUE(caller_.Connect(port_, [&] { return Past(deadline); })) << "the door does not listen";
    }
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
  // Waits until `text` stands at `column` of `row`.
  bool WaitForAt(int row, int column, const std::string& text) {
    return WaitFor([&](const std::vector<std::string>& rows) {
      return Columns(rows[row], column, CountColumns(text)) == text;
    });
  }
  // Waits until what the caller has received passes `seen`.
  bool WaitForCallerBytes(const std::function<bool(const std::string&)>& seen) {
    const auto deadline = Deadline();
    for (;;) {
      caller_.Drain();
      if (seen(caller_.Received())) return true;
      if (Past(deadline) || caller_.Ended()) return false;
      ::poll(nullptr, 0, 50);
    }
  }
  bool WaitForCaller(const std::string& text) {
    return WaitForCallerBytes([&](const std::string& bytes) { return bytes.find(text) != std::string::npos; });
  }
  std::string Shown() const {
    std::string all;
    for (size_t i = 1; i < rows_.size(); ++i) all += std::to_string(i) + ": " + rows_[i] + "\n";
    return all;
  }
  // The door's exit code as the pane's shell saw it; empty when it did not end in time.
  std::string ExitCode() {
    const auto deadline = Deadline();
    std::string code;
    while (code.empty() && !Past(deadline)) {
      caller_.Drain();
      code = e2e::ReadFile(exit_file_);
      if (code.empty()) ::poll(nullptr, 0, 50);
    }
    return code;
  }

  std::unique_ptr<e2e::SampleBbs> bbs_;
  std::unique_ptr<Pane> pane_;
  Caller caller_;
  bool caller_on_stdio_ = false;
  std::string exit_file_;
  int port_ = 0;
  std::vector<std::string> rows_;
};

}  // namespace veluna::tmux
