#pragma once
// Runs the real veluna binary as a child with the caller on a pipe (stdio) or a TCP connection
// (listen:), and reads what the caller receives until an expected text arrives. Every wait is
// bounded; the door and everything it started, still running at the end, are killed.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "mkbbs/sample_bbs.h"
#include "rig/temp_dir.h"
#include "rig/test_processes.h"
#include "session/records.h"

namespace veluna::e2e {

namespace fs = std::filesystem;

// Generous bounds: they only keep a broken run from hanging the suite.
constexpr int kTextWaitMs = 20000;
constexpr int kExitWaitMs = 30000;

// The build's programs: beside the test or benchmark program that runs them.
inline std::string BinPath(const char* name) {
#ifdef VELUNA_BIN_DIR
  return std::string(VELUNA_BIN_DIR) + "/" + name;
#else
  return (fs::read_symlink("/proc/self/exe").parent_path() / name).string();
#endif
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh sample BBS in a temporary directory, removed afterwards.
struct SampleBbs {
  TempDir root{"e2e"};
  fs::path dir = root.Path();
  SampleBbsLayout layout;

  // The BBS goes into `subdir` of a fresh temporary directory.
  explicit SampleBbs(SampleBbsOptions options = {}, const fs::path& subdir = "bbs") {
    options.door_program = BinPath("veluna");
    std::string error;
    std::optional<SampleBbsLayout> written = WriteSampleBbs(dir / subdir, options, error);
    if (!written) throw std::runtime_error("sample BBS: " + error);
    layout = *written;
  }

  fs::path ConfigRa() const { return layout.system_dir / "CONFIG.RA"; }
  ConfigRecord Config() const {
    ConfigRecord c;
    std::string bytes = ReadFile(ConfigRa());
    std::copy_n(bytes.begin(), std::min(bytes.size(), c.kSize), c.bytes.begin());
    return c;
  }
  // Rewrites the first bytes of CONFIG.RA, keeping the rest of the file.
  void SetConfig(const ConfigRecord& c) const {
    std::string bytes = ReadFile(ConfigRa());
    std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin());
    WriteFile(ConfigRa(), bytes);
  }
  ExitInfoRecord ExitInfo() const {
    ExitInfoRecord e;
    std::string bytes = ReadFile(layout.node_dir / "EXITINFO.BBS");
    std::copy_n(bytes.begin(), std::min(bytes.size(), e.kSize), e.bytes.begin());
    return e;
  }
  void SetExitInfo(const ExitInfoRecord& e) const {
    std::string bytes = ReadFile(layout.node_dir / "EXITINFO.BBS");
    std::copy(e.bytes.begin(), e.bytes.end(), bytes.begin());
    WriteFile(layout.node_dir / "EXITINFO.BBS", bytes);
  }
  // Changes one key line of VELUNA!.CTL (of another door directory than the sample's, given one).
  void SetDoorKey(const std::string& key, const std::string& value, const fs::path& door_dir = {}) const {
    fs::path ctl = (door_dir.empty() ? layout.door_dir : door_dir) / "VELUNA!.CTL";
    std::string text = ReadFile(ctl);
    size_t at = text.find("\n" + key);
    if (at == std::string::npos) throw std::runtime_error("no key " + key);
    size_t end = text.find('\n', at + 1);
    text.replace(at + 1, end - at - 1, key + "=" + value + "\r");
    WriteFile(ctl, text);
  }
  // The same page hours on every day of the week.
  void SetPageHours(const std::string& start, const std::string& end) const {
    ConfigRecord c = Config();
    for (int day = 0; day < 7; ++day) {
      c.SetPageStart(day, start);
      c.SetPageEnd(day, end);
    }
    SetConfig(c);
  }
  // Replaces the first occurrence of `from` in VELUNA!.CTL.
  void EditDoorConfig(const std::string& from, const std::string& to) const {
    fs::path ctl = layout.door_dir / "VELUNA!.CTL";
    std::string text = ReadFile(ctl);
    size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("VELUNA!.CTL holds no " + from);
    text.replace(at, from.size(), to);
    WriteFile(ctl, text);
  }
  // EXITINFO.BBS dated long ago, so a run that writes it back shows in its date.
  void BackdateExitInfo() const {
    fs::last_write_time(layout.node_dir / "EXITINFO.BBS",
                        fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
  }
  // Whether EXITINFO.BBS was written since BackdateExitInfo.
  bool ExitInfoRewritten() const {
    return fs::last_write_time(layout.node_dir / "EXITINFO.BBS") >
           fs::file_time_type::clock::now() - std::chrono::hours(24);
  }
  // The page and the emergency page last one second, so a run takes little time.
  void ShortPages() const {
    ConfigRecord c = Config();
    c.SetPageLength(1);
    SetConfig(c);
    SetDoorKey("EMPAGEDURATION", "1");
  }
  // The dialogue runs through without a key: no reason asked, no page time, no menu.
  void DialogueWithoutKeys() const {
    ConfigRecord c = Config();
    c.SetAskPageReason(false);
    c.SetPageLength(0);
    SetConfig(c);
    SetDoorKey("SELECTWINWIDTH", "0");
  }
  std::string SystemLog() const { return ReadFile(layout.system_dir / "RA1.LOG"); }
  std::string DoorLog() const { return ReadFile(layout.door_dir / "VELUNA.LOG"); }
};

// A free TCP port on the loopback interface, as the system hands one out.
// One attempt to reach a port on the loopback interface: the connected socket, or -1.
inline int ConnectToLoopback(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
  ::close(s);
  return -1;
}

inline int FreePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

// The door's exit code when it was to run without a serial port that the machine has, and this
// process may not hide the port from it.
constexpr int kSerialPortNotHidden = 122;

// The serial device a door without a line of its own takes for COM port n.
inline std::string SerialDevice(int n) { return "/dev/ttyS" + std::to_string(n - 1); }

// In the door's child process before the program starts: the device (if the machine has it) is,
// for the door alone, a plain file (`stand_in`), so the door never takes the machine's serial
// port. The door gets a mount namespace of its own for that; false when it may not.
inline bool HideDevice(const std::string& device, const fs::path& stand_in) {
  if (::access(device.c_str(), F_OK) != 0) return true;
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount(stand_in.c_str(), device.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

// How the door is started besides its line and settings.
struct DoorStart {
  // The door's standard input, output and error are a terminal of their own, which is its
  // console (the caller then comes in on listen:).
  bool sysop_terminal = false;
  int inherited_fd = -1;  // a descriptor the door inherits at its own number (DOOR32.SYS)
  fs::path program;       // the program started; empty: the sample's door
  fs::path node_dir;      // the node's directory the door starts in; empty: the sample's
  std::string argv0;      // the name it is started by; empty: the program's path
  rlim_t file_size_limit = RLIM_INFINITY;  // the largest file the door may write (RLIMIT_FSIZE)
  // COM port n whose serial device the door does not see (HideDevice); 0: none. The door
  // ends with kSerialPortNotHidden when the machine has that device and it cannot be hidden.
  int hidden_serial_port = 0;
};

class DoorProcess {
 public:
  // line: "stdio", "listen:127.0.0.1:PORT", "fd:N", or empty for none (the door finds its own).
  // The settings in env come before the sample's: an RA, PATH or VELUNA_CONSOLE given there is
  // what the door sees.
  DoorProcess(const SampleBbs& bbs, const std::string& line, std::map<std::string, std::string> env = {},
              std::vector<std::string> args = {}, DoorStart start = {}) {
    env.emplace("RA", bbs.layout.ra);
    if (!bbs.layout.drives.empty()) env["VELUNA_DRIVES"] = bbs.layout.drives;
    if (!line.empty()) env["VELUNA_LINE"] = line;
    env.emplace("VELUNA_CONSOLE", start.sysop_terminal ? "tty" : "none");
    if (start.sysop_terminal) env["TERM"] = "xterm";
    if (!env.count("VELUNA_SPEAKER")) env["VELUNA_SPEAKER"] = "none";
    env.emplace("PATH", "/usr/bin:/bin");
    processes_.AddTo(env);
    const fs::path stand_in = bbs.dir / "not-a-serial-port";
    const std::string hidden_device = start.hidden_serial_port > 0 ? SerialDevice(start.hidden_serial_port) : "";
    if (!hidden_device.empty()) WriteFile(stand_in, "");
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
    // Everything the child needs is made before the fork, so the time to the first byte is the
    // door's own and not this process's copy-on-write.
    std::string program = (start.program.empty() ? bbs.layout.door_program : start.program).string();
    std::string name = start.argv0.empty() ? program : start.argv0;
    std::vector<std::string> texts;
    for (auto& [k, v] : env) texts.push_back(k + "=" + v);
    std::vector<char*> envp, argv{name.data()};
    for (auto& t : texts) envp.push_back(t.data());
    for (auto& a : args) argv.push_back(a.data());
    envp.push_back(nullptr);
    argv.push_back(nullptr);
    const struct rlimit file_size = {start.file_size_limit, start.file_size_limit};
    started_ = std::chrono::steady_clock::now();
    pid_ = start.sysop_terminal ? ::forkpty(&terminal_, nullptr, nullptr, nullptr) : ::fork();
    if (pid_ == 0) {
      if (!start.sysop_terminal) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
      }
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
        if (fd != start.inherited_fd) ::close(fd);
      }
      if (start.inherited_fd >= 0) ::fcntl(start.inherited_fd, F_SETFD, 0);
      const fs::path& node_dir = start.node_dir.empty() ? bbs.layout.node_dir : start.node_dir;
      if (::chdir(node_dir.c_str()) != 0) ::_exit(120);
      if (!hidden_device.empty() && !HideDevice(hidden_device, stand_in)) ::_exit(kSerialPortNotHidden);
      if (start.file_size_limit != RLIM_INFINITY && ::setrlimit(RLIMIT_FSIZE, &file_size) != 0) ::_exit(121);
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    to_child_ = in[1];
    from_child_ = out[0];
    errors_ = err[0];
    ::signal(SIGPIPE, SIG_IGN);
    if (line.rfind("listen:", 0) == 0) Connect(std::stoi(line.substr(line.rfind(':') + 1)));
  }

  ~DoorProcess() {
    processes_.EndAll();
    if (pid_ > 0 && !exit_code_) ::waitpid(pid_, nullptr, 0);
    for (int fd : {to_child_, from_child_, errors_, socket_, terminal_}) {
      if (fd >= 0) ::close(fd);
    }
  }

  // A signal to the door, as the system or the sysop's break key sends it.
  void Signal(int signal) const { ::kill(pid_, signal); }
  // Keys on the sysop's terminal (DoorStart::sysop_terminal).
  void TypeOnConsole(const std::string& keys) {
    if (::write(terminal_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      throw std::runtime_error("type on the sysop's terminal");
    }
  }

  // Bytes to the door as the caller types them.
  void Send(const std::string& bytes) {
    int fd = socket_ >= 0 ? socket_ : to_child_;
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("send to the door");
    }
  }
  // The caller's end of a listen: line, for a program of the caller's (a file sender) to use.
  int CallerSocket() const { return socket_; }

  // The caller hangs up.
  void HangUp() {
    int& fd = socket_ >= 0 ? socket_ : to_child_;
    ::close(fd);
    fd = -1;
  }

  // Reads what the caller receives until `text` has arrived after `from` (an offset into
  // Received()); false when it did not come in time or the door ended first.
  bool WaitFor(const std::string& text, size_t from = 0) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTextWaitMs);
    while (received_.find(text, from) == std::string::npos) {
      if (!ReadSome(until)) return false;
    }
    return true;
  }
  const std::string& Received() const { return received_; }

  // Lets ms milliseconds pass reading what the door sends its caller and its terminal, so its
  // output never backs up meanwhile.
  void Pump(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (ReadSome(until)) {
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() > 0) DrainTerminal(static_cast<int>(left.count()));
  }

  // Reads what the door shows on its own terminal (DoorStart::sysop_terminal) until `text` has
  // come after `from`; false when it did not come in time.
  bool WaitOnConsole(const std::string& text, size_t from = 0) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTextWaitMs);
    while (shown_.find(text, from) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0 || terminal_ < 0) return false;
      DrainTerminal(static_cast<int>(left.count()));
    }
    return true;
  }
  const std::string& Shown() const { return shown_; }
  // From just before the start of the program to the first byte the caller received.
  std::optional<std::chrono::steady_clock::duration> TimeToFirstByte() const {
    if (!first_byte_) return std::nullopt;
    return *first_byte_ - started_;
  }
  // The door's peak resident memory in kilobytes, once Wait has seen it end.
  long PeakRssKb() const { return peak_rss_kb_; }

  // The exit code (128 + signal for a signal), reading the caller's bytes to the end;
  // nothing when the door did not end in time (it is killed then).
  std::optional<int> Wait() {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kExitWaitMs);
    while (ReadSome(until)) {
    }
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      struct rusage usage {};
      pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
      if (done == pid_) {
        peak_rss_kb_ = usage.ru_maxrss;
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exit_code_;
      }
      DrainTerminal(10);
    }
    return std::nullopt;
  }

  // The exit code of a door whose caller reads nothing of what it is sent; nothing when it did not
  // end in time (it is killed then).
  std::optional<int> WaitUnread() {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kExitWaitMs);
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exit_code_;
      }
      ::poll(nullptr, 0, 10);
    }
    return std::nullopt;
  }
  // Bytes the door has sent on standard output that the caller has not read.
  int UnreadOutput() const {
    int n = 0;
    ::ioctl(from_child_, FIONREAD, &n);
    return n;
  }
  // The caller's screen goes away: the reader of the door's standard output is gone.
  void CloseScreen() {
    ::close(from_child_);
    from_child_ = -1;
  }
  pid_t Pid() const { return pid_; }

  std::string Errors() {
    std::string text;
    char buffer[4096];
    ::fcntl(errors_, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = ::read(errors_, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
  }

 private:
  void Connect(int port) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTextWaitMs);
    while (std::chrono::steady_clock::now() < until) {
      if ((socket_ = ConnectToLoopback(port)) >= 0) return;
      ::poll(nullptr, 0, 20);  // the door is still starting to listen
    }
    throw std::runtime_error("the door does not listen");
  }

  // One read of the caller's side; false at its end or when the time is up. What the door shows
  // on a terminal of its own is read away meanwhile, so its screen never holds it up.
  bool ReadSome(std::chrono::steady_clock::time_point until) {
    int fd = socket_ >= 0 ? socket_ : from_child_;
    char buffer[4096];
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p[2] = {{fd, POLLIN, 0}, {terminal_, POLLIN, 0}};
      if (::poll(p, terminal_ >= 0 ? 2 : 1, static_cast<int>(left.count())) <= 0) return false;
      if (p[0].revents != 0) break;
      DrainTerminal(0);
    }
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    if (received_.empty()) first_byte_ = std::chrono::steady_clock::now();
    received_.append(buffer, n);
    return true;
  }

  // Reads what the door shows on its own terminal, waiting up to ms milliseconds for it (or
  // just waits, when the door has no terminal or has let go of it).
  void DrainTerminal(int ms) {
    pollfd p{terminal_, POLLIN, 0};
    if (::poll(&p, terminal_ >= 0 ? 1 : 0, ms) <= 0) return;
    char buffer[4096];
    ssize_t n = ::read(terminal_, buffer, sizeof buffer);
    if (n <= 0) {
      ::close(terminal_);
      terminal_ = -1;
      return;
    }
    shown_.append(buffer, static_cast<size_t>(n));
  }

  TestProcesses processes_;
  pid_t pid_ = -1;
  int to_child_ = -1, from_child_ = -1, errors_ = -1, socket_ = -1, terminal_ = -1;
  std::string received_, shown_;
  std::optional<int> exit_code_;
  std::chrono::steady_clock::time_point started_;
  std::optional<std::chrono::steady_clock::time_point> first_byte_;
  long peak_rss_kb_ = 0;
};

}  // namespace veluna::e2e
