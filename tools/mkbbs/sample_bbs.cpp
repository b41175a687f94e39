// The sample BBS as a whole: where its directories go, how its files name them, the door
// program beside its configuration, and the environment file that reaches it.
#include "mkbbs/sample_bbs.h"

#include <fstream>
#include <system_error>
#include <vector>

#include "mkbbs/sample_parts.h"
#include "session/records.h"

namespace veluna {
namespace fs = std::filesystem;

namespace sample_bbs {

bool WriteWholeFile(const fs::path& file, std::string_view bytes, std::string& error) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

namespace {

// Longest texts the BBS's records hold for a path (CONFIG.RA, LANGUAGE.RA and MESSAGES.RA alike),
// and the session for the RA variable and the door's own path.
constexpr size_t kRecordPathMax = ConfigRecord::kPathMax;

// A place in the sample, as the parts below the root: {"RA", "TXT"}.
using Place = std::vector<std::string>;

fs::path HostPlace(const fs::path& root, const Place& place) {
  fs::path p = root;
  for (const std::string& part : place) p /= part;
  return p;
}

// How the BBS files spell a place: a host path, or a DOS path on the sample's drive.
// Directories end in their separator, files do not.
std::string BbsSpelling(const SampleBbsOptions& o, const fs::path& root, const Place& place,
                        bool directory) {
  bool dos = o.paths == SamplePaths::kDos;
  std::string sep = dos ? "\\" : "/";
  std::string text = dos ? std::string(1, o.dos_drive) + ":" : root.string();
  for (const std::string& part : place) text += sep + part;
  if (directory) text += sep;
  return text;
}

const Place kSystem = {"RA"};
const Place kText = {"RA", "TXT"};
const Place kMsgBase = {"RA", "MSGBASE"};
const Place kAttach = {"RA", "ATTACH"};
const Place kSemaphore = {"RA", "SEMA"};
const Place kJamDir = {"RA", "JAM"};
const Place kJamBase = {"RA", "JAM", "CHATTER"};
const Place kLanguageDir = {"RA", "LANG"};
const Place kLanguageFile = {"RA", "LANG", "ENGLISH.LNG"};
const Place kPrompts = {"RA", "PROMPTS"};
const Place kSystemLog = {"RA", "RA*N.LOG"};
const Place kDoor = {"DOOR"};

bool CheckOptions(const SampleBbsOptions& o, const fs::path& root, std::string& error) {
  if (o.node == 0) {
    error = "the node number must be 1 or more";
    return false;
  }
  if (o.paths == SamplePaths::kDos) {
    bool letter = (o.dos_drive >= 'A' && o.dos_drive <= 'Z');
    if (!letter) {
      error = "the DOS drive must be a capital letter";
      return false;
    }
    // The drive map separates its entries with ";" and drive from directory with "=".
    if (root.string().find_first_of(";=") != std::string::npos) {
      error = "the directory " + root.string() + " cannot stand in a drive map (\";\" or \"=\")";
      return false;
    }
  }
  // The password stands as a value in VELUNA!.CTL, which ends a value at ";" and reads quotes.
  if (o.emergency_password.find_first_of(";\"\r\n") != std::string::npos) {
    error = "the emergency password cannot hold \";\", quotes or line ends";
    return false;
  }
  if (!o.door_program.empty() && !fs::is_regular_file(o.door_program)) {
    error = "no door program at " + o.door_program.string();
    return false;
  }
  return true;
}

// The paths every file of the sample uses; false when one does not fit its record field.
bool PlanPaths(Plan& plan, std::string& error) {
  const SampleBbsOptions& o = plan.options;
  const fs::path& root = plan.layout.root;
  BbsPaths& b = plan.bbs;
  b.system = BbsSpelling(o, root, kSystem, true);
  b.text = BbsSpelling(o, root, kText, true);
  b.msgbase = BbsSpelling(o, root, kMsgBase, true);
  b.attach = BbsSpelling(o, root, kAttach, true);
  b.semaphore = BbsSpelling(o, root, kSemaphore, true);
  b.jam_base = BbsSpelling(o, root, kJamBase, false);
  b.language_file = BbsSpelling(o, root, kLanguageFile, false);
  b.system_log = BbsSpelling(o, root, kSystemLog, false);

  for (const std::string* p : {&b.text, &b.msgbase, &b.attach, &b.semaphore, &b.jam_base,
                               &b.language_file, &b.system_log}) {
    if (p->size() > kRecordPathMax) {
      error = "the path " + *p + " is longer than the BBS files hold (" +
              std::to_string(kRecordPathMax) + " characters); use a shorter directory or DOS paths";
      return false;
    }
  }
  return true;
}

void PlanLayout(Plan& plan, const fs::path& root) {
  SampleBbsLayout& l = plan.layout;
  l.root = root;
  l.system_dir = HostPlace(root, kSystem);
  l.text_dir = HostPlace(root, kText);
  l.msgbase_dir = HostPlace(root, kMsgBase);
  l.jam_base = HostPlace(root, kJamBase);
  l.language_file = HostPlace(root, kLanguageFile);
  l.node_dir = root / ("NODE" + std::to_string(plan.options.node));
  l.door_dir = HostPlace(root, kDoor);
  if (!plan.options.door_program.empty()) l.door_program = l.door_dir / "veluna";
  l.ra = plan.bbs.system;
  if (plan.options.paths == SamplePaths::kDos)
    l.drives = std::string(1, plan.options.dos_drive) + "=" + root.string();
}

bool MakeDirectories(const Plan& plan, std::string& error) {
  const fs::path& root = plan.layout.root;
  std::vector<fs::path> dirs = {plan.layout.node_dir};
  for (const Place* p : {&kSystem, &kText, &kMsgBase, &kAttach, &kSemaphore, &kJamDir,
                         &kLanguageDir, &kPrompts, &kDoor})
    dirs.push_back(HostPlace(root, *p));
  for (const fs::path& dir : dirs) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
      error = "cannot create " + dir.string() + ": " + ec.message();
      return false;
    }
  }
  return true;
}

// The door as the BBS starts it: its own directory holds VELUNA!.CTL, so the door program
// goes there as a link or a copy.
bool PlaceDoorProgram(const Plan& plan, std::string& error) {
  const fs::path& target = plan.layout.door_program;
  if (target.empty()) return true;
  std::error_code ec;
  fs::remove(target, ec);
  fs::path source = fs::absolute(plan.options.door_program);
  if (plan.options.copy_door)
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
  else
    fs::create_symlink(source, target, ec);
  if (ec) {
    error = "cannot place the door at " + target.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// A shell word in single quotes, whatever it holds.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool WriteEnvironmentFile(const Plan& plan, std::string& error) {
  const SampleBbsLayout& l = plan.layout;
  std::string text =
      "# The sample BBS's settings. Source this file, then start the door from the node\n"
      "# directory:  cd \"$SAMPLE_NODE_DIR\" && \"$SAMPLE_DOOR\"\n";
  text += "export RA=" + ShellQuoted(l.ra) + "\n";
  if (!l.drives.empty()) text += "export VELUNA_DRIVES=" + ShellQuoted(l.drives) + "\n";
  text += "SAMPLE_NODE_DIR=" + ShellQuoted(l.node_dir.string()) + "\n";
  text += "SAMPLE_DOOR=" + ShellQuoted((l.door_dir / "veluna").string()) + "\n";
  text += "SAMPLE_EMERGENCY_PASSWORD=" + ShellQuoted(plan.options.emergency_password) + "\n";
  return WriteWholeFile(l.root / "env.sh", text, error);
}

}  // namespace
}  // namespace sample_bbs

std::optional<SampleBbsLayout> WriteSampleBbs(const fs::path& dir, const SampleBbsOptions& options,
                                              std::string& error) {
  using namespace sample_bbs;
  std::error_code ec;
  fs::path root = fs::absolute(dir, ec).lexically_normal();
  if (ec) {
    error = "cannot find " + dir.string() + ": " + ec.message();
    return std::nullopt;
  }
  if (!root.has_filename()) root = root.parent_path();  // no trailing separator

  Plan plan;
  plan.options = options;
  if (!CheckOptions(options, root, error)) return std::nullopt;
  plan.layout.root = root;
  if (!PlanPaths(plan, error)) return std::nullopt;
  PlanLayout(plan, root);

  bool written = MakeDirectories(plan, error) && WriteRecordFiles(plan, error) &&
                 WriteMessageBases(plan, error) && WriteLanguageFile(plan, error) &&
                 WriteTextFiles(plan, error) && WriteDisplayFiles(plan, error) &&
                 PlaceDoorProgram(plan, error) && WriteEnvironmentFile(plan, error);
  if (!written) return std::nullopt;
  return plan.layout;
}

}  // namespace veluna
