#pragma once
// The ends of the door: exit codes, EXITINFO.BBS write-back, hang-up, start-up error display,
// the exit handler with its error file, and the run-time error path for failures that escape.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "door_context.h"

namespace veluna {

// Exit codes the BBS acts on.
namespace exit_code {
constexpr int kOk = 0;
constexpr int kStartFailure = 1;
constexpr int kLockout = 5;
constexpr int kCarrierLost = 6;
constexpr int kBreak = 255;
}  // namespace exit_code

// Writes the exit information image back to EXITINFO.BBS (not for the local user "Sysop").
void WriteExitInfo(Door& d);

// Logs, drops DTR, sends the modem hang-up command while the carrier stays; true when it is gone.
bool HangUp(Door& d);

// Shows the message and "Errorlevel " code on the local screen, beeps, ends with the code.
[[noreturn]] void SetupErrorExit(Door& d, uint8_t code, std::string_view text);

// Runs on every end: removes the node's USERDOES and RAREADY files and, for a run-time error
// (number not 0), shows it and appends its entry to BRX!ERR.TXT. InitDoorEnvironment registers
// it as d.hooks.exit_handler, through which Halt runs it once per program start.
void ExitHandler(Door& d, int run_time_error, uint32_t address);

// The text of a run-time error number (its low byte).
std::string RunTimeErrorText(int number);

// Runs the door's body and gives its exit code: a Halt's code, or for a C++ exception that
// escapes the run-time error number closest to it (I/O 100/101, memory 203, range 201, ...).
int RunDoorMain(Door& d, const std::function<void(Door&)>& body);

// The run-time error number for an escaped exception.
int RunTimeErrorNumber(const std::exception& e);

// SIGSEGV and SIGBUS (216), SIGFPE (200): the node's USERDOES and RAREADY files are removed, the
// error file entry is written from the signal handler with texts prepared now, and the program
// ends with that number. Call again once the session has started, so the node's files are known.
void InstallFatalSignalHandlers(Door& d);

}  // namespace veluna
