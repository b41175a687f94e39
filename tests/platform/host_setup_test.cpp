/*
 * Checks how a program's surroundings are put together from its command line and environment
 * variables: the path it was started by, the console, the speaker, the drive map and the caller's
 * line. MakeRealHost reads the VELUNA_ variables of the process itself, so the tests set them
 * first through a fixture that puts them back afterwards. A test then looks either at the parts of
 * the filled Host or, after a failure, at the error text. Some effects are checked outside the
 * Host, in the socket file it makes and in what it writes to standard error.
 */
#include "platform/host_setup.h"

#include "platform/attach_client.h"
#include "rig/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace veluna {
namespace {

namespace fs = std::filesystem;

TEST(StartedProgramPathTest, PathAsStartedMadeAbsolute) {
  TempDir temp("path");
  const fs::path& dir = temp.Path();
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "door");
  std::ofstream(dir / "bin" / "veluna") << "";
  fs::permissions(dir / "bin" / "veluna", fs::perms::owner_all);
  fs::create_symlink(dir / "bin" / "veluna", dir / "door" / "veluna");
  MapEnvironment env;
  // The first directory on the path does not exist, so the search has to pass over it and go on to
  // the second.
  env.Set("PATH", (dir / "nothing").string() + ":" + (dir / "door").string());
  fs::path cwd = fs::current_path();
  struct Case { std::string started, path; };
  // The last case goes through a directory x that the test does not create: the path is tidied as
  // text, without asking the file system.
  const Case cases[] = {
      {(dir / "door" / "veluna").string(), (dir / "door" / "veluna").string()},  // a link stays the link
      {"veluna", (dir / "door" / "veluna").string()},                            // found on PATH
      {"./x/../veluna", (cwd / "veluna").string()},
  };
  for (const Case& c : cases) EXPECT_EQ(StartedProgramPath(c.started.c_str(), env), c.path) << c.started;
}

class MakeRealHostTest : public ::testing::Test {
 protected:
  // Must note the old value before setenv replaces it, and copies it into a string because the
  // pointer from getenv may not outlive the change. A variable that was not set is kept as
  // nullopt, so that TearDown removes it and does not leave it empty.
  void Set(const char* name, const char* value) {
    saved_.emplace_back(name, getenv(name) ? std::optional<std::string>(getenv(name)) : std::nullopt);
    setenv(name, value, 1);
  }
  void TearDown() override {
    // Latest first, so a name set twice ends with the value it had before the test.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(MakeRealHostTest, HeadlessHost) {
  Set("VELUNA_CONSOLE", "none");
  Set("VELUNA_SPEAKER", "none");
  Set("VELUNA_DRIVES", "C=/tmp");
  char program[] = "/opt/bbs/veluna";
  char option[] = "-L";
  // Laid out as main receives it: the count of 2 leaves out the closing null, and host.args leaves
  // out the program's name.
  char* argv[] = {program, option, nullptr};
  Host host;
  std::string error;
  ASSERT_TRUE(MakeRealHost(host, 2, argv, error)) << error;
  EXPECT_EQ(host.args, std::vector<std::string>{"-L"});
  EXPECT_EQ(host.program_path, "/opt/bbs/veluna");
  EXPECT_EQ(host.screen->Rows(), 25);
  EXPECT_TRUE(host.error_output);
  EXPECT_FALSE(host.keyboard->KeyPressed());
  std::string path;
  EXPECT_EQ(host.files->Resolve("C:\\", path), 0);
  EXPECT_EQ(path, "/tmp");
  std::string line_error;
  // The line is made on demand by this function, so a wrong line option shows up only here and not
  // as a failure of MakeRealHost.
  EXPECT_FALSE(host.make_line("fd:3,fast", line_error));
  EXPECT_EQ(line_error, "unknown line option \"fast\"");
}

// A headless board's attach console: the socket is there while the host is, nobody is attached
// yet, the error lines go to standard error, and the tones reach an attached console.
TEST_F(MakeRealHostTest, SocketConsoleHost) {
  std::string dir = "/tmp/veluna-host-XXXXXX";
  // mkdtemp writes the final name over the X characters in place, so the string must be writable
  // and the socket path can be built only afterwards.
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string socket = dir + "/node1.sock";
  Set("VELUNA_CONSOLE", ("socket:" + socket).c_str());
  Set("VELUNA_SPEAKER", "none");
  Set("VELUNA_DRIVES", "");
  char program[] = "veluna";
  char* argv[] = {program, nullptr};
  {
    // Lives in an inner block so that the check after it can see the socket file disappear
    // together with the host.
    Host host;
    std::string error;
    ASSERT_TRUE(MakeRealHost(host, 1, argv, error)) << error;
    EXPECT_TRUE(fs::is_socket(socket));
    EXPECT_FALSE(host.display->Attached());
    EXPECT_TRUE(host.error_output);
    std::vector<int> watched;
    host.keyboard->Descriptors(watched);
    // With nobody attached there is a single descriptor to wait on.
    EXPECT_EQ(watched.size(), 1u);

    AttachClient client(*host.clock);
    ASSERT_TRUE(client.Connect(socket, error)) << error;
    EXPECT_TRUE(host.display->Attached());
    host.speaker->Tone(880);
    host.speaker->Off();
    Screen copy;
    // The tone is sounded and ended before the refresh, and the client receives only after it, so
    // one Receive has both the screen and the tone to take in.
    host.display->Refresh(*host.screen);
    EXPECT_TRUE(client.Receive(copy));
    EXPECT_TRUE(client.Attached());
    EXPECT_GE(client.MsUntilToneChange(), 0);  // the tone waits to be played at the console
  }
  EXPECT_FALSE(fs::exists(socket));
  fs::remove_all(dir);
}

TEST_F(MakeRealHostTest, SettingsThatCannotBeHad) {
  struct Case { const char* console; const char* speaker; const char* drives; const char* error; };
  // Each case has one wrong setting, and the other two are valid, so the error can come from one
  // place only. The last map has two wrong entries and only the first is named. The 107 is the
  // size of a Unix socket path on Linux, 108 bytes, less its closing zero.
  const Case cases[] = {
      {"socket:/nonexistent/veluna/1", "none", "", "console socket /nonexistent/veluna/1: No such file or directory"},
      {"socket:", "none", "", "console socket path \"\" is empty or longer than 107 characters"},
      {"vga", "none", "", "unknown console \"vga\""},
      {"none", "beeper", "", "unknown speaker \"beeper\""},
      {"none", "none", "C:/srv/bbs", "bad drive map entry \"C:/srv/bbs\""},
      {"none", "none", "C=/srv/bbs;D=", "bad drive map entry \"D=\""},
      {"none", "none", "C=/srv/bbs;/mnt/d;1=/x", "bad drive map entry \"/mnt/d\""},
  };
  for (const Case& c : cases) {
    Set("VELUNA_CONSOLE", c.console);
    Set("VELUNA_SPEAKER", c.speaker);
    Set("VELUNA_DRIVES", c.drives);
    char program[] = "veluna";
    char* argv[] = {program, nullptr};
    Host host;
    std::string error;
    EXPECT_FALSE(MakeRealHost(host, 1, argv, error)) << c.console;
    EXPECT_EQ(error, c.error);
  }
}

// The speaker chosen is named once on standard error, where the sysop reads it, but never when
// standard error is the caller's line: then it is kept for the door's log.
TEST_F(MakeRealHostTest, NamesTheSpeakerOnStandardErrorNotOnTheCallersLine) {
  TempDir temp("note");
  const fs::path& dir = temp.Path();
  std::string wav = (dir / "page.wav").string();
  struct Case {
    const char* name;
    std::string speaker;
    bool error_is_line;  // standard error and the caller's line are one file
    std::string noted;
    std::vector<std::string> for_the_log;
  };
  const Case cases[] = {
      {"Named", "wav:" + wav, false, "veluna: speaker: wav " + wav + "\n", {}},
      {"SwitchedOff", "none", false, "", {}},
      {"ErrorIsTheLine", "wav:" + wav, true, "", {"speaker: wav " + wav}},
      {"ErrorIsTheLineSwitchedOff", "none", true, "", {}},
  };
  for (const Case& c : cases) {
    // Both files are emptied for each case, so what is read back at the end was written by that
    // case alone.
    int line = ::open((dir / "line").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    int errors = ::open((dir / "errors").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(line, 0);
    ASSERT_GE(errors, 0);
    Set("VELUNA_CONSOLE", "none");
    Set("VELUNA_SPEAKER", c.speaker.c_str());
    Set("VELUNA_DRIVES", "");
    // When standard error is the line, descriptor 2 and the number given here differ although they
    // lead to the same open file; comparing the numbers would not reveal it.
    Set("VELUNA_LINE", ("fd:" + std::to_string(line)).c_str());
    char program[] = "/opt/bbs/veluna";
    char* argv[] = {program, nullptr};
    std::string error;
    bool made;
    std::vector<std::string> for_the_log;
    {
      Host host;
      // Flushed before the switch so that earlier buffered output stays out of the test's file,
      // and again before switching back so that the note does not miss it.
      std::fflush(stderr);
      int saved = ::dup(2);
      ::dup2(c.error_is_line ? line : errors, 2);
      // The result is only stored here. An assertion that returned from the test at this point
      // would leave standard error redirected for the tests that follow, so the checks wait until
      // it is restored.
      made = MakeRealHost(host, 1, argv, error);
      std::fflush(stderr);
      ::dup2(saved, 2);
      ::close(saved);
      // Copied out because the host ends with this block, before the descriptors are closed.
      for_the_log = host.log_notes;
    }
    ::close(line);
    ::close(errors);
    EXPECT_TRUE(made) << c.name << ": " << error;
    std::ifstream noted(dir / "errors"), on_line(dir / "line");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(noted), {}), c.noted) << c.name;
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(on_line), {}), "") << c.name;
    EXPECT_EQ(for_the_log, c.for_the_log) << c.name;
  }
}

}  // namespace
}  // namespace veluna
