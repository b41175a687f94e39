#pragma once
// Running another program on the host: an argument vector (never a shell string), standard streams
// redirected to files, an environment, the caller's line or the sysop's terminal, and a wait that
// still sees the door's ends. While the child runs the door does nothing else; the terminal
// settings it had are put back afterwards.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace veluna {

// What a host path names.
enum class PathKind { kNone, kFile, kDirectory };
PathKind HostPathKind(const std::string& host_path);

// One standard stream of the child: a host file, or the door's own stream when the path is empty.
struct StreamRedirect {
  std::string path;
  bool append = false;  // output streams: write at the end instead of truncating
};

struct ChildProgram {
  std::string program;              // host path of the executable
  std::vector<std::string> args;    // the arguments after the program's own name
  std::map<std::string, std::string> environment;  // the child's whole environment
  std::string directory;            // working directory; empty: the door's own
  StreamRedirect input, output, error;
  int line_descriptor = -1;         // the caller's line; the child inherits it under this number
  // The sysop's terminal: the child's standard input, output and error (unless redirected), and
  // then the child keeps no other descriptor of the door's, the caller's line least of all.
  int terminal = -1;
};

struct ChildOutcome {
  enum class Kind {
    kExited,          // value: exit code 0..255
    kSignalled,       // value: the signal that ended the child
    kRedirectFailed,  // value: the system error opening a redirection file
    kStartFailed,     // value: the system error starting the program
  };
  Kind kind = Kind::kStartFailed;
  int value = 0;
};

// What the wait for a child looks at besides the child: descriptors whose hang-up wakes it (the
// caller's line, the console), and a test, asked whenever the wait wakes (a signal, such a
// hang-up, and at least once a second), whether the child must be ended now.
struct ChildWatch {
  std::vector<int> hang_ups;
  std::function<bool()> must_end;
};

// How long a child asked to end (SIGTERM) has before it is killed (SIGKILL).
constexpr int kChildGraceMs = 500;

// Starts the child in a process group of its own, which gets the door's terminal as its
// foreground while it runs (so the terminal's Ctrl-C and Ctrl-\ are the child's alone), and
// waits until it has ended. When the watch says so, the child's whole group is asked to end and
// killed after the grace; the outcome then tells how it ended.
ChildOutcome RunChild(const ChildProgram& setting, const ChildWatch& watch = {});

// Starts a program (looked up in PATH when the name has no "/") in a session of its own and does
// not wait for it: its input and output are /dev/null, its error output the door's, and it keeps
// no other descriptor of the door, so it can never touch the caller's line or outlive it holding
// it. Returns 0, or the system error that kept the program from starting.
int StartDetached(const std::string& program, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& environment);

}  // namespace veluna
