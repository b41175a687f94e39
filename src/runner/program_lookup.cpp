/*
 * Turns a program text into a host file and its kind, or an error code of the runner. FindProgram
 * has ParseName take the text apart, checks a named drive or directory, tries the text as it
 * stands and, for a bare name, goes on to the PATH entries. TryName does the trying in both cases,
 * so extensions are handled alike. FindCommandProcessor sends the path from an environment
 * variable through the same search.
 */
#include "runner/program_lookup.h"

#include <array>
#include <cctype>

#include "door_context.h"
#include "platform/process.h"
#include "runner/command_line.h"
#include "runner/exec_swapped.h"

namespace veluna {

namespace {

// A program text taken apart: where its name starts, and what it names besides the name.
struct ProgramName {
  std::string text;  // trimmed
  // Index into text, so Name and Directory are views that hold only while text is unchanged.
  size_t name_start = 0;
  bool has_drive = false;
  bool has_directory = false;
  bool has_extension = false;

  std::string_view Name() const { return std::string_view(text).substr(name_start); }
  std::string_view Directory() const { return std::string_view(text).substr(0, name_start); }
};

std::string TrimBlanks(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return "";
  size_t end = text.find_last_not_of(" \t");
  return std::string(text.substr(begin, end - begin + 1));
}

// For "c:\tools\run.exe" the drive moves name_start to 2 and the last slash, at 8, moves it to 9,
// which leaves "run.exe" as the name. A text ending in a slash leaves no name and is refused.
uint16_t ParseName(std::string_view given, ProgramName& p) {
  p.text = TrimBlanks(given);
  if (p.text.size() >= 2 && p.text[1] == ':') {
    if (!std::isalpha(static_cast<unsigned char>(p.text[0]))) return kExecInvalidDriveLetter;
    p.has_drive = true;
    p.name_start = 2;
  }
  size_t slash = p.text.find_last_of("/\\");
  if (slash != std::string::npos && slash >= p.name_start) {
    p.has_directory = true;
    p.name_start = slash + 1;
  }
  std::string_view name = p.Name();
  if (name.empty() || name.find_first_of("*?") != std::string_view::npos) return kExecInvalidName;
  size_t dot = name.rfind('.');
  // A dot in first place starts the name and is no extension, so ".run" is still tried with the
  // extensions added.
  p.has_extension = dot != std::string_view::npos && dot > 0;
  return 0;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The name must contain a dot: without one rfind gives npos and substr throws. TryName calls this
// only when has_extension is set.
ProgramKind KindOf(std::string_view name) {
  std::string_view extension = name.substr(name.rfind('.'));
  return EqualsIgnoringCase(extension, ".bat") || EqualsIgnoringCase(extension, ".sh")
             ? ProgramKind::kScript
             : ProgramKind::kProgram;
}

bool IsFile(Door& d, const std::string& name, std::string& host_path) {
  return d.host.files->Resolve(name, host_path) == 0 && HostPathKind(host_path) == PathKind::kFile;
}

// Tries the text as it stands, or without an extension the name as given and then with each
// extension; the Files service matches names without regard to letter case.
bool TryName(Door& d, const std::string& text, bool has_extension, FoundProgram& found) {
  if (has_extension) {
    found.kind = KindOf(text);
    return IsFile(d, text, found.host_path);
  }
  struct Candidate { const char* extension; ProgramKind kind; };
  // The order decides between files of the same name: with both run.com and run.bat present, "run"
  // finds run.com.
  static constexpr std::array<Candidate, 5> kCandidates = {{{"", ProgramKind::kProgram},
                                                            {".com", ProgramKind::kProgram},
                                                            {".exe", ProgramKind::kProgram},
                                                            {".bat", ProgramKind::kScript},
                                                            {".sh", ProgramKind::kScript}}};
  for (const Candidate& c : kCandidates) {
    if (IsFile(d, text + c.extension, found.host_path)) {
      found.kind = c.kind;
      return true;
    }
  }
  return false;
}

// The directory a program text names does not exist: a drive the map does not know, or a path.
uint16_t DirectoryError(Door& d, const ProgramName& p) {
  std::string host_path;
  // The drive's root is tried first, so that an unknown drive is told apart from a missing
  // directory on a known one.
  if (p.has_drive && d.host.files->Resolve(p.text.substr(0, 2) + "\\", host_path) != 0) {
    return kExecInvalidDrive;
  }
  // The added "." makes a directory name of both forms: "c:run" gives "c:." and "tools/run" gives
  // "tools/.".
  if (d.host.files->Resolve(std::string(p.Directory()) + ".", host_path) != 0 ||
      HostPathKind(host_path) != PathKind::kDirectory) {
    return kExecInvalidPath;
  }
  return 0;
}

// PATH entries are separated by ":" as on every host of this kind.
bool TryPath(Door& d, const ProgramName& p, FoundProgram& found) {
  std::string path = d.host.env->Get("PATH").value_or("");
  size_t start = 0;
  // An empty PATH gives one round with an empty entry, which is skipped. The last entry sets start
  // to size + 1, and that ends the loop.
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string entry = path.substr(start, end - start);
    start = end + 1;
    if (entry.empty()) continue;
    if (entry.back() != '/' && entry.back() != '\\') entry += '/';
    if (TryName(d, entry + p.text, p.has_extension, found)) return true;
  }
  return false;
}

// The first word of a COMSPEC-like value is the path, the rest the option text.
CommandProcessor SplitProcessorValue(std::string_view value) {
  size_t i = 0;
  while (i < value.size() && IsNameSeparator(value[i])) ++i;
  size_t end = i;
  while (end < value.size() && !IsNameSeparator(value[end])) ++end;
  CommandProcessor processor;
  processor.host_path = std::string(value.substr(i, end - i));
  while (end < value.size() && IsNameSeparator(value[end])) ++end;
  processor.options = std::string(value.substr(end));
  // The runner puts the parameters directly behind the options; without this blank the last option
  // and the first parameter would become one word.
  if (!processor.options.empty()) processor.options += ' ';
  return processor;
}

}  // namespace

uint16_t FindProgram(Door& d, std::string_view text, FoundProgram& found) {
  ProgramName p;
  if (uint16_t error = ParseName(text, p)) return error;
  if (p.has_drive || p.has_directory) {
    if (uint16_t error = DirectoryError(d, p)) return error;
  }
  if (TryName(d, p.text, p.has_extension, found)) return 0;
  // PATH is only for bare names, as its entries are put in front of the whole text, drive and
  // directory included.
  if (!p.has_drive && !p.has_directory && TryPath(d, p, found)) return 0;
  return kExecNotFound;
}

bool FindCommandProcessor(Door& d, CommandProcessor& processor) {
  // A variable that is unset or whose program is not found passes the turn to the next. Path and
  // options are taken from the same variable, so the options of one never reach the other's
  // program.
  for (const char* variable : {"COMSPEC", "SHELL"}) {
    CommandProcessor candidate = SplitProcessorValue(d.host.env->Get(variable).value_or(""));
    FoundProgram found;
    if (!candidate.host_path.empty() && FindProgram(d, candidate.host_path, found) == 0) {
      processor = {found.host_path, candidate.options};
      return true;
    }
  }
  const std::string fallback = "/bin/sh";
  if (HostPathKind(fallback) != PathKind::kFile) return false;
  processor = {fallback, ""};
  return true;
}

}  // namespace veluna
