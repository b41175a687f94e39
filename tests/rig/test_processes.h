#pragma once
// The processes a test starts (a door, a tmux server, a tuneplay) carry marks in their
// environment, which everything they start inherits: VELUNA_TEST_RUN names the test run (CTest
// sets it for every test to the build directory, and a check after the run fails when a process
// with it is still there) and VELUNA_TEST_OWNER the one helper object that started them. The
// owner ends every process of its mark when it goes, whatever became of their parents, so a
// test leaves nothing running, also when it fails.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace veluna {

constexpr const char* kTestRunMark = "VELUNA_TEST_RUN";
constexpr const char* kTestOwnerMark = "VELUNA_TEST_OWNER";

// Every running process whose environment holds NAME=value (not this process).
std::vector<pid_t> ProcessesMarked(const std::string& name, const std::string& value);

// The wait status of the child `pid` once it has ended; a child still running after `deadline`
// is killed and reaped, and gives none.
std::optional<int> WaitForChild(pid_t pid, std::chrono::milliseconds deadline = std::chrono::seconds(30));

// A command run by the shell: its exit code (-1 when it did not exit) and what it wrote on its
// standard output.
struct CommandRun {
  int exit_code = -1;
  std::string output;
};
CommandRun RunShellCommand(const std::string& command);

class TestProcesses {
 public:
  TestProcesses();  // an owner mark of its own
  ~TestProcesses() { EndAll(); }
  TestProcesses(const TestProcesses&) = delete;
  TestProcesses& operator=(const TestProcesses&) = delete;

  // The marks, as settings of a started program's environment ("NAME=value" words, or added to
  // a map of them).
  std::vector<std::string> Settings() const;
  void AddTo(std::map<std::string, std::string>& env) const;

  // The processes that carry this owner's mark and are still running.
  std::vector<pid_t> Running() const { return ProcessesMarked(kTestOwnerMark, owner_); }
  // Kills them all (SIGKILL) until none is left, reaping those that are this process's children.
  void EndAll();

 private:
  std::string owner_;
};

}  // namespace veluna
