// The real tuneplay binary: a tune written once through to a WAV file, a missing tune file, and
// playing on a terminal until a key stops it.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "e2e/door_process.h"
#include "e2e/wav_reader.h"

namespace veluna::e2e {
namespace {

using ProgramRun = CommandRun;

// Runs tuneplay in `dir` with the arguments (words of the shell) and no terminal; `settings` are
// more NAME=VALUE words for its environment.
ProgramRun Tuneplay(const fs::path& dir, const std::string& arguments, const std::string& settings = "") {
  std::string command = "cd " + dir.string() + " && VELUNA_CONSOLE=none VELUNA_SPEAKER=none " + settings +
                        " timeout 60 " + BinPath("tuneplay") + " " + arguments + " </dev/null";
  return RunShellCommand(command);
}

// tuneplay in `dir` on a terminal of its own: a pseudo-terminal as its controlling tty, so its
// console is that terminal. Every wait is bounded; a tuneplay still running at the end is killed.
class TerminalRun {
 public:
  TerminalRun(const fs::path& dir, const std::string& tune) {
    std::string program = BinPath("tuneplay");
    std::vector<std::string> settings = processes_.Settings();
    settings.insert(settings.end(), {"TERM=xterm", "VELUNA_SPEAKER=none"});
    std::vector<char*> env;
    for (std::string& s : settings) env.push_back(s.data());
    env.push_back(nullptr);
    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (::chdir(dir.c_str()) == 0) ::execle(program.c_str(), "tuneplay", tune.c_str(), nullptr, env.data());
      ::_exit(127);
    }
  }
  ~TerminalRun() {
    processes_.EndAll();
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    if (master_ >= 0) ::close(master_);
  }

  // Reads what tuneplay writes until `text` has come; false when the terminal closed first.
  bool ReadUntil(const std::string& text) {
    while (written_.find(text) == std::string::npos) {
      if (!ReadSome()) return false;
    }
    return true;
  }
  void Type(const std::string& keys) {
    if (::write(master_, keys.data(), keys.size()) < 0) ADD_FAILURE() << "cannot type on the terminal";
  }
  // Reads to the end of the run; its exit code, -1 when it did not end by itself. The terminal
  // closes only as tuneplay exits, so the wait for its status is short.
  int Finish() {
    while (ReadSome()) {
    }
    if (!ended_) return -1;
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& Written() const { return written_; }

 private:
  // One read; false when nothing came within the bound or the terminal closed (then ended_).
  bool ReadSome() {
    pollfd p{master_, POLLIN, 0};
    if (master_ < 0 || ::poll(&p, 1, kExitWaitMs) <= 0) return false;
    char buffer[4096];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) {
      ended_ = true;  // the terminal's last user has gone
      return false;
    }
    written_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  TestProcesses processes_;
  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  std::string written_;
};

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Ends the terminal's output with `line` and a line end (the terminal may add a carriage return to
// the one written)?
bool EndsWithLine(const std::string& written, const std::string& line) {
  std::string text = written;
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return EndsWith(text, line + "\n");
}


struct WavCase {
  const char* name;
  const char* arguments;  // TUNE for the tune file, OUT for the WAV
};

void PrintTo(const WavCase& c, std::ostream* os) { *os << c.name; }

class TuneplayWav : public ::testing::TestWithParam<WavCase> {};

// 0.5 s of 440 Hz, 0.5 s of silence, 0.25 s of 880 Hz; the lines the door skips count here too.
TEST_P(TuneplayWav, WritesTheTuneOnceThrough) {
  TempDir dir("tune");
  WriteFile(dir.Path() / "AUDITION.TUN", "; audition\r\nTONE 440 50\r\nWAIT 50\r\nTONE 880 25\r\n");
  std::string arguments = GetParam().arguments;
  arguments.replace(arguments.find("TUNE"), 4, "AUDITION.TUN");
  arguments.replace(arguments.find("OUT"), 3, "out.wav");
  ProgramRun run = Tuneplay(dir.Path(), arguments);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, "PLAYING AUDITION.TUN");
  Wav wav = ParseWav(ReadFile(dir.Path() / "out.wav"));
  ASSERT_GT(wav.sample_rate, 0);
  EXPECT_NEAR(wav.Seconds(), 1.25, 0.01);
  EXPECT_NEAR(FrequencyBetween(wav, 0.0, 0.5), 440, 10);
  EXPECT_EQ(FrequencyBetween(wav, 0.5, 1.0), 0);
  EXPECT_NEAR(FrequencyBetween(wav, 1.0, 1.25), 880, 20);
}

INSTANTIATE_TEST_SUITE_P(Orders, TuneplayWav,
                         ::testing::Values(WavCase{"WavFirst", "--wav OUT TUNE"},
                                           WavCase{"WavLast", "TUNE --wav OUT"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Scripts written once through to a WAV file: what sounds when, from the file's first line on.
struct Sound {
  double from_s, to_s;
  double hz;  // 0: silence
};

struct ScriptCase {
  const char* name;
  const char* file;  // written in the run's directory
  const char* script;
  const char* argument;  // the tune as given; DIR stands for the run's directory
  const char* output;
  double seconds;
  std::vector<Sound> sounds;
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class TuneplayScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(TuneplayScript, SoundsAsWritten) {
  const ScriptCase& c = GetParam();
  TempDir dir("tune");
  fs::create_directories((dir.Path() / c.file).parent_path());
  WriteFile(dir.Path() / c.file, c.script);
  ProgramRun run = Tuneplay(dir.Path(), std::string("--wav out.wav '") + c.argument + "'",
                            "VELUNA_DRIVES=C=" + dir.Path().string());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, c.output);
  Wav wav = ParseWav(ReadFile(dir.Path() / "out.wav"));
  ASSERT_GT(wav.sample_rate, 0);
  EXPECT_NEAR(wav.Seconds(), c.seconds, 0.01);
  for (const Sound& sound : c.sounds) {
    EXPECT_NEAR(FrequencyBetween(wav, sound.from_s, sound.to_s), sound.hz, sound.hz * 0.05)
        << sound.from_s << " s to " << sound.to_s << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, TuneplayScript,
    ::testing::Values(
        // One number after "TONE ": no frequency, and the number is the length.
        ScriptCase{"ToneWithOnlyOneNumberIsARest", "REST.TUN", "TONE 440\r\n", "REST.TUN", "PLAYING REST.TUN", 4.4,
                   {{0, 4.4, 0}}},
        ScriptCase{"OpensWithARestBelowHearing", "LOW.TUN", "TONE 10 20\r\nTONE 880 10 20\r\n", "LOW.TUN",
                   "PLAYING LOW.TUN", 0.3, {{0, 0.2, 0}, {0.2, 0.3, 880}}},
        // The rest of a "WAIT " line is read untrimmed: a comment makes it no pause.
        ScriptCase{"WaitWithACommentIsNoPause", "NOTE.TUN", "WAIT 50 ; a rest\r\nTONE 440 50\r\n", "NOTE.TUN",
                   "PLAYING NOTE.TUN", 0.5, {{0, 0.5, 440}}},
        // A blank right after "TONE " stands before an empty frequency; the next number is the length.
        ScriptCase{"BlankBeforeTheFrequency", "GAP.TUN", "  TONE   660   5\r\nTONE 440 10\r\n", "GAP.TUN",
                   "PLAYING GAP.TUN", 6.7, {{0, 6.6, 0}, {6.6, 6.7, 440}}},
        ScriptCase{"NameInAnotherCase", "AUDITION.TUN", "TONE 440 50\r\n", "audition.tun", "PLAYING audition.tun",
                   0.5, {{0, 0.5, 440}}},
        ScriptCase{"DosPathThroughTheDriveMap", "TUNES/SONG.TUN", "TONE 440 50\r\n", "C:\\TUNES\\song.tun",
                   "PLAYING C:\\TUNES\\song.tun", 0.5, {{0, 0.5, 440}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A name that is found but is no file: said, and tuneplay ends with 1.
TEST(Tuneplay, DirectoryCannotBeRead) {
  TempDir dir("tune");
  fs::create_directory(dir.Path() / "DIR.TUN");
  ProgramRun run = Tuneplay(dir.Path(), "--wav out.wav DIR.TUN");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output, "PLAYING DIR.TUN\r\nDIR.TUN CANNOT BE READ!!");
}

TEST(Tuneplay, MissingTuneIsReported) {
  TempDir dir("tune");
  ProgramRun run = Tuneplay(dir.Path(), "--wav out.wav NOSUCH.TUN");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, "NOSUCH.TUN NOT FOUND!!");
  EXPECT_FALSE(fs::exists(dir.Path() / "out.wav"));
}

// The terminal's display gives the screen back when tuneplay ends; its message must still be
// there for the sysop to read, so it is the last thing written to the terminal, on a line of its
// own, so that the shell's prompt comes below it.
TEST(Tuneplay, MissingTuneStaysOnTheTerminal) {
  TempDir dir("tune");
  TerminalRun run(dir.Path(), "NOSUCH.TUN");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_TRUE(EndsWithLine(run.Written(), "NOSUCH.TUN NOT FOUND!!")) << run.Written();
}

// Played on the terminal until a key stops it; the message stays the last thing written. A script
// with nothing to play goes over its lines without pause, and a key waiting at the start of a line
// stops it, whatever key it is.
struct KeyStopCase {
  const char* name;
  const char* script;
  const char* key;
};

void PrintTo(const KeyStopCase& c, std::ostream* os) { *os << c.name; }

class TuneplayOnTheTerminal : public ::testing::TestWithParam<KeyStopCase> {};

TEST_P(TuneplayOnTheTerminal, PlaysUntilAKeyStopsIt) {
  TempDir dir("tune");
  WriteFile(dir.Path() / "PLAY.TUN", GetParam().script);
  TerminalRun run(dir.Path(), "PLAY.TUN");
  ASSERT_TRUE(run.ReadUntil("PLAYING PLAY.TUN"));
  run.Type(GetParam().key);
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_TRUE(EndsWithLine(run.Written(), "PLAYING PLAY.TUN")) << run.Written();
}

INSTANTIATE_TEST_SUITE_P(Scripts, TuneplayOnTheTerminal,
                         ::testing::Values(KeyStopCase{"EscStopsATune", "TONE 440 5\r\nWAIT 5\r\n", "\x1b"},
                                           KeyStopCase{"AnyKeyStopsNothingToPlay",
                                                       "; only a remark\r\ntone 440 50\r\n", "x"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Tuneplay, NoParameter) {
  TempDir dir("tune");
  ProgramRun run = Tuneplay(dir.Path(), "");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, " NOT FOUND!!");
}

}  // namespace
}  // namespace veluna::e2e
