#pragma once
// What the sample BBS's screens say at each step of the page dialogue, and the sample caller on a
// line, for the end-to-end tests.
#include <string>

#include "mkbbs/sample_bbs.h"

namespace veluna::e2e {

constexpr const char* kReasonScreen = "Your reason:";
constexpr const char* kPagingScreen = "The sysop's bell is ringing now";
constexpr const char* kMenuScreen = "Nobody answered the page";
// The menu screen's last line; the entries follow it (drawn a character at a time).
constexpr const char* kMenuShown = "choose with Enter.";
constexpr const char* kPageHoursScreen = "An emergency page is possible at any time.";
constexpr const char* kPasswordScreen = "Emergency password:";
constexpr const char* kUpToQuit = "8\r";  // Up from the first entry wraps to the last

inline SampleBbsOptions RemoteCaller() {
  SampleBbsOptions o;
  o.caller_speed = 38400;
  return o;
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The system log's last message, without its date, time and node.
inline std::string LastLogMessage(const std::string& log) {
  if (log.size() < 2) return "";
  size_t start = log.rfind("\r\n", log.size() - 3);
  std::string line = log.substr(start == std::string::npos ? 0 : start + 2);
  line.resize(line.size() - 2);
  size_t node = line.find(" RA01 ");
  return node == std::string::npos ? line : line.substr(node + 6);
}

}  // namespace veluna::e2e
