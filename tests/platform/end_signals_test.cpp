// Which signal marks what. A SIGXFSZ the process brings on itself by writing past its file size
// limit marks nothing (the write fails and is reported), one another program sends is a break; a
// SIGHUP while the console's terminal has hung up is the console's, any other a hang-up. Each case
// runs in a child process of its own, so nothing is marked in the test program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/signals.h"
#include "rig/test_processes.h"

namespace veluna {
namespace {

constexpr int kBreak = 1, kHangUp = 2;

// Runs `cause` in a child with the end signals' handlers; gives what it marked (kBreak, kHangUp).
int MarksOf(void (*cause)()) {
  pid_t pid = fork();
  if (pid == 0) {
    InstallBreakSignalHandler();
    InstallHangUpSignalHandler();
    cause();
    _exit((TakeBreak() ? kBreak : 0) | (HangUpSignalled() ? kHangUp : 0));
  }
  std::optional<int> status = WaitForChild(pid);
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

void WritePastTheFileSizeLimit() {
  const rlimit limit{16, RLIM_INFINITY};
  char name[] = "/tmp/veluna-fsize-XXXXXX";
  int fd = mkstemp(name);
  unlink(name);
  if (fd < 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(99);
  const std::string bytes(64, 'x');
  if (write(fd, bytes.data(), bytes.size()) != 16 || write(fd, "x", 1) != -1) _exit(98);  // EFBIG
}

// Another process sends the signal and waits until it has come.
void SentByAnother(int signal) {
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  pid_t me = getpid();
  if (fork() == 0) {
    kill(me, signal);
    _exit(0);
  }
  wait(nullptr);
  sigprocmask(SIG_SETMASK, &old, nullptr);  // delivered here
}

void FileSizeSignalSent() { SentByAnother(SIGXFSZ); }

// A terminal of its own stands for the console; its hang-up is the other end closing.
void ConsoleHangUp(bool console_hung_up) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) _exit(97);
  SetConsoleTerminal(slave);
  if (console_hung_up) close(master);
  SentByAnother(SIGHUP);
}

void HangUpWithTheConsolesHangUp() { ConsoleHangUp(true); }
void HangUpWithTheConsoleThere() { ConsoleHangUp(false); }

TEST(EndSignals, MarkWhatTheyMean) {
  struct Case {
    const char* name;
    void (*cause)();
    int marks;
  };
  const Case cases[] = {
      {"file size limit", WritePastTheFileSizeLimit, 0},
      {"file size signal sent", FileSizeSignalSent, kBreak},
      {"console's hang-up", HangUpWithTheConsolesHangUp, 0},
      {"hang-up with the console there", HangUpWithTheConsoleThere, kHangUp},
  };
  for (const Case& c : cases) EXPECT_EQ(MarksOf(c.cause), c.marks) << c.name;
}

}  // namespace
}  // namespace veluna
