// Running another program: lookup, command processor, redirection, environment, result codes.
#include "runner/exec_swapped.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/proc_figures.h"
#include "platform/process.h"
#include "rig/test_door.h"
#include "runner/program_lookup.h"

namespace veluna {
namespace {

namespace fs = std::filesystem;

const std::string kBin = VELUNA_BIN_DIR;

// The path of one of the small programs these tests run, such as print_args or end_with, in the
// directory the build names.
std::string Helper(const char* name) { return kBin + "/" + name; }

// The stream is a temporary, closed at the end of its statement; a program file still open for
// writing could not be started. The permissions are replaced, not added to: 0700 for a program,
// 0600 for anything else.
void WriteFile(const fs::path& path, const std::string& text, bool executable) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

// A missing file reads as an empty text, so a test that must tell missing from empty has to ask
// fs::exists as well.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// GoogleTest makes a new fixture for each test, so every one gets its own door and directory.
// Programs and files named without a directory are meant relative to node_dir, where Output looks
// for out.txt.
class ExecSwappedTest : public ::testing::Test {
 protected:
  uint16_t Exec(std::string_view program, std::string_view parameters, bool pass_env = true,
                RunFor run_for = RunFor::kCaller) {
    return ExecSwapped(d(), program, parameters, 519, 65535, pass_env, run_for);
  }
  Door& d() { return t->door; }
  fs::path Node(const char* name) const { return t->node_dir / name; }
  std::string Output() const { return ReadFile(t->node_dir / "out.txt"); }

  std::unique_ptr<TestDoor> t = MakeTestDoor();
};

// A program that says who it is; scripts are plain text the command processor reads.
struct ProgramFile {
  const char* path;  // below the test directory: node/ is the current directory, bin1/ and bin2/ are on PATH
  const char* says;  // empty: a directory
  bool script;
};

// A result of 0 means that the program was found and ran, and only then is output compared; for
// the error codes it stays empty.
struct LookupCase {
  const char* title;
  std::vector<ProgramFile> files;
  const char* program;
  uint16_t result;
  const char* output;  // what the program found wrote
};

class ProgramLookupTest : public ExecSwappedTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(ProgramLookupTest, FindsTheProgramACommandLineWould) {
  const LookupCase& c = GetParam();
  for (const ProgramFile& f : c.files) {
    fs::path path = t->dir / f.path;
    if (*f.says == '\0') {
      fs::create_directories(path);
    } else if (f.script) {
      // No execute permission and no #! line: this file can only run if the command processor is
      // given it to read.
      WriteFile(path, std::string("echo ") + f.says + "\n", false);
    } else {
      // The #! line and the execute permission let the system start this file directly, even when
      // its name ends in .com or .exe.
      WriteFile(path, std::string("#!/bin/sh\necho ") + f.says + "\n", true);
    }
  }
  // The directory has to exist for the "sub/tool" case, which expects kExecNotFound. A directory
  // that is missing, as in "nodir\tool", gives kExecInvalidPath instead.
  fs::create_directories(t->node_dir / "sub");
  t->env->Set("PATH", (t->dir / "bin1").string() + ":" + (t->dir / "bin2").string());
  // Drive C is the whole test directory, so C:\BIN2\TOOL means bin2/tool below it, matched without
  // regard to letter case.
  d().host.files = std::make_unique<Files>("C=" + t->dir.string(), t->node_dir.string());
  std::string program = c.program;
  // The temporary directory is known only at run time, so the table writes a full path as ABS: and
  // the part below it. "ABS:bin2/tool" loses its first four characters and becomes dir/bin2/tool.
  if (program.rfind("ABS:", 0) == 0) program = (t->dir / program.substr(4)).string();

  ASSERT_EQ(Exec(program, ">out.txt"), c.result) << c.title;
  if (c.result == 0) {
    EXPECT_EQ(Output(), std::string(c.output) + "\n") << c.title;
  }
}

// The files of a case are set against each other so that a wrong order shows in the output. With
// bin1/tool.sh and bin2/tool, the answer "one" proves that bin1 is tried with its extensions
// before bin2 is looked at. The test names use the index because GoogleTest does not allow blanks
// or dots in them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramLookupTest,
    ::testing::Values(
        LookupCase{".com before .exe, any letter case",
                   {{"node/TOOL.EXE", "exe", false}, {"node/Tool.Com", "com", false}}, "tool", 0, "com"},
        LookupCase{".exe alone", {{"node/tool.exe", "exe", false}}, "tool", 0, "exe"},
        LookupCase{"the name as given first",
                   {{"node/tool", "plain", false}, {"node/tool.com", "com", false}}, "tool", 0, "plain"},
        LookupCase{"a batch file runs through the command processor",
                   {{"node/tool.bat", "bat", true}}, "tool", 0, "bat"},
        LookupCase{".bat before .sh",
                   {{"node/tool.sh", "sh", true}, {"node/tool.bat", "bat", true}}, "tool", 0, "bat"},
        LookupCase{"an extension given is taken as it stands",
                   {{"node/tool.com", "com", false}, {"node/tool.exe", "exe", false}}, "tool.exe", 0, "exe"},
        LookupCase{"a shell script named with its extension in another case",
                   {{"node/TOOL.SH", "sh", true}}, "tool.sh", 0, "sh"},
        LookupCase{"a directory is no program",
                   {{"node/tool.com", "", false}, {"node/tool.exe", "exe", false}}, "tool", 0, "exe"},
        LookupCase{"the current directory before PATH",
                   {{"bin1/tool", "path", false}, {"node/tool.exe", "node", false}}, "tool", 0, "node"},
        LookupCase{"PATH entries in order, each with every extension",
                   {{"bin1/tool.sh", "one", true}, {"bin2/tool", "two", false}}, "tool", 0, "one"},
        LookupCase{"a DOS path through the drive map",
                   {{"bin2/tool", "two", false}}, "C:\\BIN2\\TOOL", 0, "two"},
        LookupCase{"a host path", {{"bin2/tool", "two", false}}, "ABS:bin2/tool", 0, "two"},
        LookupCase{"a name with a directory is not looked for on PATH",
                   {{"bin1/tool", "path", false}}, "sub/tool", kExecNotFound, ""},
        LookupCase{"not found", {}, "tool", kExecNotFound, ""},
        LookupCase{"an extension given must exist", {{"node/tool.exe", "exe", false}}, "tool.com",
                   kExecNotFound, ""},
        LookupCase{"wildcards", {{"node/tool", "plain", false}}, "to?l", kExecInvalidName, ""},
        LookupCase{"a star", {{"node/tool", "plain", false}}, "tool*", kExecInvalidName, ""},
        LookupCase{"no name", {}, "sub\\", kExecInvalidName, ""},
        LookupCase{"a drive the map does not know", {}, "Q:\\TOOL", kExecInvalidDrive, ""},
        LookupCase{"a directory that does not exist", {}, "nodir\\tool", kExecInvalidPath, ""},
        LookupCase{"no letter before the colon", {}, "1:tool", kExecInvalidDriveLetter, ""}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// 255 is the largest code a process can hand its parent, so the ends of the range are covered
// along with a value between them.
TEST_F(ExecSwappedTest, GivesTheChildsExitCode) {
  struct Case { const char* parameters; uint16_t result; };
  for (const Case& c : {Case{"0", 0}, Case{"7", 7}, Case{"255", 255}}) {
    EXPECT_EQ(Exec(Helper("end_with"), c.parameters), c.result) << c.parameters;
  }
}

// The signal's number is added to a base, so a caller can tell which signal ended the child and
// does not take it for an exit code.
TEST_F(ExecSwappedTest, AChildEndedByASignalGivesTheSignalInTheLoadersRange) {
  EXPECT_EQ(Exec(Helper("end_with"), "signal 9"), kExecSignalled + 9);
  EXPECT_EQ(Exec(Helper("end_with"), "signal 15"), kExecSignalled + 15);
}

// The name is found as data.com, but the file has no execute permission, so the start itself
// fails. The system's error number is added to kExecStartFailed, which keeps this apart from a
// program that was not found.
TEST_F(ExecSwappedTest, AProgramThatCannotStartGivesTheSystemError) {
  WriteFile(Node("data.com"), "not a program", false);
  EXPECT_EQ(Exec("data", ""), kExecStartFailed + EACCES);
}

// A shell would run both touch commands and split the text at the semicolon, the bar and the
// ampersands. Here blanks alone separate, so "$(touch" and "pwned)" arrive as two words and
// neither file appears.
TEST_F(ExecSwappedTest, ParametersAreWordsNeverShellText) {
  ASSERT_EQ(Exec(Helper("print_args"), "a;b  $(touch pwned) `touch pwned2` |c &&d >out.txt"), 0);
  EXPECT_EQ(Output(), "a;b\n$(touch\npwned)\n`touch\npwned2`\n|c\n&&d\n");
  EXPECT_FALSE(fs::exists(Node("pwned")));
  EXPECT_FALSE(fs::exists(Node("pwned2")));
}

TEST_F(ExecSwappedTest, WordsOfTheProgramTextGoBeforeTheParameters) {
  ASSERT_EQ(Exec(Helper("print_args") + " first", "second >out.txt"), 0);
  EXPECT_EQ(Output(), "first\nsecond\n");
}

// The three runs build on each other: the first makes the file, the second adds to it, and the
// third has to empty it, or "three" would follow the older lines.
TEST_F(ExecSwappedTest, OutputToAFileAndAppended) {
  ASSERT_EQ(Exec(Helper("print_args"), "one >out.txt"), 0);
  ASSERT_EQ(Exec(Helper("print_args"), "two >>out.txt"), 0);
  EXPECT_EQ(Output(), "one\ntwo\n");
  ASSERT_EQ(Exec(Helper("print_args"), "three > out.txt"), 0);
  EXPECT_EQ(Output(), "three\n");
}

TEST_F(ExecSwappedTest, InputFromAFile) {
  WriteFile(Node("in.txt"), "line one\nline two\n", false);
  ASSERT_EQ(Exec(Helper("copy_input"), "<in.txt >out.txt"), 0);
  EXPECT_EQ(Output(), "line one\nline two\n");
}

// The >&2 inside the script is the shell's own syntax, while >&err.txt in the parameters is the
// door's operator for the error stream.
TEST_F(ExecSwappedTest, ErrorOutputToAFile) {
  WriteFile(Node("warn.sh"), "echo fine\necho oops >&2\n", false);
  ASSERT_EQ(Exec("warn.sh", ">out.txt >&err.txt"), 0);
  EXPECT_EQ(Output(), "fine\n");
  EXPECT_EQ(ReadFile(Node("err.txt")), "oops\n");
}

TEST_F(ExecSwappedTest, ARedirectionFileIsFoundInAnyLetterCase) {
  WriteFile(Node("OUT.TXT"), "old\n", false);
  ASSERT_EQ(Exec(Helper("print_args"), "new >out.txt"), 0);
  EXPECT_EQ(ReadFile(Node("OUT.TXT")), "new\n");
  // Where the file system itself ignores letter case, out.txt exists as another name of OUT.TXT.
  // Only a second, separate file is a failure.
  EXPECT_FALSE(fs::exists(Node("out.txt")) && !fs::equivalent(Node("out.txt"), Node("OUT.TXT")));
}

// The texts cover an operator without a name, a stream named twice, an input file that is missing
// and an output directory that is missing.
TEST_F(ExecSwappedTest, AnInvalidRedirectionRunsNothing) {
  WriteFile(Node("in.txt"), "x\n", false);
  for (const char* parameters : {"a >", "a >one >two", "a <missing.txt", "a >nodir\\x\\out.txt"}) {
    EXPECT_EQ(Exec(Helper("print_args"), std::string(parameters)), kExecBadRedirection) << parameters;
  }
  // The refusal has to come before any file is opened: "a >one >two" must not leave an empty file
  // behind.
  EXPECT_FALSE(fs::exists(Node("one")));
  EXPECT_FALSE(fs::exists(Node("two")));
}

TEST_F(ExecSwappedTest, TheChildRunsInTheDoorsCurrentDirectory) {
  WriteFile(Node("where.sh"), "pwd\n", false);
  ASSERT_EQ(Exec("where", ">out.txt"), 0);
  // The last character cut off is the newline of pwd. The expected path is made canonical because
  // the temporary directory may be reached through a symbolic link, which pwd can show resolved.
  EXPECT_EQ(fs::path(Output().substr(0, Output().size() - 1)), fs::canonical(t->node_dir));
}

TEST_F(ExecSwappedTest, TheEnvironmentIsPassedWhenAsked) {
  // The value is set in the door's map and not in the test's own environment, so the child can see
  // it only if the map is passed on.
  t->env->Set("VELUNA_TEST_VALUE", "from the door");
  ASSERT_EQ(Exec(Helper("print_env"), "VELUNA_TEST_VALUE >out.txt"), 0);
  EXPECT_EQ(Output(), "VELUNA_TEST_VALUE=from the door\n");
  ASSERT_EQ(Exec(Helper("print_env"), "VELUNA_TEST_VALUE >out.txt", false), 0);
  EXPECT_EQ(Output(), "VELUNA_TEST_VALUE unset\n");
}

TEST_F(ExecSwappedTest, AScriptRunsAsTheProcessorWithItsPathAsOneArgument) {
  // With print_args as the command processor, the output shows the exact words a processor would
  // get: its own options, then the script's path, then the parameters.
  t->env->Set("COMSPEC", Helper("print_args") + " --norc");
  // The script can be empty, as print_args prints its name and does not read it.
  WriteFile(Node("job.bat"), "", false);
  ASSERT_EQ(Exec("job", "a b >out.txt"), 0);
  EXPECT_EQ(Output(), "--norc\n" + (t->node_dir / "job.bat").string() + "\na\nb\n");
}

// With no program named, no script path comes between the processor's options and the parameters.
TEST_F(ExecSwappedTest, AnEmptyProgramRunsTheProcessorItself) {
  t->env->Set("COMSPEC", Helper("print_args") + " --norc");
  ASSERT_EQ(Exec("", "x y >out.txt"), 0);
  EXPECT_EQ(Output(), "--norc\nx\ny\n");
}

TEST_F(ExecSwappedTest, SuspendsTheDisplayWhileTheChildRuns) {
  struct RecordingDisplay : Display {
    std::vector<std::string>* calls;
    explicit RecordingDisplay(std::vector<std::string>* c) : calls(c) {}
    void Refresh(const Screen&) override { calls->push_back("refresh"); }
    void Suspend() override { calls->push_back("suspend"); }
    void Resume() override { calls->push_back("resume"); }
  };
  std::vector<std::string> calls;
  d().host.display = std::make_unique<RecordingDisplay>(&calls);
  ASSERT_EQ(Exec(Helper("end_with"), "0"), 0);
  // Suspend must come before the child and Resume after it. The refresh follows at the end, since
  // the child may have written over the screen.
  EXPECT_EQ(calls, (std::vector<std::string>{"suspend", "resume", "refresh"}));
}

// The caller at the far end of a socket line.
class CallerSocket {
 public:
  CallerSocket() { ok_ = socketpair(AF_UNIX, SOCK_STREAM, 0, fds_) == 0; }
  ~CallerSocket() {
    if (!ok_) return;
    close(fds_[0]);
    close(fds_[1]);
  }
  bool Ok() const { return ok_; }
  int DoorEnd() const { return fds_[0]; }
  // ASSERT_EQ needs a function that returns void, and its failure leaves only this function, not
  // the test that called it.
  void Type(const std::string& text) { ASSERT_EQ(write(fds_[1], text.data(), text.size()), ssize_t(text.size())); }
  // What the door sent that has arrived, without waiting.
  std::string Waiting() {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = recv(fds_[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) text.append(buffer, size_t(n));
    return text;
  }
  // Waits until size bytes have come, so ask for no more than the door and its child send. An end
  // of the line or an error gives a shorter text, which then fails the comparison.
  std::string Receive(size_t size) {
    std::string text(size, '\0');
    size_t got = 0;
    while (got < size) {
      ssize_t n = read(fds_[1], text.data() + got, size - got);
      if (n <= 0) break;
      got += size_t(n);
    }
    text.resize(got);
    return text;
  }

 private:
  int fds_[2] = {-1, -1};
  bool ok_ = false;
};

TEST_F(ExecSwappedTest, TheChildTalksToTheCallerOnTheDoorsLine) {
  CallerSocket caller;
  ASSERT_TRUE(caller.Ok());
  std::string error;
  std::unique_ptr<Line> line = MakeLine("fd:" + std::to_string(caller.DoorEnd()), error);
  ASSERT_TRUE(line && line->Open()) << error;
  d().host.line = std::move(line);

  d().host.line->Send("door first\r\n");  // still buffered when the child starts
  caller.Type("hello from the caller\n");
  // The child is told the descriptor's number, so it must inherit the line under the same number
  // the door uses.
  ASSERT_EQ(Exec(Helper("line_echo"), std::to_string(caller.DoorEnd())), 0);
  d().host.line->Send("door again\r\n");
  d().host.line->Flush();

  // The order is what counts: the door's buffered text has to leave before the child writes, or
  // "door first" would come after the child's answer.
  const std::string expected = "door first\r\nchild got: hello from the caller\r\ndoor again\r\n";
  EXPECT_EQ(caller.Receive(expected.size()), expected);
  // The child's exit closes only its own copy of the descriptor, so the door must still see a
  // caller.
  EXPECT_TRUE(d().host.line->Carrier());
}

// A program of the sysop's reads and writes the sysop's terminal, never the caller's line: what
// the caller typed meanwhile is still there for the door, and the caller gets nothing of it.
struct SysopProgramCase {
  const char* title;
  const char* script;      // the program, run by the command processor; LINE stands for the line's descriptor
  const char* parameters;
  uint16_t result;
  const char* written;     // what reached the sysop's terminal
  const char* out_file;    // what reached out.txt
};

class SysopProgramTest : public ExecSwappedTest, public ::testing::WithParamInterface<SysopProgramCase> {};

TEST_P(SysopProgramTest, HasTheSysopsTerminalAndNothingOfTheLine) {
  const SysopProgramCase& c = GetParam();
  CallerSocket caller;
  ASSERT_TRUE(caller.Ok());
  std::string error;
  d().host.line = MakeLine("fd:" + std::to_string(caller.DoorEnd()), error);
  ASSERT_TRUE(d().host.line && d().host.line->Open()) << error;
  GiveSysopTerminal(*t);
  const std::string typed = "typed by the sysop\n";
  ASSERT_EQ(write(t->sysop_terminal, typed.data(), typed.size()), ssize_t(typed.size()));
  // Ends the sysop's input after the one line, so a program that reads on meets the end of the
  // input instead of waiting.
  ASSERT_EQ(shutdown(t->sysop_terminal, SHUT_WR), 0);
  caller.Type("typed by the caller\n");
  std::string script = c.script;
  // The descriptor's number differs from run to run, so the script gets it only here.
  if (size_t at = script.find("LINE"); at != std::string::npos) script.replace(at, 4, std::to_string(caller.DoorEnd()));
  WriteFile(Node("probe.sh"), script, false);

  EXPECT_EQ(Exec("probe", c.parameters, true, RunFor::kSysop), c.result) << c.title;
  EXPECT_EQ(SysopTerminalOutput(*t), c.written) << c.title;
  EXPECT_EQ(Output(), c.out_file) << c.title;
  // Flushed first, so that output wrongly left in the door's buffer would show up in the check
  // below.
  d().host.line->Flush();
  EXPECT_EQ(caller.Waiting(), "") << c.title;
  uint8_t unread[64];
  // The caller's line of text must come out whole: a program that had read from the line would
  // have taken some of it away.
  const size_t got = d().host.line->ReceiveSome(unread, sizeof unread);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(unread), got), "typed by the caller\n") << c.title;
}

// Reads one line and repeats it on both output streams, so a single run tests input, output and
// error output.
constexpr const char* kEchoBoth = "read typed; echo \"out: $typed\"; echo \"err: $typed\" >&2\n";

// In the second case only the output stream moves to the file, and the error output still reaches
// the terminal. In the last, line_echo gets the number of the door's line and is expected to end
// with 1 and write nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, SysopProgramTest,
    ::testing::Values(
        SysopProgramCase{"standard streams", kEchoBoth, "", 0, "out: typed by the sysop\nerr: typed by the sysop\n", ""},
        SysopProgramCase{"a redirection still holds", kEchoBoth, ">out.txt", 0, "err: typed by the sysop\n",
                         "out: typed by the sysop\n"},
        SysopProgramCase{"no descriptor of the line", "exec " VELUNA_BIN_DIR "/line_echo LINE\n", "", 1, "", ""}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The display of a plain test door gives no terminal, so the start for the sysop is refused. The
// same script then runs for the caller, which shows that the refusal came from the missing
// terminal and not from the script.
TEST_F(ExecSwappedTest, ASysopsProgramWithoutTheSysopsTerminalIsNotStarted) {
  WriteFile(Node("probe.sh"), "touch ran\n", false);
  EXPECT_EQ(Exec("probe", "", true, RunFor::kSysop), kExecNoSysopTerminal);
  EXPECT_FALSE(fs::exists(Node("ran")));
  EXPECT_EQ(Exec("probe", "", true, RunFor::kCaller), 0);
  EXPECT_TRUE(fs::exists(Node("ran")));
}

TEST_F(ExecSwappedTest, ATerminalLineGetsBackItsSettingsAfterTheChild) {
  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  std::string error;
  d().host.line = MakeLine("fd:" + std::to_string(slave), error);
  ASSERT_TRUE(d().host.line && d().host.line->Open()) << error;
  // Read after Open, so that any settings the line made for itself are the ones that must come
  // back.
  struct termios before;  // the door's own settings of the line
  ASSERT_EQ(tcgetattr(slave, &before), 0);

  ASSERT_EQ(Exec(Helper("tty_mess"), std::to_string(slave) + " >out.txt"), 0);
  EXPECT_EQ(Output(), "blocking\n");  // the child gets a descriptor it can simply read
  struct termios after;
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag & (ECHO | ICANON), before.c_lflag & (ECHO | ICANON));
  // The child saw a blocking descriptor, so the door has to make it non-blocking again once the
  // child has ended.
  EXPECT_TRUE(fcntl(slave, F_GETFL) & O_NONBLOCK);
  // The line goes before its descriptor is closed, so it cannot touch a number that is no longer
  // open.
  d().host.line.reset();
  close(slave);
  close(master);
}

// The child runs in a process group of its own: what the terminal sends its foreground group
// reaches the child and not the door.
TEST_F(ExecSwappedTest, InterruptsFromTheSharedTerminalAreTheChildsAlone) {
  // With a null new action, sigaction only reports the current one. The two readings show that
  // running a child leaves the door's own handling of SIGINT as it was.
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  EXPECT_EQ(Exec(Helper("interrupt_group"), ""), 0);  // the door is still here to see it
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// A child that holds out against SIGTERM is ended with its whole group when the watch says the
// door ends: SIGTERM first, SIGKILL after the grace, its own child too.
TEST_F(ExecSwappedTest, AChildIsEndedWithItsGroupWhenTheDoorEnds) {
  const fs::path pids = Node("pids");
  ChildProgram child;
  child.program = Helper("never_ends");
  child.args = {pids.string()};
  ChildWatch watch;
  watch.must_end = [&] { return fs::exists(pids); };  // the door's end comes once it has started
  const ChildOutcome outcome = RunChild(child, watch);
  EXPECT_EQ(outcome.kind, ChildOutcome::Kind::kSignalled);
  // SIGKILL as the final signal shows that the child outlived the SIGTERM sent before it.
  EXPECT_EQ(outcome.value, SIGKILL);
  // The file holds two process numbers, the child's and then that of the child it started. A
  // number that cannot be read stays 0 and fails the check below.
  std::istringstream numbers(ReadFile(pids));
  pid_t parent = 0, grandchild = 0;
  numbers >> parent >> grandchild;
  ASSERT_GT(grandchild, 0);
  // Killed, so at most a zombie for the system to reap.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (e2e::StillRunning(grandchild) && std::chrono::steady_clock::now() < until) ::poll(nullptr, 0, 10);
  EXPECT_FALSE(e2e::StillRunning(grandchild));
}

struct ProcessorCase {
  const char* comspec;  // nullptr: unset; "BIN:" stands for the helper directory and "/"
  const char* shell;
  const char* path;
  const char* options;
};

class CommandProcessorTest : public ExecSwappedTest,
                             public ::testing::WithParamInterface<ProcessorCase> {};

// Replaces the first BIN: only, so "BIN:print_args --norc" becomes the helper's full path with its
// option still behind it.
std::string WithBin(const char* text) {
  std::string s = text;
  if (size_t at = s.find("BIN:"); at != std::string::npos) s.replace(at, 4, kBin + "/");
  return s;
}

TEST_P(CommandProcessorTest, FromComspecElseShellElseBinSh) {
  const ProcessorCase& c = GetParam();
  // A null pointer leaves the variable unset, while an empty string sets it to nothing; the table
  // has both, and both end at /bin/sh.
  if (c.comspec) t->env->Set("COMSPEC", WithBin(c.comspec));
  if (c.shell) t->env->Set("SHELL", WithBin(c.shell));
  CommandProcessor p;
  ASSERT_TRUE(FindCommandProcessor(d(), p));
  EXPECT_EQ(p.host_path, WithBin(c.path));
  EXPECT_EQ(p.options, c.options);
}

// Blanks, commas and semicolons may stand before the path and end it. The options keep their inner
// spacing and gain one blank at the end: ",-e  -x" gives "-e  -x ". When COMSPEC names a program
// that does not exist, its options are dropped with it, and SHELL supplies both path and options.
INSTANTIATE_TEST_SUITE_P(
    Values, CommandProcessorTest,
    ::testing::Values(ProcessorCase{"BIN:print_args --norc", nullptr, "BIN:print_args", "--norc "},
                      ProcessorCase{"BIN:print_args", "BIN:print_env", "BIN:print_args", ""},
                      ProcessorCase{" ;BIN:print_args,-e  -x", nullptr, "BIN:print_args", "-e  -x "},
                      ProcessorCase{"BIN:print_args;", nullptr, "BIN:print_args", ""},
                      ProcessorCase{"/no/such/shell -x", "BIN:print_env -i", "BIN:print_env", "-i "},
                      ProcessorCase{"", nullptr, "/bin/sh", ""},
                      ProcessorCase{nullptr, "/no/such/shell", "/bin/sh", ""},
                      ProcessorCase{nullptr, nullptr, "/bin/sh", ""}));

}  // namespace
}  // namespace veluna
