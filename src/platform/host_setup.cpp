// The real host: the process's clock, environment and files, the sysop's terminal, the speaker.
#include "platform/host_setup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "platform/signals.h"
#include "platform/socket_console.h"

namespace veluna {

namespace {

constexpr uint8_t kErrorAttribute = 12;  // the door's error lines are light red

using ToneForwarding = std::function<std::unique_ptr<Speaker>(std::unique_ptr<Speaker>)>;

// Nobody may see the screen: its error lines go to standard error too.
void ReportErrorsOnStandardError(Host& host) {
  host.error_output = [](const std::string& utf8_line) { std::fprintf(stderr, "%s\n", utf8_line.c_str()); };
}

bool IsStdioLine(const std::string& line_setting) {
  return line_setting == "stdio" || line_setting.rfind("stdio,", 0) == 0;
}

bool IsSocketConsole(const std::string& console) { return console.rfind("socket:", 0) == 0; }

bool CheckConsoleSetting(const std::string& console, std::string& error) {
  if (!IsSocketConsole(console) && console != "" && console != "tty" && console != "none") {
    error = "unknown console \"" + console + "\"";
    return false;
  }
  return true;
}

bool WantsTtyConsole(const std::string& console, const std::string& line_setting) {
  return console == "tty" || (console.empty() && !IsStdioLine(line_setting));
}

bool OpenConsole(Host& host, const std::string& console, bool wants_tty, std::string& error, int& rows,
                 ToneForwarding& forward_tones) {
  if (IsSocketConsole(console)) {
    SocketConsole socket;
    if (!OpenSocketConsole(console.substr(7), *host.clock, socket, error)) return false;
    host.display = std::move(socket.display);
    host.keyboard = std::move(socket.keyboard);
    forward_tones = std::move(socket.forward_tones);
    ReportErrorsOnStandardError(host);
    return true;
  }
  if (wants_tty) {
    TtyConsole tty;
    std::string tty_error;
    if (OpenTtyConsole(tty, tty_error)) {
      host.display = std::move(tty.display);
      host.keyboard = std::move(tty.keyboard);
      rows = std::clamp(tty.terminal_rows, 25, Screen::kMaxRows);
      // The door's screen goes with the door: its error lines stay on the terminal after it.
      host.error_output = [display = host.display.get()](const std::string& utf8_line) {
        display->Note(utf8_line, kErrorAttribute);
      };
      return true;
    }
    if (console == "tty") {
      error = tty_error;
      return false;
    }
  }
  host.display = MakeNullDisplay();
  host.keyboard = MakeHeadlessKeyboard();
  ReportErrorsOnStandardError(host);
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode)) return a.st_rdev == b.st_rdev;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool StandardErrorIs(int fd) {
  struct stat error_file, other;
  return ::fstat(2, &error_file) == 0 && ::fstat(fd, &other) == 0 && SameFile(error_file, other);
}

// Whether standard error leads to the caller (a BBS that hands the door one socket for all
// three standard descriptors): the door's own notes must not reach the caller's screen.
bool StandardErrorIsTheLine(const std::string& line_setting) {
  std::string transport = line_setting.substr(0, line_setting.find(','));
  if (transport == "stdio") return StandardErrorIs(0) || StandardErrorIs(1);
  if (transport.rfind("fd:", 0) == 0) {
    long fd = std::strtol(transport.c_str() + 3, nullptr, 10);
    return fd >= 0 && fd <= INT_MAX && StandardErrorIs(static_cast<int>(fd));
  }
  if (transport.rfind("tty:", 0) == 0) {
    struct stat error_file, device;
    return ::fstat(2, &error_file) == 0 && ::stat(transport.c_str() + 4, &device) == 0 && SameFile(error_file, device);
  }
  return false;
}

// The sysop reads the speaker's line where standard error goes: the BBS's log of its doors, or
// the terminal once the door has given it back. Where standard error is the caller's line, it
// waits for the door's own log.
void Note(Host& host, const std::string& program, const std::string& line, const std::string& line_setting) {
  if (line.empty()) return;
  if (StandardErrorIsTheLine(line_setting)) {
    host.log_notes.push_back(line);
  } else {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), line.c_str());
  }
}

// The speaker is chosen, and named, before the console takes the terminal: written later, the
// line would land on the door's screen. The bell is chosen for a tty console still to open.
bool OpenSpeaker(Host& host, bool wants_tty, SpeakerChoice& choice, std::string& error) {
  std::string setting = host.env->Get("VELUNA_SPEAKER").value_or("");
  SpeakerPlaces places;
  if (wants_tty) places.bell = [&host] { host.display->Bell(); };
  if (!ChooseSpeaker(setting.empty() ? "auto" : setting, *host.clock, places, choice, error)) return false;
  host.speaker = std::move(choice.speaker);
  return true;
}

}  // namespace

std::string StartedProgramPath(const char* argv0, const Environment& env) {
  namespace fs = std::filesystem;
  std::string started = argv0 != nullptr ? argv0 : "";
  if (started.find('/') != std::string::npos) return (fs::current_path() / started).lexically_normal().string();
  std::string path = env.Get("PATH").value_or("");
  for (size_t start = 0; start <= path.size();) {
    size_t end = std::min(path.find(':', start), path.size());
    fs::path dir = end > start ? fs::path(path.substr(start, end - start)) : fs::current_path();
    fs::path candidate = dir / started;
    std::error_code ignored;
    if (!started.empty() && fs::is_regular_file(candidate, ignored) && ::access(candidate.c_str(), X_OK) == 0) {
      return (fs::current_path() / candidate).lexically_normal().string();
    }
    start = end + 1;
  }
  std::error_code ignored;
  return fs::read_symlink("/proc/self/exe", ignored).string();
}

bool MakeRealHost(Host& host, int argc, char** argv, std::string& error) {
  host.clock = MakeRealClock();
  host.env = MakeProcessEnvironment();
  std::string drive_map = host.env->Get("VELUNA_DRIVES").value_or("");
  std::map<char, std::string> drives;
  if (!ParseDriveMap(drive_map, drives, error)) return false;
  host.files = std::make_unique<Files>(drive_map);
  IgnoreFileSizeSignal();
  std::string line_setting = host.env->Get("VELUNA_LINE").value_or("");
  std::string console = host.env->Get("VELUNA_CONSOLE").value_or("");
  if (!CheckConsoleSetting(console, error)) return false;
  bool wants_tty = WantsTtyConsole(console, line_setting);
  SpeakerChoice speaker;
  if (!OpenSpeaker(host, wants_tty, speaker, error)) return false;
  std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "veluna";
  Note(host, program, speaker.report, line_setting);
  int rows = 25;
  ToneForwarding forward_tones;
  if (!OpenConsole(host, console, wants_tty, error, rows, forward_tones)) return false;
  if (speaker.kind == "bell" && !wants_tty) {
    host.speaker = MakeNullSpeaker();
    Note(host, program, "speaker: none; not opened: bell (no tty console)", line_setting);
  }
  if (forward_tones) host.speaker = forward_tones(std::move(host.speaker));
  host.screen = std::make_unique<Screen>(rows);
  host.display->Refresh(*host.screen);  // the display knows its screen from the start
  host.make_line = MakeLine;
  host.args.assign(argv + std::min(argc, 1), argv + argc);
  host.program_path = StartedProgramPath(argc > 0 ? argv[0] : nullptr, *host.env);
  return true;
}

}  // namespace veluna
