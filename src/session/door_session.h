#pragma once
// The caller's visit: paths, BBS record images, caller and line values, flags, time values.
// Filled by InitDoorEnvironment and StartSession (session/start_up.h); every subsystem reads it.
#include <cstdint>
#include <string>

#include "session/records.h"

namespace veluna {

// Passed unchanged to the program runner.
struct RunnerSettings {
  uint16_t swap_methods = 519;
  uint16_t memory_needed = 65535;
  bool pass_environment = true;
};

struct DoorSession {
  // Neither ANSI nor AVATAR: the caller's terminal gets plain text.
  bool PlainText() const { return !ansi && !avatar; }

  // Paths: each empty or ending in a backslash, at most 79 characters.
  std::string system_dir;        // the RA variable
  std::string text_dir;          // CONFIG.RA text path
  std::string message_base_dir;  // CONFIG.RA message-base path (USERS.BBS)
  std::string semaphore_dir;     // CONFIG.RA semaphore path, else the system directory
  std::string program_dir;       // directory of the door program as started
  std::string exit_info_dir;     // empty: the current directory
  std::string events_dir;        // empty: the current directory

  // Images of the BBS's records.
  ConfigRecord config;
  SysInfoRecord sys_info;
  ExitInfoRecord exit_info;  // written back by WriteExitInfo
  UserRecord user;           // the working user record all subsystems read and change
  LimitsRecord limits;       // LIMITS.RA record of the caller's security level
  LanguageRecord language;   // LANGUAGE.RA record (language - 1)
  ModemRecord modem;
  EventRecord next_event;    // status EventRecord::kNone: no next event

  // Caller and line.
  uint8_t node = 0;            // DOOR.SYS line 4; 1 when none was given
  uint8_t com_port = 0;        // 0 = COM1
  uint32_t locked_speed = 0;   // MODEM.RA maximum speed or DOOR.SYS line 5
  uint16_t connect_speed = 0;  // 0 = local
  bool remote = false;         // a caller on the line, the line found and set up
  std::string line_failure;    // why a line named by VELUNA_LINE or DOOR32.SYS could not be had
  bool screen_display = false;  // DOOR.SYS line 6
  bool printer = false;         // DOOR.SYS line 7
  bool error_free = false;
  bool emsi = false;
  bool rip = false;
  bool ansi = false;
  bool avatar = false;
  uint16_t screen_rows = 24;

  // Time.
  uint16_t minutes_left = 0;
  int16_t time_adjustment = 0;  // minutes handed back to (+) or taken from (-) the caller at exit
  int16_t applied_time_adjustment = 0;  // the part of it already in the exit information image
  bool time_counting = true;
  uint16_t last_time_check_minute = 0;  // minutes since midnight
  int32_t last_periodic_check = 0;      // hour clock value (HourCentiseconds)
  uint16_t inactivity_seconds_left = 0;
  uint16_t download_limit = 0;  // kilobytes per day for the connect speed
  std::string next_event_day;   // "Sun" .. "Sat"
  uint16_t minutes_to_next_event = 1440;  // 1440: none within a day

  // Flags.
  bool local_mode = false;    // no exit information: local test session
  bool console_gone = false;  // no local key can come: console none, or its terminal hung up
  bool files_loaded = false;  // StartSession has finished
  bool log_enabled = false;   // the main program's start is complete: system log lines are kept
  bool log_failure_shown = false;  // the system log's failure is shown once, not at every line
  bool new_config_version = false;  // CONFIG.RA version above 514 (0202h)

  char paging_state = '1';       // '1' page hours, '2' paging off, '3' paging on
  std::string activity_text;     // at most 10 characters: USERON.BBS after another program
  std::string activity_line;     // at most 255 characters: USERDOES after another program
  std::string external_chat;     // at most 60 characters; empty: the internal chat
  RunnerSettings runner;

  int startup_screen_rows = 25;  // the text mode at start, restored by the hang-up and leave keys
};

}  // namespace veluna
