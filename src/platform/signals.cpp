// A signal handler may only use async-signal-safe calls: everything it reads is prepared when it
// is installed, and it formats the clock and the address by hand into a buffer made beforehand.
#include "platform/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

namespace veluna {

namespace {

constexpr size_t kStampSize = 19;    // "DD.MM.YY HH:MM:SS" CR LF
constexpr size_t kAddressSize = 9;  // "SSSS:OOOO"

struct PreparedPlan {
  FatalSignalPlan plan;
  long utc_offset_seconds = 0;
  std::string entry;  // room for the longest entry, filled by the handler
};

std::atomic<PreparedPlan*> g_plan{nullptr};
static_assert(std::atomic<PreparedPlan*>::is_always_lock_free);

// The handler runs on a stack of its own, so a fault from an exhausted stack is recorded too.
constexpr size_t kHandlerStack = 64 * 1024;
alignas(16) char g_handler_stack[kHandlerStack];

volatile std::sig_atomic_t g_break_marked = 0;
volatile std::sig_atomic_t g_hang_up_signalled = 0;
volatile std::sig_atomic_t g_end_signalled = 0;
volatile std::sig_atomic_t g_console_terminal = -1;

// Every signal whose default would end the process, other than the faults and the hang-up, takes
// the break: the door then ends through its exit handler as on Ctrl-Break.
constexpr int kBreakSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ};

// Writes into a buffer prepared large enough for the entry.
struct Cursor {
  char* at;
  void Add(const std::string& text) {
    std::memcpy(at, text.data(), text.size());
    at += text.size();
  }
  void Add(char c) { *at++ = c; }
  void AddTwoDigits(long v) {
    Add(static_cast<char>('0' + v / 10 % 10));
    Add(static_cast<char>('0' + v % 10));
  }
  void AddHexWord(unsigned v) {
    static const char kHex[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) Add(kHex[(v >> shift) & 15]);
  }
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(long z, long& year, long& month, long& day) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

void AddStamp(Cursor& c, long utc_offset_seconds) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const long local = static_cast<long>(ts.tv_sec) + utc_offset_seconds;
  long days = local / 86400, seconds = local % 86400;
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  long year = 0, month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  c.AddTwoDigits(day);
  c.Add('.');
  c.AddTwoDigits(month);
  c.Add('.');
  c.AddTwoDigits(year % 100);
  c.Add(' ');
  c.AddTwoDigits(seconds / 3600);
  c.Add(':');
  c.AddTwoDigits(seconds / 60 % 60);
  c.Add(':');
  c.AddTwoDigits(seconds % 60);
  c.Add('\r');
  c.Add('\n');
}

void AppendToFile(const std::string& path, const char* bytes, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  ssize_t ignored = write(fd, bytes, size);
  (void)ignored;
  close(fd);
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
  PreparedPlan& p = *g_plan.load();
  const FatalFaultEntry& fault = signal == SIGFPE ? p.plan.divide_fault : p.plan.memory_fault;
  for (const std::string& path : p.plan.remove_files) unlink(path.c_str());
  if (!p.plan.error_file.empty()) {
    Cursor c{p.entry.data()};
    AddStamp(c, p.utc_offset_seconds);
    c.Add(fault.head);
    const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr));
    c.AddHexWord(address >> 16);
    c.Add(':');
    c.AddHexWord(address & 0xFFFF);
    c.Add(fault.tail);
    AppendToFile(p.plan.error_file, p.entry.data(), static_cast<size_t>(c.at - p.entry.data()));
  }
  _exit(fault.exit_code);
}

long UtcOffsetSeconds() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return local.tm_gmtoff;
}

void MarkBreak() {
  g_break_marked = 1;
  g_end_signalled = 1;
}

// A SIGXFSZ the process raised itself is the kernel's answer to a write past the file size limit:
// that write fails with EFBIG and is reported as a write error, so it marks nothing. Sent by
// another program, it asks the door to end.
void OnBreak(int signal, siginfo_t* info, void*) {
  if (signal == SIGXFSZ && info != nullptr && info->si_code == SI_USER && info->si_pid == getpid()) return;
  MarkBreak();
}

// poll() is async-signal-safe: the terminal tells here whether it has hung up. The kernel marks a
// hung-up terminal's descriptors before it sends the hang-up signal.
bool TerminalHungUp(int fd) {
  pollfd check{fd, POLLIN, 0};
  return poll(&check, 1, 0) > 0 && (check.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void OnHangUp(int) {
  const int console = g_console_terminal;
  if (console >= 0 && TerminalHungUp(console)) return;
  g_hang_up_signalled = 1;
  g_end_signalled = 1;
}

void Catch(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void CatchWithInfo(int signal, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallFatalSignalHandler(const FatalSignalPlan& plan) {
  auto* prepared = new PreparedPlan{plan, UtcOffsetSeconds(), {}};
  const size_t longest = std::max(plan.memory_fault.head.size() + plan.memory_fault.tail.size(),
                                  plan.divide_fault.head.size() + plan.divide_fault.tail.size());
  prepared->entry.resize(kStampSize + kAddressSize + longest);
  delete g_plan.exchange(prepared);

  stack_t stack{};
  stack.ss_sp = g_handler_stack;
  stack.ss_size = kHandlerStack;
  sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE}) sigaction(signal, &action, nullptr);
}

void InstallBreakSignalHandler() {
  for (int signal : kBreakSignals) CatchWithInfo(signal, OnBreak);
  IgnoreBrokenPipes();
}

bool TakeBreak() {
  if (!g_break_marked) return false;
  g_break_marked = 0;
  return true;
}

void InstallHangUpSignalHandler() { Catch(SIGHUP, OnHangUp); }

void SetConsoleTerminal(int fd) { g_console_terminal = fd; }

bool HangUpSignalled() { return g_hang_up_signalled != 0; }

void IgnoreFileSizeSignal() { Catch(SIGXFSZ, SIG_IGN); }

bool EndSignalled() { return g_end_signalled != 0; }

int PollUnlessEnded(pollfd* fds, unsigned long count, int timeout_ms) {
  sigset_t ending, old_mask;
  sigemptyset(&ending);
  for (int signal : kBreakSignals) sigaddset(&ending, signal);
  sigaddset(&ending, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &ending, &old_mask);
  int ready = -1;
  if (g_end_signalled) {
    errno = EINTR;
  } else {
    timespec timeout{timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1'000'000};
    ready = ppoll(fds, count, timeout_ms < 0 ? nullptr : &timeout, &old_mask);
  }
  int saved_errno = errno;
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  errno = saved_errno;
  return ready;
}

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

}  // namespace veluna
