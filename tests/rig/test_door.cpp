// Builds a Door for a test from the test services, in a fresh temporary directory.
#include "rig/test_door.h"

#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "console/console_hooks.h"
#include "rig/temp_dir.h"

namespace veluna {

namespace {

// dir is the root that the destructor deletes; the other three start below it but may be pointed
// elsewhere later.
void PrepareDirectories(TestDoor& t) {
  t.dir = MakeTempDirectory("test");
  t.system_dir = t.dir / "system";
  t.node_dir = t.dir / "node";
  t.program_dir = t.dir / "door";
  for (const auto& path : {t.system_dir, t.node_dir, t.program_dir}) std::filesystem::create_directory(path);
}

// The raw pointers in t are taken before ownership moves to the host, so each is valid only while
// the host keeps that service.
void InstallServices(TestDoor& t, const TestDoorOptions& options) {
  Host& host = t.door.host;
  auto clock = std::make_unique<SimulatedClock>(options.start);
  auto line = std::make_unique<LoopbackLine>(*clock);
  auto keys = std::make_unique<ScriptedKeyboard>(*clock);
  auto speaker = std::make_unique<RecordingSpeaker>(*clock);
  auto env = std::make_unique<MapEnvironment>();
  t.clock = clock.get(), t.line = line.get(), t.keys = keys.get(), t.speaker = speaker.get(), t.env = env.get();

  line->SetOpenable(options.remote);
  // Whatever line the door holds at the time: a test may take the rig's line away.
  clock->SetBeforeIdle([&host] {
    if (host.line) host.line->Flush();
  });
  env->Set("RA", t.system_dir.string());

  host.clock = std::move(clock);
  host.screen = std::make_unique<Screen>(options.rows);
  host.display = MakeNullDisplay();
  host.keyboard = std::move(keys);
  host.speaker = std::move(speaker);
  host.env = std::move(env);
  host.files = std::make_unique<Files>("", t.node_dir.string());
  host.line = std::move(line);
  // A door that asks this hook for another line gets null and the error text.
  host.make_line = [](const std::string&, std::string& error) -> std::unique_ptr<Line> {
    error = "the test rig has its own line";
    return nullptr;
  };
  // The hook keeps a pointer into t, which stays valid because a TestDoor can be neither copied
  // nor moved.
  std::vector<std::string>* lines = &t.error_lines;
  host.error_output = [lines](const std::string& utf8_line) { lines->push_back(utf8_line); };
  host.program_path = (t.program_dir / "veluna").string();
}

// A headless display with the sysop's terminal: one end of a socket pair, which it owns.
class TerminalDisplay : public Display {
 public:
  explicit TerminalDisplay(int fd) : fd_(fd) {}
  ~TerminalDisplay() override { ::close(fd_); }
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;
  void Refresh(const Screen&) override {}
  int Terminal() const override { return fd_; }

 private:
  int fd_;
};

}  // namespace

void GiveSysopTerminal(TestDoor& t) {
  int ends[2];
  // Close-on-exec keeps both ends out of started programs unless one is handed over on purpose.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    throw std::system_error(errno, std::generic_category(), "socketpair");
  }
  // The display owns ends[0] from here. On a second call this assignment drops the earlier
  // display, which closes its end, and the next line closes the test's old end.
  t.door.host.display = std::make_unique<TerminalDisplay>(ends[0]);
  if (t.sysop_terminal >= 0) ::close(t.sysop_terminal);
  t.sysop_terminal = ends[1];
}

std::string SysopTerminalOutput(TestDoor& t) {
  std::string text;
  char buffer[4096];
  // Stops when nothing is waiting (recv gives -1) or the other end has closed (0), so it does not
  // block.
  for (ssize_t n; (n = ::recv(t.sysop_terminal, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) text.append(buffer, n);
  return text;
}

// Paths, settings and Files change, while clock, line and keyboard stay. dir is left alone, so a
// layout that lies outside it is not deleted with the test door.
void UseSampleBbs(TestDoor& t, const SampleBbsLayout& layout) {
  t.sample = layout;
  t.system_dir = layout.system_dir;
  t.node_dir = layout.node_dir;
  t.program_dir = layout.door_dir;
  Host& host = t.door.host;
  host.env->Set("RA", layout.ra);
  if (!layout.drives.empty()) host.env->Set("VELUNA_DRIVES", layout.drives);
  host.files = std::make_unique<Files>(layout.drives, t.node_dir.string());
  host.program_path = (t.program_dir / "veluna").string();
}

// This body runs before the members go, so the directory is removed while the door still exists.
// Errors are dropped, as a destructor must not throw.
TestDoor::~TestDoor() {
  if (sysop_terminal >= 0) ::close(sysop_terminal);
  std::error_code ignored;
  if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
}

std::unique_ptr<TestDoor> MakeTestDoor(const TestDoorOptions& options) {
  auto t = std::make_unique<TestDoor>();
  PrepareDirectories(*t);
  InstallServices(*t, options);
  // As the door registers them at its start: term's key waits run the console's key readers.
  RegisterConsoleHooks(t->door);
  return t;
}

std::unique_ptr<TestDoor> MakeSampleTestDoor(const SampleBbsOptions& sample,
                                             const TestDoorOptions& options) {
  auto t = MakeTestDoor(options);
  std::string error;
  std::optional<SampleBbsLayout> layout = WriteSampleBbs(t->dir / "bbs", sample, error);
  // The throw destroys t, which also removes whatever part of the sample was already written below
  // its directory.
  if (!layout) throw std::runtime_error("cannot write the sample BBS: " + error);
  UseSampleBbs(*t, *layout);
  return t;
}

// Only DoorHalt becomes a code. Another exception passes through to the test, and the flush is
// then skipped.
std::optional<int> RunUntilHalt(TestDoor& t, const std::function<void(Door&)>& body) {
  std::optional<int> code;
  try {
    body(t.door);
  } catch (const DoorHalt& halt) {
    code = halt.code;
  }
  if (t.door.host.line) t.door.host.line->Flush();
  return code;
}

}  // namespace veluna
