#pragma once
// A remote caller's session as the door holds it after start-up, with a value in every field the
// drop files show, and small file helpers for the rig's directories.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "rig/test_door.h"

namespace veluna {

inline std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWhole(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The lines of a CR LF text file; false when a line is not ended by CR LF.
inline std::vector<std::string> CrLfLines(const std::string& text, bool& well_formed) {
  std::vector<std::string> lines;
  well_formed = true;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      well_formed = false;
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Node 2 on COM2 at 38400 (locked 19200), ANSI, an error-free connection, 45 minutes left.
inline void FillSampleSession(TestDoor& t) {
  DoorSession& s = t.door.session;
  s.system_dir = t.system_dir.string() + "\\";
  s.semaphore_dir = s.system_dir;
  s.message_base_dir = "C:\\RA\\MSGBASE\\";
  s.config.SetBbsName("Lowmoor Quay BBS");
  s.config.SetSysopName("Rowan Ashgrove");
  s.config.SetDefaultColour(3);

  UserRecord& u = s.user;
  u.SetName("Ilse Marwick");
  u.SetHandle("Kestrel");
  u.SetCity("Lowmoor Quay");
  u.SetVoicePhone("+44-1632-960418");
  u.SetDataPhone("+44-1632-960417");
  u.SetSecurity(50);
  u.SetCalls(312);
  u.SetLastDate("12-20-26");
  u.SetLastTime("19:42");
  u.SetScreenLength(24);
  u.SetSubscriptionDate("01-01-27");
  u.SetDefaultProtocol('Z');
  u.SetUploads(4);
  u.SetDownloads(31);
  u.SetTodayKb(120);
  u.SetBirthDate("05-17-71");
  u.SetUploadsKb(612);
  u.SetDownloadsKb(5120);
  u.SetComment("Asks about the tide tables.");
  u.SetMessagesPosted(23);
  u.SetAttribute(0x08);  // ANSI

  s.exit_info.SetUser(u);
  s.exit_info.SetSpeed(38400);
  s.exit_info.SetTimeLimit(45);
  s.exit_info.SetUserRecordNumber(7);
  s.exit_info.SetDownloadLimit(2048);
  s.exit_info.SetLoginTime("14:05");
  s.exit_info.SetErrorFree(true);
  s.next_event.SetStatus(EventRecord::kActive);
  s.next_event.SetStartTime("23:30");

  s.node = 2;
  s.com_port = 1;
  s.locked_speed = 19200;
  s.connect_speed = 38400;
  s.remote = true;
  s.error_free = true;
  s.ansi = true;
  s.avatar = false;
  s.screen_rows = 24;
  s.minutes_left = 45;
  s.local_mode = false;
  t.door.host.line->Open();
}

// A test on the sample session, reading back what was left in the node's directory.
class SampleSessionTest : public ::testing::Test {
 protected:
  SampleSessionTest() { FillSampleSession(*t); }
  Door& d() { return t->door; }
  std::string Node(const char* name) const { return ReadWhole(t->node_dir / name); }
  bool NodeHas(const char* name) const { return std::filesystem::exists(t->node_dir / name); }
  std::vector<std::string> Lines(const char* name) const {
    bool well_formed = false;
    return CrLfLines(Node(name), well_formed);
  }

  std::unique_ptr<TestDoor> t = MakeTestDoor();
};

}  // namespace veluna
