// The sysop's terminal on a pseudo-terminal: what ncursesw draws and how keys decode.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace veluna {
namespace {

constexpr int kGuardMs = 5000;  // only against a hang; nothing here depends on it

struct KeyCase {
  const char* sequence;
  uint16_t code;
};
const KeyCase kKeys[] = {
    {"\033OP", key::F(1)},          {"\033OQ", key::F(2)},          {"\033OR", key::F(3)},
    {"\033OS", key::F(4)},          {"\033[15~", key::F(5)},        {"\033[17~", key::F(6)},
    {"\033[18~", key::F(7)},        {"\033[19~", key::F(8)},        {"\033[20~", key::F(9)},
    {"\033[21~", key::F(10)},       {"\033[1;3P", key::AltF(1)},    {"\033[1;3Q", key::AltF(2)},
    {"\033[1;3R", key::AltF(3)},    {"\033[1;3S", key::AltF(4)},    {"\033[15;3~", key::AltF(5)},
    {"\033[17;3~", key::AltF(6)},   {"\033[18;3~", key::AltF(7)},   {"\033[19;3~", key::AltF(8)},
    {"\033[20;3~", key::AltF(9)},   {"\033[21;3~", key::AltF(10)},  {"\033\033OP", key::AltF(1)},
    {"\033h", key::Alt('H')},        {"\033C", key::Alt('C')},        {"\033z", key::Alt('Z')},
    {"\033[1;5A", key::kCtrlUp},     {"\033[1;5B", key::kCtrlDown},   {"\033OA", key::kUp},
    {"\033OB", key::kDown},          {"\033OD", key::kLeft},          {"\033OC", key::kRight},
    {"\033OH", key::kHome},          {"\033OF", key::kEnd},           {"\033[5~", key::kPgUp},
    {"\033[6~", key::kPgDn},         {"\033[2~", key::kInsert},       {"\033[3~", key::kDelete},
    {"\x7f", key::kBackspace},       {"\b", key::kBackspace},         {"\r", key::kEnter},
    {"\t", key::kTab},               {"a", 0x1E61},                   {"\xC3\xA9", 0x0082},
    // Printable characters that code page 437 shows only as pictures of control codes, or not
    // at all, are no control keys: a pasted arrow is no Esc, a German section key no Ctrl-U.
    {"\u2190", key::Char('?')},      {"\u266A", key::Char('?')},      {"\u00A7", key::Char('?')},
    {"\u2302", key::Char('?')},      {"\u20AC", key::Char('?')},
    {"\033", key::kEsc},  // alone, last: decided after the short wait
};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

void Report(int fd, const std::string& text) { [[maybe_unused]] ssize_t n = write(fd, text.data(), text.size()); }

void WaitByte(int fd) {
  char byte;
  [[maybe_unused]] ssize_t n = read(fd, &byte, 1);
}

// In the child: the console on its controlling terminal (the pseudo-terminal).
void OpenChildConsole(int report_fd, TtyConsole& console) {
  setenv("TERM", "xterm", 1);
  std::string error;
  if (!OpenTtyConsole(console, error)) {
    Report(report_fd, "E" + error);
    _exit(1);
  }
}

// The keys as they come, as hexadecimal codes, until there are enough (or the guard time passes).
std::string ReadKeyCodes(Keyboard& keyboard, const std::function<bool(uint16_t last, size_t count)>& enough) {
  std::string codes;
  uint16_t last = 0;
  size_t count = 0;
  while (count == 0 || !enough(last, count)) {
    std::vector<int> fds;
    keyboard.Descriptors(fds);
    pollfd wait{fds.at(0), POLLIN, 0};
    if (!keyboard.KeyPressed() && poll(&wait, 1, kGuardMs) <= 0 && !keyboard.KeyPressed()) break;
    while (keyboard.KeyPressed()) {
      last = keyboard.ReadKey();
      char text[8];
      std::snprintf(text, sizeof text, "%04X ", last);
      codes += text;
      ++count;
    }
  }
  return codes;
}

// The child: a console on its controlling terminal (the pseudo-terminal), steered through pipes.
[[noreturn]] void RunConsole(int report_fd, int go_fd) {
  TtyConsole console;
  OpenChildConsole(report_fd, console);
  Screen screen;
  screen.Put(1, 1, Cell{0xC9, 0x1F});
  screen.Put(1, 2, Cell{0xCD, 0x1F});
  console.display->Refresh(screen);
  Report(report_fd, "1");
  WaitByte(go_fd);
  screen.Put(10, 40, Cell{0x01, 0x0E});
  console.display->Refresh(screen);
  Report(report_fd, "2");
  WaitByte(go_fd);
  std::string codes = ReadKeyCodes(*console.keyboard, [](uint16_t, size_t count) { return count >= kKeyCount; });
  Report(report_fd, "K" + codes);
  console.display.reset();
  console.keyboard.reset();
  _exit(0);
}

// Reads the terminal's output until the child reports; returns the report.
std::string AwaitReport(int master, int report_fd, std::string& output) {
  for (;;) {
    pollfd fds[2] = {{master, POLLIN, 0}, {report_fd, POLLIN, 0}};
    if (poll(fds, 2, kGuardMs) <= 0) return "timeout";
    char buffer[4096];
    if (fds[0].revents & POLLIN) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) output.append(buffer, static_cast<size_t>(n));
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      ssize_t n = read(report_fd, buffer, sizeof buffer);
      return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "eof";
    }
  }
}

// The pseudo-terminal may hand over what the child drew after its report has come: reads on until
// `text` is in the output (or the guard time has passed).
bool ReadUntil(int master, std::string& output, const std::string& text) {
  while (output.find(text) == std::string::npos) {
    pollfd wait{master, POLLIN, 0};
    if (poll(&wait, 1, kGuardMs) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return false;
    output.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

// A child on a pseudo-terminal of 80 x 25, its controlling terminal; it reports through one pipe
// and waits for the go through the other.
struct ConsoleChild {
  pid_t pid = -1;
  int master = -1, report_fd = -1, go_fd = -1;
};

void StartConsoleChild(void (*run)(int report_fd, int go_fd), ConsoleChild& child) {
  int report[2], go[2];
  ASSERT_EQ(pipe(report), 0);
  ASSERT_EQ(pipe(go), 0);
  winsize size{25, 80, 0, 0};
  child.pid = forkpty(&child.master, nullptr, nullptr, &size);
  ASSERT_GE(child.pid, 0);
  if (child.pid == 0) run(report[1], go[0]);
  close(report[1]);
  close(go[0]);
  child.report_fd = report[0];
  child.go_fd = go[1];
}

// The child's exit code once it has ended.
int EndConsoleChild(ConsoleChild& child) {
  int status = 0;
  waitpid(child.pid, &status, 0);
  for (int fd : {child.master, child.report_fd, child.go_fd}) close(fd);
  return WEXITSTATUS(status);
}

TEST(TtyConsoleTest, DrawsGlyphsRedrawsChangesAndDecodesKeys) {
  ConsoleChild child;
  ASSERT_NO_FATAL_FAILURE(StartConsoleChild(RunConsole, child));
  const int master = child.master, report = child.report_fd, go = child.go_fd;

  std::string output;
  ASSERT_EQ(AwaitReport(master, report, output), "1");
  EXPECT_TRUE(ReadUntil(master, output, "\u2554\u2550"));
  output.clear();
  Report(go, "g");
  ASSERT_EQ(AwaitReport(master, report, output), "2");
  EXPECT_TRUE(ReadUntil(master, output, "\u263A"));
  EXPECT_EQ(output.find("\u2554"), std::string::npos);  // what did not change is not drawn again
  EXPECT_LT(output.size(), 64u);

  for (const KeyCase& k : kKeys) Report(master, k.sequence);
  Report(go, "g");
  std::string expected = "K";
  for (const KeyCase& k : kKeys) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X ", k.code);
    expected += text;
  }
  output.clear();
  EXPECT_EQ(AwaitReport(master, report, output), expected);
  EXPECT_EQ(EndConsoleChild(child), 0);
}

// The child for the Scroll Lock key: reads keys until each round's last key has come and reports
// the keys read with the Scroll Lock state; then rings the bell.
[[noreturn]] void RunScrollLockConsole(int report_fd, int go_fd) {
  TtyConsole console;
  OpenChildConsole(report_fd, console);
  Screen screen;
  console.display->Refresh(screen);
  Report(report_fd, "1");
  for (uint16_t round_end : {key::Char('a'), key::Char('b')}) {
    std::string codes = ReadKeyCodes(*console.keyboard, [&](uint16_t last, size_t) { return last == round_end; });
    Report(report_fd, "K" + codes + (console.keyboard->ScrollLock() ? "on" : "off"));
  }
  WaitByte(go_fd);
  console.display->Bell();
  Report(report_fd, "B");
  WaitByte(go_fd);
  _exit(0);
}

// A terminal passes no Scroll Lock key: F12 toggles the console's own, and reaches no reader as
// a key. The bell stands in for the speaker on such a terminal.
TEST(TtyConsoleTest, F12TogglesScrollLockAndTheBellRings) {
  if (ScrollLockLed().On()) GTEST_SKIP() << "the machine's own Scroll Lock is on";
  ConsoleChild child;
  ASSERT_NO_FATAL_FAILURE(StartConsoleChild(RunScrollLockConsole, child));
  const int master = child.master, report = child.report_fd, go = child.go_fd;

  std::string output;
  ASSERT_EQ(AwaitReport(master, report, output), "1");
  Report(master, "\033[24~a");
  EXPECT_EQ(AwaitReport(master, report, output), "K1E61 on");
  Report(master, "\033[24~b");
  EXPECT_EQ(AwaitReport(master, report, output), "K3062 off");
  output.clear();
  Report(go, "g");
  EXPECT_EQ(AwaitReport(master, report, output), "B");
  EXPECT_TRUE(ReadUntil(master, output, "\a"));
  Report(go, "g");
  EXPECT_EQ(EndConsoleChild(child), 0);
}

// Everything the terminal is sent until the program on it has ended.
std::string ReadUntilEnd(int master) {
  std::string output;
  char buffer[4096];
  for (;;) {
    pollfd wait{master, POLLIN, 0};
    if (poll(&wait, 1, kGuardMs) <= 0) return output;
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return output;  // EIO once the last holder of the terminal is gone
    output.append(buffer, static_cast<size_t>(n));
  }
}

// The door on the sysop's terminal, without CONFIG.RA: its red line is what the sysop is left
// with, so it is written after the terminal has left the screen the door drew on.
TEST(TtyConsoleTest, ErrorLineIsWrittenAfterTheDoorsScreenIsGone) {
  namespace fs = std::filesystem;
  std::string dir = (fs::temp_directory_path() / "veluna-tty-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  fs::create_directory(fs::path(dir) / "system");
  fs::create_directory(fs::path(dir) / "node");
  winsize size{25, 80, 0, 0};
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir((fs::path(dir) / "node").c_str()) != 0) _exit(99);
    setenv("TERM", "xterm", 1);
    setenv("RA", (fs::path(dir) / "system").c_str(), 1);
    setenv("VELUNA_CONSOLE", "tty", 1);
    setenv("VELUNA_SPEAKER", "none", 1);
    unsetenv("VELUNA_LINE");
    execl(VELUNA_BIN_DIR "/veluna", "veluna", "-L", static_cast<char*>(nullptr));
    _exit(98);
  }
  const std::string output = ReadUntilEnd(master);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  fs::remove_all(dir);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const size_t line = output.rfind("/system/config.ra NOT FOUND");
  ASSERT_NE(line, std::string::npos) << output;
  EXPECT_NE(output.rfind("! ERROR 002 : ", line), std::string::npos);
  const size_t main_screen = output.rfind("\033[?1049l");  // xterm's way back from the alternate screen
  ASSERT_NE(main_screen, std::string::npos) << output;
  EXPECT_GT(line, main_screen) << output;
}

}  // namespace
}  // namespace veluna
