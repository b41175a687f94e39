#pragma once
// Other nodes as processes: message_writer children started with an argument vector, waited
// for, and killed when the test ends early, so none is left running.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace veluna {

class ChildProcesses {
 public:
  ChildProcesses() = default;
  ChildProcesses(const ChildProcesses&) = delete;
  ChildProcesses& operator=(const ChildProcesses&) = delete;
  ~ChildProcesses() {
    for (pid_t pid : running_) {
      ::kill(pid, SIGKILL);
      int status;
      ::waitpid(pid, &status, 0);
    }
  }

  // The child's pid, or -1 when it could not be started.
  pid_t Start(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    running_.push_back(pid);
    return pid;
  }

  // The wait status (as waitpid gives it) of a child started here.
  int Wait(pid_t pid) {
    int status = -1;
    ::waitpid(pid, &status, 0);
    std::erase(running_, pid);
    return status;
  }

 private:
  std::vector<pid_t> running_;
};

// "message_writer RA HUDSON_DIR AREAS WRITER COUNT HOLD PAUSE_MS" (tests/helpers/message_writer.cpp).
inline std::vector<std::string> WriterArgs(const std::string& bin_dir, const std::string& ra,
                                           const std::string& hudson_dir, const std::string& areas,
                                           int writer, int count, int hold = 0, int pause_ms = 0) {
  return {bin_dir + "/message_writer", ra, hudson_dir, areas, std::to_string(writer),
          std::to_string(count), std::to_string(hold), std::to_string(pause_ms)};
}

}  // namespace veluna
