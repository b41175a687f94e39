#pragma once
// Start of the door environment and of the caller's session: the RA variable, the BBS's record
// files, the line settings, and the node's entry in the online list.
#include <cstdint>
#include <string>
#include <string_view>

#include "door_context.h"

namespace veluna {

// Unit start-up: registers the exit handler, reads CONFIG.RA, SYSINFO.BBS, PAGESTAT.RA, LANGUAGE.RA
// and EVENTS.RA. Ends the door (exit code 1) when the RA variable or an essential file is missing.
void InitDoorEnvironment(Door& d);

// Fills the session (EXITINFO.BBS when read_exit_info is set, DOOR.SYS or MODEM.RA) and starts
// the caller's line. Ends the door (exit code 1) when a remote caller's line cannot be found.
void StartSession(Door& d, bool read_exit_info);

// Reads EXITINFO.BBS and the caller's LIMITS.RA record, or makes the local test session.
void LoadExitInfo(Door& d);

// The path trimmed, with a backslash added when it is not empty and does not end in one.
std::string AddBackslash(std::string_view path);

// The limits record's daily download limit for a connect speed; a speed without a column of its
// own takes the 14400 column.
uint16_t DownloadLimitForSpeed(const LimitsRecord& limits, uint16_t speed);

// Writes this node's USERON.BBS record, growing the file to the node's slot; an empty activity
// marks the node free. Nothing in local mode.
void RegisterOnline(Door& d, std::string_view activity);

}  // namespace veluna
