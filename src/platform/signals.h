#pragma once
// Process signals the door reacts to: a fault it cannot unwind from, and the sysop's break.
#include <string>
#include <vector>

struct pollfd;

namespace veluna {

// What one kind of fault leaves in the error file and the exit code it ends with. The entry is
// the local date and time as "DD.MM.YY HH:MM:SS" CR LF, then head, the fault address as
// "SSSS:OOOO" (its low 32 bits in hex), then tail.
struct FatalFaultEntry {
  int exit_code = 0;
  std::string head;
  std::string tail;
};

struct FatalSignalPlan {
  std::string error_file;                 // host path the entry is appended to; empty: none
  std::vector<std::string> remove_files;  // host paths removed before the entry is written
  FatalFaultEntry memory_fault;           // a bad address or an exhausted stack
  FatalFaultEntry divide_fault;           // an arithmetic fault
};

// From now on a fault runs the plan on a stack of its own (so an exhausted stack is caught too)
// and ends the process at once. The plan is copied; installing again replaces it.
void InstallFatalSignalHandler(const FatalSignalPlan& plan);

// An interrupt from the terminal or a request from another program to end (SIGINT, SIGTERM, and
// every other signal that would end the process: SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
// a SIGXFSZ another program sends) only marks a break, so the door ends through its exit handler;
// TakeBreak reports a marked break once and clears it. The SIGXFSZ of a write past the file size
// limit marks nothing: that write fails as a write error. Broken pipes are ignored from then on.
void InstallBreakSignalHandler();
bool TakeBreak();

// A hang-up of the terminal or session (SIGHUP) is the caller's carrier gone: from then on the
// caller's line reports no carrier, and the door ends as on any lost carrier. A SIGHUP that comes
// while the console's terminal reports its own hang-up is the console's and marks nothing: the
// console's keyboard tells that it has gone.
void InstallHangUpSignalHandler();
bool HangUpSignalled();
// The descriptor of the sysop's terminal whose hang-up is told apart from the caller's; -1: none.
void SetConsoleTerminal(int fd);

// A write past the process's file size limit fails as a write error (EFBIG) instead of ending
// the process (SIGXFSZ), so the door reports it and ends through its exit handler.
void IgnoreFileSizeSignal();

// Once a break or a hang-up has been signalled the door is on its way out, taken or not: no
// wait for the caller's line may hold it up any more.
bool EndSignalled();

// poll() that ends at once (-1, errno EINTR) when a break or a hang-up is signalled, whether it
// came before the call or while it waits: no such signal slips in between the check and the wait.
int PollUnlessEnded(pollfd* fds, unsigned long count, int timeout_ms);

// A write to a reader that has gone fails with EPIPE instead of ending the process.
void IgnoreBrokenPipes();

}  // namespace veluna
