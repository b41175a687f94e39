#include "session/exit.h"

#include <ios>
#include <new>
#include <stdexcept>
#include <system_error>
#include <typeinfo>

#include "support/date_time.h"
#include "platform/cp437.h"
#include "platform/speaker.h"
#include "session/drop_files.h"
#include "session/fossil.h"
#include "session/system_log.h"
#include "support/file_access.h"
#include "support/halt.h"
#include "support/helpers.h"

namespace veluna {

namespace {

constexpr uint8_t kErrorColour = 12;
constexpr size_t kMaxEntry = 255;
// For a failure no error number stands for: shown as "Unknown Error".
constexpr int kUnknownErrorNumber = 217;
constexpr int kModemGuardMs = 3000;

// The exit's beeps: 1000 Hz for a number of timer ticks, then silence for a number of ticks.
void ExitBeep(Door& d, int on_ticks, int off_ticks) {
  Beep(d, 1000, on_ticks * kTickMs, off_ticks * kTickMs);
}

// The local screen only; the sysop's error output too when nobody may see the screen.
void ShowLocally(Door& d, const std::string& line) {
  d.host.screen->Write(line + "\r\n");
  if (d.host.error_output) d.host.error_output(Cp437ToUtf8(line));
}

std::string ErrorAt(int number, uint32_t address) {
  return "ERROR: " + RunTimeErrorText(number) + " (" + std::to_string(number) + ") at " +
         HexWord(static_cast<uint16_t>(address >> 16)) + ":" +
         HexWord(static_cast<uint16_t>(address)) + ".";
}

void RemoveNodeFiles(Door& d) {
  DeleteUserDoes(d);
  const std::string ready = d.session.semaphore_dir + "RAREADY." + WordToText(d.session.node);
  if (FileExists(d, ready)) d.host.files->Remove(ready);
}

void ShowRunTimeError(Door& d, int number, uint32_t address) {
  Screen& screen = *d.host.screen;
  screen.SetTextAttr(kErrorColour);
  screen.ClrScr();
  ShowLocally(d, ErrorAt(number, address));
  ShowLocally(d, "");
  ShowLocally(d, "Please call one of the Braxo! Reg or Distsites, upload the BRX!ERR.TXT");
  ShowLocally(d, "and notify the coder of this program. Thanks for your support!");
}

void AppendErrorEntry(Door& d, int number, uint32_t address) {
  std::string entry = EuropeanDateText(TodayText(d)) + " " + NowText(d) + "\r\n" + "Program " +
                      d.host.program_path + "\r\n" + ErrorAt(number, address) + "\r\n" +
                      RepeatChar('-', 50) + "\r\n";
  if (entry.size() > kMaxEntry) entry.resize(kMaxEntry);
  SharedFile f;
  if (!OpenShared(d, f, d.session.system_dir + "BRX!ERR.TXT", 1, OpenMode::kAppend)) return;
  // A failing write ends the handler's own writing (and leaves no part of the entry); the exit
  // code stays the first error's.
  f.file.Write(entry.data(), entry.size());
}

int SystemErrorNumber(const std::system_error& e) {
  if (e.code().category() == std::generic_category() ||
      e.code().category() == std::system_category()) {
    switch (static_cast<std::errc>(e.code().value())) {
      case std::errc::no_such_file_or_directory: return 2;
      case std::errc::not_a_directory: return 3;
      case std::errc::too_many_files_open:
      case std::errc::too_many_files_open_in_system: return 4;
      case std::errc::permission_denied:
      case std::errc::operation_not_permitted: return 5;
      case std::errc::bad_file_descriptor: return 6;
      case std::errc::read_only_file_system: return 150;
      case std::errc::io_error: return 100;
      default: break;
    }
  }
  return 101;
}

}  // namespace

void WriteExitInfo(Door& d) {
  DoorSession& s = d.session;
  if (s.user.Name() == "Sysop") return;  // the local test session (or a caller of that name)
  // Only the part of the adjustment not yet in the image, so a second write counts it once.
  const int16_t adjustment = static_cast<int16_t>(s.time_adjustment - s.applied_time_adjustment);
  s.applied_time_adjustment = s.time_adjustment;
  s.user.SetMinutesUsedToday(static_cast<int16_t>(s.user.MinutesUsedToday() - adjustment));
  s.exit_info.SetTimeLimit(static_cast<uint16_t>(s.exit_info.TimeLimit() + adjustment));
  s.exit_info.SetUser(s.user);
  s.exit_info.SetSpeed(s.connect_speed);
  // The BBS reads the old information or the new, never a part: a disk that is full or failing
  // leaves the old file, and the failure is reported as one of opening it would be.
  const std::string name = s.exit_info_dir + "EXITINFO.BBS";
  const auto* image = reinterpret_cast<const char*>(s.exit_info.Data());
  ReportFileError(d, name, d.host.files->Rewrite(name, std::string_view(image, ExitInfoRecord::kSize)), 0);
}

bool HangUp(Door& d) {
  WriteSystemLog(d, "User off-line  (BBS hang-up)");
  FossilSetDtr(d, false);
  DelayTicks(d, 18);
  FossilSetDtr(d, true);
  // The modem takes "+++" as its escape only after quiet on the line before and after it, so
  // these waits run their whole length even while the caller's bytes keep arriving.
  for (int attempt = 0; attempt < 3 && FossilCarrier(d); ++attempt) {
    FossilSendText(d, "+++");
    d.host.clock->Pause(kModemGuardMs);
    FossilSendText(d, "ATH0\r\n");
    d.host.clock->Pause(kModemGuardMs);
  }
  return !FossilCarrier(d);
}

void SetupErrorExit(Door& d, uint8_t code, std::string_view text) {
  d.host.screen->SetTextAttr(kErrorColour);
  d.host.screen->Write("\r\n");
  ShowLocally(d, std::string(text));
  ShowLocally(d, "Errorlevel " + std::to_string(code));
  ExitBeep(d, 4, 0);
  Halt(d, code);
}

void ExitHandler(Door& d, int run_time_error, uint32_t address) {
  if (!d.session.local_mode) RemoveNodeFiles(d);
  if (run_time_error == 0) return;
  ShowRunTimeError(d, run_time_error, address);
  AppendErrorEntry(d, run_time_error, address);
  for (int i = 0; i < 4; ++i) ExitBeep(d, 3, 2);
  ExitBeep(d, 5, 5);
}

std::string RunTimeErrorText(int number) {
  switch (number & 0xFF) {
    case 1: return "Invalid function number";
    case 2: return "File not found";
    case 3: return "Path not found";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 6: return "Invalid file handle";
    case 12: return "Invalid file access code";
    case 15: return "Invalid drive number";
    case 16: return "Cannot remove current directory";
    case 17: return "Cannot rename across drives";
    case 18: return "No more files";
    case 100: return "Disk read error";
    case 101: return "Disk write error";
    case 102: return "File not assigned";
    case 103: return "File not open";
    case 104: return "File not open for input";
    case 105: return "File not open for output";
    case 106: return "Invalid numeric format";
    case 150: return "Disk is write-protected";
    case 151: return "Bad drive request struct length";
    case 152: return "Drive not ready";
    case 154: return "CRC error in data";
    case 156: return "Disk seek error";
    case 157: return "Unknown media type";
    case 158: return "Sector Not Found";
    case 159: return "Printer out of paper";
    case 160: return "Device write fault";
    case 161: return "Device read fault";
    case 162: return "Hardware failure";
    case 200: return "Division by zero";
    case 201: return "Range check error";
    case 202: return "Stack overflow error";
    case 203: return "Heap overflow error";
    case 204: return "Invalid pointer operation";
    case 205: return "Floating point overflow";
    case 206: return "Floating point underflow";
    case 207: return "Invalid floating point operation";
    case 208: return "Overlay manager not installed";
    case 209: return "Overlay file read error";
    case 210: return "Object not initialized";
    case 211: return "Call to abstract method";
    case 212: return "Stream registration error";
    case 213: return "Collection index out of range";
    case 214: return "Collection overflow error";
    case 215: return "Arithmetic overflow error";
    case 216: return "General Protection fault";
    default: return "Unknown Error";
  }
}

int RunTimeErrorNumber(const std::exception& e) {
  if (dynamic_cast<const std::ios_base::failure*>(&e)) return 100;
  if (const auto* system = dynamic_cast<const std::system_error*>(&e)) return SystemErrorNumber(*system);
  if (dynamic_cast<const std::bad_alloc*>(&e)) return 203;
  if (dynamic_cast<const std::out_of_range*>(&e) || dynamic_cast<const std::length_error*>(&e) ||
      dynamic_cast<const std::range_error*>(&e)) {
    return 201;
  }
  if (dynamic_cast<const std::overflow_error*>(&e)) return 215;
  if (dynamic_cast<const std::underflow_error*>(&e)) return 206;
  if (dynamic_cast<const std::domain_error*>(&e)) return 207;
  if (dynamic_cast<const std::invalid_argument*>(&e)) return 106;
  if (dynamic_cast<const std::bad_cast*>(&e) || dynamic_cast<const std::bad_typeid*>(&e)) return 210;
  if (dynamic_cast<const std::logic_error*>(&e)) return 204;
  return kUnknownErrorNumber;
}

namespace {

int EndWithRunTimeError(Door& d, int number) {
  try {
    RunTimeError(d, number);
  } catch (const DoorHalt& halt) {
    return halt.code;
  }
}

}  // namespace

int RunDoorMain(Door& d, const std::function<void(Door&)>& body) {
  try {
    body(d);
    Halt(d, exit_code::kOk);
  } catch (const DoorHalt& halt) {
    return halt.code;
  } catch (const std::exception& e) {
    return EndWithRunTimeError(d, RunTimeErrorNumber(e));
  } catch (...) {
    return EndWithRunTimeError(d, kUnknownErrorNumber);
  }
}

}  // namespace veluna
