#include "session/fossil.h"

#include <cctype>
#include <vector>

#include "platform/signals.h"
#include "session/exit.h"
#include "session/wait_ends.h"
#include "support/halt.h"
#include "support/helpers.h"

namespace veluna {

namespace {

// How long a blocking receive waits between two looks at the line.
constexpr int kReceivePollMs = 10;
// How long a wait for the caller to connect sleeps between two looks at the keyboard and signals;
// a connection, a key or a signal wakes it sooner.
constexpr int kCallerWaitMs = 250;

Line* TheLine(Door& d) { return d.host.line.get(); }

// Why the line could not be made, on the sysop's screen above the line that ends the door, and in
// the error output when nobody sees that screen.
void ReportLineError(Door& d, const std::string& error) {
  if (error.empty()) return;
  d.host.screen->Write("\r" + error + "\r\n");
  if (d.host.error_output) d.host.error_output(error);
}

// DOOR32.SYS's handle is a descriptor number and nothing else: a BBS file must not be able to add
// line options to it.
bool IsHandle(const std::string& handle) {
  return !handle.empty() && handle.size() <= 9 &&
         handle.find_first_not_of("0123456789") == std::string::npos;
}

// DOOR32.SYS's comm type and handle, its first two lines; false without such a file.
bool ReadDoor32Sys(Door& d, std::string& type, std::string& handle) {
  HostFile file;
  if (d.host.files->Open("DOOR32.SYS", OpenMode::kReadOnly, file) != 0) return false;
  if (!file.ReadLine(type) || !file.ReadLine(handle)) return false;
  TrimSpaces(type);
  TrimSpaces(handle);
  return true;
}

std::string PortDevice(uint8_t port) { return "tty:/dev/ttyS" + std::to_string(port); }

// A line the sysop or the BBS named (VELUNA_LINE, DOOR32.SYS) fails for a reason of its own, which
// is kept for the line that ends the door; only the COM port's own device stands for the serial
// driver the BBS expected, so its reason goes above the driver's line.
bool MakeTheLine(Door& d, uint8_t port) {
  if (!d.host.make_line) return false;
  std::string setting = d.host.env->Get("VELUNA_LINE").value_or("");
  if (setting.empty()) setting = DefaultLineSetting(d, port);
  std::string error;
  if (setting.empty()) {
    error = "DOOR32.SYS names no descriptor as its handle";
  } else {
    d.host.line = d.host.make_line(setting, error);
  }
  if (d.host.line) return true;
  if (setting == PortDevice(port)) {
    ReportLineError(d, error);
  } else {
    d.session.line_failure = error;
  }
  return false;
}

// A line that waits for its caller to connect (listen:) waits through the clock, so the sysop's
// Esc, the signals that end the door and the console's hang-up still reach it; every one of them
// ends it as a break.
bool AwaitCaller(Door& d, Line& line) {
  std::string where = line.AwaitedAt();
  if (where.empty()) return false;
  Screen& screen = *d.host.screen;
  screen.Write("\rWaiting for a caller on " + where + ", Esc ends");
  while (!line.Open()) {
    if (d.host.display) d.host.display->Refresh(screen);  // also for a console that attaches meanwhile
    if (line.AwaitedAt().empty()) return false;
    CheckBreak(d);
    if (HangUpSignalled() || (!d.session.console_gone && d.host.keyboard->Gone())) Halt(d, exit_code::kBreak);
    while (d.host.keyboard->KeyPressed()) {
      if (d.host.keyboard->ReadKey() == key::kEsc) Halt(d, exit_code::kBreak);
    }
    d.host.clock->Idle(kCallerWaitMs);
  }
  // The screen is the caller's from now on (it is repainted to the caller from the local one).
  screen.Write("\r");
  screen.ClrEol();
  return true;
}

uint8_t SpeedCode(uint32_t speed) {
  switch (speed) {
    case 38400: return 1;
    case 300: return 2;
    case 600: return 3;
    case 1200: return 4;
    case 2400: return 5;
    case 4800: return 6;
    case 9600: return 7;
    default: return 0;  // 19200, and every speed without a code of its own
  }
}

}  // namespace

void WatchInput(Door& d) {
  d.host.clock->SetWatchSource([&d](WatchedDescriptors& fds) {
    if (d.host.line) {
      if (int fd = d.host.line->Descriptor(); fd >= 0) fds.caller.push_back(fd);  // or its listening socket
    }
    if (d.host.keyboard) d.host.keyboard->Descriptors(fds.console);
  });
  d.host.clock->SetBeforeIdle([&d] {
    if (d.host.line) d.host.line->Flush();
  });
}

std::string DefaultLineSetting(Door& d, uint8_t port) {
  std::string type, handle;
  if (ReadDoor32Sys(d, type, handle)) {
    if ((type == "1" || type == "2") && !IsHandle(handle)) return "";
    if (type == "2") return "fd:" + handle + ",telnet";
    if (type == "1") return "fd:" + handle;
  }
  return PortDevice(port);
}

bool Door32SysCallerIsLocal(Door& d) {
  if (!d.host.env->Get("VELUNA_LINE").value_or("").empty()) return false;
  std::string type, handle;
  return ReadDoor32Sys(d, type, handle) && type == "0";
}

// The line gets the locked speed whatever it is (a serial device takes speeds the driver's call
// has no code for) and, as the bound of a write to a caller who reads nothing, the inactivity limit.
bool FossilInit(Door& d, uint8_t port) {
  if (!d.host.line && !MakeTheLine(d, port)) return false;
  Line& line = *d.host.line;
  WatchInput(d);
  if (!line.Open() && !AwaitCaller(d, line)) {
    ReportLineError(d, line.OpenFailure());  // above the line that tells the BBS of no driver
    return false;
  }
  if (d.session.locked_speed != 0) line.SetSpeed(d.session.locked_speed);
  if (uint16_t seconds = d.session.config.InactivityTimeout(); seconds != 0) line.SetWriteBound(seconds * 1000);
  return true;
}

uint8_t FossilLineParams(uint32_t speed, int data_bits, char parity, int stop_bits) {
  uint8_t params = static_cast<uint8_t>(SpeedCode(speed) << 5);
  if (data_bits >= 5 && data_bits <= 8) params |= static_cast<uint8_t>(data_bits - 5);
  switch (std::toupper(static_cast<unsigned char>(parity))) {
    case 'O': params |= 0x08; break;
    case 'E': params |= 0x18; break;
    default: break;  // "N" and unknown letters add nothing
  }
  if (stop_bits == 2) params |= 0x04;
  return params;
}

void FossilSetLine(Door& d, uint32_t speed, int data_bits, char parity, int stop_bits) {
  // The driver keeps its own setting for speeds it has no code for above 38400.
  if (speed == 0 || speed > 38400 || !TheLine(d)) return;
  TheLine(d)->SetLine(speed, FossilLineParams(speed, data_bits, parity, stop_bits));
}

void FossilSend(Door& d, uint8_t ch) {
  if (Line* line = TheLine(d)) line->Send(ch);
}

void FossilSendText(Door& d, std::string_view text) {
  if (Line* line = TheLine(d); line && !text.empty()) line->Send(text);
}

uint8_t FossilReceive(Door& d) {
  Line* line = TheLine(d);
  if (!line) return 0;
  while (!line->DataReady()) {
    if (!line->Carrier()) return 0;
    d.host.clock->Idle(kReceivePollMs);
  }
  return line->Receive();
}

bool FossilDataReady(Door& d) {
  Line* line = TheLine(d);
  return line && line->DataReady();
}

bool FossilCarrier(Door& d) {
  Line* line = TheLine(d);
  return line && line->Carrier();
}

void FossilSetDtr(Door& d, bool raised) {
  if (Line* line = TheLine(d)) line->SetDtr(raised);
}

void FossilPurgeOutput(Door& d) {
  if (Line* line = TheLine(d)) line->PurgeOutput();
}

void FossilPurgeInput(Door& d) {
  if (Line* line = TheLine(d)) line->PurgeInput();
}

}  // namespace veluna
