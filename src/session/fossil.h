#pragma once
// The caller's line as the door's serial driver offered it: thin wrappers over d.host.line.
// There is only the one line: the COM port matters only for finding it (FossilInit).
#include <cstdint>
#include <string>
#include <string_view>

#include "door_context.h"

namespace veluna {

// Finds and opens the caller's line (VELUNA_LINE, else DOOR32.SYS in the current directory, else
// the COM port's serial device), unless the host already has one. A line that waits for its
// caller (listen:) is waited on, the console saying where; Esc there or a signal that ends the
// door ends it with the break's exit code. False: no line on that port; for a line named by
// VELUNA_LINE or DOOR32.SYS that cannot be made, d.session.line_failure says why; a line made that
// does not open (no such device, a descriptor that is not open) says why on the screen and in the
// error output, above the line that ends the door.
bool FossilInit(Door& d, uint8_t port);

// Waits wake up on the sysop's keys and, once it is open, the caller's line, whose output is
// flushed before each wait. FossilInit calls it; a local session calls it at start.
void WatchInput(Door& d);

// The line setting the serial driver would get; speeds 0 and above 38400 make no call.
void FossilSetLine(Door& d, uint32_t speed, int data_bits, char parity, int stop_bits);
// The driver's parameter byte: speed code in bits 7-5, parity 4-3, stop bits 2, data bits 1-0.
uint8_t FossilLineParams(uint32_t speed, int data_bits, char parity, int stop_bits);

void FossilSend(Door& d, uint8_t ch);
void FossilSendText(Door& d, std::string_view text);
// Waits for a character; callers test FossilDataReady first. 0 once the carrier is gone.
uint8_t FossilReceive(Door& d);
bool FossilDataReady(Door& d);
bool FossilCarrier(Door& d);
void FossilSetDtr(Door& d, bool raised);
void FossilPurgeOutput(Door& d);
void FossilPurgeInput(Door& d);

// The line a port stands for when VELUNA_LINE is not set: DOOR32.SYS of the current directory
// (comm type 2 "fd:HANDLE,telnet", 1 "fd:HANDLE"; empty, for no line, when its handle is not a
// number), else "tty:/dev/ttyS(port)".
std::string DefaultLineSetting(Door& d, uint8_t port);

// DOOR32.SYS (when VELUNA_LINE is not set) says the caller sits at the BBS itself: comm type 0.
// The door then opens no line, as with -L.
bool Door32SysCallerIsLocal(Door& d);

}  // namespace veluna
