#pragma once
// A complete, consistent sample BBS for one node: the system directory with its record files,
// a node directory with the caller's exit information, and a door directory holding the door
// with its own configuration, screens and tunes. The demo, the end-to-end tests and the test
// rig all start from it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veluna {

// The sample's fixed facts, for tests and the demo to rely on.
namespace sample_bbs {
inline constexpr const char* kSysopName = "Rowan Ashgrove";
inline constexpr const char* kCallerName = "Ilse Marwick";
inline constexpr const char* kCallerHandle = "Kestrel";
inline constexpr const char* kCallerCity = "Lowmoor Quay";
inline constexpr uint16_t kCallerSecurity = 50;
inline constexpr uint16_t kCallerRecord = 1;   // record number of the caller in USERS.BBS
inline constexpr uint16_t kCallerTimeLimit = 45;
inline constexpr uint16_t kHudsonArea = 1;     // message area number of the Hudson area
inline constexpr uint16_t kJamArea = 2;        // message area number of the JAM area
inline constexpr const char* kEmergencyPassword = "LANTERN";
inline constexpr const char* kVipName = "Kestrel";  // the caller's handle is in VIP.CTL

// Screen positions shared by VELUNA!.CTL and the display files drawn around them.
struct FieldPosition {
  int column, row;
};
inline constexpr FieldPosition kReasonField = {12, 14};
inline constexpr int kReasonLength = 56;
inline constexpr FieldPosition kPageBar = {16, 13};
inline constexpr int kPageBarLength = 50;
inline constexpr FieldPosition kMenu = {26, 12};
inline constexpr int kMenuWidth = 30;
inline constexpr FieldPosition kPasswordField = {28, 13};
inline constexpr int kPasswordLength = 20;
// Written over the password field when the password is wrong; the field's box holds it too.
inline constexpr std::string_view kWrongPassword = "That is not the password.";
inline constexpr FieldPosition kPageHoursList = {42, 9};
}  // namespace sample_bbs

enum class SampleTerminal { kPlain, kAnsi, kAvatar };

// How the BBS files name their directories: host paths ("/srv/bbs/RA/TXT/"), or DOS paths
// ("C:\RA\TXT\") that the door resolves through the drive map VELUNA_DRIVES.
enum class SamplePaths { kHost, kDos };

struct SampleBbsOptions {
  // The sample caller.
  uint16_t caller_speed = 0;  // 0: local caller; otherwise the connect speed (e.g. 38400)
  SampleTerminal terminal = SampleTerminal::kAnsi;
  bool caller_handle = true;  // false: the caller has no handle
  bool exit_info = true;      // false: no EXITINFO.BBS, so the door runs its local test session
  // The node's directory is NODEn. The door learns a node number other than 1 only from
  // DOOR.SYS, so that file is written for such a node, and when door_sys is set; without it the
  // door takes its line settings from MODEM.RA.
  uint8_t node = 1;
  bool door_sys = false;

  SamplePaths paths = SamplePaths::kHost;
  char dos_drive = 'C';  // the drive that maps to the sample's root with SamplePaths::kDos

  // The door program placed in the door directory; empty: none. Linked symbolically unless
  // copy_door is set (a copy runs even when the build tree goes away).
  std::filesystem::path door_program;
  bool copy_door = false;

  // The door's configuration: the emergency page's password, and the area of the message to the
  // sysop (sample_bbs::kHudsonArea or kJamArea).
  std::string emergency_password = sample_bbs::kEmergencyPassword;
  uint16_t leave_message_area = sample_bbs::kHudsonArea;
  // Page hours: all day on every day, or evenings on weekdays and weekend windows that run
  // past midnight.
  bool page_hours_all_day = true;
};

// Where the pieces of the written BBS are, as host paths, and the settings that reach it.
struct SampleBbsLayout {
  std::filesystem::path root;
  std::filesystem::path system_dir;   // RA: CONFIG.RA, SYSINFO.BBS, LIMITS.RA, LANGUAGE.RA, ...
  std::filesystem::path text_dir;     // LOCKOUT, STARTCHT, ENDCHT screens
  std::filesystem::path msgbase_dir;  // USERS.BBS, USERSIDX.BBS and the Hudson base
  std::filesystem::path jam_base;     // the JAM area's base path, without extension
  std::filesystem::path language_file;  // the prompts of LANGUAGE.RA's first language
  std::filesystem::path node_dir;     // the door's current directory: EXITINFO.BBS, EVENTS.RA
  std::filesystem::path door_dir;     // VELUNA!.CTL, screens, tunes, the door program
  std::filesystem::path door_program; // door_dir / "veluna" when a program was given, else empty
  std::string ra;                     // value of the RA variable
  std::string drives;                 // value of VELUNA_DRIVES; empty with host paths
};

// Writes the sample BBS into dir (created when missing; files of the sample already there are
// replaced). On failure returns nothing and says why in error.
std::optional<SampleBbsLayout> WriteSampleBbs(const std::filesystem::path& dir,
                                              const SampleBbsOptions& options,
                                              std::string& error);


}  // namespace veluna
