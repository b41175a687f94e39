#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/pidfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <memory>
#include <optional>

#include "platform/signals.h"

namespace veluna {

PathKind HostPathKind(const std::string& host_path) {
  struct stat st {};
  if (host_path.empty() || stat(host_path.c_str(), &st) != 0) return PathKind::kNone;
  if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
  return PathKind::kFile;
}

namespace {

// A descriptor the child shares with the door: its terminal settings and its blocking mode are
// the door's again when the child is gone, whatever the child left behind.
class SharedDescriptorState {
 public:
  explicit SharedDescriptorState(int fd) : fd_(fd) {
    flags_ = fcntl(fd_, F_GETFL);
    if (flags_ >= 0 && (flags_ & O_NONBLOCK)) fcntl(fd_, F_SETFL, flags_ & ~O_NONBLOCK);
    struct termios t {};
    if (isatty(fd_) && tcgetattr(fd_, &t) == 0) termios_ = t;
  }
  ~SharedDescriptorState() {
    if (termios_) tcsetattr(fd_, TCSADRAIN, &*termios_);
    if (flags_ >= 0) fcntl(fd_, F_SETFL, flags_);
  }
  SharedDescriptorState(const SharedDescriptorState&) = delete;
  SharedDescriptorState& operator=(const SharedDescriptorState&) = delete;

 private:
  int fd_;
  int flags_;
  std::optional<struct termios> termios_;
};

// The door's controlling terminal, while the door is its foreground: the child's group takes the
// foreground, as a command line gives it to the command it runs, and the door takes it back.
class ForegroundTerminal {
 public:
  ForegroundTerminal() {
    fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ >= 0 && tcgetpgrp(fd_) != getpgrp()) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~ForegroundTerminal() {
    if (fd_ < 0) return;
    // Taken back from the background, where the terminal would stop the door (SIGTTOU).
    sigset_t stop, old;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &stop, &old);
    tcsetpgrp(fd_, getpgrp());
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    close(fd_);
  }
  ForegroundTerminal(const ForegroundTerminal&) = delete;
  ForegroundTerminal& operator=(const ForegroundTerminal&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_ = -1;
};

class Descriptor {
 public:
  Descriptor() = default;
  ~Descriptor() { if (fd_ >= 0) close(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  bool Open(const StreamRedirect& redirect, int flags) {
    fd_ = open(redirect.path.c_str(), flags | O_CLOEXEC, 0666);
    return fd_ >= 0;
  }
  int Get() const { return fd_; }

 private:
  int fd_ = -1;
};

int OutputFlags(const StreamRedirect& redirect) {
  return O_WRONLY | O_CREAT | (redirect.append ? O_APPEND : O_TRUNC);
}

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  // Duplicating a descriptor onto itself clears its close-on-exec flag in the child.
  void Dup(int from, int to) { posix_spawn_file_actions_adddup2(&actions_, from, to); }
  void ChangeDirectory(const std::string& dir) {
    posix_spawn_file_actions_addchdir_np(&actions_, dir.c_str());
  }
  // The child's process group becomes the terminal's foreground before the program starts.
  void TakeTerminal(int tty_fd) { posix_spawn_file_actions_addtcsetpgrp_np(&actions_, tty_fd); }
  void CloseFrom(int fd) { posix_spawn_file_actions_addclosefrom_np(&actions_, fd); }
  const posix_spawn_file_actions_t* Get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// The child starts with every signal at its default action and none blocked, whatever the door
// set up for itself.
class SpawnAttributes {
 public:
  explicit SpawnAttributes(short extra_flags = 0) {
    posix_spawnattr_init(&attr_);
    sigset_t all, none;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr_, &all);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | extra_flags);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* Get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

// argv or envp for exec: pointers into the strings, ended by a null pointer.
std::vector<char*> NullEnded(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::vector<std::string> EnvironmentEntries(const std::map<std::string, std::string>& environment) {
  std::vector<std::string> entries;
  for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
  return entries;
}

ChildOutcome OutcomeOf(int status) {
  if (WIFSIGNALED(status)) return {ChildOutcome::Kind::kSignalled, WTERMSIG(status)};
  return {ChildOutcome::Kind::kExited, WEXITSTATUS(status)};
}

ChildOutcome WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return {ChildOutcome::Kind::kStartFailed, errno};
  }
  return OutcomeOf(status);
}

int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Whether the child has ended, without reaping it: as long as it is not reaped its number, and so
// its group's, belongs to nobody else.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// A child that is still running when the door must end: its whole group is asked to end (a
// stopped one is woken to hear it), then killed once the grace is over or the child has gone,
// whichever comes first, so nothing it started stays behind in its group.
void EndGroup(pid_t pid, int pidfd) {
  kill(-pid, SIGTERM);
  kill(-pid, SIGCONT);
  for (int64_t until = NowMs() + kChildGraceMs; !HasEnded(pid) && NowMs() < until;) {
    pollfd exited{pidfd, POLLIN, 0};
    poll(&exited, pidfd >= 0 ? 1 : 0, static_cast<int>(pidfd >= 0 ? until - NowMs() : 10));
  }
  kill(-pid, SIGKILL);
}

// How often the watch is asked at the least while nothing wakes the wait.
constexpr int kWatchCheckMs = 1000;

// Waits for the child, waking when it ends (its pidfd), when a watched descriptor hangs up, on a
// signal and once a second, to ask the watch whether the child must be ended.
ChildOutcome WaitWatching(pid_t pid, const ChildWatch& watch) {
  const int pidfd = pidfd_open(pid, 0);
  std::vector<pollfd> fds;
  if (pidfd >= 0) fds.push_back(pollfd{pidfd, POLLIN, 0});
  for (int fd : watch.hang_ups) {
    if (fd >= 0) fds.push_back(pollfd{fd, POLLRDHUP, 0});
  }
  ChildOutcome outcome;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      outcome = OutcomeOf(status);
      break;
    }
    if (done < 0 && errno != EINTR) {
      outcome = {ChildOutcome::Kind::kStartFailed, errno};
      break;
    }
    if (watch.must_end && watch.must_end()) {
      EndGroup(pid, pidfd);
      outcome = WaitFor(pid);
      break;
    }
    PollUnlessEnded(fds.data(), fds.size(), pidfd >= 0 ? kWatchCheckMs : 50);
    // A descriptor that has hung up stays so: it is not watched again.
    std::erase_if(fds, [&](const pollfd& p) {
      return p.fd != pidfd && (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
    });
  }
  if (pidfd >= 0) close(pidfd);
  return outcome;
}

constexpr int kStandardStreams[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};

// The door's descriptors the child shares: the sysop's terminal alone, or the door's standard
// streams and the caller's line.
std::vector<int> SharedDescriptors(const ChildProgram& setting) {
  if (setting.terminal >= 0) return {setting.terminal};
  std::vector<int> fds(std::begin(kStandardStreams), std::end(kStandardStreams));
  if (setting.line_descriptor > STDERR_FILENO) fds.push_back(setting.line_descriptor);
  return fds;
}

}  // namespace

ChildOutcome RunChild(const ChildProgram& setting, const ChildWatch& watch) {
  std::vector<std::unique_ptr<SharedDescriptorState>> shared;
  for (int fd : SharedDescriptors(setting)) shared.push_back(std::make_unique<SharedDescriptorState>(fd));
  // Given back before the shared descriptors' settings are: those are set from the foreground.
  ForegroundTerminal terminal;

  SpawnActions actions;
  if (terminal.Get() >= 0) actions.TakeTerminal(terminal.Get());
  if (setting.terminal >= 0) {
    for (int stream : kStandardStreams) actions.Dup(setting.terminal, stream);
  }
  Descriptor input, output, error;
  struct Stream { const StreamRedirect& redirect; Descriptor& fd; int flags; int target; };
  const Stream streams[] = {{setting.input, input, O_RDONLY, STDIN_FILENO},
                            {setting.output, output, OutputFlags(setting.output), STDOUT_FILENO},
                            {setting.error, error, OutputFlags(setting.error), STDERR_FILENO}};
  for (const Stream& s : streams) {
    if (s.redirect.path.empty()) continue;
    if (!s.fd.Open(s.redirect, s.flags)) return {ChildOutcome::Kind::kRedirectFailed, errno};
    actions.Dup(s.fd.Get(), s.target);
  }
  if (setting.line_descriptor > STDERR_FILENO) actions.Dup(setting.line_descriptor, setting.line_descriptor);
  // Whatever the door holds open without close-on-exec (an inherited line) stays the door's.
  if (setting.terminal >= 0) actions.CloseFrom(STDERR_FILENO + 1);
  if (!setting.directory.empty()) actions.ChangeDirectory(setting.directory);

  std::vector<std::string> words = {setting.program};
  words.insert(words.end(), setting.args.begin(), setting.args.end());
  std::vector<char*> argv = NullEnded(words);
  std::vector<std::string> entries = EnvironmentEntries(setting.environment);
  std::vector<char*> envp = NullEnded(entries);

  SpawnAttributes attributes(POSIX_SPAWN_SETPGROUP);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, setting.program.c_str(), actions.Get(), attributes.Get(), argv.data(),
                       envp.data());
  if (rc != 0) return {ChildOutcome::Kind::kStartFailed, rc};
  return WaitWatching(pid, watch);
}

int StartDetached(const std::string& program, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& environment) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv = NullEnded(words);
  std::vector<std::string> entries = EnvironmentEntries(environment);
  std::vector<char*> envp = NullEnded(entries);
  SpawnAttributes attributes(POSIX_SPAWN_SETSID);
  // A go-between child starts the program and ends at once, so the program is nobody's child
  // here and leaves no zombie behind; its start result comes back as the go-between's exit code.
  pid_t between = fork();
  if (between < 0) return errno;
  if (between == 0) {
    int null_fd = open("/dev/null", O_RDWR);
    if (null_fd < 0) _exit(errno);
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    close_range(STDERR_FILENO + 1, ~0U, 0);
    pid_t pid = 0;
    _exit(posix_spawnp(&pid, program.c_str(), nullptr, attributes.Get(), argv.data(), envp.data()));
  }
  ChildOutcome outcome = WaitFor(between);
  if (outcome.kind == ChildOutcome::Kind::kExited) return outcome.value;
  return outcome.kind == ChildOutcome::Kind::kSignalled ? EINTR : outcome.value;
}

}  // namespace veluna
