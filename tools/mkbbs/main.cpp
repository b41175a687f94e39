// veluna-mkbbs DIR: writes a complete sample BBS into DIR for the door to run against.
#include <charconv>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <string_view>

#include "mkbbs/sample_bbs.h"

namespace {

namespace fs = std::filesystem;
using veluna::SampleBbsOptions;

// Turns the command line into a SampleBbsOptions, has WriteSampleBbs build the sample from it, and
// prints where everything went. ParseCommand walks the arguments and passes those that start with
// "--" to ParseOption, which fills one shared Command. main then settles the door program and the
// password, which depend on whether their options were given, so this comes after parsing and
// before writing. Errors travel back as text in one string: a bad command line exits with 2, a
// failed write with 1.
constexpr const char* kUsage =
    "usage: veluna-mkbbs [options] DIR\n"
    "Writes a sample BBS into DIR: system, node and door directories, and DIR/env.sh.\n"
    "  --remote=SPEED             the sample caller is on the line at SPEED\n"
    "                             (default: a local caller)\n"
    "  --terminal=ansi|avatar|plain  the caller's terminal (default: ansi)\n"
    "  --no-handle                the caller has no handle\n"
    "  --no-exitinfo              no EXITINFO.BBS: the door runs its local session\n"
    "  --node=N                   node number 1..255 (default: 1)\n"
    "  --dos-paths[=DRIVE]        the BBS files name DOS paths on DRIVE (default: C),\n"
    "                             mapped to DIR through VELUNA_DRIVES\n"
    "  --door=PROGRAM             the door program for the door directory\n"
    "                             (default: veluna beside this program, if there)\n"
    "  --copy-door                copy the door program instead of linking it\n"
    "  --emergency-password=WORD  the emergency page's password (default: random)\n"
    "  --message-area=hudson|jam  where the caller's letter to the sysop goes\n"
    "                             (default: hudson)\n"
    "  --evening-hours            page hours in the evenings only (default: all day)\n"
    "  --help                     this text\n";

// Accepts plain decimal digits only: from_chars skips no blanks and takes no "+", and the end
// check refuses leftovers, so "12x" fails although 12 was read. Zero is refused too; as a caller
// speed it would mean a local caller.
bool ParseNumber(std::string_view text, unsigned long max, unsigned long& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= 1 && value <= max;
}

// A random word for the emergency password, so no two samples share one.
std::string RandomPassword() {
  constexpr std::string_view kLetters = "ABCDEFGHJKLMNPQRSTUVWXYZ";
  std::random_device random;
  // Both bounds are inclusive, hence size() - 1. The word holds capitals only, so it passes the
  // check in CheckOptions against ";", quotes and line ends.
  std::uniform_int_distribution<size_t> pick(0, kLetters.size() - 1);
  std::string word;
  for (int i = 0; i < 8; ++i) word += kLetters[pick(random)];
  return word;
}

// The two flags record that an option was seen. The options alone cannot tell, because
// emergency_password already starts with a default word.
struct Command {
  SampleBbsOptions options;
  fs::path dir;
  bool door_given = false;
  bool password_given = false;
};

// One option; false with a message when it is not understood.
bool ParseOption(std::string_view arg, Command& cmd, std::string& error) {
  SampleBbsOptions& o = cmd.options;
  // Matches a prefix that includes the "=", so a bare "--node" falls through to the unknown option
  // error. The value is a view into the argument, not a copy.
  auto value_of = [&](std::string_view name, std::string_view& value) {
    if (arg.substr(0, name.size()) != name) return false;
    value = arg.substr(name.size());
    return true;
  };
  std::string_view v;
  unsigned long n = 0;
  if (value_of("--remote=", v)) {
    // The comma expression stores the message and then yields false as the result. The limit of
    // 65535 lets the value fit the uint16_t below.
    if (!ParseNumber(v, 65535, n)) return error = "--remote needs a speed of 1 to 65535", false;
    o.caller_speed = static_cast<uint16_t>(n);
  } else if (value_of("--terminal=", v)) {
    if (v == "ansi") o.terminal = veluna::SampleTerminal::kAnsi;
    else if (v == "avatar") o.terminal = veluna::SampleTerminal::kAvatar;
    else if (v == "plain") o.terminal = veluna::SampleTerminal::kPlain;
    else return error = "--terminal is ansi, avatar or plain", false;
  } else if (arg == "--no-handle") {
    o.caller_handle = false;
  } else if (arg == "--no-exitinfo") {
    o.exit_info = false;
  } else if (value_of("--node=", v)) {
    if (!ParseNumber(v, 255, n)) return error = "--node needs a number of 1 to 255", false;
    o.node = static_cast<uint8_t>(n);
  } else if (arg == "--dos-paths") {
    // Leaves dos_drive alone: C, or the letter of an earlier --dos-paths=DRIVE.
    o.paths = veluna::SamplePaths::kDos;
  } else if (value_of("--dos-paths=", v)) {
    if (v.size() != 1 || v[0] < 'A' || (v[0] > 'Z' && v[0] < 'a') || v[0] > 'z')
      return error = "--dos-paths takes a drive letter", false;
    o.paths = veluna::SamplePaths::kDos;
    // Clearing bit 0x20 makes a small letter capital, 'd' (0x64) to 'D' (0x44), and leaves
    // capitals as they are. CheckOptions accepts only capitals.
    o.dos_drive = static_cast<char>(v[0] & ~0x20);
  } else if (value_of("--door=", v)) {
    o.door_program = fs::path(v);
    // Set even for an empty value, so "--door=" gives a sample without a door program and keeps
    // main from looking for one.
    cmd.door_given = true;
  } else if (arg == "--copy-door") {
    o.copy_door = true;
  } else if (value_of("--emergency-password=", v)) {
    if (v.empty()) return error = "--emergency-password needs a word", false;
    o.emergency_password = std::string(v);
    cmd.password_given = true;
  } else if (value_of("--message-area=", v)) {
    if (v == "hudson") o.leave_message_area = veluna::sample_bbs::kHudsonArea;
    else if (v == "jam") o.leave_message_area = veluna::sample_bbs::kJamArea;
    else return error = "--message-area is hudson or jam", false;
  } else if (arg == "--evening-hours") {
    o.page_hours_all_day = false;
  } else {
    return error = "unknown option " + std::string(arg), false;
  }
  return true;
}

bool ParseCommand(int argc, char** argv, Command& cmd, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Options and the directory may come in any order, and a repeated option overrides the earlier
    // one. An argument with a single dash counts as the directory.
    if (arg.substr(0, 2) == "--") {
      if (!ParseOption(arg, cmd, error)) return false;
    } else if (cmd.dir.empty()) {
      cmd.dir = fs::path(arg);
    } else {
      return error = "only one directory, please", false;
    }
  }
  if (cmd.dir.empty()) return error = "no directory given", false;
  return true;
}

void Report(const veluna::SampleBbsLayout& l, const SampleBbsOptions& o) {
  std::cout << "Sample BBS written to " << l.root.string() << "\n"
            << "  system directory    " << l.system_dir.string() << "\n"
            << "  node directory      " << l.node_dir.string() << "  (start the door here)\n"
            << "  door directory      " << l.door_dir.string() << "\n";
  // The layout's path is empty when no program was given or found.
  if (l.door_program.empty())
    std::cout << "  door program        none yet: put veluna into the door directory\n";
  else
    std::cout << "  door program        " << l.door_program.string() << "\n";
  std::cout << "  emergency password  " << o.emergency_password << "\n"
            << "Settings, also in " << (l.root / "env.sh").string() << ":\n"
            << "  RA=" << l.ra << "\n";
  if (!l.drives.empty()) std::cout << "  VELUNA_DRIVES=" << l.drives << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  // Help works only as the sole argument; beside others, ParseOption rejects it as unknown.
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::cout << kUsage;
    return 0;
  }
  Command cmd;
  std::string error;
  if (!ParseCommand(argc, argv, cmd, error)) {
    std::cerr << "veluna-mkbbs: " << error << "\n" << kUsage;
    return 2;
  }
  fs::path own_dir = fs::path(argv[0]).parent_path();
  // A program started by its bare name has no directory in argv[0]. Without the empty check, the
  // lookup would fall on the current directory.
  if (!cmd.door_given && !own_dir.empty() && fs::is_regular_file(own_dir / "veluna"))
    cmd.options.door_program = own_dir / "veluna";
  // Stored in the options, so the files written and the report show the same word.
  if (!cmd.password_given) cmd.options.emergency_password = RandomPassword();

  std::optional<veluna::SampleBbsLayout> layout =
      veluna::WriteSampleBbs(cmd.dir, cmd.options, error);
  if (!layout) {
    std::cerr << "veluna-mkbbs: " << error << "\n";
    return 1;
  }
  Report(*layout, cmd.options);
  return 0;
}
