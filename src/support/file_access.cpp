#include "support/file_access.h"

#include <algorithm>

#include "door_context.h"
#include "platform/cp437.h"
#include "support/halt.h"
#include "support/helpers.h"

namespace veluna {

namespace {

constexpr size_t kMaxErrorMessage = 80;
constexpr uint8_t kErrorAttribute = 12;  // light red on black

bool StartsWithDrive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// How the line names a file. A DOS path (one that starts with a drive) as DOS spelled it,
// upper-cased (a-z only); a host path as it is, in its own letter case, which upper-cased would
// name another file here, and with "/" between its directories.
std::string ShownName(std::string_view name) {
  std::string shown(name);
  const bool dos = StartsWithDrive(name);
  for (char& ch : shown) {
    if (dos && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (!dos && ch == '\\') ch = '/';
  }
  return shown;
}

// The directory part with its trailing separator; a drive alone ("C:") counts as one.
std::string_view DirectoryPart(std::string_view name) {
  size_t end = name.find_last_of("\\/:");
  return end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
}

std::string FileErrorText(std::string_view name, int error_code) {
  std::string file = ShownName(name);
  switch (error_code) {
    case 2: return file + " NOT FOUND";
    case 3: return "PATH " + std::string(DirectoryPart(file)) + " NOT FOUND";
    case 4: return "TOO MANY OPEN FILES";
    case 5: return "ACCESS TO " + file + " DENIED";
    case 100: return "READING " + file;
    case 101: return "WRITING " + file;
    default: return "I/O ERROR ON " + file;
  }
}

void ZeroFill(Bytes buffer) { std::fill(buffer.begin(), buffer.end(), uint8_t{0}); }

}  // namespace

bool OpenShared(Door& d, SharedFile& f, std::string_view name, uint16_t record_size, OpenMode mode) {
  f.file.Close();
  // Names are not cut to the 79 characters of the BBS files: on this host a longer path is common
  // and a cut one would name another file.
  f.name = std::string(name);
  f.record_size = record_size;
  // The host shares every open with other processes, as DOS's deny-none mode did.
  int error = d.host.files->Open(f.name, mode, f.file);
  if (error == 0) return true;
  ReportFileError(d, f.name, error, 0);
  return false;
}

void ReportFileError(Door& d, std::string_view name, int error_code, int exit_code) {
  if (error_code == 0) return;
  ReportError(d, error_code, FileErrorText(name, error_code), exit_code);
}

void ReportError(Door& d, int error_code, std::string_view text, int exit_code) {
  std::string message = "ERROR " + PadNumber(error_code, 13) + " : " + std::string(text);
  message.resize(std::min(message.size(), kMaxErrorMessage));
  const std::string line = "! " + message;
  Screen& screen = *d.host.screen;
  screen.SetTextAttr(kErrorAttribute);
  screen.Write(line);
  screen.Write("\r\n");
  if (d.host.error_output) d.host.error_output(Cp437ToUtf8(line));
  ErrorBeep(d);
  if (exit_code != 0) Halt(d, exit_code);
}

bool FileExists(Door& d, std::string_view name_or_pattern) {
  return d.host.files->Exists(name_or_pattern, dos::kAnyFile);
}

bool ReadRecord(Door& d, std::string_view name, Bytes buffer, uint16_t record) {
  SharedFile f;
  if (!OpenShared(d, f, name, static_cast<uint16_t>(buffer.size()), OpenMode::kReadOnly)) {
    ZeroFill(buffer);
    return false;
  }
  int error = f.file.Seek(static_cast<uint64_t>(record) * buffer.size());
  if (error == 0) error = f.file.ReadExact(buffer.data(), buffer.size());
  f.file.Close();
  if (error == 0) return true;
  ReportFileError(d, f.name, error, 0);
  ZeroFill(buffer);
  return false;
}

bool ReadFirstRecord(Door& d, std::string_view name, Bytes buffer) {
  return ReadRecord(d, name, buffer, 0);
}

int TryLockRegion(SharedFile& f, uint32_t offset, uint32_t length, LockAction action) {
  return f.file.Lock(offset, length, action == LockAction::kLock);
}

int LockRegion(Door& d, SharedFile& f, uint32_t offset, uint32_t length, LockAction action) {
  int result = 0;
  int attempts = 0;
  // The wait goes before a retry, never after the attempt that got the lock: a lock held through
  // half a second of waiting makes every other node's attempts fail in turn.
  do {
    if (attempts != 0) d.host.clock->Pause(kLockRetryMs);
    result = TryLockRegion(f, offset, length, action);
    ++attempts;
  } while (result > 1 && attempts < kLockAttempts);
  // 1 was DOS's "invalid function": no sharing support loaded, which counts as success.
  return result == 1 ? 0 : result;
}

}  // namespace veluna
