#pragma once
// What the kernel counts for a running process, read from /proc: the CPU it has used and how
// often it has gone to sleep of its own accord (its wake-ups).
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace veluna::e2e {

inline std::string ProcFile(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program's name as the kernel keeps it ("veluna"); empty once the process has gone.
inline std::string ProcessName(pid_t pid) {
  std::string name = ProcFile(pid, "comm");
  if (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

// Whether the process still runs: it is there and not a zombie waiting to be reaped.
inline bool StillRunning(pid_t pid) {
  const std::string text = ProcFile(pid, "stat");
  const size_t name_end = text.rfind(')');
  return name_end != std::string::npos && name_end + 2 < text.size() && text[name_end + 2] != 'Z';
}

// User and system time in clock ticks (sysconf(_SC_CLK_TCK) a second).
inline long CpuTicks(pid_t pid) {
  const std::string text = ProcFile(pid, "stat");
  const size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return 0;
  std::istringstream fields(text.substr(name_end + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stol(field);
  }
  return ticks;
}

// Nanoseconds spent on a CPU (the scheduler's own count, finer than the ticks).
inline long long OnCpuNs(pid_t pid) {
  std::istringstream fields(ProcFile(pid, "schedstat"));
  long long ns = 0;
  fields >> ns;
  return ns;
}

// How often the process has given up the CPU to wait: each of its wake-ups ends one such wait.
inline long VoluntarySwitches(pid_t pid) {
  std::istringstream lines(ProcFile(pid, "status"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  }
  return 0;
}

}  // namespace veluna::e2e
