#pragma once
// lrzsz's sz as the sending peer: a child on one end of a socketpair, the door's line on the
// other (an "fd:N" line), and a Door with the real clock around that line. The child is killed
// and reaped when the peer goes, whatever the test did.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "door_context.h"

namespace veluna::zmodem_test {

namespace fs = std::filesystem;

// A display that lets a test act while the transfer runs, each time the window is shown.
class WatchingDisplay : public Display {
 public:
  std::function<void(const Screen&)> on_refresh;
  void Refresh(const Screen& screen) override {
    if (on_refresh) on_refresh(screen);
  }
};

class SzPeer {
 public:
  // Runs `program` (sz or rz) with args in `directory`, its standard input and output one end
  // of a socketpair whose other end is LineDescriptor(); or, given `other_end`, that descriptor
  // (another peer's line). Its error output goes to `log`, for a failing test to show. With
  // `line_stays_up` the connection outlives the program, as a modem line does when the caller's
  // program ends.
  SzPeer(const std::string& program, const std::vector<std::string>& args, const fs::path& directory,
         const fs::path& log, int other_end = -1, bool line_stays_up = false) {
    int fds[2] = {-1, other_end};
    if (other_end < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
      throw std::runtime_error("socketpair");
    }
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::dup2(fds[1], 0);
      ::dup2(fds[1], 1);
      int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) ::dup2(err, 2);
      if (::chdir(directory.c_str()) != 0) ::_exit(126);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execvp(program.c_str(), argv.data());
      ::_exit(127);
    }
    if (other_end < 0 && !line_stays_up) ::close(fds[1]);
    if (other_end < 0 && line_stays_up) held_fd_ = fds[1];
    line_fd_ = fds[0];
  }

  ~SzPeer() {
    if (pid_ > 0 && !exit_code_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (line_fd_ >= 0) ::close(line_fd_);
    if (held_fd_ >= 0) ::close(held_fd_);
  }

  SzPeer(const SzPeer&) = delete;
  SzPeer& operator=(const SzPeer&) = delete;

  int LineDescriptor() const { return line_fd_; }
  void Signal(int signal) const { ::kill(pid_, signal); }

  // The child's exit code (128 + signal when a signal ended it); it is killed after the deadline.
  int Wait(std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
    if (exit_code_) return *exit_code_;
    auto end = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    struct rusage usage = {};
    while (::wait4(pid_, &status, WNOHANG, &usage) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        ::kill(pid_, SIGKILL);
        ::wait4(pid_, &status, 0, &usage);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    cpu_seconds_ = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return *exit_code_;
  }

  // User and system time the child used, once it has been waited for.
  double CpuSeconds() const { return cpu_seconds_; }

  static double Seconds(const struct timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

 private:
  pid_t pid_ = -1;
  int line_fd_ = -1, held_fd_ = -1;
  std::optional<int> exit_code_;
  double cpu_seconds_ = 0;
};

// Bytes of no pattern a compressor or an escape could use, the same for the same seed.
inline std::string RandomBytes(size_t size, uint32_t seed) {
  std::mt19937_64 random(seed);
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; i += 8) {
    uint64_t word = random();
    for (size_t j = 0; j < 8 && i + j < size; ++j) bytes[i + j] = static_cast<char>(word >> (8 * j));
  }
  return bytes;
}

// A Door with the real clock, a headless screen watched by `display`, no local keys, and the
// caller's line on the descriptor of the peer.
inline std::unique_ptr<Door> DoorOnDescriptor(int fd, std::unique_ptr<Display> display,
                                              std::unique_ptr<Keyboard> keyboard = MakeNullKeyboard()) {
  auto d = std::make_unique<Door>();
  Host& host = d->host;
  host.clock = MakeRealClock();
  host.screen = std::make_unique<Screen>(25);
  host.display = std::move(display);
  host.keyboard = std::move(keyboard);
  host.files = std::make_unique<Files>();
  std::string error;
  host.line = MakeLine("fd:" + std::to_string(fd), error);
  if (!host.line || !host.line->Open()) throw std::runtime_error("line: " + error);
  Door* door = d.get();
  host.clock->SetWatchSource([door](WatchedDescriptors& fds) { fds.caller.push_back(door->host.line->Descriptor()); });
  host.clock->SetBeforeIdle([door] { door->host.line->Flush(); });
  d->session.connect_speed = 38400;
  return d;
}

}  // namespace veluna::zmodem_test
