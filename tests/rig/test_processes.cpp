/*
 * Finds processes by an entry in the environment that /proc shows for them, ends those of one
 * owner, and runs commands and waits for children. A started program must be given the mark from
 * Settings or AddTo, or Running and EndAll cannot find it. EndAll scans again after each round of
 * kills until a scan comes back empty or its time is up.
 */
#include "rig/test_processes.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace veluna {

namespace {

constexpr int kEndWaitMs = 10000;

// A process that has gone or may not be read gives an empty text, which holds no entry.
std::string Environment(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Entries end in a zero byte and are compared whole, so an owner 12-1 is not taken for 12-10.
bool Holds(const std::string& environment, const std::string& entry) {
  for (size_t start = 0; start < environment.size();) {
    size_t end = environment.find('\0', start);
    if (end == std::string::npos) end = environment.size();
    if (environment.compare(start, end - start, entry) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The process number keeps test programs that run side by side apart, the serial the objects
// within one: 4711-1, then 4711-2.
std::string NewOwner() {
  static std::atomic<int> serial{0};
  return std::to_string(::getpid()) + "-" + std::to_string(++serial);
}

}  // namespace

std::vector<pid_t> ProcessesMarked(const std::string& name, const std::string& value) {
  const std::string entry = name + "=" + value;
  std::vector<pid_t> found;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* e = ::readdir(proc)) {
    if (!std::isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
    const pid_t pid = static_cast<pid_t>(std::atol(e->d_name));
    // A zombie has no environment any more: it runs nothing.
    if (pid != ::getpid() && Holds(Environment(pid), entry)) found.push_back(pid);
  }
  ::closedir(proc);
  return found;
}

TestProcesses::TestProcesses() : owner_(NewOwner()) {}

std::vector<std::string> TestProcesses::Settings() const {
  std::vector<std::string> settings = {std::string(kTestOwnerMark) + "=" + owner_};
  if (const char* run = ::getenv(kTestRunMark)) settings.push_back(std::string(kTestRunMark) + "=" + run);
  return settings;
}

void TestProcesses::AddTo(std::map<std::string, std::string>& env) const {
  for (const std::string& setting : Settings()) {
    // Split at the first equals sign, so a value may hold more of them.
    const size_t equals = setting.find('=');
    env[setting.substr(0, equals)] = setting.substr(equals + 1);
  }
}

// Each process is signalled through a descriptor of its own, taken after its mark was read, so a
// number that has meanwhile gone to another process is never hit.
void TestProcesses::EndAll() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndWaitMs);
  // A new scan each round also catches children started between the last scan and the kill.
  for (std::vector<pid_t> running = Running(); !running.empty(); running = Running()) {
    for (pid_t pid : running) {
      const int pidfd = ::pidfd_open(pid, 0);
      if (pidfd < 0) continue;
      if (Holds(Environment(pid), std::string(kTestOwnerMark) + "=" + owner_)) ::pidfd_send_signal(pidfd, SIGKILL, nullptr, 0);
      ::close(pidfd);
      ::waitpid(pid, nullptr, WNOHANG);
    }
    // A process that does not go must not hold up the destructor for ever.
    if (std::chrono::steady_clock::now() > until) break;
    ::poll(nullptr, 0, 10);
    // A child just killed may need the pause above before it can be reaped; for a process that is
    // not a child, waitpid simply fails.
    for (pid_t pid : running) ::waitpid(pid, nullptr, WNOHANG);
  }
}

// The result is the raw wait status, not the exit code: an exit with 7 comes as 1792 (7 * 256), to
// be read with WIFEXITED and WEXITSTATUS.
std::optional<int> WaitForChild(pid_t pid, std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return std::nullopt;
    }
    ::poll(nullptr, 0, 10);
  }
  return status;
}

CommandRun RunShellCommand(const std::string& command) {
  CommandRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  // A shell ended by a signal gives -1, the same as a pipe that could not be opened.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace veluna
