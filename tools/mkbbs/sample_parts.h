#pragma once
// The pieces of the sample BBS, written one topic at a time by WriteSampleBbs. Every piece
// reads the same plan, so the files agree on names, paths and numbers.
#include <filesystem>
#include <string>
#include <string_view>

#include "mkbbs/sample_bbs.h"

namespace veluna::sample_bbs {

// The directories as the BBS's own files name them: host paths ending in "/", or DOS paths
// ending in "\" (see SamplePaths).
struct BbsPaths {
  std::string system;     // the RA directory
  std::string text;       // display files of the BBS (lockout, chat screens)
  std::string msgbase;    // USERS.BBS, USERSIDX.BBS, Hudson base
  std::string attach;     // file attaches of messages
  std::string semaphore;  // RAXIT, RAREADY, USERDOES
  std::string jam_base;   // the JAM area, without extension
  std::string language_file;
  std::string system_log;  // "*N" stands for the node number
};

struct Plan {
  SampleBbsOptions options;
  SampleBbsLayout layout;  // host paths of everything
  BbsPaths bbs;
};

// Writes bytes as the whole file; false with a message in error on failure.
bool WriteWholeFile(const std::filesystem::path& file, std::string_view bytes, std::string& error);

// Record files of the BBS: CONFIG.RA, SYSINFO.BBS, USERS.BBS, USERSIDX.BBS, LIMITS.RA,
// LANGUAGE.RA, PROTOCOL.RA, MESSAGES.RA, group and file area files, EXITINFO.BBS, EVENTS.RA,
// MODEM.RA.
bool WriteRecordFiles(const Plan& plan, std::string& error);

// The empty Hudson base and the empty JAM base of the two message areas.
bool WriteMessageBases(const Plan& plan, std::string& error);

// The language text file with the prompts the door uses.
bool WriteLanguageFile(const Plan& plan, std::string& error);

// Text files: VELUNA!.CTL, VIP.CTL, tune scripts, prompt files.
bool WriteTextFiles(const Plan& plan, std::string& error);

// Display files, each screen as ASC, ANS and AVT.
bool WriteDisplayFiles(const Plan& plan, std::string& error);

// Where the door finds each screen and tune, by base name in the door directory.
inline constexpr const char* kReasonScreen = "REASON";
inline constexpr const char* kPagingScreen = "PAGING";
inline constexpr const char* kSelectScreen = "SELECT";
inline constexpr const char* kEmergencyScreen = "EMERGNCY";
inline constexpr const char* kOverTryScreen = "OVERTRY";
inline constexpr const char* kPageHoursScreen = "PAGEHRS";
inline constexpr const char* kPageTune = "PAGE.TUN";
inline constexpr const char* kVipTune = "VIP.TUN";
inline constexpr const char* kEmergencyTune = "EMERGNCY.TUN";
inline constexpr const char* kDoorLog = "VELUNA.LOG";

}  // namespace veluna::sample_bbs
