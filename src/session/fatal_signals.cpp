// The run-time error path for faults the program cannot unwind from: a signal handler may only
// use async-signal-safe calls, so every text and path is prepared beforehand and the handler
// formats the clock and the address by hand into a stack buffer.
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <string>

#include "session/exit.h"
#include "support/helpers.h"

namespace veluna {

namespace {

constexpr size_t kMaxEntry = 255;
constexpr size_t kMaxPrepared = 512;

struct PreparedText {
  char bytes[kMaxPrepared] = {};
  size_t size = 0;
  void Set(const std::string& text) {
    size = std::min(text.size(), kMaxPrepared - 1);
    std::memcpy(bytes, text.data(), size);
    bytes[size] = 0;
  }
};

struct FatalErrorTexts {
  PreparedText error_file;   // host path of BRX!ERR.TXT
  PreparedText user_does;    // host path of USERDOES.n, empty in local mode
  PreparedText ready;        // host path of RAREADY.n, empty in local mode
  PreparedText program;      // "Program " path CR LF
  PreparedText fault_head;   // "ERROR: General Protection fault (216) at "
  PreparedText divide_head;  // "ERROR: Division by zero (200) at "
  long utc_offset_seconds = 0;
};

FatalErrorTexts g_texts;  // read only by the signal handler

// The handler runs on a stack of its own, so a fault from an exhausted stack is recorded too.
constexpr size_t kHandlerStack = 64 * 1024;
alignas(16) char g_handler_stack[kHandlerStack];

struct Buffer {
  char bytes[kMaxEntry];
  size_t size = 0;
  void Add(const char* text, size_t n) {
    for (size_t i = 0; i < n && size < kMaxEntry; ++i) bytes[size++] = text[i];
  }
  void Add(const PreparedText& t) { Add(t.bytes, t.size); }
  void Add(const char* text) { Add(text, std::strlen(text)); }
  void AddTwoDigits(long v) {
    const char digits[2] = {static_cast<char>('0' + v / 10 % 10), static_cast<char>('0' + v % 10)};
    Add(digits, 2);
  }
  void AddHexWord(unsigned v) {
    static const char kHex[] = "0123456789ABCDEF";
    const char digits[4] = {kHex[(v >> 12) & 15], kHex[(v >> 8) & 15], kHex[(v >> 4) & 15], kHex[v & 15]};
    Add(digits, 4);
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

void AddNow(Buffer& b) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const long local = static_cast<long>(ts.tv_sec) + g_texts.utc_offset_seconds;
  long days = local / 86400, seconds = local % 86400;
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  long year = 0, month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  b.AddTwoDigits(day);
  b.Add(".");
  b.AddTwoDigits(month);
  b.Add(".");
  b.AddTwoDigits(year % 100);
  b.Add(" ");
  b.AddTwoDigits(seconds / 3600);
  b.Add(":");
  b.AddTwoDigits(seconds / 60 % 60);
  b.Add(":");
  b.AddTwoDigits(seconds % 60);
  b.Add("\r\n");
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
  const bool divide = signal == SIGFPE;
  const int number = divide ? 200 : 216;
  if (g_texts.user_does.size != 0) unlink(g_texts.user_does.bytes);
  if (g_texts.ready.size != 0) unlink(g_texts.ready.bytes);
  Buffer entry;
  AddNow(entry);
  entry.Add(g_texts.program);
  entry.Add(divide ? g_texts.divide_head : g_texts.fault_head);
  const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr));
  entry.AddHexWord(address >> 16);
  entry.Add(":");
  entry.AddHexWord(address & 0xFFFF);
  entry.Add(".\r\n");
  for (int i = 0; i < 50; ++i) entry.Add("-");
  entry.Add("\r\n");
  if (g_texts.error_file.size != 0) {
    int fd = open(g_texts.error_file.bytes, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      ssize_t ignored = write(fd, entry.bytes, entry.size);
      (void)ignored;
      close(fd);
    }
  }
  _exit(number);
}

std::string HostPath(Door& d, const std::string& name) {
  std::string host;
  return d.host.files->Resolve(name, host) == 0 ? host : std::string();
}

std::string Head(int number) {
  return "ERROR: " + RunTimeErrorText(number) + " (" + std::to_string(number) + ") at ";
}

long UtcOffsetSeconds() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return local.tm_gmtoff;
}

}  // namespace

void InstallFatalSignalHandlers(Door& d) {
  const DoorSession& s = d.session;
  g_texts.error_file.Set(HostPath(d, s.system_dir + "BRX!ERR.TXT"));
  // The node's files are known once the session has started; before that there are none.
  const bool node_files = !s.local_mode && s.node != 0;
  const std::string node = WordToText(s.node);
  g_texts.user_does.Set(node_files ? HostPath(d, s.semaphore_dir + "USERDOES." + node) : "");
  g_texts.ready.Set(node_files ? HostPath(d, s.semaphore_dir + "RAREADY." + node) : "");
  g_texts.program.Set("Program " + d.host.program_path + "\r\n");
  g_texts.fault_head.Set(Head(216));
  g_texts.divide_head.Set(Head(200));
  g_texts.utc_offset_seconds = UtcOffsetSeconds();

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

}  // namespace veluna
