#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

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

// Ctrl-C and Ctrl-\ on the shared terminal are meant for the child; the door ignores them while
// it waits, as a command line does.
class InterruptsIgnored {
 public:
  InterruptsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved_int_);
    sigaction(SIGQUIT, &ignore, &saved_quit_);
  }
  ~InterruptsIgnored() {
    sigaction(SIGINT, &saved_int_, nullptr);
    sigaction(SIGQUIT, &saved_quit_, nullptr);
  }
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

 private:
  struct sigaction saved_int_ {};
  struct sigaction saved_quit_ {};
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

ChildOutcome WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return {ChildOutcome::Kind::kStartFailed, errno};
  }
  if (WIFSIGNALED(status)) return {ChildOutcome::Kind::kSignalled, WTERMSIG(status)};
  return {ChildOutcome::Kind::kExited, WEXITSTATUS(status)};
}

}  // namespace

ChildOutcome RunChild(const ChildProgram& setting) {
  SpawnActions actions;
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
  if (!setting.directory.empty()) actions.ChangeDirectory(setting.directory);

  std::vector<std::string> words = {setting.program};
  words.insert(words.end(), setting.args.begin(), setting.args.end());
  std::vector<char*> argv = NullEnded(words);
  std::vector<std::string> entries = EnvironmentEntries(setting.environment);
  std::vector<char*> envp = NullEnded(entries);

  std::vector<int> shared_fds = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
  if (setting.line_descriptor > STDERR_FILENO) shared_fds.push_back(setting.line_descriptor);
  std::vector<std::unique_ptr<SharedDescriptorState>> shared;
  for (int fd : shared_fds) shared.push_back(std::make_unique<SharedDescriptorState>(fd));
  InterruptsIgnored interrupts;
  SpawnAttributes attributes;
  pid_t pid = 0;
  int rc = posix_spawn(&pid, setting.program.c_str(), actions.Get(), attributes.Get(), argv.data(),
                       envp.data());
  if (rc != 0) return {ChildOutcome::Kind::kStartFailed, rc};
  return WaitFor(pid);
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
