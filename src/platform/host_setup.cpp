// The real host: the process's clock, environment and files, the sysop's terminal, the speaker.
#include "platform/host_setup.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#include "platform/socket_console.h"

namespace veluna {

namespace {

using ToneForwarding = std::function<std::unique_ptr<Speaker>(std::unique_ptr<Speaker>)>;

// Nobody may see the screen: its error lines go to standard error too.
void ReportErrorsOnStandardError(Host& host) {
  host.error_output = [](const std::string& utf8_line) { std::fprintf(stderr, "%s\n", utf8_line.c_str()); };
}

bool OpenConsole(Host& host, const std::string& line_setting, std::string& error, int& rows,
                 ToneForwarding& forward_tones) {
  std::string console = host.env->Get("VELUNA_CONSOLE").value_or("");
  if (console.rfind("socket:", 0) == 0) {
    SocketConsole socket;
    if (!OpenSocketConsole(console.substr(7), *host.clock, socket, error)) return false;
    host.display = std::move(socket.display);
    host.keyboard = std::move(socket.keyboard);
    forward_tones = std::move(socket.forward_tones);
    ReportErrorsOnStandardError(host);
    return true;
  }
  if (console != "" && console != "tty" && console != "none") {
    error = "unknown console \"" + console + "\"";
    return false;
  }
  bool stdio_line = line_setting == "stdio" || line_setting.rfind("stdio,", 0) == 0;
  if (console == "tty" || (console.empty() && !stdio_line)) {
    TtyConsole tty;
    std::string tty_error;
    if (OpenTtyConsole(tty, tty_error)) {
      host.display = std::move(tty.display);
      host.keyboard = std::move(tty.keyboard);
      rows = std::clamp(tty.terminal_rows, 25, Screen::kMaxRows);
      return true;
    }
    if (console == "tty") {
      error = tty_error;
      return false;
    }
  }
  host.display = MakeNullDisplay();
  host.keyboard = MakeNullKeyboard();
  ReportErrorsOnStandardError(host);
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
  int rows = 25;
  ToneForwarding forward_tones;
  if (!OpenConsole(host, host.env->Get("VELUNA_LINE").value_or(""), error, rows, forward_tones)) return false;
  host.screen = std::make_unique<Screen>(rows);
  host.display->Refresh(*host.screen);  // the display knows its screen from the start
  std::string speaker = host.env->Get("VELUNA_SPEAKER").value_or("");
  host.speaker = MakeSpeaker(speaker.empty() ? "auto" : speaker, *host.clock, error);
  if (!host.speaker) return false;
  if (forward_tones) host.speaker = forward_tones(std::move(host.speaker));
  host.make_line = MakeLine;
  host.args.assign(argv + std::min(argc, 1), argv + argc);
  host.program_path = StartedProgramPath(argc > 0 ? argv[0] : nullptr, *host.env);
  return true;
}

}  // namespace veluna
