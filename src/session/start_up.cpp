#include "session/start_up.h"

#include <algorithm>

#include "session/exit.h"
#include "session/fossil.h"
#include "session/time_limits.h"
#include "support/file_access.h"
#include "support/halt.h"
#include "support/helpers.h"

namespace veluna {

namespace {

constexpr size_t kMaxPath = 79;
constexpr uint8_t kErrorColour = 12;
constexpr uint16_t kHighestNode = 255;
constexpr int kInvalidNumber = 106;  // the run-time error number of an invalid numeric format

std::string CutPath(std::string text) {
  if (text.size() > kMaxPath) text.resize(kMaxPath);
  return text;
}

// Ends the door when a file it cannot run without could not be read (the read reported it).
void RequireRecord(Door& d, std::string_view name, Bytes image) {
  if (!ReadFirstRecord(d, name, image)) Halt(d, exit_code::kStartFailure);
}

void ReadPagingState(Door& d) {
  const std::string name = d.session.system_dir + "pagestat.ra";
  if (!FileExists(d, name)) return;
  SharedFile f;
  if (!OpenShared(d, f, name, 1, OpenMode::kReadOnly)) return;
  char first = 0;
  size_t got = 0;
  if (f.file.Read(&first, 1, got) == 0 && got == 1) d.session.paging_state = first;
}

void ReadLanguage(Door& d) {
  ReadRecord(d, d.session.system_dir + "language.ra", d.session.language.Span(),
             static_cast<uint16_t>(d.session.user.Language() - 1));
}

// The directory part of the program's path as started, separator included.
std::string DirectoryOf(std::string_view path) {
  size_t end = path.find_last_of("/\\");
  return end == std::string_view::npos ? std::string() : std::string(path.substr(0, end + 1));
}

// DOOR.SYS of the current directory: port, node, locked speed, screen and printer flags.
void ReadDoorSys(Door& d) {
  DoorSession& s = d.session;
  HostFile file;
  int error = d.host.files->Open("DOOR.SYS", OpenMode::kReadOnly, file);
  if (error != 0) {
    ReportFileError(d, "DOOR.SYS", error, exit_code::kStartFailure);
    return;
  }
  std::string lines[7];
  for (std::string& line : lines) {
    if (!file.ReadLine(line)) break;
  }
  // "COMn": the digit names the port; COM0 (or none) leaves COM1.
  if (lines[0].size() >= 4 && lines[0][3] >= '1' && lines[0][3] <= '9') {
    s.com_port = static_cast<uint8_t>(lines[0][3] - '1');
  }
  s.modem.SetPort(static_cast<uint8_t>(s.com_port + 1));
  // A node the BBS's node bytes cannot hold would wrap round to another node's number, and the
  // door would touch that node's online record, semaphores and log.
  const uint16_t node = TextToWord(lines[3]);
  if (node > kHighestNode) {
    ReportError(d, kInvalidNumber, "DOOR.SYS NAMES NODE " + WordToText(node) + ", ABOVE 255", exit_code::kStartFailure);
  }
  s.node = static_cast<uint8_t>(node);
  // Six-digit speeds do not fit a 16-bit reader.
  s.locked_speed = static_cast<uint32_t>(std::max<int32_t>(0, TextToLong(lines[4])));
  s.screen_display = lines[5] == "Y";
  s.printer = lines[6] == "Y";
}

void ReadLineSettings(Door& d) {
  DoorSession& s = d.session;
  if (FileExists(d, "DOOR.SYS")) {
    ReadDoorSys(d);
  } else if (FileExists(d, "MODEM.RA")) {
    ReadFirstRecord(d, "MODEM.RA", s.modem.Span());
    if (s.modem.Port() != 0) s.com_port = static_cast<uint8_t>(s.modem.Port() - 1);
    s.locked_speed = s.modem.MaxSpeed();
  } else {
    s.com_port = 0;
  }
}

// A line named by a setting says why it failed; the COM port's device stands for the FOSSIL.
[[noreturn]] void NoLineExit(Door& d) {
  const std::string& failure = d.session.line_failure;
  const std::string text =
      failure.empty() ? "! FOSSIL NOT FOUND FOR COM PORT " + WordToText(static_cast<uint16_t>(d.session.com_port + 1))
                      : "! " + failure;
  d.host.screen->SetTextAttr(kErrorColour);
  d.host.screen->Write("\r" + text);
  if (d.host.error_output) d.host.error_output(text);
  ErrorBeep(d);
  Halt(d, exit_code::kStartFailure);
}

// EXITINFO.BBS read without a report: a missing or short file only means a local session, and
// what a short file held is not taken for the BBS's values (pages made, page reason, ...).
bool ReadExitInfo(Door& d) {
  HostFile file;
  const std::string name = d.session.exit_info_dir + "EXITINFO.BBS";
  if (!FileExists(d, name) || d.host.files->Open(name, OpenMode::kReadOnly, file) != 0) return false;
  if (file.ReadExact(d.session.exit_info.Data(), ExitInfoRecord::kSize) == 0) return true;
  d.session.exit_info.Clear();
  return false;
}

// The LIMITS.RA record of the caller's security level, or all zeros.
void ReadLimits(Door& d) {
  DoorSession& s = d.session;
  s.limits.Clear();
  SharedFile f;
  if (!OpenShared(d, f, s.system_dir + "LIMITS.RA", LimitsRecord::kSize, OpenMode::kReadOnly)) return;
  const uint16_t wanted = s.user.Security();
  // The cleared record matches a caller of security 0 before anything is read.
  while (s.limits.Security() != wanted) {
    if (f.file.ReadExact(s.limits.Data(), LimitsRecord::kSize) != 0) {
      s.limits.Clear();
      return;
    }
  }
}

void TakeExitInfo(Door& d) {
  DoorSession& s = d.session;
  s.user = s.exit_info.User();
  if (s.user.Language() == 0) s.user.SetLanguage(1);
  ReadLimits(d);
  s.screen_rows = s.user.ScreenLength();
  s.time_adjustment = 0;
  s.applied_time_adjustment = 0;
  s.minutes_left = s.exit_info.TimeLimit();
  s.emsi = s.exit_info.Emsi();
  s.error_free = s.exit_info.ErrorFree();
  s.rip = s.exit_info.Rip();
  s.ansi = s.user.Ansi();
  s.avatar = s.user.Avatar();
  s.connect_speed = OptionValue(d, "L") == "-" ? s.exit_info.Speed() : 0;
  s.download_limit = DownloadLimitForSpeed(s.limits, s.connect_speed);
}

void MakeLocalSession(Door& d) {
  DoorSession& s = d.session;
  s.user.Clear();
  s.user.SetName("Sysop");
  s.user.SetHandle("Sysop");
  s.user.SetBirthDate("01.01.80");
  s.user.SetCity("This BBS");
  s.exit_info.SetStatusPage(1);
  s.user.SetSecurity(100);
  s.limits.SetDailyTime(60);
  s.minutes_left = 60;
  s.time_counting = false;
  s.local_mode = true;
  s.emsi = false;
  s.screen_rows = static_cast<uint16_t>(d.host.screen->Rows() - 1);
  s.ansi = true;
  s.connect_speed = 0;
  s.download_limit = DownloadLimitForSpeed(s.limits, 0);
}

UserOnRecord OnlineRecord(const DoorSession& s, std::string_view activity) {
  UserOnRecord r;
  if (activity.empty()) return r;  // all zeros: the node is free
  r.SetName(s.user.Name());
  r.SetHandle(s.user.Handle());
  r.SetNode(s.node);
  r.SetSpeed(s.connect_speed);
  r.SetCity(s.user.City());
  r.SetStatus(255);
  r.SetAttribute(static_cast<uint8_t>((s.user.Hidden() ? 1 : 0) | (s.exit_info.WantsChat() ? 2 : 0)));
  r.SetActivity(activity);
  r.SetCalls(static_cast<uint16_t>(s.user.Calls()));
  return r;
}

void WriteAt(Door& d, SharedFile& f, uint64_t offset, ConstBytes bytes) {
  int error = f.file.Seek(offset);
  if (error == 0) error = f.file.Write(bytes.data(), bytes.size());
  if (error != 0) RunTimeError(d, error);
}

}  // namespace

void InitDoorEnvironment(Door& d) {
  DoorSession& s = d.session;
  d.hooks.exit_handler = ExitHandler;

  s.paging_state = '1';
  s.events_dir.clear();
  s.runner = {};

  s.config.Clear();
  s.exit_info.Clear();
  s.sys_info.Clear();
  s.language.Clear();
  s.next_event.Clear();
  s.modem.Clear();
  s.user.Clear();

  s.user.SetLanguage(1);
  s.screen_rows = 24;
  s.time_counting = true;
  s.last_time_check_minute = static_cast<uint16_t>(MinuteOfDay(d.host.clock->Now()));
  CursorUnderline(d);

  // Host paths are not held to the 79 characters of the BBS files: on this host a cut path would
  // name another file.
  std::string ra = d.host.env->Get("RA").value_or("");
  if (ra.empty()) SetupErrorExit(d, exit_code::kStartFailure, "! Please set RA-Environment-Variable");
  s.system_dir = AddBackslash(ra);

  RequireRecord(d, s.system_dir + "config.ra", s.config.Span());
  s.new_config_version = s.config.Version() > 514;
  s.text_dir = CutPath(AddBackslash(s.config.TextPath()));
  s.message_base_dir = CutPath(AddBackslash(s.config.MessageBasePath()));
  s.semaphore_dir = CutPath(AddBackslash(s.config.SemaphorePath()));
  if (s.semaphore_dir.empty()) s.semaphore_dir = s.system_dir;
  s.external_chat = s.config.ExternalChat();

  RequireRecord(d, s.system_dir + "sysinfo.bbs", s.sys_info.Span());
  ReadPagingState(d);
  ReadLanguage(d);
  s.next_event.SetStatus(EventRecord::kNone);
  ReadNextEvent(d);
}

void StartSession(Door& d, bool read_exit_info) {
  DoorSession& s = d.session;
  d.host.screen->SetTextAttr(7);
  s.startup_screen_rows = d.host.screen->Rows();
  s.program_dir = DirectoryOf(d.host.program_path);
  if (read_exit_info) LoadExitInfo(d);
  if (s.user.Language() == 0) s.user.SetLanguage(1);
  ReadLanguage(d);

  ReadLineSettings(d);
  if (s.node == 0) s.node = 1;
  s.console_gone = d.host.keyboard->Gone();
  if (s.connect_speed != 0) {
    if (!FossilInit(d, s.com_port)) NoLineExit(d);
    s.remote = true;
    FossilSetLine(d, s.locked_speed, 8, 'N', 1);
  } else {
    WatchInput(d);
  }
  // A local session is the sysop's: without a console no key could ever come.
  if (!s.remote && s.console_gone) SetupErrorExit(d, exit_code::kStartFailure, "nobody is at either end");
  s.inactivity_seconds_left = s.config.InactivityTimeout();
  s.files_loaded = true;
}

void LoadExitInfo(Door& d) {
  if (ReadExitInfo(d)) {
    TakeExitInfo(d);
  } else {
    MakeLocalSession(d);
  }
  if (OptionValue(d, "D") == "+") d.session.exit_info.SetStatusPage(10);
}

std::string AddBackslash(std::string_view path) {
  std::string text(path);
  TrimSpaces(text);
  // A host path's "/" ends its directory as well, so names joined to it stay plain host paths.
  if (!text.empty() && text.back() != '\\' && text.back() != '/') text += '\\';
  if (text.size() > 255) text.resize(255);
  return text;
}

uint16_t DownloadLimitForSpeed(const LimitsRecord& limits, uint16_t speed) {
  return limits.DownloadLimit(limits.HasColumn(speed) ? speed : 14400);
}

void RegisterOnline(Door& d, std::string_view activity) {
  const DoorSession& s = d.session;
  if (s.local_mode) return;
  SharedFile f;
  if (!OpenShared(d, f, s.system_dir + "USERON.BBS", UserOnRecord::kSize,
                  OpenMode::kReadWriteOrCreate)) {
    return;
  }
  // Before the session has its node, the record of node 1. A slot beyond the end grows the file
  // with zeros up to it, so every earlier node has a free slot; writing those zero records
  // instead would wipe out the record of a node that starts at the same moment.
  const uint64_t slot = s.node == 0 ? 0 : s.node - 1u;
  WriteAt(d, f, slot * UserOnRecord::kSize, OnlineRecord(s, activity.substr(0, 10)).Span());
}

}  // namespace veluna
